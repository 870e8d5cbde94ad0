#pragma once

#include <optional>
#include <string>

#include "platform/View.h"

namespace zelk {

class SearchBar;

// Reports of a search bar, on the main thread. A bar whose text field was moved elsewhere (the decorative
// bar) still reports for that field.
class SearchBarDelegate {
  public:
    virtual ~SearchBarDelegate() = default;
    // Asked when the user taps into the bar's field; false keeps the field from editing.
    virtual bool searchBarShouldBeginEditing(SearchBar& searchBar) = 0;
    virtual void searchBarTextDidBeginEditing(SearchBar& searchBar) = 0;
    // Editing ended: the field lost the keyboard focus.
    virtual void searchBarTextDidEndEditing(SearchBar& searchBar) = 0;
    // The keyboard's search (enter) key.
    virtual void searchBarSearchButtonClicked(SearchBar& searchBar) = 0;
    virtual void searchBarCancelButtonClicked(SearchBar& searchBar) = 0;
};

// A search field with a placeholder and, while its search display is active, a cancel control. Its text
// field is one of its subviews, of kind SearchBarTextField.
class SearchBar : public View {
  public:
    virtual void setDelegate(SearchBarDelegate* delegate) = 0;
    // The typed text; empty when nothing is typed.
    virtual std::string text() const = 0;
    // Absent clears the placeholder.
    virtual void setPlaceholder(const std::optional<std::string>& placeholder) = 0;
    virtual void setBackgroundColor(const Color& color) = 0;
    virtual void sizeToFit() = 0;
    // Gives the bar's field the keyboard focus; false when it cannot take it.
    virtual bool becomeFirstResponder() = 0;
};

// The text field inside a search bar. The screen finds it among the bar's subviews by its kind and may move
// it into a view of its own.
class SearchBarTextField : public View {};

}  // namespace zelk
