#include "vondi_common/utils/preferences.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace vondi {

namespace {

std::shared_ptr<Preferences>& installed() {
    static std::shared_ptr<Preferences> store;
    return store;
}

std::string systemError(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

void writeAll(int fd, const std::string& data, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw PreferencesException(systemError("cannot write", path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

// Writes the whole file beside the target, syncs it and renames it over the target.
void writeFileAtomically(const std::filesystem::path& path, const std::string& data) {
    const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) {
        throw PreferencesException(systemError("cannot create", dir, errno));
    }
    std::string tmpl = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = g_mkstemp_full(tmpl.data(), O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) throw PreferencesException(systemError("cannot create a file in", dir, errno));
    try {
        writeAll(fd, data, tmpl);
        if (::fsync(fd) != 0) throw PreferencesException(systemError("cannot sync", tmpl, errno));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw PreferencesException(systemError("cannot close", tmpl, error));
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw PreferencesException(systemError("cannot replace", path, error));
    }
    // The rename itself is durable only once the directory is synced.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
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
        throw PreferencesException("cannot read " + file_->string());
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
    if (file_) writeFileAtomically(*file_, next.dump(2) + "\n");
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
