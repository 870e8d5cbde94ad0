// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ZelkCheck.h"

#include <glib.h>

#include <chrono>
#include <map>
#include <set>

#include "BuildConfig.h"
#include "browser/LoadableUrl.h"
#include "platform/JsonWriter.h"
#include "platform/Log.h"
#include "search/AutosuggestResponse.h"
#include "search/SearchUrls.h"
#include "search/SuggestionRow.h"
#include "settings/LocaleSettingsKeys.h"
#include "settings/SettingsDocument.h"
#include "storelocator/MapGeometry.h"
#include "storelocator/OpeningHours.h"
#include "storelocator/StoreDirectory.h"
#include "storelocator/ZelkMapViewController.h"

namespace zelk {

namespace {

// Every key a locale is expected to carry; settings reports those a locale lacks in one "missing
// keys" warning, in this order. A key added to the settings has to be added here too, or its
// absence goes unreported. productsButton is also checked on its own there, so a locale without it
// gets two warnings.
const char* const kAllKeys[] = {keys::productsButton,
                                keys::findStoresButton,
                                keys::basketButton,
                                keys::catalogueButton,
                                keys::moreItems,
                                keys::moreButtonTitle,
                                keys::host,
                                keys::autosuggestURL,
                                keys::searchURL,
                                keys::searchLabel,
                                keys::searchNoResultsLabel,
                                keys::errorTitle,
                                keys::errorDescription,
                                keys::storeLocatorURL,
                                keys::holidayHoursLabel,
                                keys::telephoneLabel,
                                keys::backLabel};

// Command-line options after the command: positional arguments and --name value pairs.
struct Options {
    std::vector<std::string> positional;
    // Keyed by the option name without its leading "--", so "--text ham" is stored as
    // values["text"] = "ham".
    std::map<std::string, std::string> values;
    bool json = false;
};

// Reads the arguments from index `from` on, in any order, and stops at the first error, which it
// leaves in `error`. `valued` lists the options this command knows, without "--"; each of them
// takes a value. For {"suggest", "a.json", "--text", "ham"} and from = 1 the result has positional
// {"a.json"} and values {text: ham}. How many positionals there must be and which options are
// required is left to run.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::size_t from,
                                    const std::vector<std::string>& valued, std::string& error) {
    Options options;
    for (std::size_t i = from; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            options.json = true;
        } else if (argument.starts_with("--")) {
            const std::string name = argument.substr(2);
            // Only the command's own options pass, so "--locale" given to suggest is an error and
            // not silently ignored.
            if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
                error = "unknown option " + argument;
                return std::nullopt;
            }
            // The option was the last argument: without this check the ++i below would read past
            // the end of the vector.
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return std::nullopt;
            }
            // Steps over the value, so that the loop does not take it for a positional argument.
            // An option given twice keeps its last value.
            options.values[name] = arguments[++i];
        } else {
            options.positional.push_back(argument);
        }
    }
    return options;
}

// Text form of an absent value, for the readable report; the JSON documents use null in its place.
std::string orNone(const std::optional<std::string>& text) {
    return text ? *text : "(none)";
}

// One decimal number in degrees, "." as decimal point whatever the process locale, nothing after it.
bool parseDegrees(const std::string& text, double& degrees) {
    // An empty text would pass the test at the end: strtod reads nothing and leaves `end` at the
    // start, which is also the end of the text. "59.33," would then count as longitude 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    degrees = g_ascii_strtod(text.c_str(), &end);
    // True only when the number took up the whole text: for "18.06x" `end` stops at the "x" and
    // the text is refused. `degrees` has been written by then, so callers must go by the result
    // and not by the value.
    return end == text.c_str() + text.size();
}

// Keeps, while it lives, the lines the app's own code logs, for the report.
class LoggedLines : public LogSink {
  public:
    // Installs itself as the log sink and remembers the one it replaces, which the destructor puts
    // back. Objects of this class must therefore end in the reverse order of their creation, as
    // nested scopes do.
    LoggedLines() : previous_(setLogSink(this)) {}
    ~LoggedLines() override { setLogSink(previous_); }
    // Not copyable: a copy would have its destructor restore the previous sink while the first
    // object still counts on being installed.
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;
    // Copies the line, since a string_view does not keep its characters alive after the call.
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;

  private:
    // Declared after `lines`, so that the list already exists when the initializer of this member
    // installs the sink.
    LogSink* previous_;
};

// A position on the earth: latitude within -90..90 and longitude within -180..180 degrees (which also
// keeps out "nan" and "inf", which strtod reads).
bool parseCoordinatePair(const std::string& text, double& latitude, double& longitude) {
    // Splits at the first comma. In "59.33,18.06,5" the second part is "18.06,5", which
    // parseDegrees refuses because the number ends before the text does. A nan fails the range
    // comparisons, as each comparison with it is false.
    const auto comma = text.find(',');
    return comma != std::string::npos && parseDegrees(text.substr(0, comma), latitude) &&
           parseDegrees(text.substr(comma + 1), longitude) && latitude >= -90 && latitude <= 90 &&
           longitude >= -180 && longitude <= 180;
}

}  // namespace

// `http` may be null: load then refuses http(s) sources with an error, while files can still be
// read.
ZelkCheck::ZelkCheck(const JsonReader& reader, HttpClient* http, std::string systemVersion)
    : reader_(reader), http_(http), systemVersion_(std::move(systemVersion)) {}

