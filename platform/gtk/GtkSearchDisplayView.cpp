/*
 * Switches a page in and out of search and passes the typed text to the delegate.
 * setActiveAnimated() changes the veil, the cancel button and the bar's end-of-editing reports
 * together, while onTextChanged() acts only during a search and decides whether the results show.
 * A press on the veil merely goes through the bar's cancel(), so the search lasts until
 * setActiveAnimated(false) is called.
 */
#include "platform/gtk/GtkSearchDisplayView.h"

#include <string>

namespace zelk {

GtkSearchDisplayView::GtkSearchDisplayView(GtkSearchBarView& searchBar, GtkTableView& table, GtkWidget* dim,
                                           GtkWidget* results)
    : searchBar_(searchBar),
      table_(table),
      dim_(GObjectPtr<GtkWidget>::retain(dim)),
      results_(GObjectPtr<GtkWidget>::retain(results)) {
    if (GtkEditable* editable = searchBar_.editable()) {
        g_signal_connect(editable, "changed", G_CALLBACK(&GtkSearchDisplayView::onTextChanged), this);
    }
    GtkGesture* click = gtk_gesture_click_new();
    g_signal_connect(click, "pressed", G_CALLBACK(&GtkSearchDisplayView::onDimPressed), this);
    gtk_widget_add_controller(dim_.get(), GTK_EVENT_CONTROLLER(click));
    gtk_widget_set_visible(dim_.get(), FALSE);
    gtk_widget_set_visible(results_.get(), FALSE);
    // Matches active_ being false from the start: setActiveAnimated(false) would return early and
    // leave the bar's reports on, as they are by default.
    searchBar_.setCancelButtonVisible(false);
    searchBar_.setReportsEndEditing(false);
}

GtkSearchDisplayView::~GtkSearchDisplayView() {
    if (GtkEditable* editable = searchBar_.editable()) {
        g_signal_handlers_disconnect_by_data(editable, this);
    }
}

void GtkSearchDisplayView::setActiveAnimated(bool active, bool) {
    if (active == active_) {
        return;
    }
    active_ = active;
    searchBar_.setReportsEndEditing(active);
    searchBar_.setCancelButtonVisible(active);
    gtk_widget_set_visible(dim_.get(), active);
    if (!active) {
        // Hidden explicitly, since the quiet clearing below does not get past the check in
        // onTextChanged().
        showResults(false);
        searchBar_.setTextQuietly("");
    }
}

void GtkSearchDisplayView::showResults(bool shown) {
    if (shown == resultsShown_) {
        return;
    }
    resultsShown_ = shown;
    gtk_widget_set_visible(results_.get(), shown);
    if (!delegate_) {
        return;
    }
    if (shown) {
        delegate_->searchDisplayControllerDidShowSearchResultsTableView(*this, table_);
    } else {
        delegate_->searchDisplayControllerDidHideSearchResultsTableView(*this, table_);
    }
}

void GtkSearchDisplayView::onTextChanged(GtkEditable* editable, gpointer data) {
    auto* self = static_cast<GtkSearchDisplayView*>(data);
    if (!self->active_ || self->searchBar_.settingTextQuietly()) {
        return;
    }
    // Copied because GTK's string is only valid until the text changes, which the delegate could
    // cause.
    const std::string text = gtk_editable_get_text(editable);
    if (self->delegate_ &&
        self->delegate_->searchDisplayControllerShouldReloadTableForSearchString(*self, text)) {
        self->table_.reloadData();
    }
    // Runs after the reload, so the table appears with its new rows. Typing "a" shows it, "ab"
    // changes nothing here, and emptying the field hides it, though the delegate is asked each
    // time.
    self->showResults(!text.empty());
}

void GtkSearchDisplayView::onDimPressed(GtkGestureClick* gesture, int, double, double, gpointer data) {
    auto* self = static_cast<GtkSearchDisplayView*>(data);
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    if (self->active_) {
        self->searchBar_.cancel();
    }
}

}  // namespace zelk
