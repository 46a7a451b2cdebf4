/*
 * Keeps one JSON file per record in a directory, for use offline. put turns the record into text
 * at once and chains the write behind the previous one through last_, so files are written one at
 * a time in call order, with the disk work on a worker. A failed write ends in a log warning and
 * does not reach the caller.
 */
#include "app/services/inspection/inspection_record_cache.h"

#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace quillory {

namespace {

bool keptAsIs(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

// Temp file, flush, then a rename over the old copy: a crash never leaves half a record.
void writeCopy(const std::string& directory, const std::string& fileName, const std::string& text) {
    namespace fs = std::filesystem;
    fs::create_directories(directory);
    const fs::path target = fs::path(directory) / fileName;
    // Sits in the target's directory so that the rename stays within one file system. The name is
    // fixed per record, which works because the writes of one cache do not overlap.
    const fs::path temp = fs::path(directory) / (fileName + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open " + temp.string() + " for writing");
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::error_code error;
    fs::rename(temp, target, error);
    if (error) {
        fs::remove(temp);
        throw fs::filesystem_error("cannot move the copy into place", temp, target, error);
    }
}

}  // namespace

InspectionRecordCache::InspectionRecordCache(DirectoryFn directory) : directoryFn_(std::move(directory)) {}

// Escapes a byte that keptAsIs rejects as % and two hex digits: "a/b" becomes "a%2Fb.json". % is
// escaped too, so two different ids cannot get the same name. Reading bytes as unsigned keeps c >>
// 4 within 0 to 15 for values above 127.
std::string InspectionRecordCache::fileNameFor(const std::string& recordId) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : recordId) {
        if (keptAsIs(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out + ".json";
}

// The first answer is kept for later calls. If directoryFn_ throws, directory_ stays unset and the
// next call asks again.
const std::string& InspectionRecordCache::directory() {
    if (!directory_) directory_ = directoryFn_ ? directoryFn_() : std::string();
    return *directory_;
}

engine::Future<void> InspectionRecordCache::put(std::string recordId, vondi::Json record) {
    engine::Future<void> previous = last_ ? *last_ : engine::makeReadyFuture();
    engine::Future<void> writing = writeAfter(std::move(previous), std::move(recordId), record.dump());
    last_ = writing;
    return writing;
}

engine::Future<void> InspectionRecordCache::writeAfter(engine::Future<void> previous, std::string recordId,
                                                       std::string text) {
    // Keeps the cache alive until the write ends, even if its owner lets go meanwhile. This
    // requires that a shared_ptr owns the cache.
    auto self = shared_from_this();
    co_await previous;  // never fails: every write settles its own failure
    std::string failure;
    try {
        const std::string dir = directory();
        if (dir.empty()) throw std::runtime_error("no directory for offline copies");
        co_await engine::runOnWorker(
            [dir, name = fileNameFor(recordId), text = std::move(text)] { writeCopy(dir, name, text); });
    } catch (const std::exception& e) {
        failure = e.what();
        // Read inside the handler, while there still is a current exception.
        const std::string stack = engine::detail::stackTextForCurrentException();
        if (!stack.empty()) failure += "\n" + stack;
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) vondi::logWarning("[InspectionCache] Could not keep record " + recordId + ": " + failure);
}

}  // namespace quillory
