#include "tools/ZelkCheck.h"

#include <glib.h>

#include <map>

#include "platform/JsonWriter.h"
#include "settings/LocaleSettingsKeys.h"
#include "browser/LoadableUrl.h"
#include "search/AutosuggestResponse.h"
#include "search/SearchUrls.h"
#include "search/SuggestionRow.h"
#include "settings/SettingsDocument.h"

namespace zelk {

namespace {

const char* const kAllKeys[] = {keys::productsButton,   keys::findStoresButton, keys::basketButton,
                                keys::catalogueButton,  keys::moreItems,        keys::moreButtonTitle,
                                keys::host,             keys::autosuggestURL,   keys::searchURL,
                                keys::searchLabel,      keys::searchNoResultsLabel, keys::errorTitle,
                                keys::errorDescription, keys::storeLocatorURL,  keys::holidayHoursLabel,
                                keys::telephoneLabel,   keys::backLabel};

// Command-line options after the command: positional arguments and --name value pairs.
struct Options {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    bool json = false;
};

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::size_t from,
                                    const std::vector<std::string>& valued, std::string& error) {
    Options options;
    for (std::size_t i = from; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--json") {
            options.json = true;
        } else if (argument.starts_with("--")) {
            const std::string name = argument.substr(2);
            if (std::find(valued.begin(), valued.end(), name) == valued.end()) {
                error = "unknown option " + argument;
                return std::nullopt;
            }
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return std::nullopt;
            }
            options.values[name] = arguments[++i];
        } else {
            options.positional.push_back(argument);
        }
    }
    return options;
}

std::string orNone(const std::optional<std::string>& text) { return text ? *text : "(none)"; }

}  // namespace

ZelkCheck::ZelkCheck(const JsonReader& reader, HttpClient* http, std::string systemVersion)
    : reader_(reader), http_(http), systemVersion_(std::move(systemVersion)) {}

std::string ZelkCheck::usage() {
    return "usage:\n"
           "  zelk-check settings SOURCE [--json]\n"
           "  zelk-check suggest SOURCE --text TEXT [--host HOST] [--json]\n"
           "  zelk-check search-url --template TEMPLATE --text TEXT\n"
           "  zelk-check suggest-url --prefix PREFIX --text TEXT\n"
           "SOURCE is a file path or an http(s) URL.\n";
}

std::optional<std::string> ZelkCheck::load(const std::string& source, std::string& error) const {
    if (source.starts_with("http://") || source.starts_with("https://")) {
        if (!http_) {
            error = "cannot fetch " + source + ": no HTTP client";
            return std::nullopt;
        }
        HttpResult result = http_->sendSynchronousGet(source);
        if (!result.response) {
            error = "cannot fetch " + source + ": " + (result.error ? result.error->description : "no response");
            return std::nullopt;
        }
        return std::move(result.response->body);
    }
    gchar* contents = nullptr;
    gsize length = 0;
    GError* failure = nullptr;
    if (!g_file_get_contents(source.c_str(), &contents, &length, &failure)) {
        error = "cannot read " + source + ": " + failure->message;
        g_error_free(failure);
        return std::nullopt;
    }
    std::string bytes(contents, length);
    g_free(contents);
    return bytes;
}

CheckReport ZelkCheck::suggest(std::string_view bytes, const std::string& text,
                               const std::optional<std::string>& host) const {
    CheckReport report;
    const AutosuggestResponse response = AutosuggestResponse::read(reader_, bytes);
    std::vector<JsonValue> rows;
    std::string lines;
    if (response.suggestions) {
        for (const JsonValue& suggestion : *response.suggestions) {
            const SuggestionRow row = SuggestionRow::make(suggestion, text, systemVersion_);
            std::optional<std::string> url;
            if (row.href && host) {
                url = *host + *row.href;
            }
            JsonValue highlight = row.highlight ? JsonValue::array({JsonValue::number(static_cast<double>(row.highlight->first)),
                                                                    JsonValue::number(static_cast<double>(row.highlight->second))})
                                                : JsonValue::null();
            rows.push_back(JsonValue::object({{"title", JsonValue::string(row.title)},
                                              {"highlight", highlight},
                                              {"price", JsonValue::string(row.price)},
                                              {"onSale", JsonValue::boolean(row.onSale)},
                                              {"url", url ? JsonValue::string(*url) : JsonValue::null()}}));
            std::string marked = row.title;
            if (row.highlight) {
                marked += "  [highlight " + std::to_string(row.highlight->first) + "+" +
                          std::to_string(row.highlight->second) + "]";
            }
            lines += marked + "  |  " + row.price + (row.onSale ? " (on sale)" : "") + "  ->  " + orNone(url) + "\n";
        }
        if (!host) {
            report.warn("no --host given: the URLs a choice would load are not shown");
        }
    }
    std::vector<JsonValue> log;
    for (const std::string& line : response.logLines) {
        log.push_back(JsonValue::string(line));
        lines += "log: " + line + "\n";
    }
    report.usable = response.suggestions.has_value();
    report.document = JsonValue::object({{"rows", JsonValue::array(rows)}, {"log", JsonValue::array(log)}});
    report.text = lines;
    return report;
}

