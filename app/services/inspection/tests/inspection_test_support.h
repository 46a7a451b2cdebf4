/*
 * Gives a test its own folder and its own log, and undoes both when they go out of scope:
 * TempFolder deletes its tree and LogLines puts the earlier log back. The free functions write,
 * read and list files by path, usually below such a folder. ageFile takes its time from the
 * current clock, so a test's virtual clock has to be installed before the call. settle passes a
 * future on to the loop helper together with the clock it may need to advance.
 */
#pragma once

// What the site-visit state tests share: a private folder, the log lines,
// file times set against the virtual clock, and reading files back.

#include "app/services/inspection/pending_capture.h"
#include "engine/async/clock.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace inspection_testing {

namespace fs = std::filesystem;

// Two owners that differ only in the user id, for checks that one user's captures stay apart from
// another's.
inline const quillory::CaptureOwner ownerA{"user-a", "test"};
inline const quillory::CaptureOwner ownerB{"user-b", "test"};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "inspection-test-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place and creates the folder, so it needs the
        // writable buffer of a named string. The path is stored from that changed text.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overloads are used throughout because a destructor must not throw;
        // cleanup that fails is passed over.
        std::error_code error;
        // Folders made read-only by a test must not keep their files.
        for (auto it = fs::recursive_directory_iterator(path_, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (it->is_directory(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(path_, error);
    }
    // A copy would delete the same folder a second time, perhaps while the other one is still in
    // use.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// The process-wide log replaced for one test; lines read "<level>: <message>".
class LogLines {
public:
    LogLines() : logs_(std::make_shared<vondi::AppLoggingService>()) {
        // The earlier instance is kept for the destructor. Objects of this type must therefore end
        // in the reverse order of their creation, as local variables do.
        previous_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    ~LogLines() { vondi::AppLoggingService::replaceInstanceForTesting(previous_); }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& record : logs_->bufferedRecords()) {
            // A missing level or message reads as empty text, so such a record still gives a line.
            out.push_back(record.value("level", "") + ": " + record.value("message", ""));
        }
        return out;
    }
    // Whether some line starts with the text.
    bool has(const std::string& start) const {
        for (const auto& line : lines()) {
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }
    std::string all() const {
        std::string text;
        for (const auto& line : lines()) text += line + "\n";
        return text;
    }

private:
    std::shared_ptr<vondi::AppLoggingService> logs_;
    std::shared_ptr<vondi::AppLoggingService> previous_;
};

inline void writeFile(const fs::path& path, const std::string& bytes) {
    // Opens in binary and empties an existing file, so the bytes on disk are exactly those given.
    // The stream closes on return, which makes them readable at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline vondi::Json readJson(const fs::path& path) { return vondi::Json::parse(readFile(path)); }

// Sets the file's modification time to the virtual clock's now minus ageSeconds.
inline void ageFile(const fs::path& path, std::int64_t ageSeconds) {
    // Microseconds become whole seconds. With the clock at 1000 s and an age of 60, both file
    // times are set to 940 s; a negative age gives a time in the future.
    const std::int64_t now = engine::Clock::current().wallNowMicros() / 1000000;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = now - ageSeconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is absent or unreadable gives an empty list, not an exception.
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so names are sorted to let tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

template <typename T>
T settle(engine::VirtualClock& clock, const engine::Future<T>& future) {
    return testing_support::settleOnVirtualClock(clock, future);
}

}  // namespace inspection_testing
