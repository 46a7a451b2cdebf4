#include "vondi_common/utils/preferences.h"

#include "vondi_common/utils/atomic_file.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>

namespace vondi {

namespace {

std::shared_ptr<Preferences>& installed() {
    static std::shared_ptr<Preferences> store;
    return store;
}

std::string systemError(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// The folder is private; the rename is synced with it so it survives a crash.
void writePreferencesFile(const std::filesystem::path& path, const std::string& data) {
    const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        throw PreferencesException(systemError("cannot create", dir, errno));
    }
    try {
        writeFileAtomically(path, std::as_bytes(std::span(data)), {.syncDirectory = true});
    } catch (const AtomicWriteError& e) {
        throw PreferencesException(e.what());
    }
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<Preferences> Preferences::inMemory(Json initial) {
    std::shared_ptr<Preferences> store(new Preferences());
    store->values_ = initial.is_object() ? std::move(initial) : Json::object();
    return store;
}

std::filesystem::path Preferences::defaultFile() {
    return std::filesystem::path(g_get_user_config_dir()) / "quillory" / "preferences.json";
}

std::shared_ptr<Preferences> Preferences::instance() {
    auto& store = installed();
    if (!store) store = std::make_shared<Preferences>(defaultFile());
    return store;
}

void Preferences::setInstance(std::shared_ptr<Preferences> store) { installed() = std::move(store); }

const Json& Preferences::values() {
    if (values_) return *values_;
    std::ifstream in(*file_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(*file_, ec) && !ec) {
            values_ = Json::object();
            return *values_;
        }
        // Another process may have written it between the two looks: its writes are
        // renames, so a second open sees a whole file.
        in.open(*file_, std::ios::binary);
        if (!in) throw PreferencesException("cannot read " + file_->string());
    }
    std::stringstream text;
    text << in.rdbuf();
    Json parsed = Json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw PreferencesException("malformed preferences file " + file_->string());
    }
    values_ = std::move(parsed);
    return *values_;
}

void Preferences::store(Json next) {
    if (file_) writePreferencesFile(*file_, next.dump(2) + "\n");
    values_ = std::move(next);
}

engine::Future<std::optional<std::string>> Preferences::getString(std::string key) {
    const Json& all = values();
    auto it = all.find(key);
    if (it == all.end() || !it->is_string()) co_return std::nullopt;
    co_return it->get<std::string>();
}

engine::Future<std::optional<bool>> Preferences::getBool(std::string key) {
    const Json& all = values();
    auto it = all.find(key);
    if (it == all.end() || !it->is_boolean()) co_return std::nullopt;
    co_return it->get<bool>();
}

engine::Future<std::optional<std::vector<std::string>>> Preferences::getStringList(std::string key) {
    const Json& all = values();
    auto it = all.find(key);
    if (it == all.end() || !it->is_array()) co_return std::nullopt;
    std::vector<std::string> list;
    for (const auto& item : *it) {
        if (!item.is_string()) co_return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    co_return list;
}

engine::Future<void> Preferences::setString(std::string key, std::string value) {
    Json next = values();
    next[key] = std::move(value);
    store(std::move(next));
    co_return;
}

engine::Future<void> Preferences::setBool(std::string key, bool value) {
    Json next = values();
    next[key] = value;
    store(std::move(next));
    co_return;
}

engine::Future<void> Preferences::setStringList(std::string key, std::vector<std::string> value) {
    Json next = values();
    next[key] = std::move(value);
    store(std::move(next));
    co_return;
}

engine::Future<void> Preferences::remove(std::string key) {
    Json next = values();
    if (next.erase(key) == 0) co_return;
    store(std::move(next));
}

}  // namespace vondi
