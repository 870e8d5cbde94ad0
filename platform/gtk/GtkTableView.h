#pragma once

#include <gtk/gtk.h>

#include "platform/TableView.h"
#include "platform/gtk/GtkViewBase.h"

namespace zelk {

// A TableView on a GtkListBox (one section). Each row is a flat button, so that a click, a touch, the
// keyboard and AT-SPI all choose it the same way: the title on the left, drawn with Pango attributes (its
// size and highlighted part), and the detail text right-aligned in its colour. Row widgets are made anew
// on every reload: the suggestion table holds at most a few dozen rows.
class GtkTableView : public GtkViewBase<TableView> {
  public:
    explicit GtkTableView(GtkListBox* list);
    ~GtkTableView() override;
    GtkTableView(const GtkTableView&) = delete;
    GtkTableView& operator=(const GtkTableView&) = delete;

    void setDataSource(TableViewDataSource* dataSource) override { dataSource_ = dataSource; }
    void setDelegate(TableViewDelegate* delegate) override { delegate_ = delegate; }
    void reloadData() override;

    int numberOfRows() const { return rows_; }

    // The title's Pango attributes for a cell: size and highlight, with the highlight's UTF-16 range turned
    // into byte offsets of the UTF-8 text. Unref with pango_attr_list_unref.
    static PangoAttrList* titleAttributes(const TableViewCell& cell);

  private:
    static void onRowClicked(GtkButton* button, gpointer data);
    GtkWidget* makeRow(const TableViewCell& cell, int row);

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    int rows_ = 0;
};

}  // namespace zelk
