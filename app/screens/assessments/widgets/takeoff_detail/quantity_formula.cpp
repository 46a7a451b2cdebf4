/*
 * Replaces the measurement variables in a formula with readable names and shows the result above a
 * row of chips, one for each variable that has a name. The static functions do the text work: one
 * pattern finds the variables, another finds the math blocks, and the place of a variable decides
 * how its name is escaped. The constructor trims the text and builds the formula widget once, then
 * leaves the chips to a theme follower that calls buildChips. The chips are worked out from the
 * kept inputs at each call, so those must stay unchanged. A blank formula hides the box and starts
 * no follower.
 */
#include "app/screens/assessments/widgets/takeoff_detail/quantity_formula.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <glib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace quillory {
namespace {

constexpr char32_t kReferenceIcon = 0xE111;

// The patterns are literals of this code, so one that fails to compile is a programming error and
// throws. The message is copied first, because clearing the error frees the text it points to. The
// callers keep the compiled pattern in a static for the life of the program.
GRegex* compiledFormulaPattern(const char* pattern) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, G_REGEX_OPTIMIZE, GRegexMatchFlags(0), &error);
    if (!regex) {
        const std::string message = error ? error->message : "bad pattern";
        g_clear_error(&error);
        throw std::logic_error(message);
    }
    return regex;
}

// Group 1 is the id without its braces: "{0x1a}" yields "0x1a".
GRegex* variablePattern() {
    static GRegex* const regex = compiledFormulaPattern(R"(\{(0x[0-9a-fA-F]+)\})");
    return regex;
}

// Matches $$…$$ and \[…\], which may span lines, and $…$ and \(…\), which may not. The double
// dollar comes first so that it is not read as two single ones. A single dollar opens only before
// a non-space and closes only after a non-space with no digit behind it, so "costs $5 and $6"
// stays prose. A dollar after a backslash does not open math.
GRegex* mathBlockPattern() {
    static GRegex* const regex = compiledFormulaPattern(
        R"(\$\$[\s\S]*?\$\$|\\\[[\s\S]*?\\\]|(?<!\\)\$(?!\s)((?:\\[^\n]|[^$\\\n])+?)(?<!\s)\$(?!\d)|\\\([^\n]+?\\\))");
    return regex;
}

// Offsets are bytes into the searched text, with end one past the match, so they can be used
// directly with substr.
struct FormulaMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string group;  // the first group, or empty
};

std::vector<FormulaMatch> formulaMatches(GRegex* regex, std::string_view text) {
    std::vector<FormulaMatch> out;
    // The match info refers to the searched string without copying it, so this copy has to live
    // until the info is freed.
    const std::string owned(text);
    GMatchInfo* info = nullptr;
    g_regex_match_full(regex, owned.c_str(), static_cast<gssize>(owned.size()), 0, GRegexMatchFlags(0), &info, nullptr);
    while (info && g_match_info_matches(info)) {
        int start = 0;
        int end = 0;
        g_match_info_fetch_pos(info, 0, &start, &end);
        FormulaMatch match{static_cast<std::size_t>(start), static_cast<std::size_t>(end), {}};
        // In the math pattern only the single-dollar form has a group. The other forms report a
        // count of 1 and leave group empty.
        if (g_match_info_get_match_count(info) > 1) {
            if (gchar* group = g_match_info_fetch(info, 1)) {
                match.group = group;
                g_free(group);
            }
        }
        out.push_back(std::move(match));
        g_match_info_next(info, nullptr);
    }
    g_match_info_free(info);
    return out;
}

// One pass over the input, so the braces and backslashes of a replacement are not escaped again:
// "wall_1 50%" becomes "wall\_1 50\%". Working byte by byte is fine for UTF-8, as the escaped
// characters are all ASCII.
std::string texEscaped(std::string_view name) {
    static constexpr std::pair<char, std::string_view> escapes[] = {
        {'\\', "\\textbackslash{}"},
        {'{', "\\{"},
        {'}', "\\}"},
        {'$', "\\$"},
        {'&', "\\&"},
        {'%', "\\%"},
        {'#', "\\#"},
        {'_', "\\_"},
        {'^', "\\textasciicircum{}"},
        {'~', "\\textasciitilde{}"},
    };
    std::string out;
    for (const char c : name) {
        const auto* found =
            std::find_if(std::begin(escapes), std::end(escapes), [c](const auto& e) { return e.first == c; });
        if (found != std::end(escapes))
            out += found->second;
        else
            out += c;
    }
    return out;
}

