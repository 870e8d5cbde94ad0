// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/fakes/FakeSearchViews.h"

#include <gtest/gtest.h>

namespace zelk::testing {

namespace {

// Turns a test's user actions into calls on the delegate or data source that the screen
// registered, and logs the screen's own calls when a log is set. Focus goes through moveFocus()
// whether the user or the screen moves it, so the delegate hears of both alike. If nobody is
// registered, the running test is marked as failed.
void record(EventLog* log, const std::string& event) {
    if (log != nullptr) {
        log->events.push_back(event);
    }
}

// A delegate for a fake that has none, so that a test without set-up fails instead of crashing.
class NoDelegate : public SearchFieldDelegate {
  public:
    void decorativeFieldWasTapped() override {}
    void searchTextDidChange(const std::string&) override {}
    void searchKeyWasPressed() override {}
    void cancelWasPressed() override {}
    void fieldFocusDidEnter() override {}
    void fieldFocusDidLeave() override {}
    bool selectionStepWasRequested(int) override { return false; }
};

}  // namespace

SearchFieldDelegate& FakeSearchField::delegate() {
    // Static, so the reference returned below stays valid after the call; it has no state that
    // tests could share by accident.
    static NoDelegate none;
    if (delegate_ == nullptr) {
        // Records the failure without leaving the function, so a usable delegate must still be
        // returned.
        ADD_FAILURE() << "the search field has no delegate";
        return none;
    }
    return *delegate_;
}

void FakeSearchField::setSearchModeShown(bool shown) {
    searchModeShown = shown;
    record(log, std::string("searchField.setSearchModeShown(") + (shown ? "true" : "false") + ")");
}

void FakeSearchField::focusEditableField() {
    // Logged before the focus moves, so events the delegate causes in response come after this
    // one.
    record(log, "searchField.focusEditableField()");
    moveFocus(SearchFieldFocus::InField);
}

void FakeSearchField::type(const std::string& text) {
    // Stored first, because the delegate may read text() while it handles the change.
    text_ = text;
    delegate().searchTextDidChange(text);
}

void FakeSearchField::tapDecorativeField() {
    delegate().decorativeFieldWasTapped();
}

void FakeSearchField::pressSearchKey() {
    delegate().searchKeyWasPressed();
}

void FakeSearchField::pressCancel() {
    delegate().cancelWasPressed();
}

void FakeSearchField::moveFocus(SearchFieldFocus focus) {
    // Read before focus_ is overwritten, since only crossing the field's edge is reported. Moving
    // from InField to InField, or between two places outside it, stays silent.
    const bool wasIn = focus_ == SearchFieldFocus::InField;
    focus_ = focus;
    if (focus == SearchFieldFocus::InField && !wasIn) {
        delegate().fieldFocusDidEnter();
    } else if (focus != SearchFieldFocus::InField && wasIn) {
        delegate().fieldFocusDidLeave();
    }
}

bool FakeSearchField::pressArrow(int step) {
    return delegate().selectionStepWasRequested(step);
}

void FakeSuggestionList::setShown(bool value) {
    shown = value;
    record(log, std::string("suggestionList.setShown(") + (value ? "true" : "false") + ")");
}

std::vector<TableViewCell> FakeSuggestionList::rows() {
    std::vector<TableViewCell> cells;
    if (dataSource_ == nullptr) {
        // A fatal assertion needs a function returning void, so this one records the failure and
        // returns no rows.
        ADD_FAILURE() << "the suggestion list has no data source";
        return cells;
    }
    const std::size_t count = dataSource_->tableViewNumberOfRows();
    for (std::size_t row = 0; row < count; ++row) {
        cells.push_back(dataSource_->tableViewCellForRow(row));
    }
    return cells;
}

void FakeSuggestionList::choose(std::size_t row) {
    // Leaves the function on failure, so the null data source is not used below.
    ASSERT_NE(dataSource_, nullptr) << "the suggestion list has no data source";
    dataSource_->tableViewDidSelectRow(row);
}

}  // namespace zelk::testing
