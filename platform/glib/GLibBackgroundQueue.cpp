// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/glib/GLibBackgroundQueue.h"

#include <memory>

namespace zelk {

namespace {

using Work = std::function<void()>;

void runWork(gpointer data, gpointer) {
    std::unique_ptr<Work> work(static_cast<Work*>(data));
    (*work)();
}

}  // namespace

// One thread, so that the pieces run in order and a reader given to the queue is only ever used by one
// thread at a time.
GLibBackgroundQueue::GLibBackgroundQueue() : pool_(g_thread_pool_new(&runWork, nullptr, 1, FALSE, nullptr)) {}

GLibBackgroundQueue::~GLibBackgroundQueue() {
    g_thread_pool_free(pool_, FALSE, TRUE);
}

void GLibBackgroundQueue::run(std::function<void()> work) {
    g_thread_pool_push(pool_, std::make_unique<Work>(std::move(work)).release(), nullptr);
}

}  // namespace zelk
