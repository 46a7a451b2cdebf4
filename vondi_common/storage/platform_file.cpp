/*
 * Keeps a file's bytes in one buffer, wrapped at construction; readers get a copy of it or the
 * shared buffer itself. The same buffer feeds the data: address that uri() builds when no path
 * yields a file: one. The base class derives its shared read from whatever readAsBytes a subclass
 * supplies.
 */
#include "vondi_common/storage/platform_file.h"

#include <glib.h>

#include <utility>

namespace vondi {

// Searches from the end, so "scan.tar.gz" gives "gz". A name ending in a dot gives an empty
// string, not none, and letter case is kept.
std::optional<std::string> PlatformFile::extension() const {
    const std::string& fileName = name();
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return fileName.substr(dot + 1);
}

engine::Future<SharedBytes> PlatformFile::readAsSharedBytes() const {
    Bytes bytes = co_await readAsBytes();
    co_return shareBytes(std::move(bytes));
}

std::shared_ptr<LocalPlatformFile> LocalPlatformFile::fromBytes(Bytes bytes, std::string name,
                                                                std::optional<std::string> path) {
    return std::make_shared<LocalPlatformFile>(std::move(bytes), std::move(name), std::move(path));
}

LocalPlatformFile::LocalPlatformFile(Bytes bytes, std::string name, std::optional<std::string> path)
    : bytes_(shareBytes(std::move(bytes))), name_(std::move(name)), path_(std::move(path)) {
    // uri() tests only whether a path is present, so an empty one must become none here to reach
    // the data: form.
    if (path_ && path_->empty()) path_.reset();
}

engine::Future<std::int64_t> LocalPlatformFile::length() const {
    return engine::makeReadyFuture(static_cast<std::int64_t>(bytes_->size()));
}

engine::Future<Bytes> LocalPlatformFile::readAsBytes() const {
    return engine::makeReadyFuture(*bytes_);
}

engine::Future<SharedBytes> LocalPlatformFile::readAsSharedBytes() const { return engine::makeReadyFuture(bytes_); }

std::string LocalPlatformFile::uri() const {
    if (path_) {
        // A relative path is taken from the working folder, as the file would be opened.
        gchar* absolute = g_canonicalize_filename(path_->c_str(), nullptr);
        // Null when the path cannot be converted; control then falls through to the data: form.
        gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
        g_free(absolute);
        if (uri) {
            std::string text(uri);
            g_free(uri);
            return text;
        }
    }
    gchar* encoded = g_base64_encode(bytes_->data(), bytes_->size());
    std::string text = std::string("data:application/octet-stream;base64,") + encoded;
    g_free(encoded);
    return text;
}

}  // namespace vondi
