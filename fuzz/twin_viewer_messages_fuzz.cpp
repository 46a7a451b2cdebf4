// Arbitrary bytes read as the 3D model page's message body, then handled as
// each message type and run through every decoder. Handling must never
// throw; a decoder may reject its input only with the records' failure
// kinds; every selection that decodes has a guid.
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "app/widgets/twin_viewer/twin_viewer_messages.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using quillory::TwinElementSelection;
using vondi::Json;

constexpr const char* kTypes[] = {"twin-viewer-select", "twin-viewer-anchor", "twin-viewer-geometry",
                                  "twin-viewer-edit",   "twin-viewer-layer",  "twin-viewer-ready",
                                  "twin-viewer-error"};

void requireGuid(const TwinElementSelection& selection, const Json& body) {
    fuzzing::require(!selection.guid.empty(), "a selection without a guid decoded", body.dump());
}

quillory::TwinModelInputs checkingInputs(const Json& body) {
    quillory::TwinModelInputs in;
    in.onSelection = [&body](const std::optional<TwinElementSelection>& s) {
        if (s) requireGuid(*s, body);
    };
    in.onGeometryEdit = [&body](const quillory::TwinGeometryEdit& e) {
        requireGuid(e.selection, body);
        fuzzing::require(e.points.size() >= 2, "a geometry edit with fewer than two points", body.dump());
    };
    in.onEditOnDrawing = [&body](const quillory::TwinEditRequest& r) { requireGuid(r.selection, body); };
    in.onReady = [](const quillory::TwinModelSummary&) {};
    in.onLayerChanged = [](const std::string&) {};
    in.onError = [](const std::string&, bool) {};
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json body;
    try {
        body = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    const quillory::TwinModelInputs in = checkingInputs(body);
    std::optional<std::string> lastGuid;
    fuzzing::mustNotThrow("handleTwinViewerMessage", [&] { handleTwinViewerMessage(body, in, lastGuid); });
    if (body.is_object()) {
        Json typed = body;
        for (const char* type : kTypes) {
            typed["type"] = type;
            fuzzing::mustNotThrow(type, [&] { handleTwinViewerMessage(typed, in, lastGuid); });
            if (lastGuid) fuzzing::require(!lastGuid->empty(), "an empty last selected guid", body.dump());
        }
    }
    fuzzing::mustNotThrow("fromEvent", [&] {
        if (auto s = TwinElementSelection::fromEvent(body)) {
            requireGuid(*s, body);
            (void)s->displayName();
            (void)s->toString();
        }
        (void)quillory::TwinModelSummary::fromEvent(body);
        (void)quillory::TwinEditRequest::fromEvent(body);
        (void)quillory::TwinGeometryEdit::fromEvent(body);
    });
    fuzzing::guarded("TwinEditable", [&] { (void)quillory::TwinEditable::fromEvent(body); });
    fuzzing::guarded("TwinEditableFigure", [&] { (void)quillory::TwinEditableFigure::fromEvent(body); });
    fuzzing::guarded("twinEditStateOf", [&] { (void)quillory::twinEditStateOf(body); });
    fuzzing::guarded("TwinFigure", [&] { (void)quillory::TwinFigure::listFromEvent(body); });
    fuzzing::guarded("TwinElementMark", [&] {
        for (const auto& mark : quillory::TwinElementMark::listFromEvent(body)) (void)mark.toString();
    });
    fuzzing::guarded("TwinPlaneSplit", [&] {
        for (const auto& plane : quillory::TwinPlaneSplit::listFromEvent(body)) (void)plane.toString();
    });
    fuzzing::guarded("TwinFaceOpening", [&] { (void)quillory::TwinFaceOpening::listFromEvent(body); });
    return 0;
}
