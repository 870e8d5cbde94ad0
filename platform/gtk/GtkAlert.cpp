#include "platform/gtk/GtkAlert.h"

namespace zelk {

GtkAlert::GtkAlert(GtkWidget* layer, GtkLabel* title, GtkLabel* message, GtkButton* button)
    : layer_(GObjectPtr<GtkWidget>::retain(layer)),
      title_(GObjectPtr<GtkLabel>::retain(title)),
      message_(GObjectPtr<GtkLabel>::retain(message)),
      button_(GObjectPtr<GtkButton>::retain(button)) {
    g_signal_connect(button_.get(), "clicked", G_CALLBACK(&GtkAlert::onButtonClicked), this);
    gtk_widget_set_visible(layer_.get(), FALSE);
}

GtkAlert::~GtkAlert() {
    g_signal_handlers_disconnect_by_data(button_.get(), this);
}

void GtkAlert::show(const std::string& title, const std::string& message, const std::string& cancelButton) {
    gtk_label_set_text(title_.get(), title.c_str());
    gtk_label_set_text(message_.get(), message.c_str());
    gtk_button_set_label(button_.get(), cancelButton.c_str());
    gtk_widget_set_visible(layer_.get(), TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(button_.get()));
}

void GtkAlert::close() {
    gtk_widget_set_visible(layer_.get(), FALSE);
}

void GtkAlert::onButtonClicked(GtkButton*, gpointer data) {
    static_cast<GtkAlert*>(data)->close();
}

}  // namespace zelk
