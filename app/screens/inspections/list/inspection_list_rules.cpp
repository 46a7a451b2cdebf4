/*
 * Decides, without keeping state between calls, what the visit list and its tiles say. The search
 * text is normalised once into a needle, and inspectionListShown passes that needle to
 * inspectionMatches for each summary, so the two sides must agree on trimming and case. Matching
 * runs before the mine/team split, which is why one pass gives the counts for both scopes. The
 * tile functions read a single summary, and status text goes through inspectionSignedOff so that
 * an unset status is treated in one way.
 */
#include "app/screens/inspections/list/inspection_list_rules.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/theme/tokens/app_colors.h"

#include <algorithm>
#include <cctype>

namespace quillory {

namespace {

// For "  ab " begin is index 2 and end is 4, giving "ab". The backward search stops at begin, so a
// text of spaces alone gives an empty string instead of crossed iterators.
std::string trimmed(const std::string& text) {
    // Taking unsigned char matters: std::isspace is undefined for negative values, which UTF-8
    // bytes have where char is signed.
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only the haystack is folded, so the needle must already be lower case: "Roof" contains "roof"
// here, but a needle of "Roof" would never match.
bool containsLower(const std::string& haystack, const std::string& needle) {
    // Case-folds only ASCII, as the needle does.
    auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return it != haystack.end();
}

std::string nameOrId(const vondi::InspectionRef& ref) { return ref.name.empty() ? ref.id : ref.name; }

}  // namespace

std::string inspectionSearchNeedle(const std::string& search) { return lower(trimmed(search)); }

bool inspectionListFiltered(const InspectionListQuery& query) {
    return !trimmed(query.search).empty() || query.status.has_value() || query.job != InspectionJobFilter::any;
}

bool inspectionMatches(const InspectionSummary& summary, const InspectionListQuery& query, const std::string& needle) {
    // Both sides are optionals, so a summary without a status fails whenever a status filter is
    // set.
    if (query.status && summary.status != query.status) return false;
    // onJob makes the right side true and keeps attached visits; notOnJob makes it false and keeps
    // the unattached ones.
    if (query.job != InspectionJobFilter::any && summary.attached() != (query.job == InspectionJobFilter::onJob)) {
        return false;
    }
    if (needle.empty()) return true;
    // Most visits have a title: no copy of it for each keystroke.
    if (!summary.title.empty() ? containsLower(summary.title, needle) : containsLower(summary.displayTitle(), needle)) {
        return true;
    }
    if (summary.inspector && containsLower(summary.inspector->name, needle)) return true;
    return std::any_of(summary.assessments.begin(), summary.assessments.end(),
                       [&](const vondi::InspectionRef& a) { return containsLower(a.name, needle); });
}

// With five matches of which two are mine, both scopes report mineCount 2 and matchingCount 5;
// only items differs, with five for team and two for mine.
InspectionListShown inspectionListShown(const std::vector<InspectionSummary>& all, const InspectionListQuery& query,
                                        vondi::EntityListScope stored) {
    InspectionListShown out;
    // Looks at the unfiltered list, so typing a search that hides other people's visits does not
    // change the scope.
    out.othersPresent = std::any_of(all.begin(), all.end(), [](const InspectionSummary& s) { return !s.mine; });
    out.scope = vondi::entityListScopeFor(stored, out.othersPresent);
    const std::string needle = inspectionSearchNeedle(query.search);
    const bool team = out.scope == vondi::EntityListScope::team;
    for (const InspectionSummary& summary : all) {
        if (!inspectionMatches(summary, query, needle)) continue;
        ++out.matchingCount;
        if (summary.mine) ++out.mineCount;
        if (team || summary.mine) out.items.push_back(summary);
    }
    return out;
}

std::string inspectionSubtitle(const InspectionSummary& summary) {
    const auto& jobs = summary.assessments;
    if (jobs.empty()) return "Not on a job";
    if (jobs.size() == 1) return "Job: " + nameOrId(jobs.front());
    std::string out = "Jobs: ";
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i) out += ", ";
        out += nameOrId(jobs[i]);
    }
    return out;
}

std::vector<InspectionFact> inspectionFacts(const InspectionSummary& summary) {
    // Gives the bare count and the count with its noun: 12 photos become "12" and "12 photos".
    auto fact = [](InspectionFactKind kind, std::int64_t n, const char* noun) {
        const std::string number = std::to_string(n);
        return InspectionFact{kind, number, number + " " + noun};
    };
    std::vector<InspectionFact> out{fact(InspectionFactKind::observations, summary.entryCount, "observations"),
                                    fact(InspectionFactKind::photos, summary.photoCount, "photos")};
    if (summary.clipCount > 0) out.push_back(fact(InspectionFactKind::clips, summary.clipCount, "clips"));
    return out;
}

std::string inspectionInspectorName(const InspectionSummary& summary) {
    return summary.inspector ? summary.inspector->name : std::string();
}

std::string inspectionInspectorTooltip(const InspectionSummary& summary) {
    // A missing inspector and one with an empty name both arrive here as an empty string.
    const std::string name = inspectionInspectorName(summary);
    return "Inspector: " + (name.empty() ? std::string("Unknown") : name);
}

std::optional<vondi::DateTime> inspectionStartedAt(const InspectionSummary& summary) {
    return summary.startedAt ? summary.startedAt : summary.createdAt;
}

bool inspectionSignedOff(const InspectionSummary& summary) {
    // The status is tested before it is read; an unset one counts as not signed off.
    return summary.status && *summary.status == vondi::InspectionStatus::signedOff;
}

std::string inspectionStatusText(const InspectionSummary& summary) {
    return inspectionSignedOff(summary) ? "Signed off" : "In progress";
}

vondi::Argb inspectionStatusColor(bool signedOff, const vondi::AppSemanticColors& colors) {
    return signedOff ? colors.statusDone : colors.statusOpen;
}

InspectionTarget inspectionTileTarget(const InspectionSummary& summary) {
    InspectionTarget target{.record = summary.id};
    // With no job or several there is no single one to open, so the assessment keeps its default.
    if (summary.assessments.size() == 1) target.assessment = summary.assessments.front().id;
    return target;
}

std::string generatedAssessmentLocation(const std::string& assessmentId) {
    // Only the id is encoded, so a "/" or "?" inside it can't be taken for the route's own
    // separators.
    return "/assessments/" + vondi::percentEncode(assessmentId) + "?chat=1";
}

}  // namespace quillory
