// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>

#include "platform/TableViewCell.h"

namespace zelk {

// Where the suggestion list takes its rows from, and where a chosen row goes. The list asks for a row
// whenever it draws it, so a row shows the data of the moment it comes into view.
class SuggestionListDataSource {
  public:
    virtual ~SuggestionListDataSource() = default;
    virtual std::size_t tableViewNumberOfRows() = 0;
    virtual TableViewCell tableViewCellForRow(std::size_t row) = 0;
    // The user chose (tapped or activated) a row.
    virtual void tableViewDidSelectRow(std::size_t row) = 0;
};

// The list of suggestions that covers the page in search mode.
class SuggestionListView {
  public:
    virtual ~SuggestionListView() = default;
    virtual void setDataSource(SuggestionListDataSource* dataSource) = 0;
    // Asks the data source for the rows again.
    virtual void reloadData() = 0;
    virtual void setShown(bool shown) = 0;
    // The row the keyboard is on, drawn as selected and scrolled into view; absent for none.
    virtual void setSelectedRow(std::optional<std::size_t> row) = 0;
};

}  // namespace zelk