namespace {

// Each command's synopsis and what it shows, for the usage and for `zelk-check COMMAND --help`.
struct CommandHelp {
    const char* name;
    const char* synopsis;
    const char* description;
};

// The usage lists the commands in this order. The names must match those in the command table of
// run, which looks up the help by name: a command without an entry here would print an empty help
// text.
const CommandHelp kCommandHelp[] = {
    {"settings", "settings SOURCE [--json]",
     "Shows the locale settings the app would store for each locale of a settings document, why a\n"
     "document is not usable at all, and warnings for what the app cannot use (no productsButton, missing\n"
     "keys, a searchURL without %s, entries without url, URLs the app would refuse to load).\n"},
    {"suggest", "suggest SOURCE --text TEXT [--host HOST] [--json]",
     "Shows the rows of the suggestion list for an autosuggest response and the text typed: title,\n"
     "highlight, price, on sale, and with --host the URL a choice would load; and the lines the app\n"
     "would log.\n"},
    {"search-url", "search-url --template TEMPLATE --text TEXT",
     "Prints the search page URL the app would load for the text (nothing, exit 1, when none).\n"},
    {"suggest-url", "suggest-url --prefix PREFIX --text TEXT",
     "Prints the autosuggest URL the app would request for the text (nothing, exit 1, when none).\n"},
    {"stores", "stores SOURCE --locale CODE [--json]",
     "Shows the store records of a store directory in order, with warnings for skipped entries, stores\n"
     "at (0, 0), opening-hours keys that give no row in that locale and a locale without day names.\n"},
    {"nearest", "nearest SOURCE --locale CODE --at LAT,LON [--json]",
     "Shows the store the map would zoom to for a user at LAT,LON (degrees, -90 to 90 and -180 to 180)\n"
     "and the region it would set.\n"},
    {"shop", "shop SETTINGS_URL [--text SAMPLE] [--json]",
     "Downloads the settings document and, for every locale, the autosuggest answer for SAMPLE (default\n"
     "\"ham\") and the store directory, with the findings of the other commands and the time each\n"
     "request took.\n"},
};

}  // namespace

// The command lines come from kCommandHelp, so a new entry there shows up here by itself. The exit
// statuses in the closing text describe kUsable, kNothingUsable and kUsageError as run and
// runCommand return them, and must change with them.
std::string ZelkCheck::usage() {
    std::string text =
        "usage: zelk-check COMMAND [OPTIONS]\n"
        "       zelk-check --help | --version\n"
        "       zelk-check COMMAND --help\n"
        "\n"
        "Shows what the Zelk app makes of a shop's settings, suggestions and store directory.\n"
        "\n"
        "commands:\n";
    for (const CommandHelp& command : kCommandHelp) {
        text += std::string("  zelk-check ") + command.synopsis + "\n";
    }
    text +=
        "\n"
        "SOURCE is a file path or an http(s) URL, fetched with the app's own HTTP client; for a URL the\n"
        "server's status and content type are reported first. With --json the output is one JSON document.\n"
        "Warnings go to standard error.\n"
        "Exit status: 0 when the app would get something usable, 1 when it would get nothing, 2 for a usage\n"
        "error.\n";
    return text;
}

// Returns an empty string for an unknown name; run relies on that to tell whether "help NAME"
// names a command.
std::string ZelkCheck::commandHelp(const std::string& command) {
    for (const CommandHelp& help : kCommandHelp) {
        if (command == help.name) {
            return std::string("usage: zelk-check ") + help.synopsis + "\n\n" + help.description;
        }
    }
    return {};
}

