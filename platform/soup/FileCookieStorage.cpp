// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soup/FileCookieStorage.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/glib/StateFiles.h"
#include "platform/soup/SoupCookies.h"

namespace zelk {

namespace {

// A cookie without an expiry never counts as expired. The bound is inclusive: with expires 1000
// the cookie is already gone when now is 1000.
bool isExpired(const HttpCookie& cookie, std::int64_t now) {
    return cookie.expires && *cookie.expires <= now;
}

std::int64_t now() {
    return std::time(nullptr);
}

// The length 3 is given because a view made from the bare literal would end before the NUL and
// never search for it.
bool holdsLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// The registrable domain ("shop.co.uk" for ".m.shop.co.uk"). A suffix the public suffix list does not know
// counts as one label, as browsers count it ("shop.example" for "m.shop.example"); an address or a single
// label stands for itself.
std::string siteOf(const std::string& domain) {
    const std::string host = domain.starts_with('.') ? domain.substr(1) : domain;
    // Folded to lower case so that "Shop.example" and "shop.example" count towards the same site.
    g_autofree gchar* folded = g_ascii_strdown(host.c_str(), -1);
    // The result points into folded, so it has to be copied into the returned string before folded
    // is freed.
    if (const char* base = soup_tld_get_base_domain(folded, nullptr)) {
        return base;
    }
    const std::string text = folded;
    if (g_hostname_is_ip_address(folded)) {
        return text;
    }
    // In "m.shop.example" the last dot is at 6 and the one before it at 1, so the text from 2 on
    // is the site. A leading dot is ruled out because last - 1 would wrap around and search the
    // whole text again.
    const auto last = text.rfind('.');
    const auto secondLast =
        last == std::string::npos || last == 0 ? std::string::npos : text.rfind('.', last - 1);
    return secondLast == std::string::npos ? text : text.substr(secondLast + 1);
}

// Name, value, domain, path and an integer expiry are required, and an entry lacking one is
// refused whole.
std::optional<HttpCookie> cookieFromJson(const nlohmann::json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    // A missing flag, or one that is not a boolean, reads as false and does not cost the cookie.
    auto flag = [&](const char* key) {
        auto found = entry.find(key);
        return found != entry.end() && found->is_boolean() && found->get<bool>();
    };
    auto name = text("name");
    auto value = text("value");
    auto domain = text("domain");
    auto path = text("path");
    auto expires = entry.find("expires");
    if (!name || !value || !domain || !path || expires == entry.end() || !expires->is_number_integer()) {
        return std::nullopt;
    }
    HttpCookie cookie;
    cookie.name = *name;
    cookie.value = *value;
    cookie.domain = *domain;
    cookie.path = *path;
    cookie.expires = expires->get<std::int64_t>();
    cookie.secure = flag("secure");
    cookie.httpOnly = flag("httpOnly");
    return cookie;
}

// Compares more than the identity, so that mergeFile() replaces and reports only cookies that
// really differ.
bool sameCookie(const HttpCookie& a, const HttpCookie& b) {
    return a.sameIdentity(b) && a.value == b.value && a.expires == b.expires && a.secure == b.secure &&
           a.httpOnly == b.httpOnly;
}

// An exclusive flock on NAME.lock for as long as it lives; writers of one file in several processes take
// turns, so that none writes over what another merged a moment before.
class FileLock {
  public:
    // The lock sits on a file of its own because write() replaces the cookie file by renaming: a
    // lock on the cookie file would stay with the old one while another process locked the new.
    explicit FileLock(const std::string& path)
        : fd_(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) {
            // Blocks until the other holder is done; a signal only interrupts the wait, so it
            // starts again.
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    // Closing the descriptor gives up the lock. The lock file itself stays for the next writer.
    ~FileLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

}  // namespace

// runLoop may be null, and then each change to a lasting cookie is written at once. One that is
// given must outlive this storage, whose destructor may still cancel a timer on it.
FileCookieStorage::FileCookieStorage(std::string path, RunLoop* runLoop)
    : path_(std::move(path)), runLoop_(runLoop) {
    removeStaleTemporaryFiles(path_);
    load();
}

// The timer's callback holds this object's address, so it must be cancelled first. Changes still
// waiting for it are then written here, and observers may still hear of what that write merges in.
FileCookieStorage::~FileCookieStorage() {
    if (writeTimer_) {
        runLoop_->cancelTimer(writeTimer_);
    }
    if (!unwritten_.empty()) {
        write();
    }
}

std::string FileCookieStorage::defaultPath() {
    // Not g_get_user_data_dir(), which keeps the first value it saw for the life of the process.
    const char* configured = g_getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is treated as unset. With /data the result is
    // /data/zelk/cookies.json.
    const std::string dataHome = configured && g_path_is_absolute(configured)
                                     ? configured
                                     : std::string(g_get_home_dir()) + "/.local/share";
    return dataHome + "/zelk/cookies.json";
}

// The size limit covers name and value together; an empty value is fine, an empty name is not.
// readFile() applies the same test as setCookie(), so the file cannot bring in what a set would
// refuse.
bool FileCookieStorage::isStorable(const HttpCookie& cookie) {
    return !cookie.name.empty() && cookie.name.size() + cookie.value.size() <= maxCookieBytes &&
           !holdsLineBreakOrNul(cookie.name) && !holdsLineBreakOrNul(cookie.value);
}

// Nothing and an empty list mean different things to mergeFile(): without a usable file no cookie
// is dropped, while a good file with no cookies says that those it once held were removed.
std::optional<std::vector<HttpCookie>> FileCookieStorage::readFile() {
    std::string contents;
    std::string error;
    const ReadOutcome outcome = readRegularFile(path_, contents, error, maxFileBytes);
    if (outcome == ReadOutcome::missing) {
        return std::nullopt;
    }
    if (outcome == ReadOutcome::failed) {
        zelkLog("could not read cookies %s: %s", path_.c_str(), error.c_str());
        return std::nullopt;
    }
    // Parsing without exceptions gives a discarded value for bad JSON, which is no object.
    // Damaged, oversized and irregular files therefore all end in the branch below.
    const nlohmann::json document =
        outcome == ReadOutcome::read ? nlohmann::json::parse(contents, nullptr, false) : nlohmann::json();
    if (!document.is_object() || !document.contains("cookies") || !document["cookies"].is_array()) {
        zelkLog(outcome == ReadOutcome::read ? "cookies %s are damaged; going on without them"
                : outcome == ReadOutcome::tooLarge
                    ? "cookies %s are larger than the app reads; going on without them"
                    : "cookies %s are no regular file; going on without them",
                path_.c_str());
        const std::string aside = keepDamagedFileAside(path_);
        if (!aside.empty()) {
            zelkLog("damaged cookies kept as %s", aside.c_str());
        }
        return std::nullopt;
    }
    std::vector<HttpCookie> read;
    std::set<Identity> seen;
    const std::int64_t at = now();
    for (const nlohmann::json& entry : document["cookies"]) {
        std::optional<HttpCookie> cookie = cookieFromJson(entry);
        // The identity is noted last, so an expired or refused entry does not block a later good
        // one of the same identity. Among good duplicates the first wins.
        if (cookie && !isExpired(*cookie, at) && isStorable(*cookie) &&
            seen.insert(identityOf(*cookie)).second) {
            read.push_back(std::move(*cookie));
        }
    }
    zelkDebug("cookies read from %s: %zu kept", path_.c_str(), read.size());
    return read;
}

void FileCookieStorage::load() {
    const std::optional<std::vector<HttpCookie>> read = readFile();
    if (!read) {
        return;
    }
    // What the limits evict from a file over them stays unwritten until the next write.
    loading_ = true;
    for (const HttpCookie& cookie : *read) {
        // insert() rather than setCookie(), since a cookie that comes from the file is no change
        // to be written back.
        insert(cookie);
        // Noted even if a limit evicted the cookie at once: inFile_ tells what the file holds, not
        // what is in memory.
        inFile_.insert(identityOf(cookie));
    }
    loading_ = false;
}

// Finds expired entries too, so callers check the expiry. The pointer leads into entries_ and is
// good only until that entry is erased.
const FileCookieStorage::Entry* FileCookieStorage::find(const HttpCookie& cookie) const {
    auto found = byIdentity_.find(identityOf(cookie));
    return found == byIdentity_.end() ? nullptr : &entries_.at(found->second);
}

// Expired cookies are not removed when their time comes; they stay in entries_ until something
// erases them, so reading has to filter them out.
std::vector<HttpCookie> FileCookieStorage::cookies() const {
    std::vector<HttpCookie> listed;
    listed.reserve(entries_.size());
    const std::int64_t at = now();
    for (const auto& [sequence, entry] : entries_) {
        if (!isExpired(entry.cookie, at)) {
            listed.push_back(entry.cookie);
        }
    }
    return listed;
}

// Looking a cookie up here does not count as a use; of the reading methods only cookiesForUrl()
// moves lastUsed on.
std::optional<HttpCookie> FileCookieStorage::firstCookieNamed(const std::string& name) const {
    auto found = byName_.find(name);
    if (found == byName_.end()) {
        return std::nullopt;
    }
    const std::int64_t at = now();
    for (Sequence sequence : found->second) {
        const HttpCookie& cookie = entries_.at(sequence).cookie;
        if (!isExpired(cookie, at)) {
            return cookie;
        }
    }
    return std::nullopt;
}

std::optional<HttpCookie> FileCookieStorage::cookieWithIdentity(const HttpCookie& cookie) const {
    const Entry* entry = find(cookie);
    if (!entry || isExpired(entry->cookie, now())) {
        return std::nullopt;
    }
    return entry->cookie;
}

std::vector<HttpCookie> FileCookieStorage::cookiesForUrl(const std::string& url) const {
    std::vector<HttpCookie> matching;
    g_autoptr(GUri) parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed) {
        return matching;
    }
    for (const auto& [sequence, entry] : entries_) {
        if (cookieAppliesToUrl(entry.cookie, parsed)) {
            // useClock_ is a counter, not a time, so uses within the same second still have an
            // order for evictFrom() to go by.
            entry.lastUsed = ++useClock_;
            matching.push_back(entry.cookie);
        }
    }
    return matching;
}

// An expired cookie is a request to delete. That is checked before isStorable(), so a deletion
// works whatever name or value comes with it. A refused cookie leaves the stored one of its
// identity as it was.
void FileCookieStorage::setCookie(const HttpCookie& cookie) {
    const std::int64_t at = now();
    if (isExpired(cookie, at)) {
        deleteCookie(cookie);
        return;
    }
    if (!isStorable(cookie)) {
        return;
    }
    auto same = byIdentity_.find(identityOf(cookie));
    if (same != byIdentity_.end() && isExpired(entries_.at(same->second).cookie, at)) {
        // A cookie that has expired is gone: one of its identity set now is a new cookie, at the end.
        markChanged(erase(same->second), nullptr);
        same = byIdentity_.end();
    }
    // Observers hear of the change before it is written (a write without a run loop happens at once).
    if (same != byIdentity_.end()) {
        // Copied before replace() overwrites it: when a lasting cookie becomes a session cookie,
        // only the old expiry tells markChanged() that the file must lose it.
        const HttpCookie before = entries_.at(same->second).cookie;
        replace(same->second, cookie);
        notify(cookie, false);
        markChanged(before, &cookie);
    } else {
        insert(cookie);
        notify(cookie, false);
        markChanged(cookie, &cookie);
    }
}

// Only the identity of the argument counts. Observers get the cookie that was stored, and hear
// nothing when there was none.
void FileCookieStorage::deleteCookie(const HttpCookie& cookie) {
    auto same = byIdentity_.find(identityOf(cookie));
    if (same == byIdentity_.end()) {
        return;
    }
    const HttpCookie removed = erase(same->second);
    notify(removed, true);
    markChanged(removed, nullptr);
}

// No entry may have this identity yet: emplace would keep the old index entry and the new cookie
// could not be found by identity. Reporting and marking the new cookie is left to the caller.
void FileCookieStorage::insert(const HttpCookie& cookie) {
    const Sequence sequence = nextSequence_++;
    Entry entry{cookie, siteOf(cookie.domain), ++useClock_};
    // A copy, because entry is moved away on the next line and an eviction may erase the stored
    // one.
    const std::string site = entry.site;
    entries_.emplace(sequence, std::move(entry));
    byIdentity_.emplace(identityOf(cookie), sequence);
    byName_[cookie.name].insert(sequence);
    const std::size_t count = ++perSite_[site];
    if (count > maxCookiesPerDomain) {
        evictFrom(&site);
    }
    // The size is read afresh because the eviction above may already have settled it: when both
    // limits are passed by one, a single eviction is enough.
    if (entries_.size() > maxCookies) {
        evictFrom(nullptr);
    }
}

// The sequence stays, and with it the cookie's place. The indexes are not touched, so the new
// cookie must have the identity of the old one.
void FileCookieStorage::replace(Sequence sequence, const HttpCookie& cookie) {
    Entry& entry = entries_.at(sequence);
    entry.cookie = cookie;
    entry.lastUsed = ++useClock_;
}

// The sequence must exist. The cookie is moved out first, as the indexes are still cleared by its
// identity and name after the entry has gone.
HttpCookie FileCookieStorage::erase(Sequence sequence) {
    auto found = entries_.find(sequence);
    HttpCookie cookie = std::move(found->second.cookie);
    if (--perSite_[found->second.site] == 0) {
        perSite_.erase(found->second.site);
    }
    entries_.erase(found);
    byIdentity_.erase(identityOf(cookie));
    auto named = byName_.find(cookie.name);
    named->second.erase(sequence);
    if (named->second.empty()) {
        byName_.erase(named);
    }
    return cookie;
}

// A null site means that cookies of all sites compete.
void FileCookieStorage::evictFrom(const std::string* site) {
    // Expired cookies go first, then the one used longest ago; the newest cookie (just set) is spared
    // unless nothing else is left.
    const std::int64_t at = now();
    std::optional<Sequence> victim;
    bool victimExpired = false;
    Sequence oldestUse = std::numeric_limits<Sequence>::max();
    for (const auto& [sequence, entry] : entries_) {
        if (site && entry.site != *site) {
            continue;
        }
        const bool expired = isExpired(entry.cookie, at);
        // With uses 5 (valid), 9 (expired) and 3 (valid) in that order, 5 is taken first, 9
        // displaces it for being expired, and 3 cannot displace 9. Among equals the lower use
        // wins.
        if ((expired && !victimExpired) || (expired == victimExpired && entry.lastUsed < oldestUse)) {
            victim = sequence;
            victimExpired = expired;
            oldestUse = entry.lastUsed;
        }
    }
    if (victim) {
        const HttpCookie evicted = erase(*victim);
        notify(evicted, true);
        markChanged(evicted, nullptr);
    }
}

void FileCookieStorage::markChanged(const HttpCookie& before, const HttpCookie* after) {
    if (writing_ || (!before.expires && !(after && after->expires))) {
        return;  // what a merge evicts is not written anyway; session cookies never reach the file
    }
    // Only the identity is kept, so several changes before a write become one. A deleted cookie's
    // identity stays here too, which keeps mergeFile() from bringing it back from the file.
    unwritten_.insert(identityOf(before));
    if (!loading_) {
        scheduleWrite();
    }
}

void FileCookieStorage::scheduleWrite() {
    if (writing_) {
        return;
    }
    if (!runLoop_) {
        write();
        return;
    }
    // Later changes do not restart a running timer, so a steady stream of them cannot put the
    // write off.
    if (!writeTimer_) {
        writeTimer_ = runLoop_->scheduleTimer(writeDelay, [this] {
            // Cleared before write(), whose observers may set cookies and then need a new timer.
            writeTimer_ = 0;
            write();
        });
    }
}

// Writes even when nothing has changed here, and so also takes over what other instances wrote.
void FileCookieStorage::flush() {
    if (writeTimer_) {
        runLoop_->cancelTimer(writeTimer_);
        writeTimer_ = 0;
    }
    write();
}

// A three-way merge of the file as it is now, the file as last seen (inFile_) and the changes made
// here since (unwritten_). It must run under the file lock with writing_ set, so that evictions
// are not marked as changes and notifications wait.
void FileCookieStorage::mergeFile() {
    std::optional<std::vector<HttpCookie>> onDisk = readFile();
    if (!onDisk) {
        return;  // nothing there (or nothing usable): this storage's cookies are all there is
    }
    std::set<Identity> present;
    for (const HttpCookie& theirs : *onDisk) {
        const Identity identity = identityOf(theirs);
        present.insert(identity);
        if (unwritten_.count(identity)) {
            continue;  // changed here since: this storage's version wins
        }
        auto held = byIdentity_.find(identity);
        if (held == byIdentity_.end()) {
            insert(theirs);
            notify(theirs, false);
        } else if (!sameCookie(entries_.at(held->second).cookie, theirs)) {
            replace(held->second, theirs);
            notify(theirs, false);
        }
    }
    // Cookies that were in the file at the last look and are gone from it now were removed by another
    // instance, unless this one changed them since.
    std::vector<Sequence> removedElsewhere;
    for (const auto& [sequence, entry] : entries_) {
        const Identity identity = identityOf(entry.cookie);
        // A cookie that never reached the file is not in inFile_ and stays. One that has run out
        // is left out by readFile(), so it counts as gone as well.
        if (entry.cookie.expires && inFile_.count(identity) && !present.count(identity) &&
            !unwritten_.count(identity)) {
            // Collected first, because erasing inside the loop would invalidate its iterator.
            removedElsewhere.push_back(sequence);
        }
    }
    for (Sequence sequence : removedElsewhere) {
        notify(erase(sequence), true);
    }
}

void FileCookieStorage::write() {
    g_autofree gchar* folder = g_path_get_dirname(path_.c_str());
    if (g_mkdir_with_parents(folder, 0700) != 0) {
        zelkLog("could not create the folder of %s: %s", path_.c_str(), std::strerror(errno));
        return;
    }
    // Taken before the file is read and held past the replacement, so no other instance can write
    // between the merge and the new file.
    const FileLock lock(path_);
    // Observers hear of what the merge took over once the file is written: one that sets a cookie then
    // starts the next round of changes instead of getting lost in this one.
    writing_ = true;
    mergeFile();
    nlohmann::json list = nlohmann::json::array();
    std::set<Identity> written;
    const std::int64_t at = now();
    for (const auto& [sequence, entry] : entries_) {
        const HttpCookie& cookie = entry.cookie;
        if (!cookie.expires || isExpired(cookie, at)) {
            continue;
        }
        written.insert(identityOf(cookie));
        list.push_back({{"name", cookie.name},
                        {"value", cookie.value},
                        {"domain", cookie.domain},
                        {"path", cookie.path},
                        {"expires", *cookie.expires},
                        {"secure", cookie.secure},
                        {"httpOnly", cookie.httpOnly}});
    }
    // Cookie values from a server need not be UTF-8: replace what is not rather than throw.
    const std::string text =
        nlohmann::json{{"cookies", list}}.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    g_autoptr(GError) error = nullptr;
    // The consistent mode writes a temporary file and renames it over the old one. load() takes no
    // lock, yet it finds either the old list or the new one, never half of one.
    if (g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                 G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        zelkDebug("cookies written to %s: %zu lasting ones", path_.c_str(), written.size());
        // Done only on success. After a failure both sets stay as they were, so the next write
        // merges and tries again from the same state.
        unwritten_.clear();
        inFile_ = std::move(written);
    } else {
        zelkLog("could not write cookies %s: %s", path_.c_str(), error->message);
    }
    // Must come before the notifications, which would otherwise be deferred again, and changes
    // made by observers would go unmarked.
    writing_ = false;
    // Taken out of the member first, since an observer may cause another write that fills
    // deferred_ anew.
    auto deferred = std::move(deferred_);
    deferred_.clear();
    for (const auto& [cookie, removed] : deferred) {
        notify(cookie, removed);
    }
}

CookieStorage::ObserverId FileCookieStorage::addChangeObserver(ChangeObserver observer) {
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void FileCookieStorage::removeChangeObserver(ObserverId id) {
    observers_.erase(id);
}

void FileCookieStorage::notify(const HttpCookie& cookie, bool removed) {
    if (writing_) {
        deferred_.emplace_back(cookie, removed);
        return;
    }
    // A copy, so that an observer may add or remove observers.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        // An observer removed by an earlier one in this round is skipped; one added during the
        // round first hears of the next change.
        if (observers_.count(id)) {
            observer(cookie, removed);
        }
    }
}

}  // namespace zelk
