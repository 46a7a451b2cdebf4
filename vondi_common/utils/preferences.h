#pragma once

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// The failure of the preferences store: an unreadable or malformed file, a failed write.
class PreferencesException : public std::runtime_error {
public:
    explicit PreferencesException(const std::string& message) : std::runtime_error(message) {}
};

// The local key-value preferences store: a JSON object in one file, read on
// first use and rewritten whole on each change (temp file, fsync, rename), so
// a crash leaves either the old or the new file. Errors reach the caller, and
// a failed write leaves the stored values unchanged.
class Preferences {
public:
    // Backed by the given file (created on the first write).
    explicit Preferences(std::filesystem::path file);
    // Held in memory only, starting from the given object.
    static std::shared_ptr<Preferences> inMemory(Json initial = Json::object());

    // The process-wide store: $XDG_CONFIG_HOME/quillory/preferences.json unless replaced.
    static std::shared_ptr<Preferences> instance();
    // Replaces the process-wide store (tests); nullptr goes back to the default file.
    static void setInstance(std::shared_ptr<Preferences> store);
    static std::filesystem::path defaultFile();

    // A value of another type under the key reads as none.
    engine::Future<std::optional<std::string>> getString(std::string key);
    engine::Future<std::optional<bool>> getBool(std::string key);
    engine::Future<std::optional<std::vector<std::string>>> getStringList(std::string key);

    engine::Future<void> setString(std::string key, std::string value);
    engine::Future<void> setBool(std::string key, bool value);
    engine::Future<void> setStringList(std::string key, std::vector<std::string> value);
    engine::Future<void> remove(std::string key);

    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    Preferences() = default;
    const Json& values();
    void store(Json next);

    std::optional<std::filesystem::path> file_;
    std::optional<Json> values_;
};

}  // namespace vondi
