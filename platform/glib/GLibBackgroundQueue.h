// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib.h>

#include "platform/BackgroundQueue.h"

namespace zelk {

// A BackgroundQueue on one GLib worker thread. Destroying it waits for the work already given.
class GLibBackgroundQueue : public BackgroundQueue {
  public:
    GLibBackgroundQueue();
    ~GLibBackgroundQueue() override;
    GLibBackgroundQueue(const GLibBackgroundQueue&) = delete;
    GLibBackgroundQueue& operator=(const GLibBackgroundQueue&) = delete;

    void run(std::function<void()> work) override;

  private:
    GThreadPool* pool_;
};

}  // namespace zelk
