/*
 * Checks tab strips and their rules as plain values: results are turned into text such as [ABCD]
 * front C pinned 1 preview - and compared with what is expected. The first test runs a table of
 * operations, the second the queries, and the last compares two ways of closing a tab over random
 * strips. The constant base can serve many rows because an operation gives a new result and leaves
 * its input alone.
 */
#include "vondi_common/widgets/workbench/workbench_tab_strip.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vondi {
namespace {

using Strip = WorkbenchTabStrip<char>;
using List = WorkbenchTabList<char>;
using Rules = WorkbenchTabRules;

std::string text(const std::vector<char>& tabs) {
    std::string out = "[";
    for (char t : tabs) out += t;
    return out + "]";
}
// None prints as -, which is not used as a tab here.
std::string text(const std::optional<char>& tab) { return tab ? std::string(1, *tab) : "-"; }
std::string text(const Strip& s) {
    return text(s.tabs().items()) + " front " + text(s.active()) + " pinned " + std::to_string(s.pinnedCount()) +
           " preview " + text(s.preview());
}

// What a row's operation gives: its text, and whether it is the very input
// (none when the row does not ask).
struct Outcome {
    Outcome(std::string text, std::optional<bool> same = std::nullopt) : text(std::move(text)), same(same) {}
    std::string text;
    std::optional<bool> same;
};

// Records identity as well as content, so a row can tell an operation that returned its input from
// one that built an equal copy. fresh() below leaves identity open.
Outcome strip(const Strip& result, const Strip& input) { return {text(result), result.sameAs(input)}; }
Outcome fresh(const Strip& result) { return Outcome(text(result)); }
Outcome list(const List& result, const List& input) { return {text(result.items()), result.sameAs(input)}; }

// [A, B, C, D], A pinned, C in front, no preview.
const Strip base(List{'A', 'B', 'C', 'D'}, 'C', 1);

struct Row {
    Row(const char* name, std::function<Outcome()> run, std::string expected, std::optional<bool> same = std::nullopt)
        : name(name), run(std::move(run)), expected(std::move(expected)), same(same) {}
    const char* name;
    std::function<Outcome()> run;
    std::string expected;
    std::optional<bool> same;  // must (or must not) be the very input
};

// Rows that end in true or false also fix whether the very input comes back; the others compare
// text alone. recentFirst reads the history from its end, so B D A gives A D B, followed by C and
// E in their own order.
TEST(WorkbenchTabStrip, operationsAndRules) {
    // A tab opens behind the front tab: E behind C in ABCD gives ABCED. If the front tab is
    // pinned, it opens behind the whole pinned block, at 2 with A and B pinned. A new preview
    // takes the place of the old one, so E replaces B at 1 and gives AECD. Opening B itself for
    // good leaves it in place.
    const Strip withPreviewB(List{'A', 'B', 'C', 'D'}, 'C', 1, 'B');
    // A history runs from oldest to newest. When the front tab closes, its newest entry still in
    // the strip comes to the front: D B C without C gives B. With no such entry the left neighbour
    // follows, or, for the first tab, the one that moves into its place: B in ABC without A.
    const Strip abc(List{'A', 'B', 'C'}, 'A', 0);
    const List empty;
    // A moved tab is pinned if it lands inside the pinned block, counted without the tab itself. D
    // to 0 makes 2 pinned; A to 1 leaves 0, as the block is empty without A. An index past the end
    // means the last place. pinToggled moves a tab to the edge of the block: C goes to 1, and A,
    // unpinned after that, stands right behind C.
    const std::vector<Row> rows = {
        {"opened after the front tab", [] { return fresh(base.opened('E')); }, "[ABCED] front E pinned 1 preview -"},
        {"opened with no front tab", [] { return fresh(base.copyWith({.active = std::optional<char>()}).opened('E')); },
         "[ABCDE] front E pinned 1 preview -"},
        {"opened after a pinned front tab", [] { return fresh(base.copyWith({.active = 'A'}).opened('E')); },
         "[AEBCD] front E pinned 1 preview -"},
        {"opened after the pinned block", [] { return fresh(Strip(List{'A', 'B', 'C', 'D'}, 'A', 2).opened('E')); },
         "[ABECD] front E pinned 2 preview -"},
        {"opened as preview replaces the preview", [&] { return fresh(withPreviewB.opened('E', {.asPreview = true})); },
         "[AECD] front E pinned 1 preview E"},
        {"opened for good keeps the preview", [&] { return fresh(withPreviewB.opened('E')); },
         "[ABCED] front E pinned 1 preview B"},
        {"opened preview tab for good", [&] { return fresh(withPreviewB.opened('B')); },
         "[ABCD] front B pinned 1 preview -"},
        {"opened preview without replacing",
         [&] { return fresh(withPreviewB.opened('E', {.asPreview = true, .replacePreview = false})); },
         "[ABCED] front E pinned 1 preview E"},
        {"without the front tab follows the history", [] { return fresh(base.without({'C'}, List{'D', 'B', 'C'})); },
         "[ABD] front B pinned 1 preview -"},
        {"without the front tab and no history", [&] { return fresh(base.without({'C'}, empty)); },
         "[ABD] front B pinned 1 preview -"},
        {"without the first front tab", [&] { return fresh(abc.without({'A'}, empty)); },
         "[BC] front B pinned 0 preview -"},
        {"without a pinned tab", [&] { return fresh(base.without({'A'}, empty)); }, "[BCD] front C pinned 0 preview -"},
        {"without nothing, front D", [&] { return strip(base.without({}, empty, 'D'), base); },
         "[ABCD] front D pinned 1 preview -", false},
        {"without nothing, front C", [&] { return strip(base.without({}, empty, 'C'), base); },
         "[ABCD] front C pinned 1 preview -", true},
        {"without nothing", [&] { return strip(base.without({}, empty), base); }, "[ABCD] front C pinned 1 preview -",
         true},
        {"without every tab", [&] { return fresh(base.without({'A', 'B', 'C', 'D'}, List{'A'})); },
         "[] front - pinned 0 preview -"},
        {"without the preview tab", [&] { return fresh(withPreviewB.without({'B'}, empty)); },
         "[ACD] front C pinned 1 preview -"},
        {"received at 0 joins the pins", [] { return fresh(base.received('X', 0)); },
         "[XABCD] front X pinned 2 preview -"},
        {"received past the end", [] { return fresh(base.received('X', 9)); }, "[ABCDX] front X pinned 1 preview -"},
        {"received an own tab reorders", [] { return fresh(base.received('B', 3)); },
         "[ACDB] front B pinned 1 preview -"},
        {"reordered D to 0", [] { return fresh(base.reordered('D', 0)); }, "[DABC] front D pinned 2 preview -"},
        {"reordered A to 1", [] { return fresh(base.reordered('A', 1)); }, "[BACD] front A pinned 0 preview -"},
        {"reordered A to 0", [] { return fresh(base.reordered('A', 0)); }, "[ABCD] front A pinned 1 preview -"},
        {"reordered B to 3", [] { return fresh(base.reordered('B', 3)); }, "[ACDB] front B pinned 1 preview -"},
        {"reordered preview keeps it open", [&] { return fresh(withPreviewB.reordered('B', 3)); },
         "[ACDB] front B pinned 1 preview -"},
        {"reordered unknown tab", [] { return strip(base.reordered('X', 0), base); },
         "[ABCD] front C pinned 1 preview -", true},
        {"pinToggled C", [] { return fresh(base.pinToggled('C')); }, "[ACBD] front C pinned 2 preview -"},
        {"pinToggled C then A", [] { return fresh(base.pinToggled('C').pinToggled('A')); },
         "[CABD] front C pinned 1 preview -"},
        {"pinToggled with a pinned count beyond the tabs",
         [] { return fresh(Strip(List{'A', 'B'}, 'B', 2).copyWith({.tabs = List{'B'}}).pinToggled('B')); },
         "[B] front B pinned 1 preview -"},
        {"pinToggled unknown tab", [] { return strip(base.pinToggled('X'), base); }, "[ABCD] front C pinned 1 preview -",
         true},
        {"kept the preview", [&] { return strip(withPreviewB.kept('B'), withPreviewB); },
         "[ABCD] front C pinned 1 preview -", false},
        {"kept another tab", [&] { return strip(withPreviewB.kept('C'), withPreviewB); },
         "[ABCD] front C pinned 1 preview B", true},
        {"copyWith keeps what is not given", [&] { return fresh(withPreviewB.copyWith({.tabs = List{'B', 'C'}})); },
         "[BC] front C pinned 1 preview B"},
        {"copyWith clears what is given as none",
         [&] { return fresh(withPreviewB.copyWith({.preview = std::optional<char>()})); },
         "[ABCD] front C pinned 1 preview -"},
        {"touched with the last entry", [] { return list(Rules::touched(List{'A', 'B'}, 'B'), List{'A', 'B'}); }, "[AB]"},
        {"touched moves to the end",
         [] {
             // One list serves the call and the comparison, since a second list of equal content
             // couldn't show whether the input came back.
             const List h{'A', 'B', 'C'};
             return list(Rules::touched(h, 'A'), h);
         },
         "[BCA]", false},
        {"touched on an empty history", [&] { return list(Rules::touched(empty, 'A'), empty); }, "[A]", false},
        {"touchedOnce moves from the front, the middle and the end",
         [] {
             const List h{'A', 'B', 'C'};
             return Outcome{text(Rules::touchedOnce(h, 'A').items()) + text(Rules::touchedOnce(h, 'B').items()) +
                            text(Rules::touchedOnce(h, 'C').items())};
         },
         "[BCA][ACB][ABC]"},
        {"touchedOnce of a new tab and on an empty history",
         [&] { return Outcome{text(Rules::touchedOnce(List{'A'}, 'X').items()) + text(Rules::touchedOnce(empty, 'A').items())}; },
         "[AX][A]"},
        {"forgotten B",
         [] {
             const List h{'A', 'B', 'C'};
             return list(Rules::forgotten(h, {'B'}), h);
         },
         "[AC]", false},
        {"forgotten an unknown tab",
         [] {
             const List h{'A', 'B', 'C'};
             return list(Rules::forgotten(h, {'X'}), h);
         },
         "[ABC]", true},
        {"forgotten nothing",
         [] {
             const List h{'A', 'B', 'C'};
             return list(Rules::forgotten(h, {}), h);
         },
         "[ABC]", true},
        {"recentFirst", [] { return Outcome{text(Rules::recentFirst(List{'B', 'D', 'A'}, {'A', 'B', 'C', 'D', 'E'}))}; },
         "[ADBCE]"},
        {"successor of the first tab", [&] { return Outcome{text(Rules::successor<char>({'A', 'B'}, 0, empty))}; }, "A"},
        {"successor with none left", [&] { return Outcome{text(Rules::successor<char>({}, 2, List{'A'}))}; }, "-"},
        {"successor from the history", [] { return Outcome{text(Rules::successor<char>({'A', 'B'}, 1, List{'B', 'X'}))}; },
         "B"},
    };
    // Touched with the last entry must return the history itself.
    const List ab{'A', 'B'};
    // The table row for this case builds its history twice and so can't ask for identity.
    EXPECT_TRUE(Rules::touched(ab, 'B').sameAs(ab));
    EXPECT_TRUE(Rules::touchedOnce(ab, 'B').sameAs(ab));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = row.run();
        EXPECT_EQ(outcome.text, row.expected);
        if (row.same) EXPECT_EQ(outcome.same, row.same);
    }
}

