/*
 * Turns decoded JSON from the CRM replies into records and formats tags for display. Each fromJson
 * insists on an object, then copies it field by field through the shared JSON readers; container
 * records pass the reader of their elements along, so a funnel reads its summary, which reads its
 * stage and status counts. Strictness is chosen per field: some bad values raise, some become zero
 * or none, and some list elements are dropped. Changing which helper reads a field therefore
 * changes whether one odd value costs the whole reply.
 */
#include "vondi_common/crm/contact_list_records.h"

#include "vondi_common/crm/contact_contract.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

namespace vondi {

namespace {

// A missing member and a value with no integer reading both end as 0, so callers cannot tell
// "none" from "not readable". ContactStatusCount avoids this helper to keep that difference.
std::int64_t countOrZero(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    return value ? contact_contract::integerReading(*value).value_or(0) : 0;
}

// A present date must be a text; one that does not read gives none.
std::optional<DateTime> lenientDate(const Json& json, std::string_view key) {
    const Json* value = presentMember(json, key);
    if (!value) return std::nullopt;
    // throwWrongType has to leave by exception here, since the next line takes the value as a
    // string without asking again.
    if (!value->is_string()) throwWrongType(*value, "String?", key);
    return DateTime::tryParse(value->get_ref<const std::string&>());
}

// Only a non-empty text can be a date; any other value gives none.
std::optional<DateTime> looseDate(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    // The order of the tests matters: the text is only touched once the member is known to exist
    // and to be a string.
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
    return DateTime::tryParse(value->get_ref<const std::string&>());
}

}  // namespace

ContactPage ContactPage::fromJson(const Json& json) {
    requireObject(json, "ContactPage");
    // The strict list reader is used here, unlike the skipping one in the funnel: a damaged
    // contact fails the page instead of silently shortening it.
    return {readObjectList(json, "items", &Contact::fromJson)};
}

ContactStageCount ContactStageCount::fromJson(const Json& json) {
    requireObject(json, "ContactStageCount");
    return {ContactStage::fromString(optionalText(json, "stage")), countOrZero(json, "count")};
}

ContactStatusCount ContactStatusCount::fromJson(const Json& json) {
    requireObject(json, "ContactStatusCount");
    const Json* count = presentMember(json, "count");
    // An absent or unreadable count stays empty rather than 0, so a status with an unknown count
    // is not shown as having no contacts.
    return {optionalText(json, "status"), count ? contact_contract::integerReading(*count) : std::nullopt};
}

PriorityContact PriorityContact::fromJson(const Json& json) {
    requireObject(json, "PriorityContact");
    PriorityContact out;
    // A missing id becomes an empty text and the entry is still kept, so users of the record must
    // expect "".
    out.id = optionalText(json, "id").value_or("");
    out.displayName = optionalText(json, "displayName");
    out.companyName = optionalText(json, "companyName");
    out.stage = ContactStage::fromString(optionalText(json, "stage"));
    out.icpScore = optionalDouble(json, "icpScore");
    out.nextFollowUpAt = lenientDate(json, "nextFollowUpAt");
    out.reason = optionalText(json, "reason");
    return out;
}

ContactFunnelSummary ContactFunnelSummary::fromJson(const Json& json) {
    requireObject(json, "ContactFunnelSummary");
    ContactFunnelSummary out;
    out.total = countOrZero(json, "total");
    out.byStage = readObjectListSkipping(json, "byStage", &ContactStageCount::fromJson);
    out.byStatus = readObjectListSkipping(json, "byStatus", &ContactStatusCount::fromJson);
    out.overdueFollowUps = countOrZero(json, "overdueFollowUps");
    return out;
}

ContactFunnel ContactFunnel::fromJson(const Json& json) {
    requireObject(json, "ContactFunnel");
    ContactFunnel out;
    // Without a summary the default one stays in place: both totals 0 and both lists empty.
    if (auto summary = readObject(json, "summary", &ContactFunnelSummary::fromJson)) out.summary = std::move(*summary);
    out.topPriority = readObjectListSkipping(json, "topPriority", &PriorityContact::fromJson);
    return out;
}

OwnerContactTags OwnerContactTags::fromJson(const Json& json) {
    requireObject(json, "OwnerContactTags");
    OwnerContactTags out;
    if (const Json* tags = presentMember(json, "tags")) {
        if (!tags->is_array()) throwWrongType(*tags, "List<dynamic>?", "tags");
        for (const Json& element : *tags) {
            std::string text = contactTextForm(element);
            // Trimming only decides whether the tag is blank; the untrimmed text is what gets
            // stored. " vip " is kept with its spaces, and "   " is dropped.
            if (!trimWhitespace(text).empty()) out.tags.push_back(std::move(text));
        }
    }
    out.scope = optionalText(json, "scope");
    return out;
}

ContactQuoteHistoryEntry ContactQuoteHistoryEntry::fromJson(const Json& json) {
    requireObject(json, "ContactQuoteHistoryEntry");
    ContactQuoteHistoryEntry out;
    out.contractorQuoteUID = optionalText(json, "contractorQuoteUID");
    out.contractorName = optionalText(json, "contractorName").value_or("");
    out.quoteRequestUID = optionalText(json, "quoteRequestUID");
    out.quoteRequestTitle = optionalText(json, "quoteRequestTitle").value_or("");
    out.assessmentUID = optionalText(json, "assessmentUID");
    out.assessmentName = optionalText(json, "assessmentName").value_or("");
    out.status = optionalText(json, "status").value_or("");
    out.totalAmount = optionalDouble(json, "totalAmount");
    out.submittedAt = looseDate(json, "submittedAt");
    out.appliedAt = looseDate(json, "appliedAt");
    out.createdAt = looseDate(json, "createdAt");
    out.inclusions = optionalText(json, "inclusions");
    out.exclusions = optionalText(json, "exclusions");
    // One element that is not an object fails the whole entry, whereas an unreadable date above
    // only leaves its own field empty.
    out.quoteLines = readObjectList(json, "quoteLines", &QuoteLine::fromJson);
    return out;
}

// Works in one pass over the UTF-8 text, copying characters and remembering whether the next one
// starts a word. "  key  account " is trimmed, "K" is upper-cased, "ey" copied, the two spaces
// only set wordStart, and "A" is then written after one space: "Key Account".
std::string contactTagDisplayLabel(const std::string& tag) {
    const std::string_view trimmed = trimWhitespace(tag);
    if (trimmed.empty()) return {};
    // Only a tag that is exactly this word gets the special form; "hvac repair" goes through the
    // loop and gives "Hvac Repair".
    if (lowerCaseForMatching(trimmed) == "hvac") return "HVAC";
    std::string out;
    bool wordStart = true;
    const char* p = trimmed.data();
    const char* end = p + trimmed.size();
    while (p < end) {
        // The length limit is needed because the trimmed view may end inside a longer string and
        // has no terminator of its own.
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        // A broken byte is kept as it is.
        const bool broken = c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2);
        // A broken byte moves on by exactly one. g_utf8_next_char trusts the lead byte's stated
        // length and could step past the end on a cut-off character.
        const char* next = broken ? p + 1 : g_utf8_next_char(p);
        if (!broken && g_unichar_isspace(c)) {
            wordStart = true;
        } else {
            // The space is written when a word begins, not when white space is seen, so a run of
            // spaces collapses to one and none can lead or trail.
            if (wordStart && !out.empty()) out += ' ';
            if (wordStart && !broken) {
                char buffer[6];
                // g_unichar_to_utf8 may need up to six bytes and returns how many it wrote. It
                // fills the buffer while the arguments are evaluated, before append copies from
                // it.
                out.append(buffer, g_unichar_to_utf8(g_unichar_toupper(c), buffer));
            } else {
                // Later letters are copied unchanged, so "eVac" becomes "EVac". A broken byte at a
                // word start also lands here and ends that start, leaving the letter after it as
                // it was.
                out.append(p, next);
            }
            wordStart = false;
        }
        p = next;
    }
    return out;
}

}  // namespace vondi
