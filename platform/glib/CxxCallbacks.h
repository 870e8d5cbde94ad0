// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace zelk {

// C++ state through GLib's C callbacks: the callable is moved onto the heap, handed over as the callback's
// user data and destroyed by GLib's destroy notification when the connection or source goes, so no
// callback ever sees a dangling `this` that outlived its owner's disconnection.

namespace detail {

template <typename Signature>
struct SignalTrampoline;

template <typename R, typename... Args>
struct SignalTrampoline<R(Args...)> {
    template <typename F>
    static R call(Args... args, gpointer data) {
        return (*static_cast<F*>(data))(args...);
    }
};

template <typename F>
void destroyHeld(gpointer data) {
    std::unique_ptr<F> gone(static_cast<F*>(data));
}

}  // namespace detail

// Connects function to the signal of instance. Signature is the signal's handler type without the trailing
// user data, for example void(GtkButton*) for "clicked". Returns the handler id.
template <typename Signature, typename F>
gulong connectSignal(gpointer instance, const char* signal, F function) {
    auto held = std::make_unique<F>(std::move(function));
    return g_signal_connect_data(
        instance, signal, G_CALLBACK(&detail::SignalTrampoline<Signature>::template call<F>), held.release(),
        [](gpointer data, GClosure*) { detail::destroyHeld<F>(data); }, static_cast<GConnectFlags>(0));
}

// Runs function once from the main loop, when it is next idle.
template <typename F>
void runWhenIdle(F function) {
    auto held = std::make_unique<F>(std::move(function));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<F*>(data))();
            return G_SOURCE_REMOVE;
        },
        held.release(), &detail::destroyHeld<F>);
}

// Makes function (returning G_SOURCE_CONTINUE or G_SOURCE_REMOVE) the callback of source; it is destroyed
// with the source.
template <typename F>
void setSourceCallback(GSource* source, F function) {
    auto held = std::make_unique<F>(std::move(function));
    g_source_set_callback(
        source, [](gpointer data) -> gboolean { return (*static_cast<F*>(data))(); }, held.release(),
        &detail::destroyHeld<F>);
}

// For a C callback that runs once with a GAsyncResult (or the like): holdForCallback moves state onto the
// heap and gives the pointer to pass as user data; takeFromCallback in the callback takes it back, freed
// when the result goes.
template <typename T>
gpointer holdForCallback(T state) {
    return std::make_unique<T>(std::move(state)).release();
}

template <typename T>
std::unique_ptr<T> takeFromCallback(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

// For a C API that keeps user data with a destroy notification (a shortcut's callback action, say): pass
// holdForCallback(state) as the data and releaseHeld<T> as the notification.
template <typename T>
void releaseHeld(gpointer data) {
    detail::destroyHeld<T>(data);
}

}  // namespace zelk
