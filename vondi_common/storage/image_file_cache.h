#pragma once

#include "engine/ui/image_loader.h"

namespace vondi {

// The network image loader's byte cache on the application's file cache, so
// downloaded images survive a restart. Keys are "image:" + the image URL, a
// signed one without its query (signedUrlObject).
class FileCacheImageBytes final : public engine::ui::ImageByteCache {
public:
    engine::Future<std::optional<std::string>> get(const std::string& url) override;
    void put(const std::string& url, const std::string& bytes) override;
};

}  // namespace vondi
