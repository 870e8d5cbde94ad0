// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkAlert.h"

#include <adwaita.h>

namespace zelk {

// libadwaita 1.5 shows alerts as dialogs inside the window (AdwAlertDialog) and deprecates the message
// dialog, a window of its own, which is all that libadwaita 1.2 (Debian 12) has.
#define ZELK_ALERT_DIALOG ADW_CHECK_VERSION(1, 5, 0)

namespace {

constexpr const char* kCloseResponse = "close";

#if !ZELK_ALERT_DIALOG
// GTK 4.8 names the dialog's response buttons by their label twice over ("OK OK"): they are named by the
// label once here.
void nameButtons(GtkWidget* widget, const char* label) {
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_BUTTON(child) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(child)), label) == 0) {
            gtk_accessible_reset_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
            gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
        }
        nameButtons(child, label);
    }
}
#endif

}  // namespace

GtkAlert::GtkAlert(GtkWidget* window) : window_(window) {}

GtkAlert::~GtkAlert() {
    if (dialog_) {
        g_signal_handlers_disconnect_by_data(dialog_, this);
#if ZELK_ALERT_DIALOG
        adw_dialog_force_close(ADW_DIALOG(dialog_));
#else
        gtk_window_destroy(GTK_WINDOW(dialog_));
#endif
    }
}

void GtkAlert::show(const std::string& title, const std::string& message, const std::string& cancelButton) {
    close();
#if ZELK_ALERT_DIALOG
    AdwDialog* dialog = adw_alert_dialog_new(title.c_str(), message.c_str());
    adw_alert_dialog_add_response(ADW_ALERT_DIALOG(dialog), kCloseResponse, cancelButton.c_str());
    adw_alert_dialog_set_default_response(ADW_ALERT_DIALOG(dialog), kCloseResponse);
    adw_alert_dialog_set_close_response(ADW_ALERT_DIALOG(dialog), kCloseResponse);
    // Closed after its answer, by Escape or by close() alike.
    g_signal_connect(dialog, "closed", G_CALLBACK(&GtkAlert::onClosed), this);
    dialog_ = GTK_WIDGET(dialog);
    adw_dialog_present(dialog, window_);
#else
    GtkRoot* root = gtk_widget_get_root(window_);
    GtkWidget* dialog = adw_message_dialog_new(GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr,
                                               title.c_str(), message.c_str());
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), kCloseResponse, cancelButton.c_str());
    adw_message_dialog_set_default_response(ADW_MESSAGE_DIALOG(dialog), kCloseResponse);
    adw_message_dialog_set_close_response(ADW_MESSAGE_DIALOG(dialog), kCloseResponse);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    nameButtons(dialog, cancelButton.c_str());
    // The dialog closes itself after answering.
    g_signal_connect(
        dialog, "response",
        G_CALLBACK(+[](GtkWidget* answered, const char*, gpointer data) { onClosed(answered, data); }), this);
    dialog_ = dialog;
    gtk_window_present(GTK_WINDOW(dialog));
#endif
}

void GtkAlert::close() {
    if (dialog_) {
#if ZELK_ALERT_DIALOG
        adw_dialog_close(ADW_DIALOG(dialog_));
#else
        // Answers with the close response, which forgets the dialog.
        adw_message_dialog_response(ADW_MESSAGE_DIALOG(dialog_), kCloseResponse);
#endif
    }
}

void GtkAlert::onClosed(GtkWidget* dialog, gpointer data) {
    auto* self = static_cast<GtkAlert*>(data);
    if (self->dialog_ == dialog) {
        g_signal_handlers_disconnect_by_data(dialog, self);
        self->dialog_ = nullptr;
    }
}

}  // namespace zelk
