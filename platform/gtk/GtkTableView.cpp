/*
 * Fills a GtkListBox from section 0 of the data source and reports clicks on its rows to the
 * delegate. reloadData empties the list, asks for the row count and then for one cell after
 * another; makeRow turns a cell into a button that carries its row number, and onRowClicked reads
 * that number back. The buttons hold a plain pointer to the adapter, so their handlers must be
 * disconnected before the rows or the adapter go. A change in the data source shows after the next
 * reloadData.
 */
#include "platform/gtk/GtkTableView.h"

#include <string>

namespace zelk {

namespace {

constexpr const char* kRowKey = "zelk-row";

guint16 colorChannel(double value) {
    // The cast to guint16 is undefined for values out of range, hence the clamp first. Adding 0.5
    // rounds to nearest: 0.5 gives 32768, and 1 gives 65535.5, cut to 65535.
    const double clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    return static_cast<guint16>(clamped * 65535.0 + 0.5);
}

// The byte offset in text of the given number of UTF-16 code units from its start (clamped to its end).
std::size_t byteOffsetOfUtf16(const std::string& text, std::size_t units) {
    const char* start = text.c_str();
    const char* end = start + text.size();
    const char* p = start;
    std::size_t counted = 0;
    // The text must be valid UTF-8, which g_utf8_get_char does not check.
    while (p < end && counted < units) {
        const gunichar character = g_utf8_get_char(p);
        // A character above U+FFFF is a surrogate pair in UTF-16. In "a😀b", 3 units end at byte 5
        // (1 + 4); 2 units, in the middle of the pair, also give 5, so a character is not split.
        counted += character > 0xFFFF ? 2 : 1;
        p = g_utf8_next_char(p);
    }
    return static_cast<std::size_t>(p - start);
}

}  // namespace

GtkTableView::GtkTableView(GtkListBox* list) : GtkViewBase<TableView>(GTK_WIDGET(list)) {
    // Choosing a row goes through its button, so the list box keeps no selection of its own.
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_NONE);
}

GtkTableView::~GtkTableView() {
    // The list box wraps an appended button in a GtkListBoxRow, so the button is one level further
    // down. The list may outlive this adapter, and a later click would then reach a dangling
    // pointer.
    for (GtkWidget* row = gtk_widget_get_first_child(widget()); row; row = gtk_widget_get_next_sibling(row)) {
        if (GtkWidget* button = gtk_list_box_row_get_child(GTK_LIST_BOX_ROW(row))) {
            g_signal_handlers_disconnect_by_data(button, this);
        }
    }
}

PangoAttrList* GtkTableView::titleAttributes(const TableViewCell& cell) {
    PangoAttrList* attributes = pango_attr_list_new();
    // A size of 0 or less adds no attribute and leaves the size to the label's style. 14 becomes
    // 14 * 1024 = 14336 Pango units.
    if (cell.textFontSize > 0) {
        // The cell's points are the layout's units, which GTK calls pixels (a frame of 25 points is 25
        // pixels), so the size is absolute rather than typographic points (14 pt would be 18.7 px).
        pango_attr_list_insert(
            attributes, pango_attr_size_new_absolute(static_cast<int>(cell.textFontSize * PANGO_SCALE)));
    }
    if (cell.textHighlight && cell.textHighlight->length > 0) {
        // Both ends are counted from the start of the text: in "Café bar", start 5 and length 3
        // give bytes 6 to 9, as the é takes two bytes. A range that begins past the end gives two
        // equal offsets and is dropped below.
        const std::size_t start = byteOffsetOfUtf16(cell.text, cell.textHighlight->start);
        const std::size_t end =
            byteOffsetOfUtf16(cell.text, cell.textHighlight->start + cell.textHighlight->length);
        if (end > start) {
            const Color& color = cell.textHighlight->color;
            PangoAttribute* colour = pango_attr_foreground_new(
                colorChannel(color.red), colorChannel(color.green), colorChannel(color.blue));
            // Without these indices the colour would cover the whole title. The end index is
            // exclusive.
            colour->start_index = static_cast<guint>(start);
            colour->end_index = static_cast<guint>(end);
            // The list takes ownership of the attribute, so it is not destroyed here.
            pango_attr_list_insert(attributes, colour);
        }
    }
    return attributes;
}

