/*
 * Turns tag lists and page-role counts into plain values for display, with no widget code. Tags
 * are compared by files_text::loweredForMatching in the cleaning as well as in the manual and
 * inferred look-up, so a change there moves both. chips() takes its tags as they stand: it repairs
 * their UTF-8 but neither trims nor drops repeats, which is the work of normalizeFileTags().
 */
#include "vondi_common/widgets/files/file_tags.h"

#include "vondi_common/widgets/files/files_text.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

struct PageRole {
    const char* key;
    const char* singular;
    const char* plural;
};

// The row order is the order of the summary. Rows with the same singular are added up under the
// first one present, whose plural is then used, so such rows must share their plural too.
constexpr PageRole kPageRoles[] = {
    {"storey_plan", "plan", "plans"},
    {"roof_plan", "plan", "plans"},
    {"foundation_plan", "plan", "plans"},
    {"site_plan", "plan", "plans"},
    {"other_plan", "plan", "plans"},
    {"section", "section", "sections"},
    {"elevation", "elevation", "elevations"},
    {"detail", "detail", "details"},
    {"schedule", "schedule", "schedules"},
    {"notes", "notes page", "notes pages"},
    {"text", "text page", "text pages"},
    {"cover", "cover", "covers"},
    {"other", "other page", "other pages"},
};

std::unordered_set<std::string> loweredSet(const std::vector<std::string>& tags) {
    std::unordered_set<std::string> set;
    for (const auto& tag : tags) set.insert(files_text::loweredForMatching(tag));
    return set;
}

}  // namespace

std::vector<std::string> normalizeFileTags(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    std::unordered_set<std::string> taken;
    for (const auto& tag : tags) {
        const std::string valid = files_text::repairedUtf8(tag);
        std::string cleaned;
        for (auto run : files_text::splitAtWhitespace(valid)) {
            if (!cleaned.empty()) cleaned += ' ';
            cleaned.append(run);
        }
        if (cleaned.empty()) continue;
        // insert() reports false for a lower case already taken: {"Site  Report", "site report"}
        // gives one tag, "Site Report".
        if (!taken.insert(files_text::loweredForMatching(cleaned)).second) continue;
        out.push_back(std::move(cleaned));
    }
    return out;
}

std::string formatPageRoleSummary(const OrderedMap<std::string, std::int64_t>& pageRoles) {
    std::vector<std::pair<const PageRole*, std::int64_t>> totals;
    for (const auto& role : kPageRoles) {
        const auto found = pageRoles.find(std::string(role.key));
        if (found == pageRoles.end() || found->second < 1) continue;
        bool added = false;
        // A storey_plan count of 2 and a roof_plan count of 1 meet here under "plan" and give "3
        // plans"; a total of 1 takes the singular.
        for (auto& [label, total] : totals) {
            if (std::string_view(label->singular) == role.singular) {
                total += found->second;
                added = true;
                break;
            }
        }
        if (!added) totals.emplace_back(&role, found->second);
    }
    std::string summary;
    for (const auto& [label, total] : totals) {
        if (!summary.empty()) summary += " · ";
        summary += std::to_string(total) + " " + (total == 1 ? label->singular : label->plural);
    }
    return summary;
}

std::vector<FileTagChips::Chip> FileTagChips::chips() const {
    std::vector<Chip> out;
    if (tags.empty()) return out;
    const std::size_t count = tags.size();
    // Compared as signed numbers, so a negative limit cuts to 0 instead of turning huge. With 5
    // tags, a limit of 2 gives two chips and "+3", a limit of 0 or less gives "+5" alone, and a
    // limit of 5 gives the five without an overflow chip.
    const std::size_t visible =
        maxVisible && *maxVisible < static_cast<long long>(count) ? static_cast<std::size_t>(std::max(*maxVisible, 0))
                                                                  : count;
    const auto manual = loweredSet(manualTags);
    const auto inferred = loweredSet(inferredTags);
    for (std::size_t i = 0; i < visible; ++i) {
        Chip chip;
        chip.text = files_text::repairedUtf8(tags[i]);
        const std::string lowered = files_text::loweredForMatching(chip.text);
        const bool isManual = manual.count(lowered) > 0;
        const bool isInferred = inferred.count(lowered) > 0;
        // A tag on both lists takes the manual icon, and its tooltip names both sources; a tag on
        // neither has its text twice there.
        chip.icon = isManual ? Icon::manual : isInferred ? Icon::inferred : Icon::none;
        const std::string source = isManual && isInferred ? "Manual tag · also inferred from document"
                                   : isManual             ? "Manual tag"
                                   : isInferred           ? "Inferred from document"
                                                          : chip.text;
        chip.tooltip = chip.text + " · " + source;
        out.push_back(std::move(chip));
    }
    if (visible < count) {
        Chip more;
        more.text = "+" + std::to_string(count - visible);
        more.tooltip = more.text + " · " + more.text;
        out.push_back(std::move(more));
    }
    return out;
}

}  // namespace vondi
