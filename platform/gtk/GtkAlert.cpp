#include "platform/gtk/GtkAlert.h"

namespace zelk {

GtkAlert::GtkAlert(GtkWidget* layer, GtkLabel* title, GtkLabel* message, GtkButton* button)
    : layer_(GTK_WIDGET(g_object_ref(layer))),
      title_(GTK_LABEL(g_object_ref(title))),
      message_(GTK_LABEL(g_object_ref(message))),
      button_(GTK_BUTTON(g_object_ref(button))) {
    g_signal_connect(button_, "clicked", G_CALLBACK(&GtkAlert::onButtonClicked), this);
    gtk_widget_set_visible(layer_, FALSE);
}

GtkAlert::~GtkAlert() {
    g_signal_handlers_disconnect_by_data(button_, this);
    g_object_unref(button_);
    g_object_unref(message_);
    g_object_unref(title_);
    g_object_unref(layer_);
}

void GtkAlert::show(const std::string& title, const std::string& message, const std::string& cancelButton) {
    gtk_label_set_text(title_, title.c_str());
    gtk_label_set_text(message_, message.c_str());
    gtk_button_set_label(button_, cancelButton.c_str());
    gtk_widget_set_visible(layer_, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(button_));
}

void GtkAlert::close() {
    gtk_widget_set_visible(layer_, FALSE);
}

void GtkAlert::onButtonClicked(GtkButton*, gpointer data) {
    static_cast<GtkAlert*>(data)->close();
}

}  // namespace zelk
