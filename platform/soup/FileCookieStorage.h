// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/CookieStorage.h"
#include "platform/RunLoop.h"

namespace zelk {

// The shared cookie storage. Cookies with an expiry are kept in one file, by default
// $XDG_DATA_HOME/zelk/cookies.json, so they survive restarts; session cookies live only in memory. Order as
// CookieStorage documents: creation order, oldest first, also across restarts. Expired cookies are neither
// listed nor sent; setting a cookie whose expiry has passed deletes the stored cookie of its identity, which
// is how servers delete cookies. Main thread only.
//
// Limits, as browsers have them: at most 180 cookies per registrable domain and 3,000 in all, each at most
// 4,096 bytes of name and value; past a limit the least recently used cookie (set or sent last the longest
// time ago) is evicted, expired ones first. A cookie without a name, or whose name or value holds CR, LF or
// NUL, is refused: one such value would break the Cookie header of every request.
//
// Writing: changes are collected and written once, writeDelay after the first of them, from the run loop
// (at once when there is no run loop), and when the storage is destroyed. A write replaces the file
// atomically, so a crash leaves the old or the new file and loses at most the changes of the last writeDelay.
// Before writing, the file is read again under a lock (an flock on NAME.lock) and merged: cookies another
// instance sharing the home added, changed or removed since are taken over, except those this storage
// changed itself meanwhile, which win. At start, temporary files that a killed writer left are removed, and
// a damaged file is kept aside under a name of its own instead of being overwritten.
class FileCookieStorage : public CookieStorage {
  public:
    static constexpr std::size_t maxCookiesPerDomain = 180;
    static constexpr std::size_t maxCookies = 3000;
    static constexpr std::size_t maxCookieBytes = 4096;
    // The largest cookie file read at start: 3,000 cookies of 2 KiB each with their attributes, well
    // beyond what the storage writes in use (a few hundred bytes a cookie). A larger one, written from
    // outside, would take a start tens of seconds and gigabytes; it is kept aside as damaged.
    static constexpr std::size_t maxFileBytes = 8 * 1024 * 1024;
    static constexpr RunLoop::Seconds writeDelay{1.0};

    // runLoop, when given, must outlive the storage.
    explicit FileCookieStorage(std::string path = defaultPath(), RunLoop* runLoop = nullptr);
    ~FileCookieStorage() override;
    FileCookieStorage(const FileCookieStorage&) = delete;
    FileCookieStorage& operator=(const FileCookieStorage&) = delete;

    // $XDG_DATA_HOME/zelk/cookies.json (~/.local/share when unset), read from the environment at each call.
    static std::string defaultPath();
    // Whether a cookie may be stored at all (name, characters, size).
    static bool isStorable(const HttpCookie& cookie);

    std::vector<HttpCookie> cookies() const override;
    std::optional<HttpCookie> firstCookieNamed(const std::string& name) const override;
    std::optional<HttpCookie> cookieWithIdentity(const HttpCookie& cookie) const override;
    std::vector<HttpCookie> cookiesForUrl(const std::string& url) const override;
    void setCookie(const HttpCookie& cookie) override;
    void deleteCookie(const HttpCookie& cookie) override;
    ObserverId addChangeObserver(ChangeObserver observer) override;
    void removeChangeObserver(ObserverId id) override;

    // Writes the changes not written yet, now.
    void flush();
    bool hasUnwrittenChanges() const { return !unwritten_.empty(); }
    const std::string& path() const { return path_; }

  private:
    using Identity = std::tuple<std::string, std::string, std::string>;  // name, domain, path
    using Sequence = std::uint64_t;
    struct Entry {
        HttpCookie cookie;
        std::string site;           // the registrable domain the per-domain limit counts by
        mutable Sequence lastUsed;  // set or sent
    };
    static Identity identityOf(const HttpCookie& cookie) { return {cookie.name, cookie.domain, cookie.path}; }

    void load();
    std::optional<std::vector<HttpCookie>> readFile();
    void scheduleWrite();
    void write();
    void mergeFile();

    const Entry* find(const HttpCookie& cookie) const;
    void insert(const HttpCookie& cookie);  // new cookie at the end, within the limits
    void replace(Sequence sequence, const HttpCookie& cookie);
    HttpCookie erase(Sequence sequence);
    void evictFrom(const std::string* site);
    void markChanged(const HttpCookie& before, const HttpCookie* after);
    void notify(const HttpCookie& cookie, bool removed);

    std::string path_;
    RunLoop* runLoop_;
    RunLoop::TimerId writeTimer_ = 0;

    std::map<Sequence, Entry> entries_;  // in storage order
    std::map<Identity, Sequence> byIdentity_;
    std::unordered_map<std::string, std::set<Sequence>> byName_;
    std::unordered_map<std::string, std::size_t> perSite_;
    Sequence nextSequence_ = 1;
    mutable Sequence useClock_ = 0;
    // Persistent cookies changed or removed since the last write; they win over the file's when merging.
    std::set<Identity> unwritten_;
    // Identities of the persistent cookies as last read from or written to the file.
    std::set<Identity> inFile_;
    bool loading_ = false;
    bool writing_ = false;
    std::vector<std::pair<HttpCookie, bool>> deferred_;  // notifications held back while writing

    std::map<ObserverId, ChangeObserver> observers_;
    ObserverId nextObserverId_ = 1;
};

}  // namespace zelk