// Gets the bytes of a source: an http(s) URL through the HTTP client, anything else as a file
// path. On failure the result is empty and `error` says why. An HTTP answer counts as loaded
// whatever its status, with the answer kept in `http` for the callers to judge; for a file `http`
// stays empty. maxBodySize is applied to downloads only.
std::optional<ZelkCheck::Loaded> ZelkCheck::load(const std::string& source, std::string& error,
                                                 std::size_t maxBodySize) const {
    if (source.starts_with("http://") || source.starts_with("https://")) {
        if (!http_) {
            error = "cannot fetch " + source + ": no HTTP client";
            return std::nullopt;
        }
        HttpResult result =
            http_->sendSynchronousGet(source, HttpRequestOptions{.maxBodySize = maxBodySize, .deadline = {}});
        if (!result.response) {
            error =
                "cannot fetch " + source + ": " + (result.error ? result.error->description : "no response");
            return std::nullopt;
        }
        // The order matters: a braced list is evaluated from left to right, so the body is moved
        // out before the rest of the response is.
        Loaded loaded{std::move(result.response->body), std::move(*result.response)};
        // A moved-from string holds an unspecified value. Clearing it makes sure that the response
        // kept for the report carries no body.
        loaded.http->body.clear();
        // The report names the URL that answered; when the client gave none, it is the one asked
        // for.
        if (loaded.http->url.empty()) {
            loaded.http->url = source;
        }
        return loaded;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* failure = nullptr;
    if (!g_file_get_contents(source.c_str(), &contents, &length, &failure)) {
        // The message belongs to the GError, so it has to be copied into `error` before
        // g_error_free.
        error = "cannot read " + source + ": " + failure->message;
        g_error_free(failure);
        return std::nullopt;
    }
    // Built with the length and not as a C string, so that a zero byte in the file does not cut
    // the contents short. The buffer is GLib's and is released with g_free once copied.
    Loaded loaded{std::string(contents, length), std::nullopt};
    g_free(contents);
    return loaded;
}

namespace {

// The 2xx range: 200 and 204 are a success, 304 and 404 are not.
bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

std::string contentTypeText(const HttpResponse& response) {
    return response.contentType.empty() ? "no content type" : response.contentType;
}

// "HTTP 404, text/html": what the server answered, in the words of the report.
std::string answerText(const HttpResponse& response) {
    return "HTTP " + std::to_string(response.status) + ", " + contentTypeText(response);
}

// The answer as JSON. A missing content type is null here, where the text form says "no content
// type".
JsonValue answerDocument(const HttpResponse& response) {
    return JsonValue::object(
        {{"url", JsonValue::string(response.url)},
         {"status", JsonValue::number(response.status)},
         {"contentType",
          response.contentType.empty() ? JsonValue::null() : JsonValue::string(response.contentType)}});
}

// Puts what the server answered in front of the report, with a warning when it was no success: the app
// reads the body whatever the status, so what follows is what it makes of that body.
void addAnswer(CheckReport& report, const std::optional<HttpResponse>& response) {
    // A file has no server answer, so its report stays as it is.
    if (!response) {
        return;
    }
    report.http = answerDocument(*response);
    report.httpLine = response->url + ": " + answerText(*response);
    if (!isSuccess(response->status)) {
        // Inserted at the front, ahead of the findings about the body, since the status often
        // explains them: an error page is rarely the JSON that was expected.
        report.warnings.insert(report.warnings.begin(),
                               "the server answered " + answerText(*response) +
                                   ", not a success: the app reads the body all the same");
    }
}

}  // namespace

// Runs the response through AutosuggestResponse and each suggestion through SuggestionRow, so rows
// and log lines are what the app's own code produces. Usable means that the response held a list
// of suggestions, even an empty one; without it the rows are empty but the log lines are still
// reported. `host` is needed only for the URLs: without it each row's URL is null and one warning
// says so.
CheckReport ZelkCheck::suggest(std::string_view bytes, const std::string& text,
                               const std::optional<std::string>& host) const {
    CheckReport report;
    const AutosuggestResponse response = AutosuggestResponse::read(reader_, bytes);
    std::vector<JsonValue> rows;
    std::string lines;
    std::vector<std::string> choiceLines;
    if (response.suggestions) {
        for (const JsonValue& suggestion : *response.suggestions) {
            const SuggestionRow row = SuggestionRow::make(suggestion, text, systemVersion_);
            std::optional<std::string> url;
            if (row.href && host) {
                // Catches what productPageUrl logs about this one row. The scope ends right after
                // the lines are copied, which puts the previous sink back before the next row is
                // made.
                LoggedLines refusal;
                url = SuggestionRow::productPageUrl(*host, *row.href);
                // Logged when the row is chosen.
                choiceLines.insert(choiceLines.end(), refusal.lines.begin(), refusal.lines.end());
            }
            JsonValue highlight =
                row.highlight
                    ? JsonValue::array({JsonValue::number(static_cast<double>(row.highlight->first)),
                                        JsonValue::number(static_cast<double>(row.highlight->second))})
                    : JsonValue::null();
            rows.push_back(JsonValue::object({{"title", JsonValue::string(row.title)},
                                              {"highlight", highlight},
                                              {"price", JsonValue::string(row.price)},
                                              {"onSale", JsonValue::boolean(row.onSale)},
                                              {"url", url ? JsonValue::string(*url) : JsonValue::null()}}));
            // One line per row. A title "Ham" with highlight (0, 3), price "10", on sale and
            // without a URL gives "Ham  [highlight 0+3]  |  10 (on sale)  ->  (none)".
            std::string marked = row.title;
            if (row.highlight) {
                marked += "  [highlight " + std::to_string(row.highlight->first) + "+" +
                          std::to_string(row.highlight->second) + "]";
            }
            lines += marked + "  |  " + row.price + (row.onSale ? " (on sale)" : "") + "  ->  " +
                     orNone(url) + "\n";
        }
        if (!host) {
            report.warn("no --host given: the URLs a choice would load are not shown");
        }
    }
    std::vector<JsonValue> log;
    // First the lines from reading the response, then those from the choices: the app reads the
    // response before a row can be chosen.
    std::vector<std::string> logged = response.logLines;
    logged.insert(logged.end(), choiceLines.begin(), choiceLines.end());
    for (const std::string& line : logged) {
        log.push_back(JsonValue::string(line));
        lines += "log: " + line + "\n";
    }
    report.usable = response.suggestions.has_value();
    report.document = JsonValue::object({{"rows", JsonValue::array(rows)}, {"log", JsonValue::array(log)}});
    report.text = lines;
    return report;
}

namespace {

// Keeps an absent field apart from an empty one: null against "".
JsonValue textOrNull(std::optional<std::string_view> text) {
    return text ? JsonValue::string(*text) : JsonValue::null();
}

// One store as JSON. Each field is present in each record, null when the store lacks it, so that a
// script can read them without testing for the key.
JsonValue recordDocument(const ZelkStore& store) {
    return JsonValue::object({{"latitude", JsonValue::number(store.coordinate().latitude)},
                              {"longitude", JsonValue::number(store.coordinate().longitude)},
                              {"title", textOrNull(store.title())},
                              {"subtitle", textOrNull(store.subtitle())},
                              {"address", textOrNull(store.address())},
                              {"telephone", textOrNull(store.telephone())},
                              {"openingTimesDays", textOrNull(store.openingTimesDays())},
                              {"openingTimes", textOrNull(store.openingTimes())},
                              {"holidayOpeningTimes", textOrNull(store.holidayOpeningTimes())}});
}

// Sets the continuation lines of a multi-line field under its label: "Mon\nTue" becomes "Mon", a
// newline, six spaces and "Tue". Only the text report uses it; the JSON keeps the text as it is.
std::string indented(std::optional<std::string_view> text) {
    if (!text) {
        return "(none)";
    }
    std::string result;
    for (char c : *text) {
        result += c;
        if (c == '\n') {
            result += "      ";
        }
    }
    return result;
}

JsonValue warningsDocument(const std::vector<std::string>& warnings) {
    std::vector<JsonValue> values;
    for (const std::string& warning : warnings) {
        values.push_back(JsonValue::string(warning));
    }
    return JsonValue::array(values);
}

}  // namespace

// The common part of stores and nearest: turns a directory into store records in document order,
// adds a warning to `report` for each finding and sets its `usable`. Entries that give no record
// are left out, so a position in the result can be lower than the entry number named in a warning.
std::vector<std::shared_ptr<ZelkStore>> ZelkCheck::records(std::string_view bytes, const std::string& locale,
                                                           CheckReport& report) const {
    const JsonParseResult parsed = reader_.parse(bytes);
    if (!parsed.value) {
        // No early return here: without a value or a list the loop below finds no entries, so the
        // locale is still checked and `usable` still gets set at the end.
        report.warn("the store directory is no JSON document (" + parsed.error + "): the map stays empty");
    } else if (!parsed.value->member("storeDetails") || !parsed.value->member("storeDetails")->isArray()) {
        report.warn("the store directory has no \"storeDetails\" array: the map stays empty");
    }
    // Checked once for the whole directory, since it depends on the locale alone and would
    // otherwise be repeated for each store.
    if (!OpeningHours::dayNamesForLocale(locale)) {
        report.warn(locale + " has no day names: every opening-hours key is shown, in document order");
    }
    std::vector<std::shared_ptr<ZelkStore>> found;
    std::size_t index = 0;
    for (const JsonValue& entry : StoreDirectory::storeEntries(parsed.value)) {
        // Counts skipped entries too, so the number is the place in the document's own list. With
        // entry 1 skipped, "entry 2" is the record at index 1 of the result.
        const std::string name = "entry " + std::to_string(index++);
        auto store = StoreDirectory::storeFromEntry(entry, locale);
        if (!store) {
            report.warn(name + " has no \"storesLocation\" object: skipped");
            continue;
        }
        const std::string label = name + " (" + std::string(store->title().value_or("no title")) + ")";
        // (0, 0) is a valid position on the Earth, so the range test below would let it through;
        // it gets its own warning because it is more likely a blank than a shop.
        if (store->coordinate() == Coordinate{0, 0}) {
            report.warn(label + " stands at (0, 0)");
        } else if (!MapGeometry::isOnEarth(store->coordinate())) {
            // Only a warning: the record stays in the result, so the stores command still lists it
            // with its coordinates.
            report.warn(
                label + " stands at (" + std::to_string(store->coordinate().latitude) + ", " +
                std::to_string(store->coordinate().longitude) +
                "), which is no place on the Earth: the app keeps it off the map, the closest store and "
                "the list");
        }
        // Keys that gave no row are those missing from the day column, which holds whole keys.
        auto hours = entry.member("addressInformationMap") ? entry.member("openingHoursMap") : std::nullopt;
        // `hours` is empty unless the entry has both maps, so an entry without
        // "addressInformationMap" gets no warning about its keys.
        if (hours && hours->isObject()) {
            std::set<std::string> shown;
            const std::string days(store->openingTimesDays().value_or(""));
            // Splits the day column into its lines. For "Mon\nTue" (7 characters) the first round
            // takes 0 to 3, "Mon", the second 4 to 7, "Tue", and `from` = 8 ends the loop. min
            // turns npos into the end of the text for the last line. Whole lines are compared
            // because a search within the text would find "Mon" inside "Mon-Fri".
            for (std::size_t from = 0; from <= days.size();) {
                const std::size_t end = std::min(days.find('\n', from), days.size());
                shown.insert(days.substr(from, end - from));
                from = end + 1;
            }
            std::string unshown;
            for (JsonValue::Member member : hours->members()) {
                // A key whose value is no string is passed over without a warning.
                if (member.value.isString() && !shown.count(std::string(member.name))) {
                    unshown += (unshown.empty() ? "\"" : ", \"") + std::string(member.name) + "\"";
                }
            }
            if (!unshown.empty()) {
                report.warn(label + ": opening-hours keys that give no row in " + locale + ": " + unshown);
            }
        }
        found.push_back(std::move(store));
    }
    // One record is enough for the app to have something to show.
    report.usable = !found.empty();
    return found;
}

// Compares a directory's size with the cap of the map screen. With a cap of 1000 bytes, 1001 and
// more is over it, 751 to 1000 gives the early notice and 750 gives nothing. The cap itself still
// counts as allowed. The subtraction cannot wrap, as cap / 4 is never more than cap.
std::optional<std::string> ZelkCheck::directorySizeWarning(std::size_t size) {
    constexpr std::size_t cap = ZelkMapViewController::kMaxDirectorySize;
    if (size > cap) {
        return "the directory is " + std::to_string(size) + " bytes, over the app's cap of " +
               std::to_string(cap) + ": the map screen would show \"" +
               ZelkMapViewController::kDirectoryTooLargeMessage + "\"";
    }
    if (size > cap - cap / 4) {
        return "the directory is " + std::to_string(size) + " bytes, within a quarter of the app's cap of " +
               std::to_string(cap);
    }
    return std::nullopt;
}

// Lists each record in the order of the directory. The size is checked first, so its warning comes
// before those about single entries.
CheckReport ZelkCheck::stores(std::string_view bytes, const std::string& locale) const {
    CheckReport report;
    if (auto warning = directorySizeWarning(bytes.size())) {
        report.warn(*warning);
    }
    const auto found = records(bytes, locale, report);
    std::vector<JsonValue> documents;
    std::string text;
    // Numbers the records kept, as nearest does for the closest store, so the same number means
    // the same store in both reports. The "entry N" of a warning counts skipped entries as well.
    std::size_t index = 0;
    for (const auto& store : found) {
        documents.push_back(recordDocument(*store));
        text += std::to_string(index++) + ". " + std::string(store->title().value_or("(no title)")) + "  (" +
                std::to_string(store->coordinate().latitude) + ", " +
                std::to_string(store->coordinate().longitude) +
                ")\n    address:   " + indented(store->address()) +
                "\n    telephone: " + indented(store->telephone()) +
                "\n    days:      " + indented(store->openingTimesDays()) +
                "\n    hours:     " + indented(store->openingTimes()) +
                "\n    holidays:  " + indented(store->holidayOpeningTimes()) + "\n";
    }
    // Built only after records has run, so that the warnings in the document include those it
    // added.
    report.document = JsonValue::object(
        {{"stores", JsonValue::array(documents)}, {"warnings", warningsDocument(report.warnings)}});
    report.text = text;
    return report;
}

// Asks the map screen's own code which store is closest to the user and which region it would set.
// The position must have been checked already: runCommand refuses one outside the valid degrees
// before it gets here. The size of the directory is not reported here, only by stores.
CheckReport ZelkCheck::nearest(std::string_view bytes, const std::string& locale, double latitude,
                               double longitude) const {
    CheckReport report;
    const auto found = records(bytes, locale, report);
    const Coordinate user{latitude, longitude};
    const auto index = ZelkMapViewController::closestStoreIndex(found, user);
    JsonValue closest = JsonValue::null();
    JsonValue region = JsonValue::null();
    // Stands when the directory gives no closest store; it is replaced once a region is known.
    std::string text = "no store: the map does not zoom\n";
    if (index) {
        // The index counts within `found`, that is, the records kept and not the entries of the
        // document.
        const ZelkStore& store = *found[*index];
        closest = JsonValue::object({{"index", JsonValue::number(static_cast<double>(*index))},
                                     {"title", textOrNull(store.title())}});
        // The region is fitted around two points, the store and the user, so that both are in
        // view.
        const Coordinate pair[] = {store.coordinate(), user};
        if (auto fitted = MapGeometry::regionToFitCoordinates(pair)) {
            region = JsonValue::object({{"centerLatitude", JsonValue::number(fitted->center.latitude)},
                                        {"centerLongitude", JsonValue::number(fitted->center.longitude)},
                                        {"latitudeSpan", JsonValue::number(fitted->span.latitudeDelta)},
                                        {"longitudeSpan", JsonValue::number(fitted->span.longitudeDelta)}});
            text = "closest: " + std::to_string(*index) + ". " +
                   std::string(store.title().value_or("(no title)")) + "\nregion: centre (" +
                   std::to_string(fitted->center.latitude) + ", " + std::to_string(fitted->center.longitude) +
                   "), spans " + std::to_string(fitted->span.latitudeDelta) + " by " +
                   std::to_string(fitted->span.longitudeDelta) + " degrees\n";
        }
    }
    // Narrower than the value records has set: what counts here is a closest store, not just any
    // record.
    report.usable = index.has_value();
    report.document = JsonValue::object({{"closest", closest}, {"region", region}});
    report.text = text;
    return report;
}

// Follows the chain the app would: the settings document first, then for each locale in it the
// autosuggest and store directory URLs it names. The parts are judged by settings, suggest and
// stores, whose documents are nested in this one by locale. Only unusable settings make the report
// unusable; a failed request of one locale becomes a warning and the others are still checked.
CheckReport ZelkCheck::shop(const std::string& settingsUrl, const std::string& sampleText) const {
    CheckReport report;
    // load with a stopwatch. `seconds` is set on failure too, so a request that ran into a timeout
    // still shows how long it took. The steady clock is used because a change of the system time
    // cannot make the difference wrong or negative.
    auto timed = [&](const std::string& url, double& seconds, std::string& error,
                     std::size_t maxBodySize = HttpRequestOptions::defaultMaxBodySize) {
        const auto start = std::chrono::steady_clock::now();
        auto bytes = load(url, error, maxBodySize);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return bytes;
    };
    std::string error;
    double seconds = 0;
    const auto document = timed(settingsUrl, seconds, error);
    // Without usable settings the document says why, so that a script sees the cause, not an empty object.
    auto failed = [&](const std::string& why, const std::optional<HttpResponse>& answer) {
        // Fills the outer `report` and returns a copy of it, so each early exit is a plain "return
        // failed(...)".
        report.usable = false;
        report.warn(why);
        report.text = "settings: " + why + "\n";
        report.document = JsonValue::object({{"error", JsonValue::string(why)},
                                             {"http", answer ? answerDocument(*answer) : JsonValue::null()}});
        return report;
    };
    if (!document) {
        return failed(error, std::nullopt);
    }
    const CheckReport settingsReport = settings(document->bytes);
    if (!settingsReport.usable) {
        // The first warning is taken as the cause: for a document that cannot be used, settings
        // puts its reason there before anything else. A document without locales may have no
        // warning at all, hence the fallback text.
        std::string why = settingsReport.warnings.empty() ? "the settings document has no locale"
                                                          : settingsReport.warnings.front();
        // Puts the status in front when it was no success, as in "... answered HTTP 404,
        // text/html; settings document not usable: ...". A wrong address is then not mistaken for
        // a broken document.
        if (document->http && !isSuccess(document->http->status)) {
            why = settingsUrl + " answered " + answerText(*document->http) + "; " + why;
        }
        return failed(why, document->http);
    }
    std::vector<std::pair<std::string, JsonValue>> locales;
    std::string text = "settings: " + settingsUrl + " (" +
                       (document->http ? answerText(*document->http) + ", " : std::string()) +
                       std::to_string(seconds) + " s)\n";
    // A request's answer for the report: its status, and a warning when it was no success.
    auto answered = [](const std::string& code, const char* what, const Loaded& loaded,
                       std::vector<std::pair<std::string, JsonValue>>& statuses,
                       std::vector<std::string>& warnings) {
        if (!loaded.http) {
            return;
        }
        // The status goes into the document for a success as well; only the warning depends on it.
        statuses.emplace_back(what, JsonValue::number(loaded.http->status));
        if (!isSuccess(loaded.http->status)) {
            warnings.push_back(code + ": " + what + " answered " + answerText(*loaded.http));
        }
    };
    // settings puts a "locales" member into each document it makes, so the dereference holds.
    for (JsonValue::Member member : settingsReport.document.member("locales")->members()) {
        const std::string code(member.name);
        const JsonValue& localeSettings = member.value;
        std::vector<std::string> warnings;
        for (const std::string& warning : settingsReport.warnings) {
            // The ": " is part of the test, so that the locale "sv" does not also collect the
            // warnings of "sv-SE", which begin with the same letters.
            if (warning.starts_with(code + ": ")) {
                warnings.push_back(warning);
            }
        }
        std::vector<std::pair<std::string, JsonValue>> timings;
        std::vector<std::pair<std::string, JsonValue>> statuses;
        text += "\n" + code + "\n";
        JsonValue suggestDocument = JsonValue::null();
        // A locale without this URL, or a text for which no request is made, leaves the document
        // null and gets no timing: nothing was asked.
        if (auto prefix = localeSettings.stringMember(keys::autosuggestURL)) {
            if (auto url = SearchUrls::autosuggestURL(*prefix, sampleText)) {
                double took = 0;
                if (auto body = timed(*url, took, error)) {
                    answered(code, "autosuggest", *body, statuses, warnings);
                    // Uses the locale's own host, so the rows carry the URLs this shop would load.
                    // Of this report only the document and its log lines are taken over.
                    const CheckReport suggestions =
                        suggest(body->bytes, sampleText, localeSettings.stringMember(keys::host));
                    suggestDocument = suggestions.document;
                    text += "  autosuggest \"" + sampleText +
                            "\": " + std::to_string(suggestions.document.member("rows")->size()) + " rows (" +
                            std::to_string(took) + " s)\n";
                    // suggest builds each entry of "log" as a string, so asString has a value
                    // here.
                    for (JsonValue line : suggestions.document.member("log")->elements()) {
                        warnings.push_back(code + ": autosuggest would log: " + *line.asString());
                    }
                } else {
                    warnings.push_back(code + ": autosuggest request failed: " + error);
                }
                // Outside the else, so that a failed request is timed as well.
                timings.emplace_back("autosuggest", JsonValue::number(took));
            }
        }
        JsonValue storesDocument = JsonValue::null();
        if (auto url = localeSettings.stringMember(keys::storeLocatorURL)) {
            double took = 0;
            // Downloads with the map screen's cap instead of the default, so that the directory is
            // fetched under the limit that screen has.
            if (auto body = timed(*url, took, error, ZelkMapViewController::kMaxDirectorySize)) {
                answered(code, "stores", *body, statuses, warnings);
                // The locale's code also chooses the day names for the opening hours.
                const CheckReport directory = stores(body->bytes, code);
                storesDocument = directory.document;
                text += "  stores: " + std::to_string(directory.document.member("stores")->size()) +
                        " records (" + std::to_string(took) + " s)\n";
                // Gets the locale's code in front, as the warnings of all locales end up in one
                // list: "entry 3 ..." becomes "sv: stores: entry 3 ...".
                for (const std::string& warning : directory.warnings) {
                    warnings.push_back(code + ": stores: " + warning);
                }
            } else {
                warnings.push_back(code + ": the store directory request failed: " + error +
                                   " (the map screen would show \"Unable to download Zelk stores, please try "
                                   "again later.\")");
            }
            timings.emplace_back("stores", JsonValue::number(took));
        }
        // Added to the text next to their locale and to the report's own list, which print sends
        // to standard error.
        for (const std::string& warning : warnings) {
            text += "  warning: " + warning + "\n";
            report.warn(warning);
        }
        locales.emplace_back(code, JsonValue::object({{"settings", localeSettings},
                                                      {"suggest", suggestDocument},
                                                      {"stores", storesDocument},
                                                      {"timings", JsonValue::object(timings)},
                                                      {"status", JsonValue::object(statuses)},
                                                      {"warnings", warningsDocument(warnings)}}));
    }
    // Picks up the settings warnings the loop above did not: those that belong to no listed
    // locale, such as a code whose value is not an object. The rest have been reported under their
    // locale and would appear twice.
    for (const std::string& warning : settingsReport.warnings) {
        if (warning.find(": ") == std::string::npos ||
            std::none_of(locales.begin(), locales.end(),
                         [&](const auto& l) { return warning.starts_with(l.first + ": "); })) {
            text += "warning: " + warning + "\n";
            report.warn(warning);
        }
    }
    // True at this point, since unusable settings have returned through `failed` already.
    report.usable = settingsReport.usable;
    report.document = JsonValue::object(locales);
    report.text = text;
    return report;
}

// Checks a settings document in two passes: the first collects what the app would store for each
// locale, the second looks for what it could not use. Warnings about one locale begin with its
// code and ": ", a form shop relies on to sort them. The document always has a "locales" member,
// empty when nothing is usable.
CheckReport ZelkCheck::settings(std::string_view bytes) const {
    CheckReport report;
    // The size is judged before parsing, so a document refused for its size is never parsed and
    // `parsed` stays empty.
    std::optional<std::string> reason = SettingsDocument::unusableSize(bytes.size());
    JsonParseResult parsed;
    if (!reason) {
        parsed = reader_.parse(bytes);
        reason = SettingsDocument::unusableReason(parsed);
    }
    if (reason) {
        report.warn("settings document not usable: " + *reason + ": the app stores nothing");
    }
    // The app stores the locales one after the other, so of two members with one code the later locale
    // object is what it keeps; it stays in the place of the first.
    std::vector<std::pair<std::string, JsonValue>> locales;
    // Maps a code to its index in `locales`. Entries are only appended or replaced in place, never
    // removed, so the indices stay valid.
    std::map<std::string, std::size_t> positions;
    // A document the app cannot use leaves nothing stored: no locale is listed.
    if (!reason && parsed.value && parsed.value->isObject()) {
        for (JsonValue::Member member : parsed.value->members()) {
            const std::string code(member.name);
            auto settings = SettingsDocument::localeSettingsFromLocaleObject(member.value);
            // Comes before the lookup by code, so a later member that is no object does not
            // displace an earlier good one with the same code.
            if (!settings) {
                report.warn(code + ": the locale value is not an object: the app skips it");
                continue;
            }
            // emplace leaves an existing entry alone and returns it with `first` false. For the
            // codes a, b, a the third member finds index 0 and replaces the settings there, so the
            // list stays a, b with the last values of a.
            if (auto [at, first] = positions.emplace(code, locales.size()); !first) {
                report.warn(code + ": given more than once: the app keeps the last locale object");
                locales[at->second].second = *settings;
            } else {
                locales.emplace_back(code, *settings);
            }
        }
    }
    std::string text;
    for (const auto& [code, settings] : locales) {
        text += code + "\n";
        for (JsonValue::Member entry : settings.members()) {
            // Written as JSON, since a value can be an object or a list as well as a string.
            text += "  " + std::string(entry.name) + " = " + JsonWriter::write(entry.value) + "\n";
        }
        if (!settings.member(keys::productsButton)) {
            report.warn(code + ": no productsButton: the app shows the no-connection view in this locale");
        }
        std::string missing;
        for (const char* key : kAllKeys) {
            if (!settings.member(key)) {
                missing += (missing.empty() ? "" : ", ") + std::string(key);
            }
        }
        if (!missing.empty()) {
            report.warn(code + ": missing keys: " + missing);
        }
        // Looks only at a searchURL that is there; a missing one is already in the list above.
        if (auto search = settings.stringMember(keys::searchURL);
            search && search->find("%s") == std::string::npos) {
            report.warn(code + ": searchURL has no \"%s\": every search loads the same page");
        }
        // Says nothing when there is no URL: absence is reported by the checks for missing keys
        // and entries without "url".
        auto checkLoadable = [&](const std::string& what, const std::optional<std::string>& url) {
            if (url && !LoadableUrl::isLoadable(*url)) {
                report.warn(code + ": " + what + " \"" + *url +
                            "\" would not be loaded (not an absolute http(s) URL)");
            }
        };
        checkLoadable("host", settings.stringMember(keys::host));
        if (auto search = settings.stringMember(keys::searchURL)) {
            // A template is no URL until it is filled, so a sample text is put in first. The
            // warning then quotes the filled URL, which is why it names the sample.
            checkLoadable("searchURL for the text \"abc\"", SearchUrls::fillSearchTemplate(*search, "abc"));
        }
        // Each of these entries needs a "url", but for findStoresButton it is not tested whether
        // it can be loaded. The comparison below is between pointers, which works because the list
        // is made of the same key constants; a key taken from parsed text would need a comparison
        // of the characters.
        for (const char* key :
             {keys::productsButton, keys::findStoresButton, keys::basketButton, keys::catalogueButton}) {
            auto entry = settings.member(key);
            if (entry && !entry->stringMember(keys::menuEntryUrl)) {
                report.warn(code + ": " + key + " has no \"url\"");
            } else if (entry && key != keys::findStoresButton) {
                checkLoadable(std::string(key) + " url", entry->stringMember(keys::menuEntryUrl));
            }
        }
        if (auto items = settings.member(keys::moreItems)) {
            std::size_t index = 0;
            for (JsonValue item : items->elements()) {
                if (!item.stringMember(keys::menuEntryUrl)) {
                    report.warn(code + ": more item " + std::to_string(index) + " (" +
                                orNone(item.stringMember(keys::menuEntryTitle)) + ") has no \"url\"");
                } else {
                    checkLoadable("more item " + std::to_string(index) + " url",
                                  item.stringMember(keys::menuEntryUrl));
                }
                // Counts in both branches, so the number in a warning is the item's place in the
                // list, from 0.
                ++index;
            }
        }
    }
    // The reason is tested as well as the list, though a reason already keeps the list empty.
    report.usable = !locales.empty() && !reason;
    std::vector<JsonValue> warnings;
    for (const std::string& warning : report.warnings) {
        warnings.push_back(JsonValue::string(warning));
    }
    report.document = JsonValue::object(
        {{"locales", JsonValue::object(locales)}, {"warnings", JsonValue::array(warnings)}});
    report.text = text;
    return report;
}

// Writes a finished report. With `json` everything goes to `out` as one document and `err` is left
// alone, so what a script should see has to be in the document itself.
void ZelkCheck::print(const CheckReport& report, bool json, std::ostream& out, std::ostream& err) {
    if (json) {
        JsonValue document = report.document;
        if (report.http) {
            // Builds a new object to get "http" in as the first member, ahead of the findings, in
            // the same order as the text form.
            std::vector<std::pair<std::string, JsonValue>> members{{"http", *report.http}};
            for (JsonValue::Member member : report.document.members()) {
                members.emplace_back(std::string(member.name), member.value);
            }
            document = JsonValue::object(members);
        }
        out << JsonWriter::write(document, true) << "\n";
        return;
    }
    // The data on standard output, so that it can be piped; what the server answered and the warnings on
    // standard error, the answer first.
    out << report.text;
    if (!report.httpLine.empty()) {
        err << report.httpLine << "\n";
    }
    for (const std::string& warning : report.warnings) {
        err << "warning: " << warning << "\n";
    }
}

// Handles help, version and usage errors, then hands a checked command to runCommand. It returns
// the exit status. Text that was asked for goes to `out`, while usage printed because of an error
// goes to `err`, so that a pipe never receives it as data.
int ZelkCheck::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    struct Command {
        const char* name;
        std::size_t sources;  // positional arguments
        // Options that take a value, and below those that must be given, both without "--". Each
        // name in `required` has to be in `valued` too, or parseOptions would refuse the option
        // this table demands.
        std::vector<std::string> valued;
        std::vector<std::string> required;
    };
    // A command added here also needs its entry in kCommandHelp and its branch in runCommand,
    // where a name not tested for ends up as suggest.
    static const Command commands[] = {
        {"settings", 1, {}, {}},
        {"suggest", 1, {"text", "host"}, {"text"}},
        {"search-url", 0, {"template", "text"}, {"template", "text"}},
        {"suggest-url", 0, {"prefix", "text"}, {"prefix", "text"}},
        {"stores", 1, {"locale"}, {"locale"}},
        {"nearest", 1, {"locale", "at"}, {"locale", "at"}},
        {"shop", 1, {"text"}, {}},
    };
    if (arguments.empty()) {
        err << usage();
        return kUsageError;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h" ||
        (arguments[0] == "help" && arguments.size() == 1)) {
        out << usage();
        return kUsable;
    }
    if (arguments[0] == "--version") {
        out << "zelk-check " << build::kBundleVersion << "\n";
        return kUsable;
    }
    // With a name that is no command this does not apply, and the lookup below reports "help"
    // itself as unknown.
    if (arguments[0] == "help" && arguments.size() == 2 && !commandHelp(arguments[1]).empty()) {
        out << commandHelp(arguments[1]);
        return kUsable;
    }
    const Command* command = nullptr;
    for (const Command& candidate : commands) {
        if (arguments[0] == candidate.name) {
            command = &candidate;
        }
    }
    if (!command) {
        err << "unknown command " << arguments[0] << "\n" << usage();
        return kUsageError;
    }
    // Comes before the options are parsed, so that help can be had without the SOURCE and options
    // the command requires.
    if (std::find_if(arguments.begin() + 1, arguments.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; }) != arguments.end()) {
        out << commandHelp(command->name);
        return kUsable;
    }
    std::string error;
    auto parsed = parseOptions(arguments, 1, command->valued, error);
    // Both too few and too many positionals are refused. This and the loop below test `parsed`
    // first, so the earliest error is the one reported: "nearest a.json" says that --locale is
    // missing and does not go on to --at.
    if (parsed && parsed->positional.size() != command->sources) {
        error = std::string(command->name) + (command->sources ? " needs one SOURCE" : " takes no SOURCE");
        parsed.reset();
    }
    for (const std::string& name : command->required) {
        if (parsed && !parsed->values.count(name)) {
            error = std::string(command->name) + " needs --" + name;
            parsed.reset();
        }
    }
    if (!parsed) {
        err << error << "\n" << commandHelp(command->name);
        return kUsageError;
    }
    // The source is empty for the commands that take none; for the others the count checked above
    // makes sure that it is there.
    return runCommand(command->name, parsed->positional.empty() ? "" : parsed->positional[0], parsed->values,
                      parsed->json, out, err);
}

