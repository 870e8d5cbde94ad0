#include "tools/ZelkCheck.h"

#include <glib.h>

#include <map>

#include "platform/JsonWriter.h"
#include "settings/LocaleSettingsKeys.h"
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
            for (const char* key : {keys::productsButton, keys::findStoresButton, keys::basketButton, keys::catalogueButton}) {
                if (auto entry = settings->member(key); entry && !entry->stringMember(keys::menuEntryUrl)) {
                    report.warn(code + ": " + key + " has no \"url\"");
                }
            }
            if (auto items = settings->member(keys::moreItems)) {
                std::size_t index = 0;
                for (JsonValue item : items->elements()) {
                    if (!item.stringMember(keys::menuEntryUrl)) {
                        report.warn(code + ": more item " + std::to_string(index) + " (" +
                                    orNone(item.stringMember(keys::menuEntryTitle)) + ") has no \"url\"");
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

int ZelkCheck::run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty()) {
        err << usage();
        return kUsageError;
    }
    const std::string& command = arguments[0];
    std::string error;
    std::optional<CheckReport> report;
    if (command == "settings") {
        auto options = parseOptions(arguments, 1, {}, error);
        if (!options || options->positional.size() != 1) {
            err << (error.empty() ? "settings needs one SOURCE" : error) << "\n" << usage();
            return kUsageError;
        }
        auto bytes = load(options->positional[0], error);
        if (!bytes) {
            err << error << "\n";
            return kNothingUsable;
        }
        report = settings(*bytes);
        if (options->json) {
            out << JsonWriter::write(report->document, true) << "\n";
        } else {
            out << report->text;
            for (const std::string& warning : report->warnings) {
                out << "warning: " << warning << "\n";
            }
        }
    } else {
        err << "unknown command " << command << "\n" << usage();
        return kUsageError;
    }
    if (!report->usable) {
        err << "the app would get nothing usable from this source\n";
    }
    return report->usable ? kUsable : kNothingUsable;
}

}  // namespace zelk
