// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/TestHooks.h"

#include <nlohmann/json.hpp>

namespace zelk::demoshop {

namespace {

// Validates and keeps the newest layout report and the cookies queued for a later answer, both
// under one mutex. Checks run before the lock is taken, so refused input leaves the state
// untouched. A new report replaces the last, while cookies collect until they are taken.
bool tokenCharacter(unsigned char c) {
    return c > 0x20 && c < 0x7F && std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// A cookie value's characters: printable ASCII but blanks, double quotes, commas, semicolons and
// backslashes.
bool valueCharacter(unsigned char c) {
    return c > 0x20 && c < 0x7F && c != '"' && c != ',' && c != ';' && c != '\\';
}

}  // namespace

bool TestHooks::setLayout(std::string_view json) {
    // With exceptions off, broken JSON yields a discarded value, which fails the object test
    // below.
    nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
    if (!report.is_object() || !report.contains("path") || !report["path"].is_string() ||
        !report.contains("elements") || !report["elements"].is_object()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Overwrites any "sequence" the page sent; refused reports use up no number.
    report["sequence"] = ++sequence_;
    layout_ = report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

std::string TestHooks::layoutJson() const {
    std::lock_guard lock(mutex_);
    return (layout_.empty() ? std::string("{\"sequence\":0}") : layout_) + "\n";
}

bool TestHooks::addCookie(const std::string& name, const std::string& value, long maxAgeSeconds) {
    if (name.empty()) {
        return false;
    }
    for (unsigned char c : name) {
        if (!tokenCharacter(c)) {
            return false;
        }
    }
    for (unsigned char c : value) {
        if (!valueCharacter(c)) {
            return false;
        }
    }
    std::lock_guard lock(mutex_);
    // Name "a", value "b" and 60 seconds give "a=b; Path=/; Max-Age=60".
    cookies_.push_back(name + "=" + value + "; Path=/; Max-Age=" + std::to_string(maxAgeSeconds));
    return true;
}

std::vector<std::string> TestHooks::takeCookies() {
    std::lock_guard lock(mutex_);
    // Reading and emptying under one lock keeps two answers from getting the same cookie.
    return std::exchange(cookies_, {});
}

}  // namespace zelk::demoshop
