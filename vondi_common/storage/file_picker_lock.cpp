/*
 * Runs the desktop file dialog and lets at most one request through at a time. A public call wraps
 * openFiles in guard, which takes the process-wide flag, waits for the dialog, frees the flag and
 * logs how it ended. openFiles turns the type or extensions into dialog filters and the chosen
 * paths into file objects that read nothing until asked. The flag and the selector live in one
 * shared state, so pickFile and pickFiles block each other.
 */
#include "vondi_common/storage/file_picker_lock.h"

#include "engine/async/clock.h"
#include "engine/async/task_scope.h"
#include "engine/async/worker.h"
#include "engine/embedding/method_channel.h"
#include "plugins/file_selector/client/file_selector.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace vondi {

namespace {

constexpr const char* kPlatform = "linux";

// A file chosen in the dialog: read from disk only when its bytes are asked for.
class PickedDiskFile : public PlatformFile {
public:
    explicit PickedDiskFile(std::string path)
        : name_(std::filesystem::path(path).filename().string()), path_(std::move(path)) {}

    const std::string& name() const override { return name_; }
    // Holds a value for the whole life of the object, since the constructor fills it; the optional
    // type comes from the interface.
    const std::optional<std::string>& path() const override { return path_; }

    // Asks the file system on each call, so the answer follows changes made after the choice. An
    // error becomes a failed future, not an exception thrown at the call.
    engine::Future<std::int64_t> length() const override {
        std::error_code error;
        const auto size = std::filesystem::file_size(*path_, error);
        if (error) {
            return engine::makeErrorFuture<std::int64_t>(
                std::runtime_error("Could not read " + name_ + ": " + error.message()));
        }
        return engine::makeReadyFuture(static_cast<std::int64_t>(size));
    }

    engine::Future<Bytes> readAsBytes() const override {
        // A large file is read off the loop.
        return engine::runOnWorker([path = *path_, name = name_] {
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error("Could not read " + name);
            // The extra parentheses around the first iterator keep this a variable; without them
            // it would parse as a function declaration.
            Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.bad()) throw std::runtime_error("Could not read " + name);
            return bytes;
        });
    }

private:
    // Must stay declared before path_: members initialise in declaration order, and the
    // constructor reads the path for the name before moving it away.
    std::string name_;
    std::optional<std::string> path_;
};

struct PickerState {
    // Set while a dialog is open.
    bool active = false;
    // Empty until the first dialog, or after a test sets null; currentSelector then fills it.
    std::shared_ptr<const file_selector::FileSelector> selector;
};

PickerState& pickerState() {
    static PickerState state;
    return state;
}

std::shared_ptr<const file_selector::FileSelector> currentSelector() {
    auto& state = pickerState();
    if (!state.selector) state.selector = std::make_shared<const file_selector::FileSelector>();
    return state.selector;
}

// Given extensions win over the type. An empty list counts as none, and any or custom without
// extensions yields no filter at all.
std::vector<file_selector::FileTypeFilter> dialogFilters(FilePickerType type,
                                                         const std::optional<std::vector<std::string>>& extensions) {
    if (extensions && !extensions->empty()) {
        file_selector::FileTypeFilter filter{"Supported files"};
        for (const auto& extension : *extensions) {
            filter.patterns.push_back("*." + extension);
            // Desktop glob patterns are case-sensitive.
            const std::string upper = upperCaseForMatching(extension);
            // "jpg" gives "*.jpg" and "*.JPG", while "JPG" gives one pattern. A mixed form such as
            // "Jpg" is matched only as written and in capitals.
            if (upper != extension) filter.patterns.push_back("*." + upper);
        }
        return {filter};
    }
    switch (type) {
        case FilePickerType::image: return {{"Images", {}, {"image/*"}}};
        case FilePickerType::video: return {{"Videos", {}, {"video/*"}}};
        case FilePickerType::audio: return {{"Audio", {}, {"audio/*"}}};
        case FilePickerType::media: return {{"Images and videos", {}, {"image/*", "video/*"}}};
        case FilePickerType::any:
        case FilePickerType::custom: break;
    }
    return {};
}

