#pragma once

// The centred progress a viewer shows while it downloads a file.

#include <gtkmm/box.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Gtk {
class Label;
}

namespace quillory {

namespace viewers {
class ProgressRing;
}

// "<label> <received> bytes", or "<label> <received> / <total> bytes" with a total of at least 1.
std::string fileTransferText(const std::string& label, std::int64_t receivedBytes, std::optional<std::int64_t> totalBytes);

class FileTransferLoading : public Gtk::Box {
public:
    FileTransferLoading(std::string label, std::int64_t receivedBytes, std::optional<std::int64_t> totalBytes);

    // None while indeterminate.
    std::optional<double> fraction() const;
    std::string text() const;

private:
    viewers::ProgressRing* ring_ = nullptr;
    Gtk::Label* text_ = nullptr;
};

}  // namespace quillory
