// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ZelkSearchController.h"

#include <algorithm>
#include <utility>

#include "platform/Log.h"
#include "search/AutosuggestResponse.h"
#include "search/SearchUrls.h"
#include "search/SuggestionRow.h"
#include "settings/LocaleSettingsKeys.h"

namespace zelk {

// Runs search mode by turning what the search field and the suggestion list report into requests,
// list contents and page loads. A text change empties the list and, when the text is long enough,
// sends a request whose answer fills the list later. The search key or a chosen row hands a URL to
// the host and then ends search mode. Whether the list is shown follows from active_ and the
// field's text, and rows are read from currentSearchResults_ alone. viewDidLoad() has to follow
// the view setters, since it registers this object with the views.
ZelkSearchController::ZelkSearchController(Collaborators collaborators)
    : host_(collaborators.host),
      httpClient_(collaborators.httpClient),
      jsonReader_(collaborators.jsonReader),
      systemVersion_(std::move(collaborators.systemVersion)),
      editing_(collaborators.runLoop, *this),
      self_(std::make_shared<ZelkSearchController*>(this)) {}

ZelkSearchController::~ZelkSearchController() {
    // The views are not owned and may live on, so they must stop pointing here. A view destroyed
    // before this object has to be taken out through its setter first, because it is called here.
    if (searchField_ != nullptr) {
        searchField_->setDelegate(nullptr);
    }
    if (suggestionList_ != nullptr) {
        suggestionList_->setDataSource(nullptr);
    }
}

void ZelkSearchController::viewDidLoad() {
    if (searchField_ != nullptr) {
        searchField_->setDelegate(this);
    }
    if (suggestionList_ != nullptr) {
        suggestionList_->setDataSource(this);
    }
    currentSearchResults_.clear();
}

void ZelkSearchController::setPlaceholder(const std::optional<std::string>& placeholder) {
    if (searchField_ != nullptr) {
        searchField_->setPlaceholder(placeholder);
    }
}

std::optional<std::string> ZelkSearchController::settingsString(const char* key) const {
    // The host is asked on each call and nothing is kept here. Missing settings and a missing key
    // give the same absent result.
    const std::optional<JsonValue> settings = host_.currentLocaleSettings();
    return settings ? settings->stringMember(key) : std::nullopt;
}

std::string ZelkSearchController::searchText() const {
    return searchField_ != nullptr ? searchField_->text() : std::string();
}

// ---- Entering and leaving

void ZelkSearchController::enterSearchMode() {
    if (searchField_ != nullptr) {
        searchField_->setSearchModeShown(true);
    }
    // Set before updateResultsShown(), which reads it, and before the focus moves, since
    // searchFieldIsShown() answers with it.
    active_ = true;
    host_.searchModeDidBegin();
    // Text typed before search mode was left last time comes back with its suggestions.
    updateResultsShown();
    if (searchField_ != nullptr) {
        searchField_->focusEditableField();
    }
}

void ZelkSearchController::exitSearchMode() {
    // Cleared first: updateResultsShown() then hides the list, and an end of editing caused by the
    // field losing its focus finds search mode over and does not leave it a second time.
    active_ = false;
    updateResultsShown();
    if (searchField_ != nullptr) {
        searchField_->setSearchModeShown(false);
    }
    host_.searchModeDidEnd();
}

void ZelkSearchController::updateResultsShown() {
    // Any text at all shows the list, even one too short for suggestions: "ab" shows a list
    // without rows.
    const bool shown = active_ && !searchText().empty();
    if (shown == searchResultsAreShowing_) {
        return;
    }
    searchResultsAreShowing_ = shown;
    // A selection left on a hidden list would make the search key open a row the user cannot see.
    if (!shown) {
        selectRow(std::nullopt);
    }
    if (suggestionList_ != nullptr) {
        suggestionList_->setShown(shown);
    }
}

// ---- The search bar

void ZelkSearchController::searchBarShouldBeginEditing() {
    if (host_.isBrowsing()) {
        enterSearchMode();
    }
}

void ZelkSearchController::searchBarTextDidBeginEditing() {
    // The toolkit sizes the field to its content by itself.
}

void ZelkSearchController::searchBarTextDidEndEditing() {
    // With suggestions on screen the user may scroll and pick one after the keyboard has gone.
    if (!searchResultsAreShowing_) {
        exitSearchMode();
    }
}

void ZelkSearchController::searchBarSearchButtonClicked() {
    if (searchField_ == nullptr) {
        return;
    }
    const std::optional<std::string> escaped = SearchUrls::searchPageQuery(searchField_->text());
    // A text that is too short or does not fit ISO-8859-1 keeps search mode open for further
    // typing. A missing search URL, by contrast, skips only the page load and still ends search
    // mode.
    if (!escaped) {
        return;
    }
    if (const std::optional<std::string> searchUrl = settingsString(keys::searchURL)) {
        host_.goToURL(SearchUrls::fillSearchTemplate(*searchUrl, *escaped));
    }
    exitSearchMode();
}

void ZelkSearchController::searchBarCancelButtonClicked() {
    exitSearchMode();
}

bool ZelkSearchController::searchDisplayControllerShouldReloadTableForSearchString(
    const std::string& searchString) {
    // The old rows go before the checks, so a short text or a failed request does not leave
    // suggestions of an earlier text behind.
    replaceSearchResults({});
    const std::optional<std::string> escaped = SearchUrls::autosuggestQuery(searchString);
    const std::optional<std::string> autosuggestUrl = settingsString(keys::autosuggestURL);
    if (!escaped || !autosuggestUrl) {
        return true;
    }
    // Requests are neither cancelled nor told apart: whichever answers last fills the list.
    std::weak_ptr<ZelkSearchController*> weak = self_;
    httpClient_.sendAsynchronousGet(
        *autosuggestUrl + *escaped,
        [weak](const HttpResponse& response) {
            // The lock keeps only the holder of the pointer alive, not the controller. It is
            // enough because handlers and destructor run on the same thread.
            auto self = weak.lock();
            if (!self) {
                return;
            }
            ZelkSearchController& controller = **self;
            AutosuggestResponse read = AutosuggestResponse::read(controller.jsonReader_, response.body);
            // An unreadable answer is logged and leaves the list as it is at that moment.
            if (!read.suggestions) {
                for (const std::string& line : read.logLines) {
                    zelkLog("%s", line.c_str());
                }
                return;
            }
            if (read.suggestions->size() > kMaximumSuggestions) {
                // A list nobody can scroll through only costs memory and time.
                zelkLog("autosuggest response held %zu suggestions; keeping the first %zu",
                        read.suggestions->size(), kMaximumSuggestions);
                read.suggestions->resize(kMaximumSuggestions);
            }
            controller.replaceSearchResults(std::move(*read.suggestions));
            // Reloading comes after the replacement because the list takes its row count and cells
            // from the new results.
            if (controller.suggestionList_ != nullptr) {
                controller.suggestionList_->reloadData();
            }
        },
        [](const HttpError& error) {
            zelkLog("an error occured when calling autosuggest service: %s", error.description.c_str());
        });
    return true;
}

// The selection is an index into the results, so it cannot outlive them: row 5 of the old list
// would name another suggestion, or none, in the new one.
void ZelkSearchController::replaceSearchResults(std::vector<JsonValue> results) {
    currentSearchResults_ = std::move(results);
    selectRow(std::nullopt);
}

// ---- The suggestion list

std::size_t ZelkSearchController::tableViewNumberOfRows() {
    return currentSearchResults_.size();
}

TableViewCell ZelkSearchController::tableViewCellForRow(std::size_t row) {
    TableViewCell cell;
    cell.reuseIdentifier = kSearchResultCellIdentifier;
    cell.textFontSize = kTitleFontSize;
    // A row past the end gets an empty cell with only its identifier and font size.
    if (row >= currentSearchResults_.size()) {
        return cell;
    }
    // The text of this moment, which may be newer than the one the suggestions were asked for.
    const SuggestionRow shown = SuggestionRow::make(currentSearchResults_[row], searchText(), systemVersion_);
    cell.text = shown.title;
    // For the title "Red Shoes" and the text "shoe" the highlight is start 4, length 4.
    if (shown.highlight) {
        cell.textHighlight = TextHighlight{shown.highlight->first, shown.highlight->second, kHighlightColor};
    }
    cell.detailText = shown.price;
    cell.detailInSaleColor = shown.onSale;
    return cell;
}

void ZelkSearchController::tableViewDidSelectRow(std::size_t row) {
    if (row >= currentSearchResults_.size()) {
        return;
    }
    // Only the link is needed, so no search text is passed and no highlight is looked for.
    const std::optional<std::string> href =
        SuggestionRow::make(currentSearchResults_[row], std::nullopt, systemVersion_).href;
    if (!href) {
        return;
    }
    // Without a host setting nothing is loaded, yet search mode ends; without a link, or with a
    // refused one, it stays open.
    if (const std::optional<std::string> host = settingsString(keys::host)) {
        const std::optional<std::string> url = SuggestionRow::productPageUrl(*host, *href);
        if (!url) {
            return;  // a link to another host: nothing happens
        }
        host_.goToURL(*url);
    }
    exitSearchMode();
}

// Changes of selectedRow_ go through here, which keeps the list's own selection in step with it.
void ZelkSearchController::selectRow(std::optional<std::size_t> row) {
    if (row == selectedRow_) {
        return;
    }
    selectedRow_ = row;
    if (suggestionList_ != nullptr) {
        suggestionList_->setSelectedRow(row);
    }
}

// ---- What the views report

void ZelkSearchController::decorativeFieldWasTapped() {
    searchBarShouldBeginEditing();
}

void ZelkSearchController::searchTextDidChange(const std::string& text) {
    // The emptied list is reloaded before updateResultsShown() can bring it on screen. That call
    // reads the field itself, not this argument, so the field must already hold the new text.
    if (searchDisplayControllerShouldReloadTableForSearchString(text) && suggestionList_ != nullptr) {
        suggestionList_->reloadData();
    }
    updateResultsShown();
}

void ZelkSearchController::searchKeyWasPressed() {
    if (selectedRow_) {
        tableViewDidSelectRow(*selectedRow_);
        return;
    }
    searchBarSearchButtonClicked();
}

void ZelkSearchController::cancelWasPressed() {
    // Outside search mode, leaving it would still tell the host to go to browsing mode, whatever
    // mode it is in.
    if (active_) {
        searchBarCancelButtonClicked();
    }
}

void ZelkSearchController::fieldFocusDidEnter() {
    // Focus changes are not acted on here: editing_ gets them and reports the start and end of an
    // editing through the Client methods below.
    editing_.focusDidEnter();
}

void ZelkSearchController::fieldFocusDidLeave() {
    editing_.focusDidLeave();
}

// Only the sign of the step counts, and the result tells whether the key was used up. With 3 rows,
// going down from the field selects 0, 1, 2 and then stays on 2; going up from there gives 1, 0,
// no row, and then false.
bool ZelkSearchController::selectionStepWasRequested(int step) {
    const std::size_t rows = currentSearchResults_.size();
    if (!searchResultsAreShowing_ || rows == 0 || step == 0) {
        return false;
    }
    if (step > 0) {
        // Rows is at least 1 here, so rows - 1 cannot wrap around.
        selectRow(selectedRow_ ? std::min(*selectedRow_ + 1, rows - 1) : 0);
        return true;
    }
    if (!selectedRow_) {
        // Up from the field itself stays with the field's own handling.
        return false;
    }
    // Up from the first row goes back to the typed text.
    selectRow(*selectedRow_ == 0 ? std::nullopt : std::optional<std::size_t>(*selectedRow_ - 1));
    return true;
}

// ---- Editing

SearchFieldFocus ZelkSearchController::searchFieldFocus() const {
    return searchField_ != nullptr ? searchField_->focus() : SearchFieldFocus::ElsewhereInWindow;
}

void ZelkSearchController::searchFieldDidBeginEditing() {
    searchBarTextDidBeginEditing();
}

void ZelkSearchController::searchFieldDidEndEditing() {
    // The field also loses the focus when search mode has ended for another reason (no-connection mode,
    // a chosen row): that is no end of an editing within search mode.
    if (active_) {
        searchBarTextDidEndEditing();
    }
}

}  // namespace zelk