// Uses the monotonic clock, so a change of the system time while the dialog is open does not
// distort the duration. Fractions are cut: 1999.9 ms is logged as 1999.
std::string millisSince(engine::Duration start) {
    const auto elapsed = engine::Clock::current().monotonicNow() - start;
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Opens the dialog unless one is open; logs the outcome and always frees the lock.
template <typename T>
engine::Future<T> guard(FilePickerType type, bool allowMultiple, std::function<engine::Future<T>()> openDialog,
                        T fallback, std::function<std::size_t(const T&)> count) {
    auto& state = pickerState();
    const std::string typeName(filePickerTypeName(type));
    const char* multiple = allowMultiple ? "true" : "false";
    // The refused request returns before touching the flag, which belongs to the dialog already
    // open.
    if (state.active) {
        logWarning("File picker request ignored because another picker is active",
                   Json::object({{"platform", kPlatform}, {"type", typeName}, {"allowMultiple", multiple}}));
        co_return fallback;
    }
    // Taken before the first wait, so two requests in one turn cannot both open a dialog.
    state.active = true;
    // Taken before the dialog is requested, so the logged duration includes the time the user
    // spends choosing.
    const engine::Duration start = engine::Clock::current().monotonicNow();
    logInfo("Opening file picker",
            Json::object({{"platform", kPlatform}, {"type", typeName}, {"allowMultiple", multiple}}));
    std::exception_ptr failure;
    std::optional<T> result;
    // The exception is kept rather than handled here, so that success and failure both pass
    // through the one line that frees the flag. An early exit from this block would leave every
    // later request refused.
    try {
        result.emplace(co_await openDialog());
    } catch (...) {
        failure = std::current_exception();
    }
    state.active = false;
    const std::string durationMs = millisSince(start);
    if (!failure) {
        // Zero files is an ordinary outcome: the empty result still goes back to the caller, and
        // only the log line differs.
        if (const std::size_t n = count(*result); n != 0) {
            logInfo("File picker selected files", Json::object({{"platform", kPlatform},
                                                                {"fileCount", std::to_string(n)},
                                                                {"durationMs", durationMs}}));
        } else {
            logInfo("File picker closed without selecting files",
                    Json::object({{"platform", kPlatform}, {"durationMs", durationMs}}));
        }
        co_return std::move(*result);
    }
    try {
        std::rethrow_exception(failure);
    } catch (const engine::PlatformException& e) {
        // The platform side reports a dialog of its own already running. The caller gets the same
        // fallback as when the flag is taken, not an error.
        if (e.code() == "multiple_request") {
            logWarning("File picker native multiple request ignored",
                       Json::object({{"platform", kPlatform}, {"durationMs", durationMs}}));
            co_return fallback;
        }
        logError("File picker native failure", Json::object({{"platform", kPlatform},
                                                             {"code", e.code()},
                                                             {"message", e.message().value_or("")},
                                                             {"durationMs", durationMs}}));
        // Logging does not consume the error: the caller still receives the original exception.
        throw;
    } catch (...) {
        logError("File picker failed", Json::object({{"platform", kPlatform},
                                                     {"error", errorText(failure)},
                                                     {"durationMs", durationMs}}));
        throw;
    }
}

engine::Future<std::vector<PlatformFilePtr>> openFiles(FilePickerType type,
                                                       std::optional<std::vector<std::string>> extensions,
                                                       bool multiple) {
    // The local shared pointer keeps this selector alive across the wait, even if a test replaces
    // the stored one meanwhile.
    auto selector = currentSelector();
    auto paths = co_await selector->open({.filters = dialogFilters(type, extensions), .multiple = multiple});
    std::vector<PlatformFilePtr> files;
    // No path list gives an empty vector, so callers need not tell it apart from an empty choice.
    if (paths) {
        for (auto& path : *paths) files.push_back(std::make_shared<PickedDiskFile>(std::move(path)));
    }
    co_return files;
}

}  // namespace

std::string_view filePickerTypeName(FilePickerType type) {
    switch (type) {
        case FilePickerType::any: return "any";
        case FilePickerType::media: return "media";
        case FilePickerType::image: return "image";
        case FilePickerType::video: return "video";
        case FilePickerType::audio: return "audio";
        case FilePickerType::custom: return "custom";
    }
    // Reached only by a value outside the enumerators, for instance from a cast. The switch has no
    // default, which lets compilers warn when a new enumerator is left out.
    return "any";
}

// The dialog stays open when the caller goes away (its view closed), so the
// guard must see it close to free the lock.
engine::Future<std::vector<PlatformFilePtr>> FilePickerLock::pickFiles(
    FilePickerType type, std::optional<std::vector<std::string>> allowedExtensions) {
    return engine::outlivingTheCaller(guard<std::vector<PlatformFilePtr>>(
        type, true, [type, allowedExtensions] { return openFiles(type, allowedExtensions, true); }, {},
        [](const std::vector<PlatformFilePtr>& files) { return files.size(); }));
}

engine::Future<PlatformFilePtr> FilePickerLock::pickFile(FilePickerType type,
                                                         std::optional<std::vector<std::string>> allowedExtensions) {
    return engine::outlivingTheCaller(guard<PlatformFilePtr>(
        type, false,
        [type, allowedExtensions]() -> engine::Future<PlatformFilePtr> {
            // The dialog is asked for a single file, so the first entry is the choice; an empty
            // list becomes null, which the counter below reports as zero files.
            auto files = co_await openFiles(type, allowedExtensions, false);
            co_return files.empty() ? nullptr : files.front();
        },
        nullptr, [](const PlatformFilePtr& file) -> std::size_t { return file ? 1 : 0; }));
}

// Turns false once the dialog's wait ends, just before the outcome is logged and the caller gets
// its result.
bool FilePickerLock::isActive() { return pickerState().active; }

// Takes effect from the next dialog; one already open keeps the selector it started with.
void FilePickerLock::setSelectorForTesting(std::shared_ptr<const file_selector::FileSelector> selector) {
    pickerState().selector = std::move(selector);
}

}  // namespace vondi
