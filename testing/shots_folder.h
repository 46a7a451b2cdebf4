#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testing_support {

// Where a screenshot test saves its pictures: the folder the named variable
// gives, kept for review, or else a folder of its own removed afterwards, so
// the drawing is exercised on every run.
class ShotsFolder {
public:
    explicit ShotsFolder(const char* variable) {
        if (const char* wanted = std::getenv(variable)) {
            path_ = wanted;
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "quillory-shots-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            owned_ = true;
        }
    }
    ~ShotsFolder() {
        std::error_code ignored;
        if (owned_) std::filesystem::remove_all(path_, ignored);
    }
    ShotsFolder(const ShotsFolder&) = delete;
    ShotsFolder& operator=(const ShotsFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool owned_ = false;
};

}  // namespace testing_support
