#include "app/services/providers/current_drawing_layer_provider.h"

#include "engine/async/scheduler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"

#include <exception>
#include <memory>

namespace quillory {

std::string CurrentDrawingLayerNotifier::preferenceKey(const std::string& assessmentId) {
    return "current_drawing_layer_" + assessmentId;
}

std::optional<std::string> CurrentDrawingLayerNotifier::build(const std::string& assessmentId) {
    assessmentId_ = assessmentId;
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    // After the build has published none, so the restore can see a choice made meanwhile.
    engine::postTask([weak, build = ref().currentBuild()] {
        auto self = std::static_pointer_cast<CurrentDrawingLayerNotifier>(weak.lock());
        if (self) engine::unawaited(self->restore(build));
    });
    return std::nullopt;
}

engine::Future<void> CurrentDrawingLayerNotifier::restore(engine::BuildCheck build) {
    auto self = shared_from_this();
    std::optional<std::string> stored;
    std::exception_ptr failure;
    try {
        stored = co_await vondi::Preferences::instance()->getString(preferenceKey(assessmentId_));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("CurrentDrawingLayer: could not read the saved layer: " + vondi::errorText(failure));
        co_return;
    }
    if (!stored || !mounted() || !build.current() || state().has_value()) co_return;
    setState(std::move(stored));
}

void CurrentDrawingLayerNotifier::choose(const std::string& layerName) {
    setState(layerName);
    engine::unawaited(save(preferenceKey(assessmentId_), layerName));
}

engine::Future<void> CurrentDrawingLayerNotifier::save(std::string key, std::string layerName) {
    std::exception_ptr failure;
    try {
        co_await vondi::Preferences::instance()->setString(std::move(key), std::move(layerName));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) vondi::logWarning("CurrentDrawingLayer: could not save the layer: " + vondi::errorText(failure));
}

const engine::NotifierFamily<CurrentDrawingLayerNotifier> currentDrawingLayerProvider =
    engine::notifierFamily<CurrentDrawingLayerNotifier>("currentDrawingLayerProvider");

std::optional<std::string> effectiveDrawingLayer(const std::vector<std::string>& layerNames,
                                                 const std::optional<std::string>& chosen) {
    if (chosen) {
        if (chosen->empty()) return std::nullopt;
        return chosen;
    }
    for (const std::string& name : layerNames) {
        if (name != "Unlayered") return name;
    }
    return std::nullopt;
}

}  // namespace quillory
