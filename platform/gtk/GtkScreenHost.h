// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ViewController.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkCoveredFocus.h"
#include "platform/gtk/GtkNavigationPages.h"

namespace zelk {

// Runs a screen's transitions in the window: the destination of a transition is built by the builder
// registered under its identifier, handed to the screen's prepareForSegue, and shown over the screen on
// the window's presentation layer, or as a page of the window's navigation pages where libadwaita has them,
// until the screen dismisses it. A transition without a builder shows nothing.
class GtkScreenHost : public ScreenHost {
  public:
    // A destination: what prepareForSegue receives, the widget to show, and whatever keeps the destination's
    // screens alive while it is shown.
    struct Presentation {
        NavigationContainer* navigation = nullptr;
        ViewController* destination = nullptr;
        GtkWidget* widget = nullptr;
        std::shared_ptr<void> owner;
        // Runs once the destination is shown, after prepareForSegue (a screen loads its views then).
        std::function<void()> didShow;
        // On navigation pages: the page's title follows this label, and leave runs when the user goes back
        // from the page by the navigation view's own means (its back button, Escape, a swipe).
        GtkLabel* title = nullptr;
        std::function<void()> leave;
    };
    using Builder = std::function<Presentation()>;
    using Prepare = std::function<void(const StoryboardSegue& segue, const std::any& sender)>;

    // layer: an overlay child of the window, hidden while nothing is presented. While a destination is shown
    // it has the keyboard focus and what the layer covers cannot take it (GtkCoveredFocus).
    GtkScreenHost(GtkOverlay* layer, Prepare prepare);
    // Shows the destinations as pages pushed onto pages.
    GtkScreenHost(GtkNavigationPages& pages, Prepare prepare);
    ~GtkScreenHost() override;
    GtkScreenHost(const GtkScreenHost&) = delete;
    GtkScreenHost& operator=(const GtkScreenHost&) = delete;

    void registerSegue(const std::string& identifier, Builder builder);

    void performSegueWithIdentifier(const std::string& identifier, const std::any& sender) override;
    void dismissViewControllerAnimated(bool animated) override;
    bool isPresenting() const { return presented_.widget != nullptr; }

  private:
    void showOnLayer();

    GObjectPtr<GtkOverlay> layer_;
    GtkNavigationPages* pages_ = nullptr;
    GtkCoveredFocus coveredFocus_;
    Prepare prepare_;
    std::map<std::string, Builder> builders_;
    Presentation presented_;
};

}  // namespace zelk
