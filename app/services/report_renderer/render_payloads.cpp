#include "app/services/report_renderer/render_payloads.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace quillory {

namespace {

class RefusingRules : public RenderPayloadRules {
public:
    vondi::Json checkSummary(const vondi::Json&) const override { refuse("Summary HTML render payload"); }
    vondi::Json checkReport(const vondi::Json&) const override { refuse("Report render payload"); }
    vondi::Json checkTemplate(const vondi::Json&) const override { refuse("Report template HTML render payload"); }

private:
    [[noreturn]] static void refuse(const std::string& what) {
        throw vondi::FormatException(what + " cannot be checked: no renderer rules are installed");
    }
};

std::shared_ptr<const RenderPayloadRules>& installedRules() {
    static std::shared_ptr<const RenderPayloadRules> rules = std::make_shared<RefusingRules>();
    return rules;
}

vondi::Json checkedObject(const vondi::Json& json, const char* what) {
    if (!json.is_object()) throw vondi::FormatException(std::string(what) + " must be an object");
    return json;
}

}  // namespace

const RenderPayloadRules& renderPayloadRules() { return *installedRules(); }

std::shared_ptr<const RenderPayloadRules> setRenderPayloadRules(std::shared_ptr<const RenderPayloadRules> rules) {
    if (!rules) rules = std::make_shared<RefusingRules>();
    return std::exchange(installedRules(), std::move(rules));
}

SummaryHtmlRenderPayload SummaryHtmlRenderPayload::fromJson(const vondi::Json& json) {
    return {renderPayloadRules().checkSummary(checkedObject(json, "Summary HTML render payload"))};
}

ReportRenderPayload ReportRenderPayload::fromJson(const vondi::Json& json) {
    return {renderPayloadRules().checkReport(checkedObject(json, "HTML render payload"))};
}

bool ReportRenderPayload::programmeStale() const {
    if (!json.is_object()) return false;
    const auto found = json.find("programmeStale");
    return found != json.end() && found->is_boolean() && found->get<bool>();
}

bool ReportRenderPayload::htmlIsEmpty() const {
    if (!json.is_object()) return true;
    const auto found = json.find("html");
    return found == json.end() || !found->is_string() || vondi::trimWhitespace(found->stringRef()).empty();
}

ReportTemplateHtmlRenderPayload ReportTemplateHtmlRenderPayload::fromJson(const vondi::Json& json) {
    return {renderPayloadRules().checkTemplate(checkedObject(json, "Report template HTML render payload"))};
}

ReportStyle ReportStyle::fromJson(const vondi::Json& json) {
    vondi::requireObject(json, "ReportStyle");
    ReportStyle style;
    style.id = vondi::optionalText(json, "id").value_or("");
    style.name = vondi::optionalText(json, "name").value_or("");
    style.title = vondi::optionalText(json, "title").value_or("");
    style.description = vondi::optionalText(json, "description").value_or("");
    style.renderTemplate = vondi::optionalText(json, "renderTemplate").value_or("");
    style.source = vondi::optionalText(json, "source").value_or("");
    (void)vondi::optionalText(json, "scope");
    style.sections = vondi::readObjectListSkipping(json, "sections", [](const vondi::Json& section) {
        return ReportStyleSection{section};
    });
    return style;
}

}  // namespace quillory
