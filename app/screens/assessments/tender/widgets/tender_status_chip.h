#pragma once

// The agent processing state of a tender assessment as the header shows it:
// nothing while idle or done, a bare spinner while it runs, an amber
// "Queued" chip while it waits, a "Failed" chip with an optional retry.

#include "vondi_common/models/processing_status.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

class TenderStatusChip : public Gtk::Box {
public:
    explicit TenderStatusChip(std::optional<vondi::ProcessingStatus> status, std::function<void()> onRetry = {});
    ~TenderStatusChip() override;

    // Absent, not started and succeeded show nothing.
    static bool showsNothing(const std::optional<vondi::ProcessingStatus>& status);

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
