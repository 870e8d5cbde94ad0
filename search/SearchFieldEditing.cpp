// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/SearchFieldEditing.h"

namespace zelk {

SearchFieldEditing::SearchFieldEditing(RunLoop& runLoop, Client& client)
    : runLoop_(runLoop), client_(client), self_(std::make_shared<SearchFieldEditing*>(this)) {}

void SearchFieldEditing::focusDidEnter() {
    // A loss still waiting to be judged is over: the focus is back.
    pendingLeave_ = 0;
    if (editing_) {
        return;
    }
    editing_ = true;
    client_.searchFieldDidBeginEditing();
}

void SearchFieldEditing::focusDidLeave() {
    if (pendingLeave_ != 0) {
        return;
    }
    pendingLeave_ = ++leaves_;
    std::weak_ptr<SearchFieldEditing*> weak = self_;
    runLoop_.post([weak, leave = pendingLeave_] {
        if (auto self = weak.lock()) {
            (*self)->settle(leave);
        }
    });
}

void SearchFieldEditing::settle(std::uint64_t leave) {
    if (leave != pendingLeave_) {
        return;
    }
    pendingLeave_ = 0;
    if (!editing_) {
        return;
    }
    const SearchFieldFocus focus = client_.searchFieldFocus();
    if (focus == SearchFieldFocus::InField ||
        (focus == SearchFieldFocus::OutsideWindow && client_.searchFieldIsShown())) {
        // The field gets the focus back with the window.
        return;
    }
    editing_ = false;
    client_.searchFieldDidEndEditing();
}

}  // namespace zelk
