/*
 * Reads one template slot from JSON and writes it back. Keys not named here are lost on the way,
 * and a kind of " roof  note " is written back as "ROOF NOTE".
 */
#include "app/screens/reports/report_template_content_binding.h"

#include "app/screens/reports/report_snippet_kinds.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

ReportTemplateContentBinding ReportTemplateContentBinding::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "ReportTemplateContentBinding");
    ReportTemplateContentBinding binding;
    binding.slotKey = vondi::optionalText(json, "slotKey").value_or("");
    binding.kind = ReportSnippetKinds::normalize(vondi::optionalText(json, "kind").value_or(""));
    binding.resolutionMode = vondi::optionalText(json, "resolutionMode").value_or("PINNED");
    binding.snippetId = vondi::optionalText(json, "snippetId").value_or("");
    binding.required = vondi::optionalBool(json, "required").value_or(false);
    return binding;
}

vondi::Json ReportTemplateContentBinding::toJson() const {
    vondi::Json out = vondi::Json::object();
    out["slotKey"] = slotKey;
    out["kind"] = kind;
    out["resolutionMode"] = resolutionMode;
    // An absent id is read as an empty text, so leaving it out here gives an equal binding when
    // read again.
    if (!snippetId.empty()) out["snippetId"] = snippetId;
    out["required"] = required;
    return out;
}

}  // namespace quillory
