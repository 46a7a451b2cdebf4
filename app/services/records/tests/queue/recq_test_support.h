/*
 * Gives a queue test its own disk folder, control over file ages and a log it can search. The
 * folder and the log are scope objects: building one sets it up, and destroying it removes the
 * folder or puts the earlier log back. Ages are counted from the engine's current clock, so a test
 * that wants virtual time must have its virtual clock in place before it asks for the time or ages
 * a file.
 */
#pragma once

// What the queue tests share: a private scratch folder, files with chosen
// sizes and ages on the virtual clock, and a log whose lines can be read.

#include "engine/async/clock.h"
#include "vondi_common/logging/app_logging_service.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace recq_testing {

// The fake storage bucket, and the user the fakes sign in.
inline constexpr const char* bucket = "quillory-test-files";
inline constexpr const char* region = "ap-southeast-2";
inline constexpr const char* annEmail = "ann@example.test";
inline constexpr const char* password = "Correct-horse-1";

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    // If the folder can't be made, path_ stays empty and the destructor does nothing. A test that
    // goes on would then build paths from the root, such as "/name".
    ScratchFolder() {
        GError* error = nullptr;
        char* made = g_dir_make_tmp("recq-XXXXXX", &error);
        path_ = made ? made : "";
        g_free(made);
        if (error) g_error_free(error);
    }
    ~ScratchFolder() { removeTree(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Deletes children before their parent, because g_rmdir removes only empty folders. An empty
    // path returns at once, and a failed deletion is not reported.
    static void removeTree(const std::string& path) {
        if (path.empty()) return;
        GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
        if (dir) {
            while (const char* name = g_dir_read_name(dir)) {
                const std::string child = path + "/" + name;
                // A link to a folder also passes the folder test, so links are ruled out here and
                // unlinked themselves. Following one would delete files outside the tree.
                if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK)) {
                    removeTree(child);
                } else {
                    g_unlink(child.c_str());
                }
            }
            g_dir_close(dir);
        }
        g_rmdir(path.c_str());
    }

private:
    std::string path_;
};

// Bytes that differ from file to file.
inline std::string audioBytes(std::size_t size, char seed = 'a') {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + (i * 31) % 97);
    return out;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Returns the permission bits alone, and 0 when there is no such file, which looks the same as a
// file with no permissions. A link is described itself, not its target.
inline unsigned modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Whole seconds, rounded down: 1,999,999 microseconds give 1.
inline std::int64_t nowEpoch() { return engine::Clock::current().wallNowMicros() / 1000000; }

// Sets a file's modification time to ageSeconds before the virtual clock's now.
inline void ageFile(const std::string& path, std::int64_t ageSeconds) {
    struct timespec times[2];
    // The access time is set to the same moment. Zero nanoseconds keep the age exact to the
    // second.
    times[0].tv_sec = times[1].tv_sec = nowEpoch() - ageSeconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The process-wide log replaced for one test.
class LogLines {
public:
    // The new log takes over before it is initialized, and the old one is kept so that the
    // destructor can put it back.
    LogLines() : logs_(std::make_shared<vondi::AppLoggingService>()) {
        previous_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    ~LogLines() { vondi::AppLoggingService::replaceInstanceForTesting(previous_); }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : logs_->bufferedRecords()) out.push_back(record.value("message", ""));
        return out;
    }
    bool has(const std::string& message) const {
        for (const auto& m : messages()) {
            if (m == message) return true;
        }
        return false;
    }
    // rfind with position 0 can match only at the start, so it never searches the rest of the
    // message.
    bool hasPrefix(const std::string& prefix) const {
        for (const auto& m : messages()) {
            if (m.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    std::string all() const {
        std::string text;
        for (const auto& m : messages()) text += m + "\n";
        return text;
    }

private:
    std::shared_ptr<vondi::AppLoggingService> logs_;
    std::shared_ptr<vondi::AppLoggingService> previous_;
};

}  // namespace recq_testing
