#include "app/services/report_renderer/anchored_edit.h"

#include "vondi_common/utils/text.h"

namespace quillory {

vondi::Json ReportAnchoredEdit::toolConstraints() const {
    return vondi::Json::object(
        {{"report_edit", vondi::Json::object({{"reportUid", reportUid}, {"blockId", blockId}})}});
}

std::string anchoredEditPrompt(const std::string& anchor, const std::string& documentLabel,
                               const std::string& instruction, const std::string& selectedPassage) {
    std::string prompt = "Anchored edit on " + documentLabel + ". The user pointed at the pinned block \"" + anchor +
                         "\" — read that anchor first, then apply this instruction inside it and nowhere else: " +
                         instruction;
    const std::string passage(vondi::trimWhitespace(selectedPassage));
    if (!passage.empty()) {
        prompt += " Inside that block the user selected this exact passage — confine the change to it: \"" + passage +
                  "\".";
    }
    return prompt;
}

}  // namespace quillory
