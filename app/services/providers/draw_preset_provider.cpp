#include "app/services/providers/draw_preset_provider.h"

namespace quillory {

DrawPresetRequest DrawPresetNotifier::request(std::optional<std::string> fileId, ArmedFiling filing) {
    DrawPresetRequest made{std::move(fileId), std::move(filing), ++counter_};
    setState(made);
    return made;
}

std::optional<DrawPresetRequest> DrawPresetNotifier::build(const std::string&) { return std::nullopt; }

const engine::NotifierFamily<DrawPresetNotifier> drawPresetProvider =
    engine::notifierFamily<DrawPresetNotifier>("drawPresetProvider");

}  // namespace quillory
