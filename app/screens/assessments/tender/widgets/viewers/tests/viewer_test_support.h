#pragma once

// What the viewer tests share: a clipboard that records what was copied.

#include "plugins/clipboard/client/clipboard.h"

#include <memory>
#include <string>
#include <vector>

namespace viewer_testing {

class RecordingClipboard : public clipboard::ClipboardPlatform {
public:
    std::vector<std::string> copied;
    engine::Future<void> setText(std::string text) override {
        copied.push_back(std::move(text));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        return engine::makeReadyFuture(copied.empty() ? std::optional<std::string>() : copied.back());
    }

    // A fresh recorder as the process's clipboard (tests have no plug-in behind it).
    struct Installed {
        std::shared_ptr<RecordingClipboard> platform = std::make_shared<RecordingClipboard>();
        Installed() { clipboard::ClipboardPlatform::setInstance(platform); }
    };
};

}  // namespace viewer_testing
