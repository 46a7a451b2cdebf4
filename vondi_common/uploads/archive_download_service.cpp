#include "vondi_common/uploads/archive_download_service.h"

#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/browser_download.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <glib.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

constexpr std::size_t kFetchWorkers = 4;
// Stored files are mostly compressed already (PDF, JPEG, Office): the fastest
// level gives nearly the same size in a fraction of the time.
constexpr zip_uint32_t kDeflateLevel = 1;
constexpr std::string_view kSeparators = "\\/";
// Characters no common file system takes in a name (NUL too: it would cut the name short).
constexpr std::string_view kUnsafeInName{":*?\"<>|\0", 8};

// Every run of characters from `set` replaced by one "_".
std::string collapseRuns(std::string_view text, std::string_view set) {
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        if (set.find(c) != std::string_view::npos) {
            if (!inRun) out.push_back('_');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return out;
}

// Entry names are written as UTF-8: an invalid sequence becomes U+FFFD.
std::string validUtf8(const std::string& text) {
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) return text;
    gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(repaired);
    g_free(repaired);
    return out;
}

bool endsWithZip(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return g_ascii_strncasecmp(tail.data(), ".zip", 4) == 0;
}

struct EncodedEntry {
    std::string name;
    Bytes bytes;
};

// A zip error as text, then the handle released.
std::string zipFailure(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return "Could not write the archive: " + text;
}

// Deflated entries with UTF-8 names, rw-r--r-- and the given time, in order.
Bytes encodeZip(std::vector<EncodedEntry> entries, std::time_t modified) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) throw std::runtime_error(zipFailure(&error));
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        throw std::runtime_error(zipFailure(&error));
    }
    // Kept past zip_close, which writes into it.
    zip_source_keep(target);
    auto fail = [&](zip_t* open) {
        std::string text = std::string("Could not write the archive: ") + zip_strerror(open);
        zip_discard(open);
        zip_source_free(target);
        zip_error_fini(&error);
        throw std::runtime_error(text);
    };
    for (const EncodedEntry& entry : entries) {
        // The bytes stay in `entries` until zip_close has read them.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (!data) fail(archive);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            fail(archive);
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, kDeflateLevel) < 0 ||
            zip_file_set_mtime(archive, at, modified, 0) < 0 ||
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) < 0) {
            fail(archive);
        }
    }
    if (zip_close(archive) < 0) fail(archive);
    // The archive holds them now: freed before it is copied out.
    std::vector<EncodedEntry>().swap(entries);

    Bytes out;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        if (size > 0) {
            out.resize(static_cast<std::size_t>(size));
            const zip_int64_t read = zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
            if (read != size) out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (out.empty()) throw std::runtime_error("Could not write the archive");
    return out;
}

// One worker: claims the next unfetched item until none is left. The claim
// happens between awaits on the loop, so each item is fetched once.
engine::Future<void> fetchWorker(std::shared_ptr<const std::vector<ArchiveDownloadItem>> items,
                                 std::shared_ptr<std::size_t> next, std::shared_ptr<std::vector<std::optional<Bytes>>> slots) {
    while (*next < items->size()) {
        const std::size_t index = (*next)++;
        const ArchiveDownloadItem& item = (*items)[index];
        try {
            (*slots)[index] = co_await item.object.getBinary();
        } catch (...) {
            logWarning("Batch download skipped " + item.name + ": " + errorText(std::current_exception()));
        }
    }
}

// The bytes of each item, or none when it could not be read; in item order.
engine::Future<std::vector<std::optional<Bytes>>> fetchAll(std::shared_ptr<const std::vector<ArchiveDownloadItem>> items) {
    auto slots = std::make_shared<std::vector<std::optional<Bytes>>>(items->size());
    auto next = std::make_shared<std::size_t>(0);
    std::vector<engine::Future<void>> workers;
    for (std::size_t i = 0; i < std::min(items->size(), kFetchWorkers); ++i) workers.push_back(fetchWorker(items, next, slots));
    co_await engine::whenAll(std::move(workers));
    co_return std::move(*slots);
}

}  // namespace

