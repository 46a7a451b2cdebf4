// The workbench view's panel and tab operations: closing, pinning, splitting,
// moving, resizing, focusing, stepping through a panel's history and the
// details and tool toggles. Each case is checked against the whole resulting
// state and the number of commits it made (none for a refused operation).
#include "app/services/providers/tests/workbench/workbench_fixture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace workbench_testing;

namespace panel_operations {

// Tabs shared by the case tables. fx and ix have the same id "x" but the different keys file:x and
// image:x, so a lookup by id alone would mix them up.
const TakeoffWorkTab fa = fileTab("a");
const TakeoffWorkTab fb = fileTab("b");
const TakeoffWorkTab fc = fileTab("c");
const TakeoffWorkTab fd = fileTab("d");
const TakeoffWorkTab fx = fileTab("x");
const TakeoffWorkTab ix = imageTab("x");
// A bare kind goes wherever a tab is expected, so review can stand in a panel's tab list or be
// passed to show and togglePin like the document tabs above.
constexpr auto review = TakeoffWorkTabKind::review;

// The cases rely on this layout being files in primary and line items in secondary, with primary
// focused. A change to the default layout shows up here as failures of closing, moving and history
// cases.
TakeoffWorkspaceState startLayout() { return TakeoffWorkspaceState::defaultLayout(); }

// One tab to a panel and no activation history, so a case about closing a panel differs from the
// next just in which panel holds the focus.
TakeoffWorkspaceState threePanels(const std::string& focus) {
    return W({P("primary", {files}), P("secondary", {lineItems}), P("panel_1", {model})}, focus);
}

// Each case gives a name, a start state, the operation, the expected state and, where needed, the
// number of commits. In W the third argument is the activation order, oldest first, and the fourth
// the remembered page of each document. P fronts its first tab unless active() names another.
std::vector<WorkbenchCase> closingCases() {
    // The successor of a closed active tab is the surviving tab activated last, else the nearest
    // survivor to its left, else the new first tab. With the order b, c, d, closing d leaves b, c
    // and so fronts c. With no order, closing everything but the two pinned tabs goes left from b
    // past a, which is closed too, to model. The closed active tab lands on the back list with its
    // page, 0 when none is remembered.
    return {
        {"closing the active tab fronts the one activated last",
         W({P("primary", {fa, fb, fc, fd}).active(fd)}, "primary", {fb, fc, fd}),
         [](auto& w) { w.closeUnpinned(fd); },
         W({P("primary", {fa, fb, fc}).active(fc).back({{fd, 0}})}, "primary", {fb, fc})},
        {"without history the tab that stood left of it",
         W({P("primary", {fa, fb, fc}).active(fb)}, "primary"), [](auto& w) { w.closeFocusedTab(); },
         W({P("primary", {fa, fc}).active(fa).back({{fb, 0}})}, "primary")},
        {"without history, the first tab closed: the new first tab",
         W({P("primary", {fa, fb, fc}).active(fa)}, "primary"), [](auto& w) { w.closeFocusedTab(); },
         W({P("primary", {fb, fc}).active(fb).back({{fa, 0}})}, "primary")},
        {"closeAll keeps the pinned tabs and fronts the pinned one activated last",
         W({P("primary", {files, model, fa, fb, fc}).pins(2).active(fb)}, "primary", {model, files, fb}),
         [](auto& w) { w.closeAll("primary"); },
         W({P("primary", {files, model}).pins(2).active(files).back({{fb, 0}})}, "primary", {model, files})},
        {"closeAll with no pinned tab ever activated: the second pinned tab",
         W({P("primary", {files, model, fa, fb, fc}).pins(2).active(fb)}, "primary"),
         [](auto& w) { w.closeAll("primary"); },
         W({P("primary", {files, model}).pins(2).active(model).back({{fb, 0}})}, "primary")},
        {"closeOthers keeps the pinned tabs and the tab, which becomes active",
         W({P("primary", {files, model, fa, fb, fc}).pins(2).active(fc), P("secondary", {lineItems})}, "secondary",
           {fc}),
         [](auto& w) { w.closeOthers(fa); },
         W({P("primary", {files, model, fa}).pins(2).active(fa).back({{fc, 0}}), P("secondary", {lineItems})},
           "primary", {fa})},
        {"closeToTheRight closes the unpinned tabs after the tab, the active one staying",
         W({P("primary", {files, fa, fb, fc}).pins(1).active(fa)}, "primary", {fb, fa}),
         [](auto& w) { w.closeToTheRight(fa); }, W({P("primary", {files, fa}).pins(1).active(fa)}, "primary", {fa})},
        {"closeToTheRight on the last tab does nothing",
         W({P("primary", {files, fa, fb}).active(fb)}, "primary"), [](auto& w) { w.closeToTheRight(fb); },
         W({P("primary", {files, fa, fb}).active(fb)}, "primary"), 0},
        {"closeFocusedTab and closeUnpinned refuse a pinned tab; closeFocusedTab an empty panel",
         W({P("primary", {}), P("secondary", {files, fa}).pins(1).active(files)}, "secondary"),
         [](auto& w) {
             // Secondary is focused and its active tab is pinned, so this call and the next are
             // refused on account of the pin; the third names a tab that no panel holds.
             w.closeFocusedTab();
             w.closeUnpinned(files);
             w.closeUnpinned(model);
             // The one commit of this case. It moves the focus to the empty primary so that the
             // next call meets a panel with no active tab; with nothing to activate there, the
             // activation order stays empty as well.
             w.focusPanel("primary");
             w.closeFocusedTab();
         },
         W({P("primary", {}), P("secondary", {files, fa}).pins(1).active(files)}, "primary"), 1},
        {"every tab of secondary closed removes it", W(startLayout().panels, "secondary"),
         [](auto& w) { w.closeAll("secondary"); }, W({P("primary", {files})}, "primary")},
        {"every tab of primary closed leaves it empty", startLayout(), [](auto& w) { w.closeAll("primary"); },
         W({P("primary", {}).back({{files, 0}}), P("secondary", {lineItems})}, "primary")},
        {"closePanel on the focused first of three focuses the former second", threePanels("primary"),
         [](auto& w) { w.closePanel("primary"); }, W({P("secondary", {lineItems}), P("panel_1", {model})}, "secondary")},
        {"closePanel on the focused third focuses the second", threePanels("panel_1"),
         [](auto& w) { w.closePanel("panel_1"); }, W({P("primary", {files}), P("secondary", {lineItems})}, "secondary")},
        {"closePanel on an unfocused panel keeps the focus; an unknown id does nothing", threePanels("panel_1"),
         [](auto& w) {
             // Secondary stands to the left of the focused panel_1, so its removal shifts that
             // panel's index. The focus has to follow the id and not the position.
             w.closePanel("secondary");
             w.closePanel("nope");
         },
         W({P("primary", {files}), P("panel_1", {model})}, "panel_1")},
        {"closePanel on the only panel, pins and pages too, leaves one empty primary",
         W({P("panel_3", {fa, model, fb}).pins(1).active(fb).preview(fileTab("b"))}, "panel_3", {fa, fb},
           {{"file:a", 4}, {"file:b", 2}}),
         [](auto& w) { w.closePanel("panel_3"); }, W({P("primary", {})}, "primary")},
    };
}

// Cases that put a tab somewhere else. They share some rules: the receiving panel takes the focus
// and fronts the tab, the panel left behind records it on its back list if it was active there,
// and an emptied panel is dropped unless it is primary.
std::vector<WorkbenchCase> placingCases() {
    // The focus is on primary while the tab to split sits in secondary, so the cases show that a
    // split works on the panel it is given and then moves the focus to the new one.
    const auto twoOfSecondary = W({P("primary", {files}), P("secondary", {lineItems, fa}).active(fa)}, "primary", {fa});
    // Four panels is the most a row may have. Secondary holds two tabs here, so a split of either
    // would go through if the row were shorter, and the refusal can come from the count alone.
    const auto four = W({P("primary", {files}), P("secondary", {lineItems, fa}), P("panel_1", {model}),
                         P("panel_2", {review})},
                        "primary");
    return {
        {"split to the left: two halves, the new panel left, focused, holding only the tab", twoOfSecondary,
         [](auto& w) { w.splitWith(fa, "secondary", TakeoffSplitSide::left); },
         W({P("primary", {files}), P("panel_1", {fa}).flex(0.5),
            P("secondary", {lineItems}).flex(0.5).back({{fa, 0}})},
           "panel_1", {fa})},
        {"splitRight takes the panel's active tab into a new panel on its right",
         W({P("primary", {files, model}).active(model), P("secondary", {lineItems})}, "primary"),
         [](auto& w) { w.splitRight("primary"); },
         W({P("primary", {files}).flex(0.5).back({{model, 0}}), P("panel_1", {model}).flex(0.5),
            P("secondary", {lineItems})},
           "panel_1", {model})},
        {"a split of another panel's tab: the holder left empty goes", twoOfSecondary,
         [](auto& w) {
             // Hiding a leaves line items alone in secondary, so the split that follows empties
             // that panel and it goes, together with the back entry the hide had just made.
             // Primary's flex of 1 is shared as 0.5 and 0.5, and each of the two calls commits
             // once.
             w.hide(fa);
             w.splitWith(lineItems, "primary", TakeoffSplitSide::right);
         },
         W({P("primary", {files}).flex(0.5), P("panel_1", {lineItems}).flex(0.5)}, "panel_1", {lineItems}), 2},
        {"split refused with four panels, an unknown panel, a tab no panel holds", four,
         [](auto& w) {
             // The named tab and the panel's active tab take different ways into a split, so both
             // are tried against the limit.
             w.splitWith(fa, "secondary", TakeoffSplitSide::right);
             w.splitRight("secondary");
         },
         four, 0},
        {"split refused: unknown panel, unheld tab, a panel without an active tab",
         W({P("primary", {}), P("secondary", {files})}, "secondary"),
         [](auto& w) {
             // One call for each reason to refuse: an unknown target, a tab nobody holds, a panel
             // whose active tab is missing, and an unknown panel whose active tab cannot be looked
             // up.
             w.splitWith(files, "nope", TakeoffSplitSide::left);
             w.splitWith(model, "secondary", TakeoffSplitSide::left);
             w.splitRight("primary");
             w.splitRight("nope");
         },
         W({P("primary", {}), P("secondary", {files})}, "secondary"), 0},
        {"moved to index 0 of a panel with one pinned tab, the tab is pinned",
         W({P("primary", {files, model}).pins(1), P("secondary", {lineItems, fa}).active(fa)}, "secondary"),
         [](auto& w) { w.move(fa, "primary", 0); },
         W({P("primary", {fa, files, model}).pins(2).active(fa).back({{files, 0}}),
            P("secondary", {lineItems}).back({{fa, 0}})},
           "primary", {fa})},
        {"moved to the end, it is not",
         W({P("primary", {files, model}).pins(1), P("secondary", {lineItems, fa}).active(fa)}, "secondary"),
         [](auto& w) { w.move(fa, "primary"); },
         W({P("primary", {files, model, fa}).pins(1).active(fa).back({{files, 0}}),
            P("secondary", {lineItems}).back({{fa, 0}})},
           "primary", {fa})},
        {"a move in its own panel reorders it and ends its preview",
         W({P("primary", {files}), P("secondary", {lineItems, fa}).active(fa).preview(fileTab("a"))}, "primary"),
         [](auto& w) { w.move(fa, "secondary", 0); },
         W({P("primary", {files}), P("secondary", {fa, lineItems}).active(fa)}, "secondary", {fa})},
        {"a source left empty goes unless it is primary", startLayout(),
         [](auto& w) {
             // Primary is emptied by this move and stays, which lets the next call move line items
             // into it. Secondary holds line items and files at that moment, with files active,
             // and files goes onto primary's back list.
             w.move(files, "secondary");
             // An index below zero still places the tab. Nothing is added to either back list by
             // this call: primary had no active tab to leave, and line items was no longer the
             // active tab of secondary.
             w.move(lineItems, "primary", -5);
         },
         W({P("primary", {lineItems}).back({{files, 0}}), P("secondary", {files}).back({{lineItems, 0}})},
           "primary", {files, lineItems}),
         2},
        {"a moved drawing keeps its page; the one closed after it loses its own",
         W({P("primary", {files, fa, fb}).active(fa), P("secondary", {lineItems})}, "primary", {fa},
           {{"file:a", 3}, {"file:b", 4}}),
         [](auto& w) {
             // The page belongs to the document and not to the panel, so a stays at page 3 in
             // secondary, while primary's back list records it as left at page 3.
             w.move(fa, "secondary");
             // b was not the active tab, so closing it adds no back entry. Its page 4 no longer
             // counts once no panel holds it.
             w.closeUnpinned(fb);
         },
         W({P("primary", {files}).back({{fa, 3}}), P("secondary", {lineItems, fa}).active(fa).back({{lineItems, 0}})},
           "secondary", {fa}, {{"file:a", 3}}),
         2},
        {"move refused: unknown panel, a tab no panel holds", startLayout(),
         [](auto& w) {
             // Files is held but the target is unknown; in the next call the target exists but no
             // panel holds model. Either one is enough to refuse.
             w.move(files, "nope");
             w.move(model, "primary");
         },
         startLayout(), 0},
        {"togglePin on the preview pins it and it stops being the preview",
         W({P("primary", {files, fa}).active(fa).preview(fileTab("a"))}, "primary", {fa}),
         [](auto& w) { w.togglePin(fa); }, W({P("primary", {fa, files}).pins(1).active(fa)}, "primary", {fa})},
        {"an unpinned tab goes to the end of the pinned group; a tab no panel holds: nothing",
         W({P("primary", {model, fa, files}).pins(2).active(files)}, "primary"),
         [](auto& w) {
             // With two pins over model, a, files, unpinning model lowers the count to 1 and
             // places it at index 1, right behind the remaining pinned tab: a, model, files.
             // Leaving it at index 0 would make the count of 1 cover model and not a.
             w.togglePin(model);
             w.togglePin(review);
         },
         W({P("primary", {fa, model, files}).pins(1).active(files)}, "primary")},
    };
}

// A resize shifts flex between two panels and keeps their sum, so the third panel's 0.7 must come
// out untouched.
std::vector<WorkbenchCase> resizeCases() {
    // The flexes of the pair are 1 and 1, sum 2. A delta of 0.25 moves 0.25 × 2 = 0.5, giving 1.5
    // and 0.5. A delta of -1 would take the left panel to -1, so it stops at 0.2 and the right one
    // gets the remaining 1.8.
    const auto pair = W({P("primary", {files}), P("secondary", {lineItems}), P("panel_1", {model}).flex(0.7)},
                        "primary");
    // Two panels of at least 0.2 need a sum of 0.4. These have 0.1 + 0.2 = 0.3, so no division
    // satisfies both and the resize leaves them alone.
    const auto thin = W({P("primary", {files}).flex(0.1), P("secondary", {lineItems}).flex(0.2)}, "primary");
    return {
        {"by -1 the left panel stops at 0.2", pair, [](auto& w) { w.resize("primary", "secondary", -1); },
         W({P("primary", {files}).flex(0.2), P("secondary", {lineItems}).flex(1.8), P("panel_1", {model}).flex(0.7)},
           "primary")},
        {"by 0.25 of the row: 1.5 and 0.5", pair, [](auto& w) { w.resize("primary", "secondary", 0.25); },
         W({P("primary", {files}).flex(1.5), P("secondary", {lineItems}).flex(0.5), P("panel_1", {model}).flex(0.7)},
           "primary")},
        {"a pair summing 0.3 stays", thin, [](auto& w) { w.resize("primary", "secondary", 0.1); }, thin, 0},
        {"a delta that is not a number, an unknown or repeated id: nothing", pair,
         [](auto& w) {
             // A value that is not a number fails every ordered comparison, so limits alone cannot
             // be relied on to stop it before it reaches the layout.
             w.resize("primary", "secondary", std::nan(""));
             // Infinity would pass through a plain clamp as a move to the far end, so an unchanged
             // state shows that it is refused and not clamped.
             w.resize("primary", "secondary", std::numeric_limits<double>::infinity());
             w.resize("primary", "nope", 0.1);
             w.resize("secondary", "secondary", 0.1);
         },
         pair, 0},
    };
}

// The back and forward lists are not saved with the layout, so every case
// builds its history with the operations themselves.
std::vector<WorkbenchCase> historyCases() {
    // Four tool views in one panel with files in front, none with a page, so the entries in the
    // cases that use it all carry page 0.
    const auto tools = W({P("primary", {files, measurements, model, review}), P("secondary", {lineItems})}, "primary");
    std::vector<WorkbenchCase> out{
        {"A, B, C: back B, back A, forward B", tools,
         [](auto& w) {
             // After both shows, back is files, measurements with model active. The first step
             // back makes back files and forward model; the second empties back and makes forward
             // model, measurements, with files active. The step forward takes measurements off the
             // end again, leaving back files and forward model.
             w.show(measurements);
             w.show(model);
             w.goBack("primary");
             w.goBack("primary");
             w.goForward("primary");
         },
         W({P("primary", {files, measurements, model, review}).active(measurements).back({{files, 0}}).forward(
                {{model, 0}}),
            P("secondary", {lineItems})},
           "primary", {model, files, measurements}),
         5},
        {"switching to D after stepping back empties the forward list", tools,
         [](auto& w) {
             // After the step back, measurements is active with model on the forward list. Showing
             // review is a fresh navigation, so it adds measurements to back and drops model from
             // forward; otherwise a later step forward would lead onto a branch already left.
             w.show(measurements);
             w.show(model);
             w.goBack("primary");
             w.show(review);
         },
         W({P("primary", {files, measurements, model, review}).active(review).back({{files, 0}, {measurements, 0}}),
            P("secondary", {lineItems})},
           "primary", {model, measurements, review}),
         4},
        {"back to a closed drawing reopens it as the preview at its page, the old preview closed",
         W({P("primary", {files, fa}).active(fa).preview(fileTab("a"))}, "primary", {fa}, {{"file:a", 3}}),
         [](auto& w) {
             // Opening x as the preview takes the place of preview a, so a is closed and its entry
             // on the back list is what still knows page 3. Stepping back has to restore the page
             // from that entry.
             w.openDocument(fileTab("x"), {.page = 2});
             w.goBack("primary");
         },
         W({P("primary", {files, fa}).active(fa).preview(fileTab("a")).forward({{fx, 2}})}, "primary", {fa},
           {{"file:a", 3}}),
         2},
        {"forward again brings the other drawing back the same way",
         W({P("primary", {files, fa}).active(fa).preview(fileTab("a"))}, "primary", {fa}, {{"file:a", 3}}),
         [](auto& w) {
             // The same two steps as in the case before, then a step forward. The entry for x
             // carries page 2, since the document's own page is dropped when a takes back the
             // preview place.
             w.openDocument(fileTab("x"), {.page = 2});
             w.goBack("primary");
             w.goForward("primary");
         },
         W({P("primary", {files, fx}).active(fx).preview(fileTab("x")).back({{fa, 3}})}, "primary", {fx},
           {{"file:x", 2}}),
         3},
        {"a closed drawing, no preview in the panel: it comes back after the active tab",
         W({P("primary", {files, fb, model}).active(files)}, "primary"),
         [](auto& w) {
             // Opened as a lasting tab, a goes right after the active files and puts files on the
             // back list. Hiding it fronts files and adds a at page 1 to back.
             w.openDocument(fileTab("a"), {.page = 1, .preview = false});
             w.hide(fa);
             // a is neither open nor replaceable by a preview, so it comes in after files as a new
             // preview at page 1. Back still has the earlier files entry, and the files just left
             // goes onto forward, which is why both lists end with the same entry.
             w.goBack("primary");
         },
         W({P("primary", {files, fa, fb, model}).active(fa).preview(fileTab("a")).back({{files, 0}}).forward(
               {{files, 0}})},
           "primary", {fa}, {{"file:a", 1}}),
         3},
        {"stale entries are skipped: the current position, another panel's tab, a closed tool view",
         W({P("primary", {files, measurements, model, fa}).active(files), P("secondary", {lineItems})}, "primary", {},
           {{"file:a", 3}}),
         [](auto& w) {
             // Builds the back list oldest first: files, model, measurements, one entry for each
             // tab left by these three shows.
             w.show(model);
             w.show(measurements);
             w.show(fa);
             // a is already active at page 3, so opening it at page 7 is a jump within the tab and
             // adds the entry a at 3.
             w.openDocument(fileTab("a"), {.page = 7});
             // The next three calls each make one entry stale: measurements now belongs to
             // secondary, model is a closed tool view, and a is put back at page 3, where its
             // entry points.
             w.move(measurements, "secondary");
             w.hide(model);
             w.setDocumentPage(fileTab("a"), 3);
             // Walks the list from its end: a at 3 is where the panel already stands, measurements
             // is held by another panel, model is closed, and files is the first entry it can use.
             // The skipped entries are gone and forward gets a at 3.
             w.goBack("primary");
         },
         W({P("primary", {files, fa}).forward({{fa, 3}}),
            P("secondary", {lineItems, measurements}).active(measurements).back({{lineItems, 0}})},
           "primary", {fa, measurements, files}, {{"file:a", 3}}),
         8},
        {"only stale entries: the emptied list is kept, the focus stays",
         W({P("primary", {files, model}), P("secondary", {lineItems})}, "primary"),
         [](auto& w) {
             // Leaves files as the sole back entry; hiding files then makes that entry stale.
             w.show(model);
             w.hide(files);
             w.focusPanel("secondary");
             // No entry can be used, yet dropping the stale one changes the state, so this step
             // counts as the fourth commit. The focus must stay on secondary because the panel
             // went nowhere.
             w.goBack("primary");
             // The list is empty by now, so the same call commits nothing.
             w.goBack("primary");
         },
         W({P("primary", {model}), P("secondary", {lineItems})}, "secondary", {model, lineItems}), 4},
        {"an empty list or an unknown panel: nothing", startLayout(),
         [](auto& w) {
             // Both lists of primary are empty in the default layout, so there is no stale entry
             // to drop and the calls make no commit.
             w.goBack("primary");
             w.goForward("primary");
             w.goBack("nope");
         },
         startLayout(), 0},
        {"the active drawing opened at page 7 after page 3 goes back to 3; a page change records nothing",
         W({P("primary", {files, fa}).active(fa)}, "primary", {fa}, {{"file:a", 3}}),
         [](auto& w) {
             // The jump from page 3 to 7 records a at 3 on back; the step back returns there and
             // records a at 7 on forward.
             w.openDocument(fileTab("a"), {.page = 7});
             w.goBack("primary");
             // Turning a page changes the remembered page alone. If it touched the lists, forward
             // would lose its page 7 entry or back would gain one.
             w.setDocumentPage(fileTab("a"), 5);
         },
         W({P("primary", {files, fa}).active(fa).forward({{fa, 7}})}, "primary", {fa}, {{"file:a", 5}}), 3},
        {"setDocumentPage: a drawing not open, the page already remembered, page 0 never set: nothing",
         W({P("primary", {files, fa, fb}).active(fa)}, "primary", {}, {{"file:a", 3}}),
         [](auto& w) {
             // c is not open, so its page must not be stored. The next call repeats the page
             // already remembered, and b has none, which reads as page 0, so setting 0 there
             // changes nothing.
             w.setDocumentPage(fileTab("c"), 2);
             w.setDocumentPage(fileTab("a"), 3);
             w.setDocumentPage(fileTab("b"), 0);
         },
         W({P("primary", {files, fa, fb}).active(fa)}, "primary", {}, {{"file:a", 3}}), 0},
        {"file:x and image:x are two tabs, each with its page",
         W({P("primary", {files, fx, ix}).active(ix)}, "primary"),
         [](auto& w) {
             // Pages are kept by key. Kept by the id "x", the second call would overwrite the
             // first.
             w.setDocumentPage(fileTab("x"), 2);
             w.setDocumentPage(imageTab("x"), 5);
         },
         W({P("primary", {files, fx, ix}).active(ix)}, "primary", {}, {{"file:x", 2}, {"image:x", 5}}), 2},
    };

    // Fifty-one switches keep the last fifty back entries; stepping back through
    // all of them moves each onto forward, and a fifty-first step finds none.
    std::vector<TakeoffNavigationEntry> forward;
    // The first step back leaves measurements, shown at i = 50, so forward begins with it and
    // alternates from there: even places hold measurements and odd ones model.
    for (int i = 0; i < 50; ++i) forward.push_back({i % 2 == 0 ? measurements : model, 0});
    out.push_back({"fifty-one switches, then back through all of them",
                   W({P("primary", {files, measurements, model})}, "primary"),
                   [](auto& w) {
                       // Neighbouring switches name different tabs, so each one commits and
                       // records the tab it left. The entries are files and then the tabs of
                       // switches 0 to 49, 51 in all; at the limit of fifty the oldest, files,
                       // drops out.
                       for (int i = 0; i < 51; ++i) w.show(i % 2 == 0 ? measurements : model);
                       // Fifty steps find an entry and end on measurements, the tab of switch 0,
                       // since files is no longer listed. The fifty-first finds nothing, so the
                       // commits are 51 + 50 = 101.
                       for (int i = 0; i < 51; ++i) w.goBack("primary");
                   },
                   W({P("primary", {files, measurements, model}).active(measurements).forward(forward)}, "primary",
                     {model, measurements}),
                   101});
    // Returned by name because the last case had to be built with a loop after the list.
    return out;
}

// In the showDetails cases, details beside the line items are moved out, while details in a panel
// without them are just fronted where they are. The move passes over a panel with model active, so
// that the model stays visible, and counts as two commits though it is a single call.
std::vector<WorkbenchCase> otherCases() {
    return {
        {"details in the line-items panel move to the first panel that neither holds them nor shows the model",
         W({P("primary", {model}), P("secondary", {lineItems, details}).active(details), P("panel_1", {files})},
           "secondary", {details}),
         [](auto& w) { w.showDetails(); },
         W({P("primary", {model}), P("secondary", {lineItems}).back({{details, 0}}),
            P("panel_1", {files, details}).active(details).back({{files, 0}})},
           "panel_1", {details}),
         2},
        {"no such panel and fewer than four: a new panel on the right",
         W({P("primary", {files, model}).active(model), P("secondary", {lineItems, details})}, "primary"),
         [](auto& w) { w.showDetails(); },
         W({P("primary", {files, model}).active(model), P("secondary", {lineItems}), P("panel_1", {details})},
           "panel_1", {details}),
         2},
        {"details shown elsewhere are fronted where they are",
         W({P("primary", {files, details}), P("secondary", {lineItems})}, "secondary"),
         [](auto& w) { w.showDetails(); },
         W({P("primary", {files, details}).active(details).back({{files, 0}}), P("secondary", {lineItems})},
           "primary", {details})},
        {"revealOrHide closes the tool in the focused panel and reopens it there", W(startLayout().panels, "primary"),
         [](auto& w) {
             // Back grows with every change of the active tab: files on showing, measurements when
             // the toggle closes it and files returns to the front, then files again when the
             // second toggle reopens it. The closed tool's own entry stays on the list.
             w.show(measurements);
             w.revealOrHide(measurements);
             w.revealOrHide(measurements);
         },
         W({P("primary", {files, measurements}).active(measurements).back({{files, 0}, {measurements, 0}, {files, 0}}),
            P("secondary", {lineItems})},
           "primary", {measurements}),
         3},
        {"focusPanelAt -1 and 4, an unknown or the focused id: nothing; else the panel's tab is touched",
         W({P("primary", {files}), P("secondary", {lineItems})}, "primary", {lineItems, files}),
         [](auto& w) {
             // Positions count from 0 and there are two panels, so -1, 4 and 2 are all out of
             // range.
             w.focusPanelAt(-1);
             w.focusPanelAt(4);
             w.focusPanelAt(2);
             w.focusPanel("nope");
             w.focusPanel("primary");
             // Moves the focus to secondary, whose active tab line items thereby becomes the
             // latest in the activation order: files, line items. None of the calls before it may
             // commit.
             w.focusPanelAt(1);
         },
         W({P("primary", {files}), P("secondary", {lineItems})}, "secondary", {files, lineItems})},
        {"keepOpen ends the preview, the active tab unchanged; a tab that is no preview: nothing",
         W({P("primary", {files, fa, fb}).preview(fileTab("a"))}, "primary"),
         [](auto& w) {
             // b is open but is not the panel's preview, so the preview on a has to survive this
             // call.
             w.keepOpen(fileTab("b"));
             w.keepOpen(fileTab("a"));
             // a stopped being the preview in the call before, so the repeat finds nothing to end
             // and makes no second commit.
             w.keepOpen(fileTab("a"));
         },
         W({P("primary", {files, fa, fb})}, "primary")},
    };
}

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class WorkbenchPanelOperations : public WorkbenchTest {};

TEST_F(WorkbenchPanelOperations, Closing) { expectCases(closingCases()); }
TEST_F(WorkbenchPanelOperations, SplittingMovingAndPinning) { expectCases(placingCases()); }
TEST_F(WorkbenchPanelOperations, Resizing) { expectCases(resizeCases()); }
TEST_F(WorkbenchPanelOperations, History) { expectCases(historyCases()); }
TEST_F(WorkbenchPanelOperations, DetailsTogglesFocusAndPreviews) { expectCases(otherCases()); }

TEST_F(WorkbenchPanelOperations, CanSplitAnotherPanelsTabOrOneOfSeveral) {
    // The layout is stored encoded and then restored, so the checks run on a state that has been
    // through the saved form.
    storeLayout(encodeTakeoffWorkspaceLayout(
        W({P("primary", {files}), P("secondary", {lineItems, fa}), P("panel_1", {model})}, "primary")));
    auto notifier = restoredWorkbench();
    // Splitting a panel's sole tab off beside itself would leave that panel empty, so it is
    // refused. The same tab is accepted with secondary as the target, since it then really changes
    // place.
    EXPECT_FALSE(notifier->canSplit(files, "primary")) << "a panel's only tab";
    EXPECT_TRUE(notifier->canSplit(files, "secondary")) << "asked of another panel";
    EXPECT_TRUE(notifier->canSplit(fa, "secondary")) << "one of two";
    EXPECT_FALSE(notifier->canSplit(review, "primary")) << "no panel holds it";
    // Takes the row from three panels to four, which sets up the last check.
    notifier->splitRight("secondary");
    ASSERT_EQ(stateOf().panels.size(), 4u);
    // Line items now sits in the new panel and primary is another panel, the arrangement accepted
    // for files above, so the limit of four is what refuses it.
    EXPECT_FALSE(notifier->canSplit(lineItems, "primary")) << "four panels";
}

// Who holds a tab, by a plain search of the panels left to right.
int searchedHolder(const TakeoffWorkspaceState& state, const TakeoffWorkTab& tab) {
    // The leftmost panel wins when a tab is held twice, and the index has to agree with that. The
    // search reads just the tab lists, so a stale index cannot influence it.
    for (std::size_t p = 0; p < state.panels.size(); ++p) {
        if (state.panels[p].tabs.contains(tab)) return static_cast<int>(p);
    }
    return -1;
}

// Compares both lookups with the search, for tabs nobody holds too. An ASSERT here returns from
// this helper alone, so a caller that has to stop must ask for the failure itself.
void expectHoldersAsSearched(const TakeoffWorkspaceState& state, const std::vector<TakeoffWorkTab>& tabs,
                             const std::string& where) {
    for (const auto& tab : tabs) {
        const int searched = searchedHolder(state, tab);
        ASSERT_EQ(state.holders().of(tab), searched) << where << " " << tab.key();
        const auto* holder = state.panelFor(tab);
        // panelFor returns a pointer into the state's own panels, so subtracting data() gives the
        // panel's position; a null pointer becomes -1, the search's answer for a tab nobody holds.
        ASSERT_EQ(holder ? static_cast<int>(holder - state.panels.data()) : -1, searched) << where << " " << tab.key();
    }
}

// What a reader sees of a lazily forgetting state equals a state that forgot
// every closed tab at once (the reference, compacted after each operation).
void expectAsIfForgottenAtOnce(const TakeoffWorkspaceNotifier& lazy, const TakeoffWorkspaceNotifier& eager,
                               const std::vector<TakeoffWorkTab>& universe, const std::string& where) {
    // Both are references to the notifiers' current states, so no operation may run between the
    // comparisons.
    const TakeoffWorkspaceState& a = lazy.state();
    const TakeoffWorkspaceState& b = eager.state();
    // The lazy state may still carry entries of closed tabs, so its equality with the compacted
    // one must disregard them. The comparisons that follow check the history, the pages and the
    // saved form one by one.
    ASSERT_EQ(a, b) << where;
    ASSERT_EQ(a.openActivationHistory().items(), b.activationHistory.items()) << where;
    ASSERT_EQ(a.openDocumentPages().entries(), b.documentPages.entries()) << where;
    ASSERT_EQ(encodeTakeoffWorkspaceLayout(a), encodeTakeoffWorkspaceLayout(b)) << where;
    ASSERT_EQ(a.currentDocument(), b.currentDocument()) << where;
    for (const auto& tab : universe) {
        // Asks closed documents as well: a page left behind in the lazy state must not be readable
        // through pageOf.
        if (const auto* document = tab.document()) ASSERT_EQ(a.pageOf(*document), b.pageOf(*document)) << where;
    }
    // Leftovers must not turn a refused operation into a commit or the reverse. It also holds the
    // compaction to making no commit of its own, since that runs on one side after every step.
    ASSERT_EQ(lazy.revision(), eager.revision()) << where;
}

void forgetAtOnce(TakeoffWorkspaceNotifier& notifier) {
    // The compacted copy is complete before setState is entered, so this reference is not read
    // after the state it points to may have been replaced.
    const TakeoffWorkspaceState& state = notifier.state();
    notifier.setState(state.copyWith(
        {.activationHistory = state.openActivationHistory(), .documentPages = state.openDocumentPages()}));
}

TEST_F(WorkbenchPanelOperations, HoldersIndexMatchesASearchAfterAnySequence) {
    // The tool kinds come first and the documents after them. The document picker below depends on
    // that order.
    std::vector<TakeoffWorkTab> universe(allTakeoffWorkTabKinds.begin(), allTakeoffWorkTabKinds.end());
    // Five ids in two kinds make ten documents; the picker draws from exactly ten, so an added id
    // needs the number there changed too.
    for (const char* id : {"a", "b", "c", "d", "x"}) {
        universe.push_back(fileTab(id));
        universe.push_back(imageTab(id));
    }
    // Includes an id that no panel has, and the others are often absent too, so refused calls are
    // mixed in with the rest.
    const std::vector<std::string> ids{"primary", "secondary", "panel_1", "panel_2", "panel_3", "nope"};
    struct Run {
        unsigned seed;
        int steps;
    };
    int n = 0;
    // The seeds are fixed, so a failure repeats. The number in the storage names goes up once per
    // run, after both names are made, which gives each run its own pair.
    for (const Run run : {Run{1, 400}, Run{7, 400}, Run{42, 800}, Run{1234, 800}}) {
        auto notifier = restoredWorkbench("random" + std::to_string(n));
        auto eager = restoredWorkbench("eager" + std::to_string(n++));
        std::mt19937 random(run.seed);
        // The standard fixes the output of mt19937, so these draws are the same with every
        // library. The count must be above zero, as it is the divisor.
        auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
        auto tab = [&] { return universe[pick(universe.size())]; };
        auto document = [&] {
            // Skips the tool kinds at the front, which have no document; dereferencing document()
            // for one of them would be invalid.
            const TakeoffWorkTab t = universe[allTakeoffWorkTabKinds.size() + pick(10)];
            return *t.document();
        };
        auto panelId = [&] { return ids[pick(ids.size())]; };
        for (int step = 0; step < run.steps; ++step) {
            // Each operation draws its arguments in its captures, once. Drawing them inside the
            // body would give the two notifiers different operations.
            std::function<void(TakeoffWorkspaceNotifier&)> operation;
            // Values 0 to 15 have their own case and 16 falls to the default. A new case needs a
            // higher count, and that changes the sequence every seed produces.
            switch (pick(17)) {
                case 0: operation = [t = tab(), id = panelId()](auto& w) { w.show(t, {.panelId = id}); }; break;
                case 1: operation = [t = tab()](auto& w) { w.hide(t); }; break;
                case 2:
                    operation = [d = document(), preview = pick(2) == 0, side = pick(4) == 0](auto& w) {
                        w.openDocument(d, {.preview = preview, .toTheSide = side});
                    };
                    break;
                // Positions run from 0 to 5, often past the end of the target panel's list.
                case 3: operation = [t = tab(), id = panelId(), at = static_cast<int>(pick(6))](auto& w) { w.move(t, id, at); }; break;
                case 4:
                    operation = [t = tab(), id = panelId(), left = pick(2) == 0](auto& w) {
                        w.splitWith(t, id, left ? TakeoffSplitSide::left : TakeoffSplitSide::right);
                    };
                    break;
                case 5: operation = [t = tab()](auto& w) { w.closeOthers(t); }; break;
                case 6: operation = [t = tab()](auto& w) { w.closeToTheRight(t); }; break;
                case 7: operation = [id = panelId()](auto& w) { w.closeAll(id); }; break;
                case 8: operation = [id = panelId()](auto& w) { w.closePanel(id); }; break;
                case 9: operation = [id = panelId()](auto& w) { w.goBack(id); }; break;
                case 10: operation = [id = panelId()](auto& w) { w.goForward(id); }; break;
                case 11: operation = [t = tab()](auto& w) { w.togglePin(t); }; break;
                case 12: operation = [](auto& w) { w.showDetails(); }; break;
                // Pages, so that closed documents leave pages behind and come back.
                case 13:
                    // Pages run from 0 to 8, and 0 is also what a document with no remembered page
                    // reads as.
                    operation = [d = document(), page = static_cast<int>(pick(9))](auto& w) { w.setDocumentPage(d, page); };
                    break;
                case 14:
                    operation = [d = document(), page = static_cast<int>(pick(9)), preview = pick(2) == 0](auto& w) {
                        w.openDocument(d, {.page = page, .preview = preview});
                    };
                    break;
                case 15: operation = [t = tab()](auto& w) { w.show(t); }; break;
                // Positions 0 to 4, where 4 is past the end even of a full row.
                default: operation = [at = static_cast<int>(pick(5))](auto& w) { w.focusPanelAt(at); }; break;
            }
            operation(*notifier);
            operation(*eager);
            // Compacts the reference after every step; the other notifier keeps whatever closed
            // tabs leave behind, which is the difference under test.
            forgetAtOnce(*eager);
            const std::string where = "seed " + std::to_string(run.seed) + " step " + std::to_string(step);
            expectHoldersAsSearched(notifier->state(), universe, where);
            expectAsIfForgottenAtOnce(*notifier, *eager, universe, where);
            // The asserts in the helpers end just the helper. Without this line the run would go
            // on from a broken state and bury the first failure.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// Closing all, to the right or the others of a tab names no set of tabs to the
// strip: whatever the strip, pins (out of range too), active tab, preview and
// history, the panel must end as the kit's close of the set the operation
// names, and one the kit leaves as it was commits nothing.
TEST_F(WorkbenchPanelOperations, ClosingARunOfTabsEndsAsTheKitsCloseOfItsSet) {
    // The first panel holds the file library alone.
    const std::vector<TakeoffWorkTab> own{lineItems, model, details, fa, fb, fc, fd, ix};
    auto notifier = restoredWorkbench();
    std::mt19937 random(159);
    auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    for (int round = 0; round < 800; ++round) {
        std::vector<TakeoffWorkTab> tabs = own;
        // Unlike mt19937 itself, the way std::shuffle uses it is left to the library, so a round
        // number identifies the same strip just within one standard library.
        std::shuffle(tabs.begin(), tabs.end(), random);
        // Keeps 0 to 8 of the tabs, so the empty strip and the full one both occur.
        tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(pick(own.size() + 1)), tabs.end());
        // With n tabs the pin count runs from -1 to n + 1: for three tabs, from -1 to 4.
        TakeoffWorkPanelState panel = P("panel_1", tabs).pins(static_cast<int>(pick(tabs.size() + 3)) - 1);
        // The empty check comes first, so no tab is drawn from an empty list. About one strip in
        // four that has tabs still gets no active one.
        panel.activeTab = tabs.empty() || pick(4) == 0 ? std::nullopt : std::optional(tabs[pick(tabs.size())]);
        for (const auto& tab : tabs) {
            // A later hit replaces an earlier one, so the strip ends with one preview at most,
            // which may also be a pinned tab.
            if (tab.isDocument() && pick(3) == 0) panel.preview = *tab.document();
        }
        std::vector<TakeoffWorkTab> history = own;
        // Files belongs to the first panel, so the activation order can name a tab that is not in
        // the strip and must not be chosen as its successor.
        history.push_back(files);
        std::shuffle(history.begin(), history.end(), random);
        history.erase(history.begin() + static_cast<std::ptrdiff_t>(pick(history.size() + 1)), history.end());
        const auto start = W({P("primary", {files}), panel}, "primary", history);
        // Taken before the operation; the expected result is worked out from this copy and not
        // from the notifier.
        const TakeoffTabStrip strip = start.panels[1].strip();
        // Mostly one of the panel's tabs; else the first panel's or one nobody holds.
        const TakeoffWorkTab asked = !tabs.empty() && pick(5) != 0 ? tabs[pick(tabs.size())]
                                     : pick(2) == 0              ? TakeoffWorkTab(files)
                                                                 : TakeoffWorkTab(review);
        const std::size_t kind = pick(3);
        std::string where;
        TakeoffTabStrip expected;
        notifier->setState(start);
        // Read after the start state is set, so that the difference later counts the operation
        // alone.
        const int revision = notifier->revision();
        if (kind == 0) {
            // closeAll names its tabs as the unpinned ones; the kit's close of that set, using the
            // same activation order, is what the panel must match.
            const auto set = strip.unpinned();
            expected = strip.without({set.begin(), set.end()}, start.activationHistory);
            where = "closeAll";
            notifier->closeAll("panel_1");
        } else if (kind == 1) {
            const auto set = strip.rightOf(asked);
            expected = strip.without({set.begin(), set.end()}, start.activationHistory);
            where = "closeToTheRight of " + asked.key();
            notifier->closeToTheRight(asked);
        } else {
            const auto set = strip.othersOf(asked);
            // The third argument is the tab to front afterwards, because closing the others
            // activates the tab that was asked about.
            expected = strip.without({set.begin(), set.end()}, start.activationHistory, asked);
            where = "closeOthers of " + asked.key();
            notifier->closeOthers(asked);
        }
        where += ", round " + std::to_string(round);
        const TakeoffWorkspaceState& after = notifier->state();
        // closeAll names a panel and not a tab, so this check does not concern it. For the other
        // two, the expected strip is meaningless when the strip does not hold the tab.
        if (kind != 0 && !strip.tabs().contains(asked)) {
            // Another panel's tab is that panel's to close; one nobody holds closes nothing.
            if (asked != TakeoffWorkTab(files)) ASSERT_EQ(notifier->revision(), revision) << where;
            ASSERT_EQ(after.panels.back().tabs.items(), strip.tabs().items()) << where;
            continue;
        }
        const bool changed = !expected.sameAs(strip);
        ASSERT_EQ(notifier->revision(), revision + (changed ? 1 : 0)) << where;
        // Has to come before the check for emptiness: a panel that was empty from the start is
        // unchanged and stays, while one that the close emptied goes.
        if (!changed) continue;
        if (expected.isEmpty()) {
            ASSERT_EQ(after.panels.size(), 1u) << where << ": the emptied panel goes";
            continue;
        }
        ASSERT_EQ(after.panels.size(), 2u) << where;
        const TakeoffWorkPanelState& closed = after.panels[1];
        ASSERT_EQ(closed.tabs.items(), expected.tabs().items()) << where;
        ASSERT_EQ(closed.activeTab, expected.active()) << where;
        ASSERT_EQ(closed.pinnedCount, expected.pinnedCount()) << where;
        const auto* preview = expected.preview() ? expected.preview()->document() : nullptr;
        ASSERT_EQ(closed.preview, preview ? std::optional(*preview) : std::nullopt) << where;
    }
}

// A step through a panel's history asks who holds each entry's tab: through
// the row's index when the state has one, else by one pass over the panels
// that ends once every asked tab is found. Both must end alike, whatever the
// entries: this panel's tabs, other panels', closed documents and tool views,
// the current position, and rows of more documents than fit in place.
TEST_F(WorkbenchPanelOperations, SteppingThroughHistoryEndsAlikeWithOrWithoutTheIndex) {
    std::vector<TakeoffWorkTab> universe(allTakeoffWorkTabKinds.begin(), allTakeoffWorkTabKinds.end());
    // Enough documents that the crowded rounds go far beyond the tool views, at around three
    // hundred tabs in a row.
    for (int i = 0; i < 300; ++i) universe.push_back(fileTab("h" + std::to_string(i)));
    auto scanned = restoredWorkbench("scanned");
    auto indexed = restoredWorkbench("indexed");
    std::mt19937 random(1159);
    auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    const std::vector<std::string> ids{"primary", "secondary", "panel_1", "panel_2"};
    for (int round = 0; round < 600; ++round) {
        // Mostly a few tabs; some rounds hold nearly every document.
        const std::size_t held = round % 10 == 0 ? universe.size() - pick(20) : 1 + pick(24);
        std::vector<TakeoffWorkTab> tabs = universe;
        std::shuffle(tabs.begin(), tabs.end(), random);
        tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(held), tabs.end());
        TakeoffWorkspaceState start;
        // One to four panels, the sizes a row can have.
        const std::size_t count = 1 + pick(4);
        start.panels.resize(count);
        for (std::size_t p = 0; p < count; ++p) start.panels[p].id = ids[p];
        std::vector<std::vector<TakeoffWorkTab>> lists(count);
        // Each tab goes to one panel, so a holder is unambiguous; some panels may end up with no
        // tab.
        for (const auto& tab : tabs) lists[pick(count)].push_back(tab);
        for (std::size_t p = 0; p < count; ++p) {
            // The active tab must be picked before the next statement moves the list away.
            if (!lists[p].empty()) start.panels[p].activeTab = lists[p][pick(lists[p].size())];
            start.panels[p].tabs = TakeoffTabList(std::move(lists[p]));
        }
        // A reference into the panel vector, so the vector must not be resized while it is in use.
        auto& here = start.panels[pick(count)];
        std::vector<TakeoffNavigationEntry> walked;
        // Up to fifty entries, the length at which the lists are capped.
        const std::size_t length = pick(51);
        for (std::size_t e = 0; e < length; ++e) {
            const bool own = !here.tabs.empty() && pick(3) == 0;
            const TakeoffWorkTab tab = own ? here.tabs[pick(here.tabs.size())] : universe[pick(universe.size())];
            walked.push_back({tab, static_cast<int>(pick(3))});
        }
        // A step begins at the end of the list. Half of the time the last entry is made the
        // current position, page 0 as this state remembers no pages, so the walk has to skip it.
        if (here.activeTab && !walked.empty() && pick(2) == 0) walked.back() = {*here.activeTab, 0};
        const bool forward = pick(2) == 0;
        (forward ? here.forward : here.back) = TakeoffNavigationList(std::move(walked));
        start.focusedPanelId = start.panels[0].id;
        const std::string panelId = here.id;

        scanned->setState(start);
        // The index is made on a separate copy. Asking start itself for its holders before it is
        // handed over would give both notifiers an index.
        TakeoffWorkspaceState withIndex = start;
        (void)withIndex.holders();
        indexed->setState(withIndex);
        const std::string where = "round " + std::to_string(round);
        // These two checks establish that the notifiers really start out differently; otherwise
        // the comparison would run one path twice.
        ASSERT_FALSE(scanned->state().holdersIndex) << where;
        ASSERT_TRUE(indexed->state().holdersIndex) << where;
        if (forward) {
            scanned->goForward(panelId);
            indexed->goForward(panelId);
        } else {
            scanned->goBack(panelId);
            indexed->goBack(panelId);
        }
        ASSERT_EQ(scanned->state(), indexed->state()) << where;
        // The sizes are compared first so that one index is valid for both rows in the loop.
        ASSERT_EQ(scanned->state().panels.size(), indexed->state().panels.size()) << where;
        for (std::size_t p = 0; p < scanned->state().panels.size(); ++p) {
            // The navigation lists are compared entry by entry, as the two paths could reach the
            // same tab and still drop different stale entries.
            ASSERT_EQ(scanned->state().panels[p].back.items(), indexed->state().panels[p].back.items()) << where;
            ASSERT_EQ(scanned->state().panels[p].forward.items(), indexed->state().panels[p].forward.items()) << where;
        }
        // Comes after the step because it asks the state for its holders, which makes the index
        // this notifier was meant to do without.
        expectHoldersAsSearched(scanned->state(), universe, where);
    }
}

TEST(TakeoffTabHoldersTest, FirstHolderWinsAndAChangedRowIsSearchedAnew) {
    const std::vector<TakeoffWorkTab> tabs{files, lineItems, model, fa, fb, ix};
    // A tab held twice (never made by an operation) goes to its first holder.
    TakeoffWorkspaceState twice = W({P("primary", {files, fa}), P("secondary", {fa, lineItems})}, "primary");
    // Also makes the index inside twice, so the copy taken next starts out with an index that fits
    // the old lists.
    expectHoldersAsSearched(twice, tabs, "held twice");
    // The index was made for the old lists; a copy whose panel took another list must not read it.
    TakeoffWorkspaceState changed = twice;
    // Lists assigned directly, without any operation, so the lookup itself has to notice that the
    // index no longer fits.
    changed.panels[1].tabs = TakeoffTabList{model, ix};
    expectHoldersAsSearched(changed, tabs, "a list replaced after the index was made");
    changed.panels.pop_back();
    expectHoldersAsSearched(changed, tabs, "a panel dropped");
    // The original must still answer from its own lists: ix came into the copy alone.
    EXPECT_EQ(twice.holders().of(ix), -1);
    // More documents than the index keeps in place while it sizes its window.
    std::vector<TakeoffWorkTab> many;
    // m0 to m299 go left and m290 to m589 right. The ten from m290 to m299 are held twice and
    // belong to primary, and the ten from m590 on are held by nobody and must give -1.
    for (int i = 0; i < 600; ++i) many.push_back(fileTab("m" + std::to_string(i)));
    std::vector<TakeoffWorkTab> left(many.begin(), many.begin() + 300);
    std::vector<TakeoffWorkTab> right(many.begin() + 290, many.begin() + 590);
    right.push_back(files);
    const TakeoffWorkspaceState crowded = W({P("primary", left), P("secondary", right)}, "primary");
    // Added after the two halves were copied, so that the tool view at the end of the crowded
    // right panel is looked up as well.
    many.push_back(files);
    expectHoldersAsSearched(crowded, many, "six hundred documents");
}

// The text holds the whole key with its kind, so two tabs with the same id can be told apart in a
// failure message.
TEST(TakeoffDocumentTabText, NamesTheKey) {
    EXPECT_EQ(fileTab("x").toString(), "TakeoffDocumentTab(file:x)");
    EXPECT_EQ(imageTab("x").toString(), "TakeoffDocumentTab(image:x)");
}

}  // namespace panel_operations
