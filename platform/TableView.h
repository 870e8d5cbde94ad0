#pragma once

#include "platform/TableViewCell.h"
#include "platform/View.h"

namespace zelk {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

// Where a table takes its rows from. Asked again on every reloadData.
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int tableViewNumberOfRowsInSection(TableView& tableView, int section) = 0;
    virtual TableViewCell tableViewCellForRowAtIndexPath(TableView& tableView,
                                                         const IndexPath& indexPath) = 0;
};

class TableViewDelegate {
  public:
    virtual ~TableViewDelegate() = default;
    // The user chose (tapped or activated) a row.
    virtual void tableViewDidSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

// A list of rows in one or more sections.
class TableView : public View {
  public:
    virtual void setDataSource(TableViewDataSource* dataSource) = 0;
    virtual void setDelegate(TableViewDelegate* delegate) = 0;
    // Asks the data source for the rows again.
    virtual void reloadData() = 0;
};

}  // namespace zelk
