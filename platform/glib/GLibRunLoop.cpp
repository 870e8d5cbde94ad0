// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/GLibRunLoop.h"

#include <cmath>

#include "platform/glib/CxxCallbacks.h"

namespace zelk {

// Runs timers and posted actions as GLib sources on the default main context. timers_ owns each
// waiting Timer while its source holds a bare pointer to it, so the source has to go before the
// Timer is freed. The source id doubles as the TimerId, by which fire finds its entry. Posted
// actions stay outside the map and cannot be cancelled.
struct GLibRunLoop::Timer {
    GLibRunLoop* owner = nullptr;
    guint source = 0;
    bool repeats = false;
    std::function<void()> action;
};

// Out of line: Timer is complete only here.
GLibRunLoop::GLibRunLoop() = default;

GLibRunLoop::~GLibRunLoop() {
    for (auto& [id, timer] : timers_) {
        g_source_remove(timer->source);
    }
}

RunLoop::TimerId GLibRunLoop::addTimer(Seconds interval, bool repeats, std::function<void()> action) {
    auto timer = std::make_unique<Timer>();
    timer->owner = this;
    timer->repeats = repeats;
    timer->action = std::move(action);
    // Whole milliseconds, never negative: 0.0166 s becomes 17, -1 s becomes 0.
    const auto milliseconds = static_cast<guint>(std::max(0.0, std::round(interval.count() * 1000.0)));
    timer->source = g_timeout_add(milliseconds, &GLibRunLoop::fire, timer.get());
    const TimerId id = timer->source;
    timers_[id] = std::move(timer);
    return id;
}

gboolean GLibRunLoop::fire(gpointer data) {
    auto* timer = static_cast<Timer*>(data);
    GLibRunLoop* owner = timer->owner;
    const TimerId id = timer->source;
    if (timer->repeats) {
        // Copied, so that an action that cancels its own timer does not destroy the function it runs in.
        auto action = timer->action;
        action();
        // The action may have cancelled and freed this timer, so only the copied owner and id are
        // used.
        return owner->timers_.count(id) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    // Out of the map first, so an action cancelling its own id finds nothing; the node keeps the
    // Timer alive meanwhile.
    auto node = owner->timers_.extract(id);
    node.mapped()->action();
    return G_SOURCE_REMOVE;
}

RunLoop::TimerId GLibRunLoop::scheduleRepeatingTimer(Seconds interval, std::function<void()> action) {
    return addTimer(interval, true, std::move(action));
}

RunLoop::TimerId GLibRunLoop::scheduleTimer(Seconds delay, std::function<void()> action) {
    return addTimer(delay, false, std::move(action));
}

void GLibRunLoop::cancelTimer(TimerId timer) {
    auto found = timers_.find(timer);
    if (found == timers_.end()) {
        return;
    }
    g_source_remove(found->second->source);
    timers_.erase(found);
}

void GLibRunLoop::post(std::function<void()> action) {
    GSource* source = g_idle_source_new();
    // Level with the timers, where an idle source would by default wait behind them.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    setSourceCallback(source, [action = std::move(action)]() -> gboolean {
        action();
        return G_SOURCE_REMOVE;
    });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace zelk
