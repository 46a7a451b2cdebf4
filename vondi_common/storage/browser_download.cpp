#include "vondi_common/storage/browser_download.h"

#include "engine/async/worker.h"
#include "plugins/file_selector/client/file_selector.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/atomic_file.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <cstring>
#include <optional>
#include <utility>

namespace vondi {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr const char* kFallbackName = "download";

std::string systemError(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// The longest prefix of text within limit bytes that does not split a UTF-8 sequence.
std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The chosen path, or none when the dialog was cancelled.
engine::Future<std::optional<std::filesystem::path>> saveToChosenFile(std::vector<std::uint8_t> bytes,
                                                                      std::string fileName, std::string title) {
    const file_selector::FileSelector selector;
    const std::optional<std::string> path =
        co_await selector.save({.title = std::move(title), .suggestedName = safeDownloadFileName(fileName)});
    if (!path) co_return std::nullopt;
    std::filesystem::path target(*path);
    // Off the UI thread: a large archive and its sync can take a while.
    co_await engine::runOnWorker([target, bytes = std::move(bytes)] { writeFileReplacing(target, bytes); });
    co_return target;
}

}  // namespace

std::string safeDownloadFileName(std::string_view suggested) {
    const auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    std::string clean;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
    }
    clean = std::string(trimWhitespace(clean));
    if (clean.empty() || clean == "." || clean == "..") return kFallbackName;
    if (clean.size() <= kMaxNameBytes) return clean;
    // Too long for the file system: shorten the stem, keep a short extension.
    const auto dot = clean.find_last_of('.');
    const std::string extension = dot != std::string::npos && dot > 0 && clean.size() - dot <= 16 ? clean.substr(dot) : "";
    const std::string stem = clean.substr(0, clean.size() - extension.size());
    return std::string(utf8Prefix(stem, kMaxNameBytes - extension.size())) + extension;
}

void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    try {
        // 0666 before the umask, as any new file the user saves; replacing a file keeps its
        // permissions, so a private file stays private. Only the head of the name goes into the
        // temporary one: a target of the longest allowed name still gets a temporary beside it.
        // A link chosen as the target stays a link, as editors leave it: the file it names is
        // the one replaced.
        writeFileAtomically(path, std::as_bytes(bytes),
                            {.mode = 0666,
                             .keepExistingMode = true,
                             .tempNameHead = std::string(utf8Prefix(path.filename().string(), kMaxNameBytes - 8)),
                             .writeThroughLinks = true});
    } catch (const AtomicWriteError& e) {
        using Step = AtomicWriteError::Step;
        // The user knows the file they chose, not the temporary one.
        if (e.step() == Step::create || e.step() == Step::replace) throw FileSaveError(e.what());
        throw FileSaveError(systemError("cannot write", path, e.error()));
    }
}

engine::Future<DownloadOutcome> saveBytesWithDialog(std::vector<std::uint8_t> bytes, std::string fileName,
                                                    std::string title) {
    const auto saved = co_await saveToChosenFile(std::move(bytes), std::move(fileName), std::move(title));
    co_return saved ? DownloadOutcome::saved : DownloadOutcome::cancelled;
}

engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string /*mimeType*/) {
    const std::size_t size = bytes.size();
    std::optional<std::filesystem::path> saved;
    try {
        saved = co_await saveToChosenFile(std::move(bytes), fileName, "Save " + safeDownloadFileName(fileName));
    } catch (...) {
        logError("File save failed for " + fileName + ": " + errorText(std::current_exception()));
        throw;
    }
    if (!saved) {
        logInfo("File save cancelled by user for " + fileName);
        co_return DownloadOutcome::cancelled;
    }
    // The base name only: the folder the user chose is theirs.
    logInfo("File saved to " + saved->filename().string() + " (" + std::to_string(size) + " bytes)");
    co_return DownloadOutcome::saved;
}

}  // namespace vondi
