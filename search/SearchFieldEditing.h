// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "platform/RunLoop.h"
#include "platform/SearchFieldView.h"

namespace zelk {

// Whether the editable search field is being edited, followed from the keyboard focus. Focus coming in
// begins editing. Focus going out is judged once it has settled, on a later turn of the run loop: focus
// that only passes through another widget and comes back, or that leaves with the window for another
// program while the field is shown, does not end editing.
class SearchFieldEditing {
  public:
    class Client {
      public:
        virtual ~Client() = default;
        virtual SearchFieldFocus searchFieldFocus() const = 0;
        virtual bool searchFieldIsShown() const = 0;
        virtual void searchFieldDidBeginEditing() = 0;
        virtual void searchFieldDidEndEditing() = 0;
    };

    SearchFieldEditing(RunLoop& runLoop, Client& client);
    SearchFieldEditing(const SearchFieldEditing&) = delete;
    SearchFieldEditing& operator=(const SearchFieldEditing&) = delete;

    void focusDidEnter();
    void focusDidLeave();
    bool isEditing() const { return editing_; }

  private:
    void settle(std::uint64_t leave);

    RunLoop& runLoop_;
    Client& client_;
    bool editing_ = false;
    // The focus loss being judged, by number; 0 when none is.
    std::uint64_t pendingLeave_ = 0;
    std::uint64_t leaves_ = 0;
    // The settling step holds this weakly: one that runs after this object has gone does nothing.
    std::shared_ptr<SearchFieldEditing*> self_;
};

}  // namespace zelk