TEST(WorkbenchTabStrip, queries) {
    // With A and B pinned, the queries leave pinned tabs out: B, C and D stand right of A, but the
    // answer is C and D. An unknown tab has nothing to its right.
    const Strip twoPinned(List{'A', 'B', 'C', 'D'}, 'C', 2);
    EXPECT_EQ(text(twoPinned.rightOf('A')), "[CD]");
    EXPECT_EQ(text(twoPinned.rightOf('X')), "[]");
    EXPECT_EQ(text(twoPinned.othersOf('C')), "[D]");
    EXPECT_EQ(text(twoPinned.unpinned()), "[CD]");
    EXPECT_EQ(base.insertionIndex(), 3);

    const List abc{'A', 'B', 'C'};
    struct Step {
        std::optional<char> front;
        int step;
        std::string expected;
    };
    // Steps wrap round: from B at 1, seven back is -6, which is 0 modulo 3 and so A. With no front
    // tab, a step forward gives the first tab and a step back the last.
    for (const Step& s : std::vector<Step>{{'C', 1, "A"}, {'A', -1, "C"}, {std::nullopt, -1, "C"},
                                           {std::nullopt, 1, "A"}, {'X', 1, "A"}, {'B', -7, "A"}}) {
        SCOPED_TRACE(text(s.front) + " " + std::to_string(s.step));
        EXPECT_EQ(text(Strip(abc, s.front).relative(s.step)), s.expected);
    }
    EXPECT_EQ(text(Strip().relative(1)), "-");
    // An index past the end gives the last tab; a negative one gives none, as does 0 in an empty
    // strip.
    EXPECT_EQ(text(Strip(abc).at(9)), "C");
    EXPECT_EQ(text(Strip(abc).at(-1)), "-");
    EXPECT_EQ(text(Strip().at(0)), "-");
    EXPECT_TRUE(Strip().isEmpty());
}

