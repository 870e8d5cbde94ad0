// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/JsonValue.h"
#include "platform/RunLoop.h"
#include "platform/SearchFieldView.h"
#include "platform/SuggestionListView.h"
#include "search/SearchFieldEditing.h"
#include "search/SearchScreenHost.h"

namespace zelk {

// Search mode of the browser screen: the search area's two looks, the live suggestions of the autosuggest
// service while the user types, the suggestion list, and the full search on the search key. The screen it
// runs on (its host) owns the mode and the page loading; this class decides when search mode starts and
// ends and what is requested, shown and loaded.
//
// Views are set through the setters before viewDidLoad() and are not owned. Everything runs on the main
// thread.
class ZelkSearchController : public SearchFieldDelegate,
                             public SuggestionListDataSource,
                             private SearchFieldEditing::Client {
  public:
    struct Collaborators {
        SearchScreenHost& host;
        RunLoop& runLoop;
        HttpClient& httpClient;
        const JsonReader& jsonReader;
        std::string systemVersion;
    };

    // The most suggestions one response may put in the list; the rest are dropped (and logged).
    static constexpr std::size_t kMaximumSuggestions = 200;

    explicit ZelkSearchController(Collaborators collaborators);
    ~ZelkSearchController() override;
    ZelkSearchController(const ZelkSearchController&) = delete;
    ZelkSearchController& operator=(const ZelkSearchController&) = delete;

    void setSearchField(SearchFieldView* field) { searchField_ = field; }
    void setSuggestionList(SuggestionListView* list) { suggestionList_ = list; }
    SearchFieldView* searchField() const { return searchField_; }
    SuggestionListView* suggestionList() const { return suggestionList_; }

    // Part of the screen's set-up: the views report here, and the suggestion list is empty.
    void viewDidLoad();
    // The locale's "searchLabel", for both fields.
    void setPlaceholder(const std::optional<std::string>& placeholder);

    bool isSearchModeActive() const { return active_; }
    const std::vector<JsonValue>& currentSearchResults() const { return currentSearchResults_; }
    bool searchResultsAreShowing() const { return searchResultsAreShowing_; }
    // The row the keyboard is on.
    std::optional<std::size_t> selectedRow() const { return selectedRow_; }

    void enterSearchMode();
    // Leaves the text and the suggestion list as they are, so that search mode comes back with them.
    void exitSearchMode();

    // What the search bar reports: the decorative field only opens search mode (from browsing mode).
    void searchBarShouldBeginEditing();
    void searchBarTextDidBeginEditing();
    void searchBarTextDidEndEditing();
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    // On every change of the text: empties the list and asks for suggestions from three characters on.
    // Always true: the list is reloaded at once.
    bool searchDisplayControllerShouldReloadTableForSearchString(const std::string& searchString);

    // The suggestion list.
    std::size_t tableViewNumberOfRows() override;
    TableViewCell tableViewCellForRow(std::size_t row) override;
    void tableViewDidSelectRow(std::size_t row) override;

    // SearchFieldDelegate.
    void decorativeFieldWasTapped() override;
    void searchTextDidChange(const std::string& text) override;
    // With a row selected from the keyboard, the search key opens that row instead of a full search.
    void searchKeyWasPressed() override;
    void cancelWasPressed() override;
    void fieldFocusDidEnter() override;
    void fieldFocusDidLeave() override;
    bool selectionStepWasRequested(int step) override;

  private:
    // SearchFieldEditing::Client.
    SearchFieldFocus searchFieldFocus() const override;
    bool searchFieldIsShown() const override { return active_; }
    void searchFieldDidBeginEditing() override;
    void searchFieldDidEndEditing() override;

    void replaceSearchResults(std::vector<JsonValue> results);
    void updateResultsShown();
    void selectRow(std::optional<std::size_t> row);
    std::optional<std::string> settingsString(const char* key) const;
    std::string searchText() const;

    SearchScreenHost& host_;
    HttpClient& httpClient_;
    const JsonReader& jsonReader_;
    std::string systemVersion_;
    SearchFieldView* searchField_ = nullptr;
    SuggestionListView* suggestionList_ = nullptr;
    SearchFieldEditing editing_;

    bool active_ = false;
    std::vector<JsonValue> currentSearchResults_;
    bool searchResultsAreShowing_ = false;
    std::optional<std::size_t> selectedRow_;
    // Handlers of autosuggest requests hold this weakly: one that runs after the controller has gone does
    // nothing.
    std::shared_ptr<ZelkSearchController*> self_;
};

}  // namespace zelk