std::string ArchiveDownloadService::zipFileName(const std::string& archiveName) {
    std::string name(trimWhitespace(collapseRuns(archiveName, "\\/:*?\"<>|")));
    if (name.empty()) name = "files";
    if (!endsWithZip(name)) name += ".zip";
    return name;
}

std::string ArchiveDownloadService::uniqueName(const std::string& name, ArchiveEntryNames& names) {
    std::unordered_set<std::string>& used = names.used;
    const std::string text = validUtf8(name);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = text.size();
        std::string segment(trimWhitespace(collapseRuns(std::string_view(text).substr(start, end - start), kUnsafeInName)));
        if (!segment.empty() && segment != "." && segment != "..") segments.push_back(std::move(segment));
        start = end + 1;
    }
    std::string plain;
    for (const std::string& segment : segments) plain += (plain.empty() ? "" : "/") + segment;
    if (plain.empty()) plain = "file";
    if (used.insert(plain).second) return plain;

    // The extension starts at the last dot after the first character of the last segment.
    const std::size_t lastSegment = plain.rfind('/') == std::string::npos ? 0 : plain.rfind('/') + 1;
    const std::size_t dot = plain.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > lastSegment;
    const std::string base = hasExtension ? plain.substr(0, dot) : plain;
    const std::string extension = hasExtension ? plain.substr(dot) : "";
    std::size_t& next = names.nextNumber.try_emplace(plain, 2).first->second;
    for (;; ++next) {
        std::string candidate = base + " (" + std::to_string(next) + ")" + extension;
        if (used.insert(candidate).second) {
            ++next;
            return candidate;
        }
    }
}

engine::Future<ArchiveBuild> ArchiveDownloadService::buildZip(std::vector<ArchiveDownloadItem> items) {
    if (items.empty()) throw ArgumentError("Nothing to download", "items", "[]");
    auto shared = std::make_shared<const std::vector<ArchiveDownloadItem>>(std::move(items));
    std::vector<std::optional<Bytes>> fetched = co_await fetchAll(shared);

    std::vector<EncodedEntry> entries;
    ArchiveEntryNames used;
    ArchiveDownloadResult result;
    for (std::size_t i = 0; i < shared->size(); ++i) {
        if (!fetched[i]) {
            ++result.failedCount;
            continue;
        }
        entries.push_back({uniqueName((*shared)[i].name, used), std::move(*fetched[i])});
    }
    if (entries.empty()) {
        throw std::runtime_error("None of the " + std::to_string(shared->size()) + " selected files could be downloaded");
    }
    result.zippedCount = entries.size();
    // The items' records go: only the fetched bytes are needed from here on.
    shared.reset();
    fetched.clear();
    const std::time_t modified = static_cast<std::time_t>(DateTime::now().microsecondsSinceEpoch() / 1'000'000);
    // Deflating hundreds of megabytes would stall the loop: on a worker.
    Bytes bytes = co_await engine::runOnWorker(
        [entries = std::move(entries), modified]() mutable { return encodeZip(std::move(entries), modified); });
    co_return ArchiveBuild{std::move(bytes), result};
}

engine::Future<ArchiveDownloadResult> ArchiveDownloadService::downloadAsZip(std::string archiveName,
                                                                            std::vector<ArchiveDownloadItem> items) {
    ArchiveBuild build = co_await buildZip(std::move(items));
    const std::string fileName = zipFileName(archiveName);
    const std::size_t size = build.bytes.size();
    const DownloadOutcome outcome = co_await triggerBrowserDownload(std::move(build.bytes), fileName, "application/zip");
    build.result.saved = outcome == DownloadOutcome::saved;
    logInfo("Zipped " + std::to_string(build.result.zippedCount) + " file(s) into " + fileName + " (" +
            std::to_string(size) + " bytes), " + std::to_string(build.result.failedCount) + " failed");
    co_return build.result;
}

}  // namespace vondi