CheckReport ZelkCheck::settings(std::string_view bytes) const {
    CheckReport report;
    const JsonParseResult parsed = reader_.parse(bytes);
    std::vector<std::pair<std::string, JsonValue>> locales;
    std::string text;
    if (!parsed.value) {
        report.warn("the settings document is no JSON document (" + parsed.error + "): the app stores nothing");
    } else if (!parsed.value->isObject()) {
        report.warn("the settings document is not a JSON object: the app stores nothing");
    }
    if (parsed.value) {
        for (JsonValue::Member member : parsed.value->members()) {
            const std::string code(member.name);
            auto settings = SettingsDocument::localeSettingsFromLocaleObject(member.value);
            if (!settings) {
                report.warn(code + ": the locale value is not an object: the app skips it");
                continue;
            }
            locales.emplace_back(code, *settings);
            text += code + "\n";
            for (JsonValue::Member entry : settings->members()) {
                text += "  " + std::string(entry.name) + " = " + JsonWriter::write(entry.value) + "\n";
            }
            if (!settings->member(keys::productsButton)) {
                report.warn(code + ": no productsButton: the app shows the no-connection view in this locale");
            }
            std::string missing;
            for (const char* key : kAllKeys) {
                if (!settings->member(key)) {
                    missing += (missing.empty() ? "" : ", ") + std::string(key);
                }
            }
            if (!missing.empty()) {
                report.warn(code + ": missing keys: " + missing);
            }
            if (auto search = settings->stringMember(keys::searchURL); search && search->find("%s") == std::string::npos) {
                report.warn(code + ": searchURL has no \"%s\": every search loads the same page");
            }
            auto checkLoadable = [&](const std::string& what, const std::optional<std::string>& url) {
                if (url && !LoadableUrl::isLoadable(*url)) {
                    report.warn(code + ": " + what + " \"" + *url + "\" would not be loaded (not an absolute http(s) URL)");
                }
            };
            checkLoadable("host", settings->stringMember(keys::host));
            if (auto search = settings->stringMember(keys::searchURL)) {
                checkLoadable("searchURL for the text \"abc\"", SearchUrls::fillSearchTemplate(*search, "abc"));
            }
            for (const char* key : {keys::productsButton, keys::findStoresButton, keys::basketButton, keys::catalogueButton}) {
                auto entry = settings->member(key);
                if (entry && !entry->stringMember(keys::menuEntryUrl)) {
                    report.warn(code + ": " + key + " has no \"url\"");
                } else if (entry && key != keys::findStoresButton) {
                    checkLoadable(std::string(key) + " url", entry->stringMember(keys::menuEntryUrl));
                }
            }
            if (auto items = settings->member(keys::moreItems)) {
                std::size_t index = 0;
                for (JsonValue item : items->elements()) {
                    if (!item.stringMember(keys::menuEntryUrl)) {
                        report.warn(code + ": more item " + std::to_string(index) + " (" +
                                    orNone(item.stringMember(keys::menuEntryTitle)) + ") has no \"url\"");
                    } else {
                        checkLoadable("more item " + std::to_string(index) + " url", item.stringMember(keys::menuEntryUrl));
                    }
                    ++index;
                }
            }
        }
    }
    report.usable = !locales.empty();
    std::vector<JsonValue> warnings;
    for (const std::string& warning : report.warnings) {
        warnings.push_back(JsonValue::string(warning));
    }
    report.document = JsonValue::object({{"locales", JsonValue::object(locales)}, {"warnings", JsonValue::array(warnings)}});
    report.text = text;
    return report;
}

void ZelkCheck::print(const CheckReport& report, bool json, std::ostream& out) {
    if (json) {
        out << JsonWriter::write(report.document, true) << "\n";
        return;
    }
    out << report.text;
    for (const std::string& warning : report.warnings) {
        out << "warning: " << warning << "\n";
    }
}

int ZelkCheck::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    struct Command {
        const char* name;
        std::size_t sources;  // positional arguments
        std::vector<std::string> valued;
        std::vector<std::string> required;
    };
    static const Command commands[] = {
        {"settings", 1, {}, {}},
        {"suggest", 1, {"text", "host"}, {"text"}},
        {"search-url", 0, {"template", "text"}, {"template", "text"}},
        {"suggest-url", 0, {"prefix", "text"}, {"prefix", "text"}},
    };
    if (arguments.empty()) {
        err << usage();
        return kUsageError;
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
    std::string error;
    auto parsed = parseOptions(arguments, 1, command->valued, error);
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
        err << error << "\n" << usage();
        return kUsageError;
    }
    return runCommand(command->name, parsed->positional.empty() ? "" : parsed->positional[0], parsed->values,
                      parsed->json, out, err);
}

int ZelkCheck::runCommand(const std::string& command, const std::string& source,
                          const std::map<std::string, std::string>& values, bool json, std::ostream& out,
                          std::ostream& err) {
    auto value = [&](const char* name) -> std::optional<std::string> {
        auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    if (command == "search-url" || command == "suggest-url") {
        const auto url = command == "search-url" ? SearchUrls::searchPageURL(*value("template"), *value("text"))
                                                 : SearchUrls::autosuggestURL(*value("prefix"), *value("text"));
        if (!url) {
            err << (command == "search-url" ? "the app would load no search page for this text\n"
                                            : "the app would request no suggestions for this text\n");
            return kNothingUsable;
        }
        out << *url << "\n";
        return kUsable;
    }
    std::string error;
    auto bytes = load(source, error);
    if (!bytes) {
        err << error << "\n";
        return kNothingUsable;
    }
    CheckReport report;
    if (command == "settings") {
        report = settings(*bytes);
    } else {
        report = suggest(*bytes, *value("text"), value("host"));
    }
    print(report, json, out);
    if (!report.usable) {
        err << "the app would get nothing usable from this source\n";
    }
    return report.usable ? kUsable : kNothingUsable;
}

}  // namespace zelk
