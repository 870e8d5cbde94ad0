// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtk/gtk.h>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ViewController.h"
#include "platform/glib/GObjectPtr.h"
#include "platform/gtk/GtkNavigationPages.h"

namespace zelk {

// A NavigationContainer on a GtkStack: each screen is a page, the top screen the visible one, with a
// sliding transition; or, where libadwaita has them, on the window's navigation pages, which then slide,
// go back and give the focus back themselves. It also runs the transitions of the screens on it: a
// transition's builder makes the new screen and its page, the starting screen's prepareForSegue sees it, it
// is pushed, and then its views are loaded. Dismissal is passed to the host that presents the container.
class GtkNavigationContainer : public NavigationContainer, public ScreenHost {
  public:
    // A screen and its page; owner keeps the screen and its views alive while the page is on the stack;
    // didLoad runs once the page is shown.
    struct Page {
        ViewController* screen = nullptr;
        GtkWidget* widget = nullptr;
        std::shared_ptr<void> owner;
        std::function<void()> didLoad;
        // On navigation pages: the page's title follows this label.
        GtkLabel* title = nullptr;
    };
    using Builder = std::function<Page()>;
    using Prepare = std::function<void(const StoryboardSegue& segue, const std::any& sender)>;

    GtkNavigationContainer(GtkStack* stack, ScreenHost& presenter);
    // The screens after the first are pushed onto pages, over the first screen's page.
    GtkNavigationContainer(GtkNavigationPages& pages, ScreenHost& presenter);
    ~GtkNavigationContainer() override;
    GtkNavigationContainer(const GtkNavigationContainer&) = delete;
    GtkNavigationContainer& operator=(const GtkNavigationContainer&) = delete;

    // What the presenter shows: the stack, or on navigation pages the first screen's page.
    GtkWidget* widget() const;

    // The first screen: its page is already in the stack (from the layout); on navigation pages the
    // presenter pushes it.
    void setRoot(ViewController& screen, GtkWidget* page);
    void registerSegue(const std::string& identifier, Builder builder);
    // Which screen's prepareForSegue sees a transition (the screen that starts them).
    void setPrepare(Prepare prepare) { prepare_ = std::move(prepare); }

    ViewController* topViewController() const override;
    void pushViewControllerAnimated(ViewController& screen, bool animated) override;
    void popViewControllerAnimated(bool animated) override;

    void performSegueWithIdentifier(const std::string& identifier, const std::any& sender) override;
    void dismissViewControllerAnimated(bool animated) override;

  private:
    static void onTransitionRunning(GObject* stack, GParamSpec*, gpointer data);
    void dropLeavingPages();

    GObjectPtr<GtkStack> stack_;
    GtkNavigationPages* navigationPages_ = nullptr;
    ScreenHost& presenter_;
    Prepare prepare_;
    std::map<std::string, Builder> builders_;
    std::vector<Page> pages_;
    // A page being pushed: set between its build and its push.
    std::vector<Page> pending_;
    // Popped pages, kept until the transition away from them has ended (a popped screen's back button is
    // still running its click when it is popped).
    std::vector<Page> leaving_;
    // For each pushed page, the widget that had the keyboard focus before it came: it gets the focus back
    // (or, when it is gone, its nearest shown ancestor that can take it) when the page is popped.
    std::vector<GObjectPtr<GtkWidget>> focusBeforePush_;
    gulong transitionHandler_ = 0;
};

}  // namespace zelk
