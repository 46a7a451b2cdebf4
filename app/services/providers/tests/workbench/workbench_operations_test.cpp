// show, hide and openDocument on the workbench, each case checked against
// the whole resulting state: panels, tabs, active tab, preview, flex, pins,
// focus, activation history, pages and back lists.
#include "app/services/providers/tests/workbench/workbench_fixture.h"

using namespace workbench_testing;

namespace {

using Case = WorkbenchCase;

// The remembered pages name a document with a prefix: the page of this tab is kept under "file:a".
const TakeoffWorkTab a = fileTab("a");
const TakeoffWorkTab b = fileTab("b");
const TakeoffWorkTab d = fileTab("d");
const TakeoffWorkTab p = fileTab("p");
const TakeoffWorkTab x = fileTab("x");

// Files alone in primary and line items alone in secondary; a show without a panel id lands in
// primary.
TakeoffWorkspaceState defaults() { return TakeoffWorkspaceState::defaultLayout(); }

// Four panels; the file library on the left.
std::vector<TakeoffWorkPanelState> fourPanels(TakeoffWorkPanelState secondary, TakeoffWorkPanelState last) {
    // Neither fixed panel holds a document or a preview, so the two passed in decide where the
    // next document goes.
    return {P("primary", {files}), std::move(secondary), P("panel_1", {measurements}), std::move(last)};
}

// Each case gives a name, the start, the calls, the expected state and the commits, 1 if left out.
// W takes the panels, the focused panel, the activation history with the newest last, and the
// remembered pages. In P the first tab is the active one unless active() names another, and a back
// entry is the tab that was left with its page, 0 where none is remembered.
std::vector<Case> cases() {
    std::vector<Case> out{
        {"details away from the line items opens after the files in primary", defaults(),
         [](auto& w) { w.show(details, {.awayFrom = lineItems}); },
         W({P("primary", {files, details}).active(details).back({{files, 0}}), P("secondary", {lineItems})}, "primary",
           {details})},
        {"a held tab is fronted in its own panel, whatever panel is asked for",
         W({P("primary", {files, model}), P("secondary", {lineItems})}, "secondary"),
         [](auto& w) { w.show(model, {.panelId = "secondary"}); },
         W({P("primary", {files, model}).active(model).back({{files, 0}}), P("secondary", {lineItems})}, "primary",
           {model})},
        {"an unknown panel id falls back to the focused panel; a known one is used",
         W({P("primary", {files}), P("secondary", {lineItems})}, "secondary"),
         [](auto& w) {
             // No panel is called nope, so model lands in the focused secondary. The next call
             // names primary, which moves the focus there and puts details last in the history.
             w.show(model, {.panelId = "nope"});
             w.show(details, {.panelId = "primary"});
         },
         W({P("primary", {files, details}).active(details).back({{files, 0}}),
            P("secondary", {lineItems, model}).active(model).back({{lineItems, 0}})},
           "primary", {model, details}),
         2},
        {"hiding the only tab of the focused secondary panel removes it and moves the focus",
         W({P("primary", {files}), P("secondary", {lineItems})}, "secondary"), [](auto& w) { w.hide(lineItems); },
         W({P("primary", {files})}, "primary")},
        {"hiding every tab of primary leaves it empty in place",
         W({P("primary", {files, model}).active(model), P("secondary", {lineItems})}, "primary", {files, model}),
         [](auto& w) {
             // Model is active, so hiding it pushes {model, 0} and fronts files; hiding files then
             // pushes {files, 0}. The panel stays although it is empty, unlike secondary in the
             // case before.
             w.hide(model);
             w.hide(files);
         },
         W({P("primary", {}).back({{model, 0}, {files, 0}}), P("secondary", {lineItems})}, "primary"), 2},
        {"hiding a tab that no panel holds commits nothing", defaults(), [](auto& w) { w.hide(model); }, defaults(), 0},
        {"a second preview takes the first one's slot, and the first leaves the history", defaults(),
         [](auto& w) {
             // Neither default panel holds a document, so a gets panel_1 beside the files, with
             // the space split 0.4 to 0.6. Document b then takes over that panel: a is left only
             // as the back entry {a, 0}.
             w.openDocument(fileTab("a"));
             w.openDocument(fileTab("b"));
         },
         W({P("primary", {files}).flex(1 - 0.6), P("panel_1", {b}).preview(fileTab("b")).flex(0.6).back({{a, 0}}),
            P("secondary", {lineItems})},
           "panel_1", {b}),
         2},
        {"a previewed document opened for good keeps its tab and stops being the preview", defaults(),
         [](auto& w) {
             // The second call finds a already open and active, so it adds neither a tab nor a
             // back entry. Dropping the preview mark is still a change, which makes the second
             // commit.
             w.openDocument(fileTab("a"));
             w.openDocument(fileTab("a"), {.preview = false});
         },
         W({P("primary", {files}).flex(1 - 0.6), P("panel_1", {a}).flex(0.6), P("secondary", {lineItems})}, "panel_1",
           {a}),
         2},
        {"two panels without documents: a third opens right of the file library with 60 %",
         W({P("primary", {lineItems}), P("secondary", {files})}, "primary"),
         [](auto& w) { w.openDocument(fileTab("a")); },
         W({P("primary", {lineItems}), P("secondary", {files}).flex(1 - 0.6),
            P("panel_1", {a}).flex(0.6).preview(fileTab("a"))},
           "panel_1", {a})},
        {"to the side: beside the current document, halves, not a preview",
         W({P("primary", {files}), P("secondary", {lineItems, a}).active(a)}, "primary", {a}),
         [](auto& w) { w.openDocument(fileTab("b"), {.toTheSide = true}); },
         W({P("primary", {files}), P("secondary", {lineItems, a}).active(a).flex(0.5), P("panel_1", {b}).flex(0.5)},
           "panel_1", {a, b})},
        {"four panels: the first candidate with a preview",
         W(fourPanels(P("secondary", {lineItems, d}), P("panel_2", {model, p}).active(p).preview(fileTab("p"))),
           "primary"),
         [](auto& w) { w.openDocument(fileTab("x")); },
         W(fourPanels(P("secondary", {lineItems, d}),
                      P("panel_2", {model, x}).active(x).preview(fileTab("x")).back({{p, 0}})),
           "panel_2", {x})},
        {"four panels: else the first holding a document, the focused panel first",
         W(fourPanels(P("secondary", {lineItems, d}), P("panel_2", {model, p})), "panel_2"),
         [](auto& w) { w.openDocument(fileTab("x")); },
         W(fourPanels(P("secondary", {lineItems, d}),
                      P("panel_2", {model, x, p}).active(x).preview(fileTab("x")).back({{model, 0}})),
           "panel_2", {x})},
        {"four panels: else the first that is not the file library; never a fifth panel",
         W(fourPanels(P("secondary", {lineItems}), P("panel_2", {model})), "primary"),
         [](auto& w) { w.openDocument(fileTab("x"), {.preview = false, .toTheSide = true}); },
         W(fourPanels(P("secondary", {lineItems, x}).active(x).back({{lineItems, 0}}), P("panel_2", {model})),
           "secondary", {x})},
        {"the active document at another page records the old page; at the same page nothing",
         W({P("primary", {files, a}).active(a), P("secondary", {lineItems})}, "primary", {a}, {{"file:a", 3}}),
         [](auto& w) {
             // The first call pushes {a, 3} and remembers page 5; the second adds no further back
             // entry. Two commits are expected for the two calls.
             w.openDocument(fileTab("a"), {.page = 5});
             w.openDocument(fileTab("a"), {.page = 5});
         },
         W({P("primary", {files, a}).active(a).back({{a, 3}}), P("secondary", {lineItems})}, "primary", {a},
           {{"file:a", 5}}),
         2},
        {"the remembered page of a closed document is dropped",
         W({P("primary", {files, a, b}).active(b)}, "primary", {a, b}, {{"file:a", 2}, {"file:b", 4}}),
         [](auto& w) { w.hide(a); }, W({P("primary", {files, b}).active(b)}, "primary", {b}, {{"file:b", 4}})},
    };

    // Sixty switches between two tabs of one panel: the back list keeps the newest fifty.
    std::vector<TakeoffNavigationEntry> newest;
    // Switch i leaves files when i is even and measurements when it is odd. With entries 0 to 9
    // pushed out, 10 to 59 remain, which is fifty, oldest first.
    for (int i = 10; i < 60; ++i) newest.push_back({i % 2 == 0 ? files : measurements, 0});
    out.push_back({"sixty switches keep the fifty newest back entries", defaults(),
                   [](auto& w) {
                       // Files is active at the start, so showing measurements first makes every
                       // call a real switch and gives 60 commits. The last one, i = 59, shows
                       // files, which is why files ends up active and newest in the history.
                       for (int i = 0; i < 60; ++i) w.show(i % 2 == 0 ? measurements : files);
                   },
                   W({P("primary", {files, measurements}).back(newest), P("secondary", {lineItems})}, "primary",
                     {measurements, files}),
                   60});
    return out;
}

class WorkbenchOperations : public WorkbenchTest {};

// A failure message carries the name of the case, so names should stay distinct.
TEST_F(WorkbenchOperations, EachSequenceLeavesExactlyTheExpectedState) { expectCases(cases()); }

TEST_F(WorkbenchOperations, NewPanelsTakeFreshIdsAndAFullRowTakesNoMore) {
    // Nothing is stored for this id, so the row starts with just primary and secondary.
    auto notifier = restoredWorkbench();
    notifier->openDocument(fileTab("a"), {.toTheSide = true});
    notifier->openDocument(fileTab("b"), {.toTheSide = true});
    // The row now holds primary, panel_1 with a, panel_2 with b, and secondary. That is the limit
    // of four, so c joins b in the focused panel_2 instead of opening a panel.
    notifier->openDocument(fileTab("c"), {.toTheSide = true});
    const auto state = stateOf();
    std::vector<std::string> ids;
    for (const auto& panel : state.panels) ids.push_back(panel.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"primary", "panel_1", "panel_2", "secondary"}));
    EXPECT_EQ(state.panelFor(fileTab("c"))->id, "panel_2") << "the fourth panel is the last";
    EXPECT_EQ(state.focusedPanelId, "panel_2");

    // Closing a panel's documents removes it; its id is not handed out again.
    notifier->hide(fileTab("a"));
    notifier->hide(fileTab("b"));
    // Panel_2 held both b and c, so it goes only with this second hide; primary and secondary are
    // left.
    notifier->hide(fileTab("c"));
    EXPECT_EQ(stateOf().panels.size(), 2u);
    notifier->openDocument(fileTab("d"));
    // The document opens right after the files in primary, at index 1. Ids panel_1 and panel_2 are
    // free again, yet the numbering goes on to panel_3.
    EXPECT_EQ(stateOf().panels[1].id, "panel_3");
}

}  // namespace
