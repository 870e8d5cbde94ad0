// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "storelocator/ZelkStore.h"
#include "tools/CheckReport.h"

namespace zelk {

// zelk-check: shows a shop team what the app makes of its settings document, its suggestions and its store
// directory, by running the app's own code on them.
class ZelkCheck {
  public:
    enum ExitStatus { kUsable = 0, kNothingUsable = 1, kUsageError = 2 };

    // http fetches URL sources with the app's own client; without one, only files can be read.
    ZelkCheck(const JsonReader& reader, HttpClient* http, std::string systemVersion);

    int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

    // The commands, on bytes already read. Each returns its report.
    CheckReport settings(std::string_view bytes) const;
    CheckReport suggest(std::string_view bytes, const std::string& text,
                        const std::optional<std::string>& host) const;
    CheckReport stores(std::string_view bytes, const std::string& locale) const;
    CheckReport nearest(std::string_view bytes, const std::string& locale, double latitude,
                        double longitude) const;
    // Downloads the settings document as the app does and, for every locale, a sample autosuggest text and
    // the store directory.
    CheckReport shop(const std::string& settingsUrl, const std::string& sampleText) const;

    static std::string usage();
    // The help of one command (its synopsis, what it shows, its options); empty for an unknown command.
    static std::string commandHelp(const std::string& command);
    // What was fetched: the body, and for an http(s) source the answer's status and content type.
    struct Loaded {
        std::string bytes;
        std::optional<HttpResponse> http;  // body left empty
    };
    // A warning for a store directory of that many bytes close to or over the map screen's cap; none for one
    // well below it.
    static std::optional<std::string> directorySizeWarning(std::size_t size);

  private:
    int runCommand(const std::string& command, const std::string& source,
                   const std::map<std::string, std::string>& values, bool json, std::ostream& out,
                   std::ostream& err);
    static void print(const CheckReport& report, bool json, std::ostream& out, std::ostream& err);
    // The bytes of a file path or an http(s) URL; absent (and error set) when they cannot be had.
    std::optional<Loaded> load(const std::string& source, std::string& error,
                               std::size_t maxBodySize = HttpRequestOptions::defaultMaxBodySize) const;
    // The records the map screen would build, in order, with warnings about what it would skip.
    std::vector<std::shared_ptr<ZelkStore>> records(std::string_view bytes, const std::string& locale,
                                                    CheckReport& report) const;

    const JsonReader& reader_;
    HttpClient* http_;
    std::string systemVersion_;
};

}  // namespace zelk
