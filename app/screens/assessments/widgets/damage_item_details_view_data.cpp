/*
 * Turns a damage item into display texts, rows and JSON, and turns document events and tapped
 * links into actions, keeping no state between calls. The fact rows trim their free text and drop
 * blanks, whereas the JSON carries the stored strings as they are. damageItemDocumentData builds
 * on damageItemRemoteUiData and only regroups its flat keys. The image id sent out as evidence has
 * to come back unchanged in an openImage event before damageItemDocumentAction turns it into the
 * photo's citation.
 */
#include "app/screens/assessments/widgets/damage_item_details_view_data.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace quillory {

namespace {

std::string_view causeLabel(vondi::DamageCause cause) {
    switch (cause) {
    case vondi::DamageCause::accidental: return "Accidental";
    case vondi::DamageCause::wearAndTear: return "Wear and tear";
    case vondi::DamageCause::gradual: return "Gradual";
    case vondi::DamageCause::maintenance: return "Maintenance";
    }
    return "";
}

// Two-way choice: whatever is not sudden reads "Gradual".
std::string_view payoutLabel(vondi::PolicyPayoutType payout) {
    return payout == vondi::PolicyPayoutType::sudden ? "Sudden" : "Gradual";
}

// Absent and blank text both come back as none, so callers need a single test: " High " gives
// "High", "   " gives none. The result is a copy because the trimmed view points into the
// argument.
std::optional<std::string> trimmedText(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto trimmed = vondi::trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// A fraction of at most 1 is a share of 100.
double confidencePercent(double score) { return score <= 1 ? score * 100 : score; }

// Tests presence only: an absent value leaves the key out, but a present empty string is still
// written.
void putText(vondi::Json& map, const char* key, const std::optional<std::string>& value) {
    if (value) map[key] = *value;
}

}  // namespace

std::string damageItemTitle(const vondi::DamageItem& item) {
    if (item.damageType) return item.damageType->toString();
    if (item.name) return *item.name;
    return "Unknown Damage";
}

std::string damageItemTitleEditText(const vondi::DamageItem& item) {
    if (item.damageType) return item.damageType->toString();
    return item.name.value_or("");
}

std::string damageRepairAreaText(double squareMetres) {
    char text[64];
    // 12.0 prints as "12 m²" and 12.5 as "12.50 m²". NaN and infinity fail isfinite and take the
    // second format, as do magnitudes from 1e15 up.
    if (std::isfinite(squareMetres) && squareMetres == std::floor(squareMetres) && std::fabs(squareMetres) < 1e15)
        std::snprintf(text, sizeof text, "%.0f m²", squareMetres);
    else
        std::snprintf(text, sizeof text, "%.2f m²", squareMetres);
    return text;
}

std::string damageConfidenceText(double score) {
    char text[64];
    // The explicit round settles halves before printf sees them: 0.625 becomes 62.5 and then 63,
    // where "%.0f" alone would round the half to the even 62.
    std::snprintf(text, sizeof text, "%.0f/100", std::round(confidencePercent(score)));
    return text;
}

// The row order here is the order on the card. Severity and zone count as unset when blank; the
// other rows need only a value.
std::vector<DamageFactRow> damageClassificationRows(const vondi::DamageItem& item) {
    std::vector<DamageFactRow> rows;
    if (item.damageType) rows.push_back({"Damage type", item.damageType->toString()});
    if (auto severity = trimmedText(item.severity)) rows.push_back({"Severity", *severity});
    if (item.damageCause) rows.push_back({"Cause", std::string(causeLabel(*item.damageCause))});
    if (item.policyPayoutType) rows.push_back({"Policy payout", std::string(payoutLabel(*item.policyPayoutType))});
    if (auto zone = trimmedText(item.damageZone)) rows.push_back({"Zone", *zone});
    if (item.fixArea) rows.push_back({"Repair area", damageRepairAreaText(*item.fixArea)});
    if (item.confidenceScore) rows.push_back({"Confidence", damageConfidenceText(*item.confidenceScore)});
    return rows;
}

std::vector<std::string> damageMaterialLines(const vondi::DamageItem& item) {
    std::vector<std::string> lines;
    auto text = trimmedText(item.materials);
    if (!text) return lines;
    // A view into text, so text has to outlive the loop. "Drywall\n\n Paint " yields "Drywall" and
    // "Paint".
    std::string_view rest = *text;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto line = vondi::trimWhitespace(rest.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        // The last line has no newline and must end the loop here: npos + 1 wraps to 0, so
        // remove_prefix would take nothing off and the loop would never finish.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::string> damageFixMethodText(const vondi::DamageItem& item) { return trimmedText(item.fixMethod); }

std::optional<std::string> complianceExcerpt(const std::optional<std::string>& description) {
    // The placeholder is matched exactly, so another casing or a trailing space counts as a real
    // description.
    if (!description || description->empty() || *description == "No description") return std::nullopt;
    const std::string& text = *description;
    constexpr long kLimit = 50;
    // The g_utf8 calls below require valid UTF-8, so this check has to come first.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        // Not text as sent: cut by bytes rather than split a sequence that is not there.
        if (text.size() <= kLimit) return text;
        return text.substr(0, kLimit) + "...";
    }
    // Counts characters, not bytes: 50 two-byte letters take 100 bytes and still come back whole.
    if (g_utf8_strlen(text.data(), static_cast<gssize>(text.size())) <= kLimit) return text;
    // More than 50 characters are known to exist here, so the offset stays inside the text and
    // falls on a character boundary.
    const char* cut = g_utf8_offset_to_pointer(text.data(), kLimit);
    return std::string(text.data(), cut) + "...";
}

std::string complianceMoreText(std::size_t entries) {
    // The early return also guards the unsigned subtraction below, which would wrap for fewer than
    // three entries. Five entries give "+2 more".
    if (entries <= 3) return "Details";
    return "+" + std::to_string(entries - 3) + " more";
}

// The zone is sent twice, as the identity's location and as the damage's zone, and the materials
// go into both damage and repair. A change to either has to cover both places.
vondi::Json damageItemRemoteUiData(const vondi::DamageItem& item) {
    const std::optional<std::string> typeLabel =
        item.damageType ? std::optional<std::string>(item.damageType->toString()) : std::nullopt;

    vondi::Json identity = vondi::Json::object();
    identity["id"] = item.id;
    identity["name"] = item.name.value_or("Unnamed damage item");
    putText(identity, "type", typeLabel);
    putText(identity, "location", item.damageZone);

    vondi::Json damage = vondi::Json::object();
    putText(damage, "damageType", typeLabel);
    if (item.damageCause) damage["cause"] = std::string(causeLabel(*item.damageCause));
    if (item.policyPayoutType) damage["policyPayoutType"] = std::string(payoutLabel(*item.policyPayoutType));
    putText(damage, "severity", item.severity);
    putText(damage, "zone", item.damageZone);
    putText(damage, "materials", item.materials);
    if (item.confidenceScore) {
        // A whole percentage reads as one: 50, not 50.0.
        const double percent = confidencePercent(*item.confidenceScore);
        // The bound keeps the cast to a 64-bit integer within range, and NaN or infinity never
        // reaches it. A score of 0.5 is sent as the integer 50, 0.875 as 87.5.
        if (std::isfinite(percent) && percent == std::floor(percent) && std::fabs(percent) < 1e15)
            damage["confidence"] = static_cast<std::int64_t>(percent);
        else
            damage["confidence"] = percent;
    }

    vondi::Json repair = vondi::Json::object();
    putText(repair, "fixMethod", item.fixMethod);
    if (item.fixArea) repair["fixArea"] = *item.fixArea;
    putText(repair, "materials", item.materials);

    vondi::Json compliance = vondi::Json::array();
    // An item without compliances still gets an empty array, so the dataset's key is there either
    // way; relationships and evidence behave alike.
    for (const vondi::CodeCompliance& entry : item.codeCompliances.value_or(std::vector<vondi::CodeCompliance>{})) {
        vondi::Json row = vondi::Json::object();
        row["id"] = entry.id;
        row["label"] = entry.code;
        putText(row, "excerpt", entry.description);
        if (entry.status) row["status"] = std::string(entry.status->wireText());
        compliance.push_back(std::move(row));
    }

    vondi::Json relationships = vondi::Json::array();
    for (const vondi::LineItemPtr& line : item.lineItems.value_or(std::vector<vondi::LineItemPtr>{})) {
        // The list may hold null pointers, and those entries are skipped.
        if (!line) continue;
        relationships.push_back(vondi::Json::object(
            {{"id", line->id}, {"label", line->name.value_or("Related line item")}, {"type", "lineItem"}}));
    }

    vondi::Json evidence = vondi::Json::array();
    if (const auto& image = item.assessmentImage) {
        vondi::Json row = vondi::Json::object();
        row["id"] = image->id;
        row["label"] = image->name.value_or("Assessment image");
        putText(row, "subtitle", image->location);
        row["imageId"] = image->id;
        evidence.push_back(std::move(row));
    }

    vondi::Json data = vondi::Json::object();
    // Every key has to start with "damageItem.", because damageItemDocumentData cuts that many
    // characters off without looking at them.
    data["damageItem.identity"] = std::move(identity);
    data["damageItem.damage"] = std::move(damage);
    data["damageItem.repair"] = std::move(repair);
    data["damageItem.compliance"] = std::move(compliance);
    data["damageItem.relationships"] = std::move(relationships);
    data["damageItem.evidence"] = std::move(evidence);
    return data;
}

vondi::RemoteUiHostData damageItemDocumentData(const vondi::DamageItem& item) {
    static constexpr std::string_view kPrefix = "damageItem.";
    vondi::Json nested = vondi::Json::object();
    const vondi::Json flat = damageItemRemoteUiData(item);
    for (const auto& entry : flat.items()) {
        // "damageItem.repair" becomes "repair" under the single "damageItem" root.
        nested[std::string(std::string_view(entry.key()).substr(kPrefix.size()))] = entry.value();
    }
    return {{"damageItem", vondi::RemoteUiHostValue::fromJson(nested)}};
}

std::optional<vondi::LineItemCitation> damageItemImageCitation(const vondi::DamageItem& item,
                                                               std::optional<std::string> fallbackLabel) {
    const auto& image = item.assessmentImage;
    if (!image) return std::nullopt;
    vondi::LineItemCitation citation(image->id);
    citation.imageId = image->id;
    citation.type = "assessment_image";
    // The fallback is used only when the image has no name at all; a name that is present but
    // empty is kept.
    citation.label = image->name ? image->name : std::move(fallbackLabel);
    return citation;
}

DamageItemAction damageItemDocumentAction(const vondi::DamageItem& item, std::string_view event,
                                          const vondi::RemoteUiMap& args, bool canJump) {
    if (event == "openCompliance") return ShowCodeCompliance{};
    // An empty return value is the variant's first alternative, monostate, meaning nothing
    // happens. The image test here is also what lets the citation below be dereferenced.
    if (event != "openImage" || !canJump || !item.assessmentImage) return {};
    for (const auto& [key, value] : args) {
        if (key != "imageId") continue;
        const std::string* id = value.text();
        // An id that is not text, or that belongs to another image than the item's present one,
        // does nothing.
        if (!id || *id != item.assessmentImage->id) return {};
        return *damageItemImageCitation(item);
    }
    return {};
}

DamageItemAction damageItemLinkAction(std::string_view link, bool canJump) {
    // Citations are tried first. A link that parses as one but cannot be jumped to ends here and
    // is not tried as an object reference.
    if (auto citation = vondi::LineItemCitation::fromDeepLink(link)) {
        if (canJump && citation->isJumpable()) return *citation;
        return {};
    }
    if (auto reference = MarkdownObjectReference::tryParseUri(link)) return *reference;
    return {};
}

}  // namespace quillory