std::string markdownEscaped(std::string_view name) {
    // The dollar is in the set so that a label put into prose cannot open a math block.
    static constexpr std::string_view special = "\\`*_[]<>$#~";
    std::string out;
    for (const char c : name) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// Copies the text between matches as it is and puts a name in place of each match. An id without a
// usable label reads "measurement", so no raw id is left in the text.
std::string replaceVariables(std::string_view text, bool math,
                             const std::vector<vondi::AssessmentMeasurement>& measurements) {
    std::string out;
    std::size_t at = 0;
    for (const FormulaMatch& match : formulaMatches(variablePattern(), text)) {
        out.append(text.substr(at, match.start - at));
        const std::string name = QuantityFormula::labelOf(match.group, measurements).value_or("measurement");
        // The outer braces make the name one TeX group: for a label "Wall", "{0x1a}^2" becomes
        // "{\text{Wall}}^2", where the exponent applies to the whole name.
        out += math ? "{\\text{" + texEscaped(name) + "}}" : markdownEscaped(name);
        at = match.end;
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

// Ids are compared as text: "{0x2} + {0x1} + {0x2}" gives 0x2, 0x1, while 0xa and 0xA count as
// two.
std::vector<std::string> QuantityFormula::variableIds(std::string_view text) {
    std::vector<std::string> ids;
    for (const FormulaMatch& match : formulaMatches(variablePattern(), text)) {
        if (std::find(ids.begin(), ids.end(), match.group) == ids.end()) ids.push_back(match.group);
    }
    return ids;
}

std::optional<std::string> QuantityFormula::labelOf(const std::string& id,
                                                    const std::vector<vondi::AssessmentMeasurement>& measurements) {
    for (const auto& measurement : measurements) {
        if (measurement.id != id) continue;
        const std::string_view label = vondi::trimWhitespace(measurement.label);
        if (!label.empty()) return std::string(label);
    }
    return std::nullopt;
}

std::string QuantityFormula::nameVariables(std::string_view formula,
                                           const std::vector<vondi::AssessmentMeasurement>& measurements) {
    // When the whole formula is taken as TeX there may be no delimiters to find, so all of it is
    // treated as math. Otherwise prose and math alternate: in "Area {0x1} is $2{0x1}$" the first
    // name is escaped for markdown and the second for TeX.
    if (vondi::DocFormula::texOf(formula)) return replaceVariables(formula, true, measurements);
    std::string out;
    std::size_t at = 0;
    for (const FormulaMatch& block : formulaMatches(mathBlockPattern(), formula)) {
        out += replaceVariables(formula.substr(at, block.start - at), false, measurements);
        out += replaceVariables(formula.substr(block.start, block.end - block.start), true, measurements);
        at = block.end;
    }
    out += replaceVariables(formula.substr(at), false, measurements);
    return out;
}

QuantityFormula::QuantityFormula(QuantityFormulaInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      inputs_(std::move(inputs)),
      trimmed_(vondi::trimWhitespace(inputs_.formula)) {
    set_name("quantity_formula");
    set_halign(Gtk::ALIGN_START);
    // Without set_no_show_all a parent's show_all would reveal the empty box again.
    if (trimmed_.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    auto* formula = Gtk::manage(
        new vondi::DocFormula({.steps = vondi::DocFormula::stepsOf(nameVariables(trimmed_, inputs_.measurements))}));
    formula->set_halign(Gtk::ALIGN_START);
    pack_start(*formula, Gtk::PACK_SHRINK);
    show_all();
    // The chips take the theme's primary colour: built again when the theme changes.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) { buildChips(); });
}

// Defined here because the header only declares DocThemeFollow, and the unique_ptr needs the
// complete type to delete it.
QuantityFormula::~QuantityFormula() = default;

void QuantityFormula::buildChips() {
    // The old row leaves the box at once but is destroyed in an idle turn; clearing the pointer
    // keeps the next call from removing it twice when no new row follows.
    if (chips_) {
        remove(*chips_);
        engine::ui::destroyOnIdle(*chips_);
        chips_ = nullptr;
    }
    const vondi::Argb primary = vondi::appThemeOf(*this).colorScheme.primary;
    auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
    wrap->set_name("quantity_formula_chips");
    bool any = false;
    for (const std::string& id : variableIds(trimmed_)) {
        const auto reference = std::find_if(inputs_.references.begin(), inputs_.references.end(),
                                            [&](const vondi::MeasurementRef& ref) { return ref.resultId == id; });
        const bool referenced = reference != inputs_.references.end();
        // The measurement's own label wins, then the label of its reference. With neither, the
        // variable gets no chip, although the formula text still shows it as "measurement".
        std::optional<std::string> label = labelOf(id, inputs_.measurements);
        if (!label && referenced && reference->label) {
            const std::string_view named = vondi::trimWhitespace(*reference->label);
            if (!named.empty()) label = std::string(named);
        }
        if (!label) continue;
        auto* tag = Gtk::manage(new vondi::DocTag({.label = *label,
                                                   .icon = referenced ? std::optional(kReferenceIcon) : std::nullopt,
                                                   .color = referenced ? std::optional(primary) : std::nullopt}));
        tag->set_name("quantity_formula_chip");
        Gtk::Widget* chip = tag;
        // The tap area holds copies of the callback and the reference, so a click does not depend
        // on the iterator or on this function's locals.
        if (referenced && inputs_.onOpen) {
            auto* tap = Gtk::manage(new vondi::DocTapArea(
                [open = inputs_.onOpen, ref = *reference] { vondi::runDocCallback([&] { open(ref); }); }, 999));
            tap->set_name("quantity_formula_variable_" + reference->annotationId);
            // A selectable label would take the press: the chip's text stays
            // plain so that a tap anywhere on it opens the reference.
            vondi::provideDocSelectionArea(*tap, false);
            tap->add(*tag);
            chip = tap;
        }
        wrap->append(*chip);
        any = true;
    }
    if (!any) {
        // The empty row was not added to a container, so no parent would free it, managed or not.
        delete wrap;
        return;
    }
    pack_start(*wrap, Gtk::PACK_SHRINK);
    wrap->show_all();
    chips_ = wrap;
}

}  // namespace quillory
