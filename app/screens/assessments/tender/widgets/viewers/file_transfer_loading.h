#pragma once

// The centred progress a viewer shows while it downloads a file.

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Label;
}

namespace quillory {

namespace viewers {
class ProgressRing;
}

// What a viewer shows of its download: the bytes received and expected.
struct TransferCounts {
    std::int64_t received = 0;
    std::optional<std::int64_t> expected;
};

// A download's progress listener. A report counts only while alive holds
// true and current() still answers yes (the viewer holds the same entry);
// a report without a total keeps storedSize. changed runs after each one.
std::function<void(std::int64_t, std::optional<std::int64_t>)> transferProgressListener(
    std::weak_ptr<bool> alive, std::function<bool()> current, TransferCounts& counts,
    std::optional<std::int64_t> storedSize, std::function<void()> changed);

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
