// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace zelk {

// What the user does with the search area, reported on the main thread.
class SearchFieldDelegate {
  public:
    virtual ~SearchFieldDelegate() = default;
    // A tap on the decorative field, or the keyboard's way to it. The decorative field never edits.
    virtual void decorativeFieldWasTapped() = 0;
    // Every change of the editable field's text.
    virtual void searchTextDidChange(const std::string& text) = 0;
    // The search (enter) key in the editable field.
    virtual void searchKeyWasPressed() = 0;
    // The cancel control: the Cancel button, a tap on the dimmed page, the field's own stop key.
    virtual void cancelWasPressed() = 0;
    // The keyboard focus came into, or went out of, the editable field.
    virtual void fieldFocusDidEnter() = 0;
    virtual void fieldFocusDidLeave() = 0;
    // Up (step -1) or Down (step +1) in the editable field; true when the key was used for that.
    virtual bool selectionStepWasRequested(int step) = 0;
};

// Where the keyboard focus is, as the editable field sees it.
enum class SearchFieldFocus {
    InField,
    ElsewhereInWindow,
    OutsideWindow,  // the window has lost the focus to another program
};

// The search area above the page. Outside search mode: the decorative field over its background, beside
// the logo button. In search mode: the editable field with a cancel control in their place, over the dimmed
// page.
class SearchFieldView {
  public:
    virtual ~SearchFieldView() = default;
    virtual void setDelegate(SearchFieldDelegate* delegate) = 0;
    // Shown by both fields while empty; absent clears it.
    virtual void setPlaceholder(const std::optional<std::string>& placeholder) = 0;
    // Switches between the two looks of the area. The text is left as it is.
    virtual void setSearchModeShown(bool shown) = 0;
    // Gives the editable field the keyboard focus.
    virtual void focusEditableField() = 0;
    // The editable field's text; empty when nothing is typed.
    virtual std::string text() const = 0;
    virtual SearchFieldFocus focus() const = 0;
};

}  // namespace zelk