// The one-tab close must end as the general close of a set of that tab, on any strip: a tab held
// twice or not at all, pins past the end, an active or preview tab off the strip, no active tab.
TEST(WorkbenchTabStrip, closingOneTabEndsAsClosingASetOfIt) {
    // The fixed seed makes a run repeatable, so a round named in a failure can be reached again.
    std::mt19937 random(159);
    // Letters count from A: 6 kinds are A to F, and 7 add G, which is therefore not among the tabs
    // of a strip.
    auto letter = [&](int kinds) { return static_cast<char>('A' + std::uniform_int_distribution<int>(0, kinds - 1)(random)); };
    auto count = [&](int most) { return std::uniform_int_distribution<int>(0, most)(random); };
    // One time in four this is none and one in four Z, which no strip holds. Otherwise it is a
    // letter that may or may not be in the strip.
    auto maybe = [&]() -> std::optional<char> {
        switch (count(3)) {
            case 0: return std::nullopt;
            case 1: return 'Z';
            default: return letter(6);
        }
    };
    for (int round = 0; round < 4000; ++round) {
        // The round brackets give a length of 0 to 8 and not one element. With 6 letters, 7 or 8
        // tabs must hold some tab twice.
        std::vector<char> tabs(count(8));
        for (char& tab : tabs) tab = letter(6);
        std::vector<char> history(count(5));
        for (char& tab : history) tab = letter(7);
        // The pinned count may go one past the number of tabs: with 3 tabs it is 0 to 4.
        const Strip strip(List(tabs), maybe(), count(static_cast<int>(tabs.size()) + 1), maybe());
        const char closing = letter(7);
        SCOPED_TRACE(std::to_string(round) + ": " + text(strip) + " closing " + closing);
        EXPECT_EQ(text(strip.withoutOne(closing, List(history))), text(strip.without({closing}, List(history))));
    }
}

}  // namespace
}  // namespace vondi
