#include "platform/gtk/GtkScreenHost.h"

namespace zelk {

GtkScreenHost::GtkScreenHost(GtkOverlay* layer, Prepare prepare)
    : layer_(GObjectPtr<GtkOverlay>::retain(layer)), prepare_(std::move(prepare)) {
    g_weak_ref_init(&focusBefore_, nullptr);
    gtk_widget_set_visible(GTK_WIDGET(layer_.get()), FALSE);
}

GtkScreenHost::~GtkScreenHost() {
    dismissViewControllerAnimated(false);
    g_weak_ref_clear(&focusBefore_);
}

GtkWidget* GtkScreenHost::coveredContent() const {
    GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(layer_.get()));
    return GTK_IS_OVERLAY(parent) ? gtk_overlay_get_child(GTK_OVERLAY(parent)) : nullptr;
}

void GtkScreenHost::registerSegue(const std::string& identifier, Builder builder) {
    builders_[identifier] = std::move(builder);
}

void GtkScreenHost::performSegueWithIdentifier(const std::string& identifier, const std::any& sender) {
    auto builder = builders_.find(identifier);
    if (builder == builders_.end() || isPresenting()) {
        return;
    }
    Presentation presentation = builder->second();
    if (!presentation.widget) {
        return;
    }
    StoryboardSegue segue{identifier, presentation.navigation, presentation.destination};
    if (prepare_) {
        prepare_(segue, sender);
    }
    presented_ = std::move(presentation);
    gtk_overlay_set_child(layer_.get(), presented_.widget);
    gtk_widget_set_visible(GTK_WIDGET(layer_.get()), TRUE);
    // The screen underneath is still mapped, so Tab would wander into it (and into its web page, which keeps
    // Tab for itself) unless it is kept out of the focus chain.
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(layer_.get()));
    g_weak_ref_set(&focusBefore_, root ? gtk_root_get_focus(root) : nullptr);
    if (GtkWidget* covered = coveredContent()) {
        gtk_widget_set_can_focus(covered, FALSE);
    }
    if (!gtk_widget_child_focus(presented_.widget, GTK_DIR_TAB_FORWARD) && root) {
        gtk_root_set_focus(root, nullptr);
    }
    if (presented_.didShow) {
        auto didShow = presented_.didShow;
        didShow();
    }
}

void GtkScreenHost::dismissViewControllerAnimated(bool) {
    if (!isPresenting()) {
        return;
    }
    gtk_overlay_set_child(layer_.get(), nullptr);
    gtk_widget_set_visible(GTK_WIDGET(layer_.get()), FALSE);
    if (GtkWidget* covered = coveredContent()) {
        gtk_widget_set_can_focus(covered, TRUE);
    }
    if (GtkWidget* focus = GTK_WIDGET(g_weak_ref_get(&focusBefore_))) {
        gtk_widget_grab_focus(focus);
        g_object_unref(focus);
    }
    g_weak_ref_set(&focusBefore_, nullptr);
    // The screens go after their widgets have left the window.
    Presentation gone = std::move(presented_);
    presented_ = Presentation{};
}

}  // namespace zelk
