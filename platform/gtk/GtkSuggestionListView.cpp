// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkSuggestionListView.h"

#include <adwaita.h>

#include <string>
#include <vector>

namespace zelk {

namespace {

constexpr const char* kListItemKey = "zelk-list-item";
constexpr const char* kTitleKey = "zelk-title";
constexpr const char* kDetailKey = "zelk-detail";
// As wide as the button bar gets: on a wide window a row's name and price stay near each other, over the
// middle of the page, while the row itself spans the list.
constexpr int kRowContentWidth = 640;

guint16 colorChannel(double value) {
    const double clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    return static_cast<guint16>(clamped * 65535.0 + 0.5);
}

// The byte offset in text of the given number of UTF-16 code units from its start (clamped to its end).
std::size_t byteOffsetOfUtf16(const std::string& text, std::size_t units) {
    const char* start = text.c_str();
    const char* end = start + text.size();
    const char* p = start;
    std::size_t counted = 0;
    while (p < end && counted < units) {
        const gunichar character = g_utf8_get_char(p);
        counted += character > 0xFFFF ? 2 : 1;
        p = g_utf8_next_char(p);
    }
    return static_cast<std::size_t>(p - start);
}

}  // namespace

GtkSuggestionListView::GtkSuggestionListView(GtkListView* list, GtkWidget* shown)
    : list_(GObjectPtr<GtkListView>::retain(list)),
      shown_(GObjectPtr<GtkWidget>::retain(shown)),
      rows_(GObjectPtr<GtkStringList>::adopt(gtk_string_list_new(nullptr))),
      factory_(GObjectPtr<GtkListItemFactory>::adopt(gtk_signal_list_item_factory_new())) {
    // The selection model takes a reference of its own to the rows.
    selection_ = GObjectPtr<GtkSingleSelection>::adopt(
        gtk_single_selection_new(G_LIST_MODEL(g_object_ref(rows_.get()))));
    gtk_single_selection_set_autoselect(selection_.get(), FALSE);
    gtk_single_selection_set_can_unselect(selection_.get(), TRUE);
    gtk_single_selection_set_selected(selection_.get(), GTK_INVALID_LIST_POSITION);
    g_signal_connect(factory_.get(), "setup", G_CALLBACK(&GtkSuggestionListView::onSetup), this);
    g_signal_connect(factory_.get(), "bind", G_CALLBACK(&GtkSuggestionListView::onBind), this);
    gtk_list_view_set_factory(list_.get(), factory_.get());
    gtk_list_view_set_model(list_.get(), GTK_SELECTION_MODEL(selection_.get()));
    gtk_widget_set_visible(shown_.get(), FALSE);
}

GtkSuggestionListView::~GtkSuggestionListView() {
    // The row widgets go with the factory, and with them every handler that points here.
    gtk_list_view_set_model(list_.get(), nullptr);
    gtk_list_view_set_factory(list_.get(), nullptr);
    g_signal_handlers_disconnect_by_data(factory_.get(), this);
}

guint GtkSuggestionListView::numberOfRows() const {
    return g_list_model_get_n_items(G_LIST_MODEL(rows_.get()));
}

PangoAttrList* GtkSuggestionListView::titleAttributes(const TableViewCell& cell) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (cell.textFontSize > 0) {
        // The cell's points are the layout's units, which GTK calls pixels, so the size is absolute
        // rather than typographic points (14 pt would be 18.7 px).
        pango_attr_list_insert(
            attributes, pango_attr_size_new_absolute(static_cast<int>(cell.textFontSize * PANGO_SCALE)));
    }
    if (cell.textHighlight && cell.textHighlight->length > 0) {
        const std::size_t start = byteOffsetOfUtf16(cell.text, cell.textHighlight->start);
        const std::size_t end =
            byteOffsetOfUtf16(cell.text, cell.textHighlight->start + cell.textHighlight->length);
        if (end > start) {
            const Color& color = cell.textHighlight->color;
            PangoAttribute* colour = pango_attr_foreground_new(
                colorChannel(color.red), colorChannel(color.green), colorChannel(color.blue));
            colour->start_index = static_cast<guint>(start);
            colour->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attributes, colour);
        }
    }
    return attributes;
}

