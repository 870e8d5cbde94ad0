// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include "platform/SuggestionListView.h"
#include "platform/glib/GObjectPtr.h"

namespace zelk {

// The suggestion list on a GtkListView: only the rows in view have widgets, recycled as the list scrolls,
// and each is filled from the data source when it comes into view. A row is a flat button, so that a click,
// a touch, the keyboard and AT-SPI all choose it the same way: the title on the left, drawn with Pango
// attributes (its size and highlighted part), and the detail text right-aligned in its colour.
class GtkSuggestionListView : public SuggestionListView {
  public:
    // list: the layout's list view; shown: the widget shown and hidden with the list (its scrolled window).
    GtkSuggestionListView(GtkListView* list, GtkWidget* shown);
    ~GtkSuggestionListView() override;
    GtkSuggestionListView(const GtkSuggestionListView&) = delete;
    GtkSuggestionListView& operator=(const GtkSuggestionListView&) = delete;

    void setDataSource(SuggestionListDataSource* dataSource) override { dataSource_ = dataSource; }
    void reloadData() override;
    void setShown(bool shown) override;
    void setSelectedRow(std::optional<std::size_t> row) override;

    guint numberOfRows() const;

    // The title's Pango attributes for a cell: size and highlight, with the highlight's UTF-16 range turned
    // into byte offsets of the UTF-8 text. Unref with pango_attr_list_unref.
    static PangoAttrList* titleAttributes(const TableViewCell& cell);

  private:
    static void onSetup(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer data);
    static void onBind(GtkSignalListItemFactory* factory, GtkListItem* item, gpointer data);
    static void onRowClicked(GtkButton* button, gpointer data);

    SuggestionListDataSource* dataSource_ = nullptr;
    GObjectPtr<GtkListView> list_;
    GObjectPtr<GtkWidget> shown_;
    // One empty item per row: the rows' contents come from the data source as they are drawn.
    GObjectPtr<GtkStringList> rows_;
    GObjectPtr<GtkSingleSelection> selection_;
    GObjectPtr<GtkListItemFactory> factory_;
};

}  // namespace zelk
