// SPDX-License-Identifier: GPL-3.0-or-later
#include "demoshop/ShopData.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelk::demoshop {

namespace {

using Json = nlohmann::ordered_json;

// Loads the whole data folder into memory in one call, so that later lookups touch no disk.
// ShopData::load reads the JSON files and templates through readJson and readFile, hands the
// parsed JSON to LocaleTexts, Catalogue and StoreDirectory, and then takes in the files of
// static/. On failure readFile and readJson fill the error text and return false, which load turns
// into a null result. Afterwards locale and staticFile give out pointers into the loaded object,
// so it must outlive their users.
bool readFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

bool readJson(const std::filesystem::path& path, Json& out, std::string& error) {
    std::string text;
    if (!readFile(path, text, error)) {
        return false;
    }
    // The false turns off parse exceptions: bad input yields a discarded value, which the next
    // check turns into an error naming the file.
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        error = path.string() + " is not valid JSON";
        return false;
    }
    return true;
}

std::string contentTypeFor(const std::filesystem::path& path) {
    static const std::map<std::string, std::string> types = {{".svg", "image/svg+xml"},
                                                             {".png", "image/png"},
                                                             {".jpg", "image/jpeg"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".txt", "text/plain; charset=utf-8"},
                                                             {".ico", "image/x-icon"},
                                                             {".json", "application/json"}};
    // The lookup takes the last extension and is case-sensitive: "app.min.js" matches ".js", while
    // "LOGO.PNG" falls back to application/octet-stream.
    auto found = types.find(path.extension().string());
    return found != types.end() ? found->second : "application/octet-stream";
}

// Static names are plain file names: letters, digits, ".", "-" and "_", not starting with ".".
bool plainName(const std::string& name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (char c : name) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 0x7F, hence the cast.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<ShopData> ShopData::load(const std::string& directory, std::size_t generatedStores,
                                         std::string& error) {
    // nlohmann-json reports mistyped members by throwing; a broken data file must end in an error
    // text, not in an exception.
    try {
        namespace fs = std::filesystem;
        fs::path root(directory);
        auto data = std::make_unique<ShopData>();
        Json texts, catalogue, stores;
        // The chain stops at the first failure, so the error text belongs to the file that caused
        // it.
        if (!readJson(root / "texts.json", texts, error) ||
            !readJson(root / "catalogue.json", catalogue, error) ||
            !readJson(root / "stores.json", stores, error) ||
            !readFile(root / "templates" / "layout.html", data->layout_, error) ||
            !readFile(root / "templates" / "error500.html", data->error500_, error)) {
            return nullptr;
        }
        // An installed data folder has no test hooks page.
        const fs::path hooks = root / "templates" / "test-hooks.html";
        std::error_code absent;
        // With an error code, exists returns false instead of throwing, so a folder without the
        // page still loads. A page that exists but cannot be read ends the load.
        data->hasTestHooks_ = fs::exists(hooks, absent);
        if (data->hasTestHooks_ && !readFile(hooks, data->testHooks_, error)) {
            return nullptr;
        }
        auto locales = LocaleTexts::load(texts, error);
        if (!locales) {
            return nullptr;
        }
        // The locales must be in place before Catalogue::load runs, because it takes
        // data->locales_ as input.
        data->locales_ = std::move(*locales);
        auto products = Catalogue::load(catalogue, data->locales_, error);
        if (!products) {
            return nullptr;
        }
        data->catalogue_ = std::make_unique<Catalogue>(std::move(*products));
        data->stores_ = StoreDirectory::load(stores, generatedStores, error);
        if (!data->stores_) {
            return nullptr;
        }
        std::error_code ignored;
        // If static/ cannot be opened, the error code leaves the iterator empty and the shop loads
        // without static files.
        for (const auto& entry : fs::directory_iterator(root / "static", ignored)) {
            std::string name = entry.path().filename().string();
            // Subfolders and names such as ".hidden" or "a b.png" are skipped silently, but an
            // accepted file that cannot be read fails the whole load.
            if (!entry.is_regular_file(ignored) || !plainName(name)) {
                continue;
            }
            StaticFile file{contentTypeFor(entry.path()), {}};
            if (!readFile(entry.path(), file.bytes, error)) {
                return nullptr;
            }
            data->staticFiles_[name] = std::move(file);
        }
        return data;
    } catch (const std::exception& exception) {
        error = std::string("data folder ") + directory + ": " + exception.what();
        return nullptr;
    }
}

// Codes are compared exactly, so "en-gb" does not find "en-GB". Callers must handle null.
const LocaleTexts* ShopData::locale(const std::string& code) const {
    for (const auto& locale : locales_) {
        if (locale.code == code) {
            return &locale;
        }
    }
    return nullptr;
}

const ShopData::StaticFile* ShopData::staticFile(const std::string& name) const {
    auto found = staticFiles_.find(name);
    return found != staticFiles_.end() ? &found->second : nullptr;
}

}  // namespace zelk::demoshop
