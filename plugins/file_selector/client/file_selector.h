#pragma once

// The application's side of the file selector plug-in: the desktop's open,
// save and folder dialogs over the "com.quillory/file_selector" channel.
// A dialog the user closes without choosing gives none.

#include "engine/async/future.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace file_selector {

inline constexpr const char* kChannelName = "com.quillory/file_selector";

// A reply that does not have the agreed shape.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file matches when it matches any pattern ("*.pdf") or MIME type ("image/png").
struct FileTypeFilter {
    std::string name;
    std::vector<std::string> patterns{};
    std::vector<std::string> mimeTypes{};
};

struct OpenOptions {
    std::optional<std::string> title{};
    std::optional<std::string> acceptLabel{};
    std::optional<std::string> initialDirectory{};
    // The first filter is the one shown first.
    std::vector<FileTypeFilter> filters{};
    bool multiple = false;
};

struct SaveOptions {
    std::optional<std::string> title{};
    std::optional<std::string> acceptLabel{};
    std::optional<std::string> initialDirectory{};
    std::vector<FileTypeFilter> filters{};
    // Reduced to a plain file name by the plug-in.
    std::optional<std::string> suggestedName{};
};

struct DirectoryOptions {
    std::optional<std::string> title{};
    std::optional<std::string> acceptLabel{};
    std::optional<std::string> initialDirectory{};
    bool multiple = false;
};

class FileSelector {
public:
    // With no messenger, the default one (engine::setDefaultBinaryMessenger).
    explicit FileSelector(FlBinaryMessenger* messenger = nullptr);

    // The chosen files' absolute paths (one unless multiple), or none when cancelled.
    engine::Future<std::optional<std::vector<std::string>>> open(OpenOptions options = {}) const;
    // The path to save to, or none when cancelled.
    engine::Future<std::optional<std::string>> save(SaveOptions options = {}) const;
    // The chosen folders, or none when cancelled.
    engine::Future<std::optional<std::vector<std::string>>> selectDirectory(DirectoryOptions options = {}) const;

private:
    engine::MethodChannel channel_;
};

}  // namespace file_selector
