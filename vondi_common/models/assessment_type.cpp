/*
 * Turns category text into one of four kinds, and a kind back into its fixed texts. Reading lowers
 * the text and takes the first match in a spelling table, while writing indexes a name table by
 * the enum's number. Each wire text, once lowered, is also a listed spelling, so a kind written
 * that way reads back as itself.
 */
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/wire_names.h"

#include <glib.h>

namespace vondi {

namespace {

// Rows must keep the enum's order, because the accessors use the kind's number as an unchecked
// index: tenderAssessment is 2 and takes the third row.
constexpr std::array<LabelledWireName, 4> kAssessmentTypeNames = {{
    {"BASICASSESSMENT", "basicAssessment", "Rapid Assessment"},
    {"DAMAGEASSESSMENT", "damageAssessment", "Damage & Maintenance Assessment"},
    {"TENDERASSESSMENT", "tenderAssessment", "Tender Assessment"},
    {"PROJECTMANAGEMENT", "projectManagement", "Project Management"},
}};

struct Spelling {
    std::string_view text;
    AssessmentType::Value kind;
};

// Entries must be lower case, since the input is lowered before an exact comparison.
constexpr std::array<Spelling, 12> kSpellings = {{
    {"basic", AssessmentType::basicAssessment},
    {"basicassessment", AssessmentType::basicAssessment},
    {"damage", AssessmentType::damageAssessment},
    {"damageassessment", AssessmentType::damageAssessment},
    {"general", AssessmentType::damageAssessment},
    {"generalassessment", AssessmentType::damageAssessment},
    {"generalworkassessment", AssessmentType::damageAssessment},
    {"tender", AssessmentType::tenderAssessment},
    {"tenderassessment", AssessmentType::tenderAssessment},
    {"project_management", AssessmentType::projectManagement},
    {"projectmanagement", AssessmentType::projectManagement},
    {"pm_orchestrator_agent", AssessmentType::projectManagement},
}};

// Lower case by the Unicode tables, one character at a time, so the process
// locale (a Turkish one, say) cannot change what matches. Invalid UTF-8 has
// only its ASCII letters lowered.
std::string lowerCaseForMatching(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // This check must come first, as the GLib stepping below needs well-formed UTF-8. An embedded
    // NUL byte also fails it and takes the ASCII path.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        for (char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return out;
    }
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
        // Six bytes is the most g_unichar_to_utf8 writes. It adds no terminator, so the append
        // relies on the returned length.
        char buffer[6];
        const gint length = g_unichar_to_utf8(g_unichar_tolower(g_utf8_get_char(p)), buffer);
        out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

}  // namespace

std::string_view AssessmentType::wireText() const { return kAssessmentTypeNames[v_].wire; }

std::string_view AssessmentType::name() const { return kAssessmentTypeNames[v_].name; }

std::string_view AssessmentType::displayName() const { return kAssessmentTypeNames[v_].label; }

const std::array<AssessmentType, 4>& AssessmentType::values() {
    static const std::array<AssessmentType, 4> all = {basicAssessment, damageAssessment, tenderAssessment,
                                                      projectManagement};
    return all;
}

AssessmentType AssessmentType::fromString(const std::optional<std::string>& text) {
    if (!text) return damageAssessment;
    const std::string lower = lowerCaseForMatching(*text);
    // "TENDER" becomes "tender" and matches, but the display name "Tender Assessment" keeps its
    // space and falls through to damageAssessment.
    for (const Spelling& spelling : kSpellings) {
        if (spelling.text == lower) return spelling.kind;
    }
    return damageAssessment;
}

}  // namespace vondi
