#include "app/core/send_from/browser_download.h"

#include "engine/async/worker.h"
#include "plugins/file_selector/client/file_selector.h"
#include "vondi_common/utils/text.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillory {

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

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileSaveError(systemError("cannot write", path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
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
    clean = std::string(vondi::trimWhitespace(clean));
    if (clean.empty() || clean == "." || clean == "..") return kFallbackName;
    if (clean.size() <= kMaxNameBytes) return clean;
    // Too long for the file system: shorten the stem, keep a short extension.
    const auto dot = clean.find_last_of('.');
    const std::string extension = dot != std::string::npos && dot > 0 && clean.size() - dot <= 16 ? clean.substr(dot) : "";
    const std::string stem = clean.substr(0, clean.size() - extension.size());
    return std::string(utf8Prefix(stem, kMaxNameBytes - extension.size())) + extension;
}

void writeFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // Only the head of the name: a target of the longest allowed name still gets a temporary beside it.
    const std::string head(utf8Prefix(path.filename().string(), kMaxNameBytes - 8));
    std::string tmpl = (dir / ("." + head + ".XXXXXX")).string();
    // 0666 before the umask, as any new file the user saves.
    const int fd = g_mkstemp_full(tmpl.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) throw FileSaveError(systemError("cannot create a file in", dir, errno));
    try {
        // Replacing a file keeps its permissions: a private file stays private.
        struct stat existing {};
        if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::fchmod(fd, existing.st_mode & 07777) != 0) {
            throw FileSaveError(systemError("cannot write", path, errno));
        }
        writeAll(fd, bytes, path);
        if (::fsync(fd) != 0) throw FileSaveError(systemError("cannot write", path, errno));
    } catch (...) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw FileSaveError(systemError("cannot write", path, error));
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmpl.c_str());
        throw FileSaveError(systemError("cannot replace", path, error));
    }
}

engine::Future<DownloadOutcome> triggerBrowserDownload(std::vector<std::uint8_t> bytes, std::string fileName,
                                                       std::string /*contentType*/) {
    const file_selector::FileSelector selector;
    const std::optional<std::string> path =
        co_await selector.save({.title = "Save file", .suggestedName = safeDownloadFileName(fileName)});
    if (!path) co_return DownloadOutcome::cancelled;
    // Off the UI thread: a large export and its sync can take a while.
    co_await engine::runOnWorker([target = std::filesystem::path(*path), bytes = std::move(bytes)] {
        writeFileReplacing(target, bytes);
    });
    co_return DownloadOutcome::saved;
}

}  // namespace quillory
