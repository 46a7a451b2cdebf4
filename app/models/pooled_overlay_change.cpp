#include "app/models/pooled_overlay_change.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::Json;

std::optional<PooledOverlayChange> PooledOverlayChange::fromJson(const Json& json) {
    vondi::requireObject(json);
    const Json* subjectType = json.findMember("subjectType");
    if (!subjectType || !(*subjectType == "OVERLAY")) return std::nullopt;
    std::optional<std::string> subjectUid = vondi::optionalText(json, "subjectUid");
    std::optional<std::string> id = vondi::optionalText(json, "id");
    if (!id || !subjectUid || subjectUid->empty()) return std::nullopt;

    PooledOverlayChange out;
    out.id = std::move(*id);
    out.subjectUid = std::move(*subjectUid);
    if (const Json* sources = json.findMember("sources"); sources && sources->is_array()) {
        for (const Json& source : *sources) {
            if (!source.is_object()) continue;
            const Json* type = source.findMember("documentType");
            if (!type || !(*type == "PDF_PAGE")) continue;
            out.documentUid = vondi::optionalText(source, "documentUid");
            out.locator = vondi::optionalText(source, "locator");
            break;
        }
    }
    out.field = textOrEmpty(json, "field");
    out.proposedValue = textOrEmpty(json, "proposedValue");
    out.state = textOrEmpty(json, "state");
    out.reasoning = textOrEmpty(json, "reasoning");
    out.beforeValue = vondi::optionalText(json, "beforeValue");
    out.unit = vondi::optionalText(json, "unit");
    out.directLineItemIds = textElements(json, "directLineItemIds");
    out.indirectLineItemIds = textElements(json, "indirectLineItemIds");
    checkTexts(json, {"baseRevision"});
    return out;
}

}  // namespace quillory
