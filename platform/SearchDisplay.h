#pragma once

#include <string>

#include "platform/SearchBar.h"
#include "platform/TableView.h"

namespace zelk {

class SearchDisplay;

// Reports of a search display. The display's delegate also serves its results table: it is the table's
// data source and delegate.
class SearchDisplayDelegate : public TableViewDataSource, public TableViewDelegate {
  public:
    virtual void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplay& display,
                                                                      TableView& tableView) = 0;
    virtual void searchDisplayControllerDidHideSearchResultsTableView(SearchDisplay& display,
                                                                      TableView& tableView) = 0;
    // On every change of the search bar's text; true reloads the results table at once.
    virtual bool searchDisplayControllerShouldReloadTableForSearchString(SearchDisplay& display,
                                                                         const std::string& searchString) = 0;
};

// The search mode of a screen: an editable search bar over the page, which it dims while active, and a
// results table that it shows over the page while the bar holds text and hides otherwise.
class SearchDisplay {
  public:
    virtual ~SearchDisplay() = default;
    virtual void setDelegate(SearchDisplayDelegate* delegate) = 0;
    virtual SearchBar& searchBar() = 0;
    virtual TableView& searchResultsTableView() = 0;
    virtual bool isActive() const = 0;
    virtual void setActiveAnimated(bool active, bool animated) = 0;
};

}  // namespace zelk
