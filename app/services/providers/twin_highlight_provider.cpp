#include "app/services/providers/twin_highlight_provider.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace quillory {

namespace {

std::string materialTextAsUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    std::unique_ptr<gchar, decltype(&g_free)> valid(
        g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
    return valid.get();
}

// A material name as the highlight keeps it: valid UTF-8, trimmed, lower-cased
// the same in every locale.
std::string twinMaterialKey(std::string_view name) {
    const std::string valid = materialTextAsUtf8(name);
    return vondi::lowerCaseForMatching(vondi::trimWhitespace(valid));
}

}  // namespace

bool TwinHighlight::hasMaterial(std::string_view name) const {
    return !materialNames.empty() && materialNames.contains(twinMaterialKey(name));
}

bool TwinHighlight::hasMeasurement(const std::string& measurementId, const std::vector<std::string>& marks) const {
    if (measurementIds.contains(measurementId)) return true;
    if (markIds.empty()) return false;
    return std::any_of(marks.begin(), marks.end(), [&](const std::string& id) { return markIds.contains(id); });
}

void TwinHighlightNotifier::show(std::optional<std::string> guid, const std::vector<std::string>& lineItemIds,
                                 const std::vector<std::string>& markIds,
                                 const std::vector<std::string>& materialNames,
                                 const std::vector<std::string>& measurementIds) {
    TwinHighlight next;
    next.elementGuid = std::move(guid);
    next.lineItemIds.insert(lineItemIds.begin(), lineItemIds.end());
    next.markIds.insert(markIds.begin(), markIds.end());
    next.measurementIds.insert(measurementIds.begin(), measurementIds.end());
    for (const std::string& name : materialNames) {
        std::string key = twinMaterialKey(name);
        if (!key.empty()) next.materialNames.insert(std::move(key));
    }
    setState(std::move(next));
}

void TwinHighlightNotifier::clearAfterClose() {
    if (mounted()) clear();
}

TwinHighlight TwinHighlightNotifier::build(const std::string&) { return {}; }

const engine::NotifierFamily<TwinHighlightNotifier> twinHighlightProvider =
    engine::notifierFamily<TwinHighlightNotifier>("twinHighlightProvider");

}  // namespace quillory