// Runs one command whose arguments run has checked. The required options are dereferenced without
// a test, so a direct caller must supply them. It returns kUsable or kNothingUsable, or
// kUsageError for a position it cannot read.
int ZelkCheck::runCommand(const std::string& command, const std::string& source,
                          const std::map<std::string, std::string>& values, bool json, std::ostream& out,
                          std::ostream& err) {
    auto value = [&](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    // These two need no source: the URL is made from the options alone. When there is none,
    // standard output stays empty and the reason goes to standard error.
    if (command == "search-url" || command == "suggest-url") {
        const auto url = command == "search-url"
                             ? SearchUrls::searchPageURL(*value("template"), *value("text"))
                             : SearchUrls::autosuggestURL(*value("prefix"), *value("text"));
        if (!url) {
            err << (command == "search-url" ? "the app would load no search page for this text\n"
                                            : "the app would request no suggestions for this text\n");
            return kNothingUsable;
        }
        out << *url << "\n";
        return kUsable;
    }
    if (command == "shop") {
        // shop downloads for itself, so it does not go through the load below. The default text is
        // also named in the command's help and must change there too. An empty --text counts as
        // given and is not replaced.
        CheckReport report = shop(source, value("text").value_or("ham"));
        print(report, json, out, err);
        if (!report.usable) {
            err << "the app would get no usable settings from " << source << "\n";
        }
        return report.usable ? kUsable : kNothingUsable;
    }
    double latitude = 0, longitude = 0;
    // Checked before loading, so that a mistyped position costs no download.
    if (command == "nearest" && !parseCoordinatePair(*value("at"), latitude, longitude)) {
        err << "--at needs LAT,LON in degrees, latitude -90 to 90 and longitude -180 to 180, for example "
               "59.33,18.06\n"
            << commandHelp(command);
        return kUsageError;
    }
    std::string error;
    const bool directory = command == "stores" || command == "nearest";
    // A directory is loaded under the map screen's cap, other sources under the client's default.
    auto loaded =
        load(source, error,
             directory ? ZelkMapViewController::kMaxDirectorySize : HttpRequestOptions::defaultMaxBodySize);
    if (!loaded) {
        err << error << "\n";
        return kNothingUsable;
    }
    const std::string& bytes = loaded->bytes;
    CheckReport report;
    if (command == "settings") {
        report = settings(bytes);
    } else if (command == "stores") {
        report = stores(bytes, *value("locale"));
    } else if (command == "nearest") {
        report = nearest(bytes, *value("locale"), latitude, longitude);
    } else {
        report = suggest(bytes, *value("text"), value("host"));
    }
    // Has to follow the commands above, since each of them assigns a whole new report, and to come
    // before print, which writes the answer out.
    addAnswer(report, loaded->http);
    print(report, json, out, err);
    if (!report.usable) {
        err << "the app would get nothing usable from this source\n";
    }
    return report.usable ? kUsable : kNothingUsable;
}

}  // namespace zelk
