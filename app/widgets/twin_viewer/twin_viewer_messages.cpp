#include "app/widgets/twin_viewer/twin_viewer_messages.h"

#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "vondi_common/logging/app_logging_service.h"

#include <exception>
#include <string_view>

namespace quillory {

namespace {

using vondi::Json;

// What the page sent may be the model's own texts: only the type and the size go to the log.
void logDropped(std::string_view type, const Json& message) {
    vondi::logInfo("TwinModelView: dropped a " + std::string(type) + " message that did not decode (" +
                   std::to_string(message.dump().size()) + " bytes)");
}

// Decodes with read and calls the callback (a copy: it may give the view new inputs) when both are there.
template <typename Read, typename Callback>
void deliver(std::string_view type, const Json& message, const Callback& callback, Read read) {
    if (!callback) return;
    auto decoded = read(message);
    if (!decoded) {
        logDropped(type, message);
        return;
    }
    Callback call = callback;
    call(*decoded);
}

}  // namespace

void handleTwinViewerMessage(const Json& message, const TwinModelInputs& inputs,
                             std::optional<std::string>& lastSelectedGuid) {
    if (!message.is_object()) return;
    const Json* typeMember = message.findMember("type");
    if (!typeMember || !typeMember->is_string()) return;
    const std::string& type = typeMember->stringRef();
    if (type == "twin-viewer-select") {
        auto selection = TwinElementSelection::fromEvent(message);
        lastSelectedGuid = selection ? std::optional<std::string>(selection->guid) : std::nullopt;
        if (auto call = inputs.onSelection) call(selection);
    } else if (type == "twin-viewer-geometry") {
        deliver(type, message, inputs.onGeometryEdit, &TwinGeometryEdit::fromEvent);
    } else if (type == "twin-viewer-edit") {
        deliver(type, message, inputs.onEditOnDrawing, &TwinEditRequest::fromEvent);
    } else if (type == "twin-viewer-ready") {
        deliver(type, message, inputs.onReady, &TwinModelSummary::fromEvent);
    } else if (type == "twin-viewer-layer") {
        const Json* layer = message.findMember("layer");
        if (auto call = inputs.onLayerChanged; call && layer && layer->is_string()) call(layer->stringRef());
    } else if (type == "twin-viewer-error") {
        const Json* text = message.findMember("message");
        const Json* nothingBuilt = message.findMember("nothingBuilt");
        const bool built = !(nothingBuilt && nothingBuilt->is_boolean() && nothingBuilt->get<bool>());
        if (auto call = inputs.onError) {
            call(text && text->is_string() ? text->stringRef() : std::string(kTwinModelShowFailed), !built);
        }
    }
    // "twin-viewer-anchor" and every other type: nothing to do.
}

}  // namespace quillory