GtkWidget* GtkTableView::makeRow(const TableViewCell& cell, int row) {
    GtkWidget* title = gtk_label_new(cell.text.c_str());
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    // The title takes the spare width, which pushes the detail to the right edge; with the
    // ellipsis, a long title is cut rather than widening the row.
    gtk_widget_set_hexpand(title, TRUE);
    gtk_widget_add_css_class(title, "cell-title");
    PangoAttrList* attributes = titleAttributes(cell);
    gtk_label_set_attributes(GTK_LABEL(title), attributes);
    // The label holds its own reference to the list.
    pango_attr_list_unref(attributes);

    GtkWidget* detail = gtk_label_new(cell.detailText.c_str());
    gtk_label_set_xalign(GTK_LABEL(detail), 1);
    gtk_widget_add_css_class(detail, "cell-detail");
    PangoAttrList* detailAttributes = pango_attr_list_new();
    pango_attr_list_insert(detailAttributes,
                           pango_attr_foreground_new(colorChannel(cell.detailTextColor.red),
                                                     colorChannel(cell.detailTextColor.green),
                                                     colorChannel(cell.detailTextColor.blue)));
    gtk_label_set_attributes(GTK_LABEL(detail), detailAttributes);
    pango_attr_list_unref(detailAttributes);

    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_append(GTK_BOX(line), title);
    gtk_box_append(GTK_BOX(line), detail);

    GtkWidget* button = gtk_button_new();
    gtk_button_set_child(GTK_BUTTON(button), line);
    gtk_widget_add_css_class(button, "table-cell");
    gtk_widget_add_css_class(button, "flat");
    g_object_set_data(G_OBJECT(button), kRowKey, GINT_TO_POINTER(row));
    g_signal_connect(button, "clicked", G_CALLBACK(&GtkTableView::onRowClicked), this);
    // The button's child is a box, not a label, so its accessible name is set by hand: "Paris"
    // with detail "France" is read as "Paris, France".
    const std::string name = cell.detailText.empty() ? cell.text : cell.text + ", " + cell.detailText;
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
    return button;
}

void GtkTableView::reloadData() {
    GtkListBox* list = GTK_LIST_BOX(widget());
    while (GtkWidget* row = gtk_widget_get_first_child(widget())) {
        // A reload may be started by the click of one of these buttons, which GObject keeps alive
        // until the signal ends; the handler is therefore disconnected rather than left to die
        // with the row.
        if (GtkWidget* button = gtk_list_box_row_get_child(GTK_LIST_BOX_ROW(row))) {
            g_signal_handlers_disconnect_by_data(button, this);
        }
        gtk_list_box_remove(list, row);
    }
    // Without a data source the count is 0, which is also why the loop can use dataSource_
    // unchecked.
    rows_ = dataSource_ ? dataSource_->tableViewNumberOfRowsInSection(*this, 0) : 0;
    for (int row = 0; row < rows_; ++row) {
        const TableViewCell cell = dataSource_->tableViewCellForRowAtIndexPath(*this, IndexPath{0, row});
        // The list was emptied above, so the new row's index in the list box equals its row
        // number.
        gtk_list_box_append(list, makeRow(cell, row));
        GtkListBoxRow* listRow = gtk_list_box_get_row_at_index(list, row);
        // The button inside takes the focus and the click; the row itself is only its frame.
        gtk_list_box_row_set_activatable(listRow, FALSE);
        gtk_widget_set_focusable(GTK_WIDGET(listRow), FALSE);
    }
}

void GtkTableView::onRowClicked(GtkButton* button, gpointer data) {
    auto* self = static_cast<GtkTableView*>(data);
    const int row = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kRowKey));
    if (self->delegate_ && row < self->rows_) {
        // The delegate may reload the table and so remove this very button: use neither it nor the
        // rows after this call.
        self->delegate_->tableViewDidSelectRowAtIndexPath(*self, IndexPath{0, row});
    }
}

}  // namespace zelk
