// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/SearchFieldView.h"
#include "platform/SuggestionListView.h"
#include "tests/fakes/FakeViews.h"

namespace zelk::testing {

// The search area: records what the screen showed, and lets the test act as the user.
class FakeSearchField : public SearchFieldView {
  public:
    void setDelegate(SearchFieldDelegate* delegate) override { delegate_ = delegate; }
    void setPlaceholder(const std::optional<std::string>& placeholder) override {
        placeholder_ = placeholder;
    }
    void setSearchModeShown(bool shown) override;
    void focusEditableField() override;
    std::string text() const override { return text_; }
    SearchFieldFocus focus() const override { return focus_; }

    // The user edits the text: the delegate hears of the change.
    void type(const std::string& text);
    void tapDecorativeField();
    void pressSearchKey();
    void pressCancel();
    // The keyboard focus moves; focusing the field reports its entry, anything else its leaving.
    void moveFocus(SearchFieldFocus focus);
    bool pressArrow(int step);

    EventLog* log = nullptr;
    SearchFieldDelegate* delegate_ = nullptr;
    std::optional<std::string> placeholder_;
    bool searchModeShown = false;
    std::string text_;
    SearchFieldFocus focus_ = SearchFieldFocus::ElsewhereInWindow;

  private:
    SearchFieldDelegate& delegate();
};

// The suggestion list: counts reloads and draws its rows from the data source on request.
class FakeSuggestionList : public SuggestionListView {
  public:
    void setDataSource(SuggestionListDataSource* dataSource) override { dataSource_ = dataSource; }
    void reloadData() override { ++reloadCount; }
    void setShown(bool shown) override;
    void setSelectedRow(std::optional<std::size_t> row) override { selectedRow = row; }

    // What the list would show now, asked from its data source.
    std::vector<TableViewCell> rows();
    void choose(std::size_t row);

    EventLog* log = nullptr;
    SuggestionListDataSource* dataSource_ = nullptr;
    int reloadCount = 0;
    bool shown = false;
    std::optional<std::size_t> selectedRow;
};

}  // namespace zelk::testing
