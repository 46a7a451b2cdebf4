#pragma once

// The layer new marks of an assessment are drawn into, remembered on this
// machine per assessment.

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// State: none until the user chose (or the stored choice arrived); "" when
// the user chose no layer.
class CurrentDrawingLayerNotifier : public engine::Notifier<std::optional<std::string>, std::string> {
public:
    // "" for no layer. Takes effect at once; the store follows.
    void choose(const std::string& layerName);

    static std::string preferenceKey(const std::string& assessmentId);

protected:
    std::optional<std::string> build(const std::string& assessmentId) override;

private:
    engine::Future<void> restore(engine::BuildCheck build);
    engine::Future<void> save(std::string key, std::string layerName);

    std::string assessmentId_;
};

// Keyed by assessment id; kept for the run.
extern const engine::NotifierFamily<CurrentDrawingLayerNotifier> currentDrawingLayerProvider;

// The layer new marks go into, given the names of the assessment's
// measurement layers in order and the chosen value.
std::optional<std::string> effectiveDrawingLayer(const std::vector<std::string>& layerNames,
                                                 const std::optional<std::string>& chosen);

}  // namespace quillory
