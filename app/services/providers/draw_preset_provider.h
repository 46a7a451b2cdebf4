#pragma once

// A panel's request that the drawing viewer of a file arm a mark filing for
// the next marks drawn there.

#include "app/models/mark_filing.h"
#include "engine/state/state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillory {

struct DrawPresetRequest {
    // The file whose drawing arms the filing; none for whichever is shown.
    std::optional<std::string> fileId;
    ArmedFiling filing;
    // From 1, raised by every request of one notifier.
    std::int64_t sequence = 0;
};

// Keyed by assessment id: the latest request, none at first.
class DrawPresetNotifier : public engine::Notifier<std::optional<DrawPresetRequest>, std::string> {
public:
    // Publishes a new request, even one equal to the last but for its number.
    DrawPresetRequest request(std::optional<std::string> fileId, ArmedFiling filing);

protected:
    std::optional<DrawPresetRequest> build(const std::string& assessmentId) override;

private:
    std::int64_t counter_ = 0;
};

// Kept for the run.
extern const engine::NotifierFamily<DrawPresetNotifier> drawPresetProvider;

}  // namespace quillory
