/*
 * Gives the two trigger settings tabs their slugs and labels, and reads a slug back so that
 * missing or unrecognised text selects yours instead of failing.
 */
#include "app/screens/triggers/trigger_settings_tab.h"

#include "vondi_common/utils/text.h"

namespace quillory {

std::string_view TriggerSettingsTab::slug() const { return v_ == subject ? "subject" : "yours"; }

std::string_view TriggerSettingsTab::label() const { return v_ == subject ? "This subject" : "Your triggers"; }

TriggerSettingsTab TriggerSettingsTab::fromSlug(const std::optional<std::string>& text) {
    if (!text) return yours;
    return vondi::lowerAscii(vondi::trimWhitespace(*text)) == "subject" ? subject : yours;
}

}  // namespace quillory
