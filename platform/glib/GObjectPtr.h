// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib-object.h>

#include <utility>

namespace zelk {

// Holds one reference to a GObject and drops it when destroyed.
template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (the result of a *_new or *_finish call).
    static GObjectPtr adopt(T* object) {
        GObjectPtr held;
        held.object_ = object;
        return held;
    }
    // Adds a reference of its own.
    static GObjectPtr retain(T* object) {
        return adopt(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }
    // Takes over a floating reference (a new widget), or adds one to an object that is not floating.
    static GObjectPtr sink(T* object) {
        return adopt(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
    }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) {
            g_object_ref(object_);
        }
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset() {
        if (object_) {
            g_object_unref(std::exchange(object_, nullptr));
        }
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

}  // namespace zelk