void GtkSuggestionListView::reloadData() {
    const std::size_t count = dataSource_ ? dataSource_->tableViewNumberOfRows() : 0;
    // Every row is replaced, so that each is drawn anew from the data source.
    const std::vector<const char*> items = [count] {
        std::vector<const char*> empty(count, "");
        empty.push_back(nullptr);
        return empty;
    }();
    gtk_string_list_splice(rows_.get(), 0, numberOfRows(), items.data());
}

void GtkSuggestionListView::setShown(bool shown) {
    gtk_widget_set_visible(shown_.get(), shown);
}

void GtkSuggestionListView::setSelectedRow(std::optional<std::size_t> row) {
    if (!row || *row >= numberOfRows()) {
        gtk_single_selection_set_selected(selection_.get(), GTK_INVALID_LIST_POSITION);
        return;
    }
    const auto position = static_cast<guint>(*row);
    gtk_single_selection_set_selected(selection_.get(), position);
    gtk_widget_activate_action(GTK_WIDGET(list_.get()), "list.scroll-to-item", "u", position);
}

void GtkSuggestionListView::onSetup(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(title, TRUE);
    gtk_widget_add_css_class(title, "cell-title");

    GtkWidget* detail = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(detail), 1);
    gtk_widget_add_css_class(detail, "cell-detail");

    GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_box_append(GTK_BOX(line), title);
    gtk_box_append(GTK_BOX(line), detail);

    GtkWidget* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), kRowContentWidth);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), kRowContentWidth);
    adw_clamp_set_child(ADW_CLAMP(clamp), line);

    GtkWidget* button = gtk_button_new();
    gtk_button_set_child(GTK_BUTTON(button), clamp);
    gtk_widget_add_css_class(button, "table-cell");
    gtk_widget_add_css_class(button, "flat");
    g_object_set_data(G_OBJECT(button), kListItemKey, item);
    g_object_set_data(G_OBJECT(button), kTitleKey, title);
    g_object_set_data(G_OBJECT(button), kDetailKey, detail);
    g_signal_connect(button, "clicked", G_CALLBACK(&GtkSuggestionListView::onRowClicked), data);

    // The button takes the click and the focus; the list's own row only frames it.
    gtk_list_item_set_activatable(item, FALSE);
    gtk_list_item_set_selectable(item, FALSE);
    gtk_list_item_set_child(item, button);
}

void GtkSuggestionListView::onBind(GtkSignalListItemFactory*, GtkListItem* item, gpointer data) {
    auto* self = static_cast<GtkSuggestionListView*>(data);
    GtkWidget* button = gtk_list_item_get_child(item);
    if (!self->dataSource_ || !button) {
        return;
    }
    const TableViewCell cell = self->dataSource_->tableViewCellForRow(gtk_list_item_get_position(item));

    auto* title = GTK_LABEL(g_object_get_data(G_OBJECT(button), kTitleKey));
    gtk_label_set_text(title, cell.text.c_str());
    g_autoptr(PangoAttrList) attributes = titleAttributes(cell);
    gtk_label_set_attributes(title, attributes);

    auto* detail = GTK_LABEL(g_object_get_data(G_OBJECT(button), kDetailKey));
    gtk_label_set_text(detail, cell.detailText.c_str());
    // Both colours are named colours of the style sheet, with light and dark values.
    if (cell.detailInSaleColor) {
        gtk_widget_add_css_class(GTK_WIDGET(detail), "on-sale");
    } else {
        gtk_widget_remove_css_class(GTK_WIDGET(detail), "on-sale");
    }

    const std::string name = cell.detailText.empty() ? cell.text : cell.text + ", " + cell.detailText;
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

void GtkSuggestionListView::onRowClicked(GtkButton* button, gpointer data) {
    auto* self = static_cast<GtkSuggestionListView*>(data);
    auto* item = GTK_LIST_ITEM(g_object_get_data(G_OBJECT(button), kListItemKey));
    const guint position = gtk_list_item_get_position(item);
    if (self->dataSource_ && position != GTK_INVALID_LIST_POSITION && position < self->numberOfRows()) {
        self->dataSource_->tableViewDidSelectRow(position);
    }
}

}  // namespace zelk
