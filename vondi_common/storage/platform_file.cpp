#include "vondi_common/storage/platform_file.h"

#include <utility>

namespace vondi {

std::optional<std::string> PlatformFile::extension() const {
    const std::string& fileName = name();
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    return fileName.substr(dot + 1);
}

std::shared_ptr<LocalPlatformFile> LocalPlatformFile::fromBytes(Bytes bytes, std::string name,
                                                                std::optional<std::string> path) {
    return std::make_shared<LocalPlatformFile>(std::move(bytes), std::move(name), std::move(path));
}

LocalPlatformFile::LocalPlatformFile(Bytes bytes, std::string name, std::optional<std::string> path)
    : bytes_(std::make_shared<const Bytes>(std::move(bytes))), name_(std::move(name)), path_(std::move(path)) {
    if (path_ && path_->empty()) path_.reset();
}

engine::Future<std::int64_t> LocalPlatformFile::length() const {
    return engine::makeReadyFuture(static_cast<std::int64_t>(bytes_->size()));
}

engine::Future<Bytes> LocalPlatformFile::readAsBytes() const {
    return engine::makeReadyFuture(*bytes_);
}

}  // namespace vondi
