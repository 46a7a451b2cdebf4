/*
 * Turns review items, options, marks and answer results into the strings and page groups the
 * review panel shows, and keeps one card's picks. Two values count as equal when reviewValueText
 * gives the same text for both, and the "(in use)" suffix, pick and changed all rest on that test.
 * A card's answer is built from its picks laid over the values in use, and pick clears the preview
 * and error because they belong to the answer before it.
 */
#include "app/screens/assessments/tender/widgets/review_items_texts.h"

#include "app/screens/assessments/tender/widgets/twin_review_format.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace quillory {

namespace {

// The reply decoder reads no deeper than this, so no decoded value recurses further.
constexpr int kValueTextDepth = 512;

// Array elements are joined with ", " at each level, so nesting does not show: [[1,2],3] reads "1,
// 2, 3". An empty array gives an empty text, and numbers and objects fall through to their JSON
// form.
std::string valueText(const vondi::Json& value, int depth) {
    if (value.is_null()) return "not stated";
    if (value.is_boolean()) return value.get<bool>() ? "Yes" : "No";
    if (value.is_string()) return value.stringRef();
    if (value.is_array()) {
        if (depth >= kValueTextDepth) return "…";
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + valueText(value.at(i), depth + 1);
        return out;
    }
    return value.dump();
}

// Rounds halves away from zero, so 0.625 gives 62.5 and then "63". The finite test follows the
// multiplication, so a product that overflows also reads "?".
std::string wholePercent(double fraction) {
    const double scaled = std::round(fraction * 100);
    if (!std::isfinite(scaled)) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", scaled);
    return text;
}

}  // namespace

std::string reviewValueText(const vondi::Json& value) { return valueText(value, 0); }

// Keeps what follows the last dot and turns underscores and slashes into spaces:
// "roof.pitch_deg/min" gives "pitch deg min". A path without a dot is used whole.
std::string reviewFactText(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string out = dot == std::string::npos ? path : path.substr(dot + 1);
    std::replace(out.begin(), out.end(), '_', ' ');
    std::replace(out.begin(), out.end(), '/', ' ');
    return out;
}

std::string reviewMarkCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " mark" : " marks"); }

bool reviewSameValue(const vondi::Json& a, const vondi::Json& b) { return reviewValueText(a) == reviewValueText(b); }

std::string reviewOptionLabel(const ReviewOption& option, const vondi::Json& chosen) {
    std::string label = reviewValueText(option.value);
    if (option.probability) label += " " + wholePercent(*option.probability) + "%";
    if (reviewSameValue(option.value, chosen)) label += " (in use)";
    return label;
}

