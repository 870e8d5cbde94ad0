// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/GtkNavigationContainer.h"

#include <algorithm>
#include <iterator>

namespace zelk {
namespace {

GtkWidget* focusedWidget(GtkWidget* widget) {
    GtkRoot* root = gtk_widget_get_root(widget);
    return root ? gtk_root_get_focus(root) : nullptr;
}

// The widget itself or, when it has left the screen (a callout closes), its nearest ancestor within the page
// that is shown and can take the focus.
void giveFocusBack(GtkWidget* widget, GtkWidget* page) {
    for (GtkWidget* candidate = widget; candidate != nullptr && candidate != page;
         candidate = gtk_widget_get_parent(candidate)) {
        if (gtk_widget_is_ancestor(candidate, page) && gtk_widget_get_mapped(candidate) &&
            gtk_widget_grab_focus(candidate)) {
            return;
        }
    }
    gtk_widget_child_focus(page, GTK_DIR_TAB_FORWARD);
}

}  // namespace

GtkNavigationContainer::GtkNavigationContainer(GtkStack* stack, ScreenHost& presenter)
    : stack_(GObjectPtr<GtkStack>::retain(stack)), presenter_(presenter) {
    transitionHandler_ = g_signal_connect(stack_.get(), "notify::transition-running",
                                          G_CALLBACK(&GtkNavigationContainer::onTransitionRunning), this);
}

GtkNavigationContainer::GtkNavigationContainer(GtkNavigationPages& pages, ScreenHost& presenter)
    : navigationPages_(&pages), presenter_(presenter) {}

GtkNavigationContainer::~GtkNavigationContainer() {
    if (navigationPages_ != nullptr) {
        if (pages_.size() > 1) {
            navigationPages_->pop(pages_[1].widget);
        }
        return;
    }
    g_signal_handler_disconnect(stack_.get(), transitionHandler_);
    // The pushed screens go before the stack that shows them.
    while (pages_.size() > 1) {
        gtk_stack_remove(stack_.get(), pages_.back().widget);
        pages_.pop_back();
    }
    dropLeavingPages();
}

GtkWidget* GtkNavigationContainer::widget() const {
    if (navigationPages_ != nullptr) {
        return pages_.empty() ? nullptr : pages_.front().widget;
    }
    return GTK_WIDGET(stack_.get());
}

void GtkNavigationContainer::setRoot(ViewController& screen, GtkWidget* page) {
    pages_.clear();
    focusBeforePush_.clear();
    pages_.push_back(Page{&screen, page, nullptr, nullptr});
    if (stack_) {
        gtk_stack_set_visible_child(stack_.get(), page);
    }
}

void GtkNavigationContainer::registerSegue(const std::string& identifier, Builder builder) {
    builders_[identifier] = std::move(builder);
}

ViewController* GtkNavigationContainer::topViewController() const {
    return pages_.empty() ? nullptr : pages_.back().screen;
}

void GtkNavigationContainer::pushViewControllerAnimated(ViewController& screen, bool animated) {
    auto found =
        std::find_if(pending_.begin(), pending_.end(), [&](const Page& p) { return p.screen == &screen; });
    // Only a screen this container built has a page to show.
    if (found == pending_.end()) {
        return;
    }
    Page page = std::move(*found);
    pending_.erase(found);
    dropLeavingPages();
    if (navigationPages_ != nullptr) {
        GtkWidget* widget = page.widget;
        GtkLabel* title = page.title;
        std::shared_ptr<void> owner = page.owner;
        pages_.push_back(std::move(page));
        // Gone from the view by its own back button, Escape or swipe: the screen below is on top again.
        navigationPages_->push(
            widget, title,
            [this, widget] {
                auto shown = std::find_if(pages_.begin(), pages_.end(),
                                          [widget](const Page& p) { return p.widget == widget; });
                if (shown != pages_.end()) {
                    std::move(shown, pages_.end(), std::back_inserter(leaving_));
                    pages_.erase(shown, pages_.end());
                }
            },
            owner);
        return;
    }
    gtk_stack_add_child(stack_.get(), page.widget);
    gtk_stack_set_transition_type(
        stack_.get(), animated ? GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT : GTK_STACK_TRANSITION_TYPE_NONE);
    focusBeforePush_.push_back(GObjectPtr<GtkWidget>::retain(focusedWidget(GTK_WIDGET(stack_.get()))));
    gtk_stack_set_visible_child(stack_.get(), page.widget);
    // The page underneath is hidden now and cannot keep the focus; the new page takes it.
    gtk_widget_child_focus(page.widget, GTK_DIR_TAB_FORWARD);
    pages_.push_back(std::move(page));
}

void GtkNavigationContainer::popViewControllerAnimated(bool animated) {
    if (pages_.size() < 2) {
        return;
    }
    Page top = std::move(pages_.back());
    pages_.pop_back();
    if (navigationPages_ != nullptr) {
        navigationPages_->pop(top.widget);
        leaving_.push_back(std::move(top));
        return;
    }
    gtk_stack_set_transition_type(
        stack_.get(), animated ? GTK_STACK_TRANSITION_TYPE_SLIDE_RIGHT : GTK_STACK_TRANSITION_TYPE_NONE);
    gtk_stack_set_visible_child(stack_.get(), pages_.back().widget);
    if (!focusBeforePush_.empty()) {
        GObjectPtr<GtkWidget> focus = std::move(focusBeforePush_.back());
        focusBeforePush_.pop_back();
        giveFocusBack(focus.get(), pages_.back().widget);
    }
    // Without a transition to wait for, the hidden page goes at the next push or with the container.
    leaving_.push_back(std::move(top));
}

void GtkNavigationContainer::onTransitionRunning(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkNavigationContainer*>(data);
    if (!gtk_stack_get_transition_running(self->stack_.get())) {
        self->dropLeavingPages();
    }
}

void GtkNavigationContainer::dropLeavingPages() {
    std::vector<Page> leaving = std::move(leaving_);
    leaving_.clear();
    for (const Page& page : leaving) {
        if (stack_ && gtk_widget_get_parent(page.widget) == GTK_WIDGET(stack_.get())) {
            gtk_stack_remove(stack_.get(), page.widget);
        }
    }
}

void GtkNavigationContainer::performSegueWithIdentifier(const std::string& identifier,
                                                        const std::any& sender) {
    auto builder = builders_.find(identifier);
    if (builder == builders_.end()) {
        return;
    }
    Page page = builder->second();
    if (page.screen == nullptr || page.widget == nullptr) {
        return;
    }
    ViewController* screen = page.screen;
    std::function<void()> didLoad = page.didLoad;
    if (prepare_) {
        prepare_(StoryboardSegue{identifier, nullptr, screen}, sender);
    }
    // A navigation page takes its title from the views, which are filled once loaded: before it is shown.
    if (navigationPages_ != nullptr && didLoad) {
        didLoad();
        didLoad = nullptr;
    }
    pending_.push_back(std::move(page));
    pushViewControllerAnimated(*screen, true);
    if (didLoad) {
        didLoad();
    }
}

void GtkNavigationContainer::dismissViewControllerAnimated(bool animated) {
    presenter_.dismissViewControllerAnimated(animated);
}

}  // namespace zelk
