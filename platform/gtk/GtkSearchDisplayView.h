#pragma once

#include <gtk/gtk.h>

#include "platform/SearchDisplay.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkSearchBarView.h"
#include "platform/gtk/GtkTableView.h"

namespace zelk {

// The search display on the layout's widgets: while active, a veil dims the page (a click on it cancels
// the search), the bar shows its cancel button, and the results table covers the page whenever the bar
// holds text. Every change of the text is reported to the delegate, which decides on reloading the table.
class GtkSearchDisplayView : public SearchDisplay {
  public:
    // dim: the veil over the page; results: the widget holding the table (a scrolled window).
    GtkSearchDisplayView(GtkSearchBarView& searchBar, GtkTableView& table, GtkWidget* dim,
                         GtkWidget* results);
    ~GtkSearchDisplayView() override;
    GtkSearchDisplayView(const GtkSearchDisplayView&) = delete;
    GtkSearchDisplayView& operator=(const GtkSearchDisplayView&) = delete;

    void setDelegate(SearchDisplayDelegate* delegate) override { delegate_ = delegate; }
    SearchBar& searchBar() override { return searchBar_; }
    TableView& searchResultsTableView() override { return table_; }
    bool isActive() const override { return active_; }
    // Leaving clears the text, so that the next search starts empty.
    void setActiveAnimated(bool active, bool animated) override;

  private:
    static void onTextChanged(GtkEditable* editable, gpointer data);
    static void onDimPressed(GtkGestureClick* gesture, int presses, double x, double y, gpointer data);
    void showResults(bool shown);

    SearchDisplayDelegate* delegate_ = nullptr;
    GtkSearchBarView& searchBar_;
    GtkTableView& table_;
    GObjectPtr<GtkWidget> dim_;
    GObjectPtr<GtkWidget> results_;
    bool active_ = false;
    bool resultsShown_ = false;
};

}  // namespace zelk