// The description comes first, then the clues for, then those against. With none of them the tip
// is empty, and line breaks stand only between lines.
std::string reviewOptionTip(const ReviewOption& option) {
    std::vector<std::string> lines;
    if (option.describes && !option.describes->empty()) lines.push_back(*option.describes);
    for (const auto& clue : option.agree) lines.push_back("For: " + clue.text());
    for (const auto& clue : option.disagree) lines.push_back("Against: " + clue.text());
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

std::string reviewKindLabel(ReviewItemKind kind) {
    switch (kind) {
    case ReviewItemKind::assumed:
        return "Assumed";
    case ReviewItemKind::decisionModel:
        return "Decision model";
    case ReviewItemKind::identity:
        // Leaves the switch for the return below, which also gives a label to a value outside the
        // enumerators.
        break;
    }
    return "Identity";
}

std::string reviewMoney(double amount, const std::string& symbol) {
    if (!std::isfinite(amount)) return symbol + "—";
    const std::string magnitude = groupedFixed(2, std::fabs(amount));
    // The sign is judged on the printed magnitude, so a tiny negative amount that prints as "0.00"
    // carries no minus.
    const bool negative = amount < 0 && magnitude != "0.00";
    return (negative ? "\u2212" : "") + symbol + magnitude;
}

// Totals are kept in vectors searched by key, so lines keep the order in which their keys first
// appear. Rows of 2.5 and 1.5 with the same item and unit become one line for 4. An answer with an
// error adds only that error, even if it has a filing.
ReviewPreviewLines reviewPreviewLines(const ReviewAnswerResult& result) {
    std::vector<std::pair<std::string, double>> writes;
    std::vector<std::pair<std::string, double>> takeOffs;
    auto add = [](std::vector<std::pair<std::string, double>>& totals, const std::string& key, double value) {
        for (auto& [k, total] : totals) {
            if (k == key) {
                total += value;
                return;
            }
        }
        totals.emplace_back(key, value);
    };
    ReviewPreviewLines out;
    for (const auto& answered : result.results) {
        if (answered.error) {
            out.errors.push_back(*answered.error);
            continue;
        }
        if (!answered.filing) continue;
        for (const auto& row : answered.filing->rows) {
            if (row.value) add(writes, row.item + " (" + row.unit + ")", *row.value);
        }
        for (const auto& removed : answered.filing->removed) {
            add(takeOffs, removed.item + " (" + removed.unit + ")", removed.value);
        }
    }
    for (const auto& [key, total] : writes) out.lines.push_back("write " + key + ": " + twoDecimals(total));
    for (const auto& [key, total] : takeOffs) out.lines.push_back("take off " + key + ": " + twoDecimals(total));
    // An error alone keeps this line out, since a refused answer says nothing about the lines.
    if (out.lines.empty() && out.errors.empty()) out.lines.push_back("leave the lines as they are");
    return out;
}

std::vector<ReviewMarkPage> ReviewMarkPage::of(const std::vector<ReviewMark>& marks) {
    std::vector<ReviewMarkPage> pages;
    std::map<std::string, std::size_t> index;
    for (const auto& mark : marks) {
        const std::string key = mark.fileId + "#" + std::to_string(mark.page);
        // pages.size() is the index the page pushed next will get; a known key keeps its earlier
        // index. Marks on pages 1, 2, 1 of a file give two groups, the first with two marks.
        auto [found, inserted] = index.try_emplace(key, pages.size());
        if (inserted) pages.push_back({mark.fileId, mark.fileName, mark.page, {}});
        pages[found->second].marks.push_back(mark);
    }
    return pages;
}

// The pointer refers into picks, so it holds only until picks is next changed.
const vondi::Json* ReviewCardState::pickFor(const std::string& path) const {
    for (const auto& [p, value] : picks) {
        if (p == path) return &value;
    }
    return nullptr;
}

// A pick wins over the value in use. A fact with neither is left out, which is how complete finds
// it: the object then has fewer keys than the item has facts.
vondi::Json ReviewCardState::answer(const ReviewItem& item) const {
    vondi::Json out = vondi::Json::object();
    for (const auto& fact : item.facts) {
        if (const auto* picked = pickFor(fact.path)) {
            out[fact.path] = *picked;
        } else if (!fact.chosen.is_null()) {
            out[fact.path] = fact.chosen;
        }
    }
    return out;
}

bool ReviewCardState::complete(const ReviewItem& item) const { return answer(item).size() == item.facts.size(); }

// Picks are tested against the item passed in, so one whose path the item lacks, or whose value is
// now in use, does not count.
bool ReviewCardState::changed(const ReviewItem& item) const {
    for (const auto& [path, value] : picks) {
        for (const auto& fact : item.facts) {
            if (fact.path == path && !reviewSameValue(value, fact.chosen)) return true;
        }
    }
    return false;
}

void ReviewCardState::pick(const ReviewFact& fact, vondi::Json value) {
    const auto held = std::find_if(picks.begin(), picks.end(), [&](const auto& p) { return p.first == fact.path; });
    if (reviewSameValue(value, fact.chosen)) {
        if (held != picks.end()) picks.erase(held);
    } else if (held != picks.end()) {
        held->second = std::move(value);
    } else {
        picks.emplace_back(fact.path, std::move(value));
    }
    preview.reset();
    error.reset();
}

std::string reviewPercent(double fraction) { return wholePercent(fraction); }

}  // namespace quillory
