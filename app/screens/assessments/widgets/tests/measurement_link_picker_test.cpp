// The measurement picker: its labels, search and grouping, its rows and what it returns.
#include "app/screens/assessments/widgets/measurement_link_picker.h"

#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/widgets/tests/dialog_host.h"
#include "app/services/api/assessment_measurements_api.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/color/color_scheme.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtest/gtest.h>

namespace {

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

// Positional initialisers fill this in order, and a trailing field that is left out takes its
// default. So a fixture that stops early still has the mark "0x1"; a measurement without a mark
// needs an explicit std::nullopt there, while {} in the fileName place simply means no name.
struct Fixture {
    std::string id;
    std::string label;
    std::optional<std::string> file;
    std::optional<std::int64_t> page;
    std::optional<std::string> layer;
    std::optional<std::string> fileName = std::nullopt;
    std::optional<std::string> mark = std::string("0x1");
    std::string unit = "m";
    double value = 2;
};

// Builds the list item by hand so that its own fields and its source anchor agree on annotation
// id, file and page.
AssessmentMeasurementListItem measurement(const Fixture& f) {
    AssessmentMeasurementListItem m;
    m.id = f.id;
    m.label = f.label;
    m.value = f.value;
    m.hasValue = true;
    m.unit = f.unit;
    m.sourceFileUID = f.file;
    m.sourcePage = f.page;
    m.layer = f.layer;
    // The id is appended to keep annotation ids distinct: mark "0x" with id "m5" gives "0xm5",
    // which is what a test must put among the pending ids to hit that row. Without a mark the
    // stored id stays unset.
    if (f.mark) m.storedAnnotationId = *f.mark + f.id;
    vondi::SourceAnchor anchor("s-" + f.id, "key-" + f.id);
    anchor.annotationId = m.storedAnnotationId;
    anchor.fileId = f.file;
    if (f.fileName) anchor.fileName = *f.fileName;
    anchor.pageNumber = f.page;
    // An anchor is attached only when it carries a mark or a file name. A fixture with neither has
    // no anchors at all, and one with just a file name has an anchor without an annotation id.
    if (f.mark || f.fileName) m.sourceAnchors.push_back(anchor);
    return m;
}

std::vector<AssessmentMeasurementListItem> measurements(const std::vector<Fixture>& fixtures) {
    std::vector<AssessmentMeasurementListItem> out;
    for (const auto& f : fixtures) out.push_back(measurement(f));
    return out;
}

// Two files, both with a page 3; pages 0 and none under "No page"; layers with
// upper and lower case and "No layer" among them.
std::vector<AssessmentMeasurementListItem> estate() {
    // The input order is deliberately not the expected order: the f2 item comes first and must end
    // up last. "h" has a layer really called "No layer" and "i" a blank one, and both have to land
    // in the same group. Only "a" and "c" have a file name, which decides which headings can show
    // one.
    return measurements({
        {"a", "wall", "f2", 3, "Walls", "Plan B.pdf"},
        {"b", "Zinc", "f1", 3, "walls"},
        {"c", "Attic", "f1", 3, "Walls", "Ground plan.pdf"},
        {"d", "Floor", "f1", 0, std::nullopt},
        {"e", "Roof", "f1", std::nullopt, "  Roof  "},
        {"f", "apex", "f1", 3, "Walls"},
        {"g", "Door", "f1", 3, "Openings"},
        {"h", "Skirting", "f1", 3, "No layer"},
        {"i", "Beam", "f1", 3, "  "},
    });
}

// "<heading>" then "  <layer>: <labels>" per layer group.
std::vector<std::string> outline(const std::vector<measurement_picker::PageGroup>& pages) {
    // Flattening the groups to text lets one comparison cover headings, layer order and label
    // order together. The groups hold pointers to measurements, so the labels are copied out here.
    std::vector<std::string> out;
    for (const auto& page : pages) {
        out.push_back(page.label);
        for (const auto& layer : page.layers) {
            std::string line = "  " + layer.label + ":";
            for (const auto* m : layer.measurements) line += " " + m->label;
            out.push_back(line);
        }
    }
    return out;
}

// The key is the file id, a bar and the page text, so page 3 of f1 and page 3 of f2 stay apart,
// and a missing file id leaves nothing before the bar. Zero, negative and absent pages all read
// "No page", and layer names are trimmed before the blank check.
TEST(MeasurementPickerLabels, LayerPageAndKey) {
    struct Case {
        Fixture fixture;
        std::string layer, page, key;
    } cases[] = {
        {{"1", "x", "f1", 3, "  Walls "}, "Walls", "Page 3", "f1|Page 3"},
        {{"2", "x", "f1", 1, ""}, "No layer", "Page 1", "f1|Page 1"},
        {{"3", "x", "f1", 0, "   "}, "No layer", "No page", "f1|No page"},
        {{"4", "x", std::nullopt, std::nullopt, std::nullopt}, "No layer", "No page", "|No page"},
        {{"5", "x", "f9", -2, "L"}, "L", "No page", "f9|No page"},
    };
    for (const auto& c : cases) {
        const auto m = measurement(c.fixture);
        EXPECT_EQ(measurement_picker::layerLabel(m), c.layer) << c.fixture.id;
        EXPECT_EQ(measurement_picker::pageText(m), c.page) << c.fixture.id;
        EXPECT_EQ(measurement_picker::pageKey(m), c.key) << c.fixture.id;
    }
    // The count appears only from two upwards; none and one share the plain text.
    EXPECT_EQ(measurement_picker::linkButtonText(0), "Link");
    EXPECT_EQ(measurement_picker::linkButtonText(1), "Link");
    EXPECT_EQ(measurement_picker::linkButtonText(2), "Link 2");
    // The first argument says whether the job has measurements. When it is false the query is
    // ignored; when true the query is quoted as typed, with its spaces.
    EXPECT_EQ(measurement_picker::emptyNote(false, " x "), "This job has no measurements yet.");
    EXPECT_EQ(measurement_picker::emptyNote(true, " x "), "No measurement matches \" x \".");
}

// Each query goes through the reusable index and through the free function, and both must give the
// same outline. Headings are made from the measurements that matched: "walls" keeps Attic, whose
// anchor names Ground plan.pdf, while "zinc" and "door" leave only items without a file name and
// so show a bare "Page 3".
TEST(MeasurementPickerGrouping, SortsGroupsAndSearches) {
    const auto all = estate();
    struct Case {
        std::string query;
        std::vector<std::string> outline;
    } cases[] = {
        // File ids, then pages, then layers and labels by character codes:
        // upper case first, "No layer" among the layers by its letters.
        {"",
         {"No page", "  No layer: Floor", "  Roof: Roof", "Ground plan.pdf · Page 3",
          "  No layer: Beam Skirting", "  Openings: Door", "  Walls: Attic apex", "  walls: Zinc", "Plan B.pdf · Page 3",
          "  Walls: wall"}},
        {"   ", {"No page", "  No layer: Floor", "  Roof: Roof", "Ground plan.pdf · Page 3",
                 "  No layer: Beam Skirting", "  Openings: Door", "  Walls: Attic apex", "  walls: Zinc",
                 "Plan B.pdf · Page 3", "  Walls: wall"}},
        // Layer, case-blind, trimmed.
        {" WALLS ", {"Ground plan.pdf · Page 3", "  Walls: Attic apex", "  walls: Zinc", "Plan B.pdf · Page 3",
                     "  Walls: wall"}},
        // The file name; the group still takes the first file name it meets.
        {"plan b", {"Plan B.pdf · Page 3", "  Walls: wall"}},
        // Page text.
        {"no page", {"No page", "  No layer: Floor", "  Roof: Roof"}},
        // A heading without any file name among its measurements.
        {"zinc", {"Page 3", "  walls: Zinc"}},
        {"door", {"Page 3", "  Openings: Door"}},
        {"nothing like it", {}},
    };
    // One index answers all the queries in turn, so a query that changed its contents would spoil
    // the cases after it.
    measurement_picker::Index index(all);
    for (const auto& c : cases) {
        EXPECT_EQ(outline(index.grouped(c.query)), c.outline) << "query '" << c.query << "'";
        EXPECT_EQ(outline(measurement_picker::grouped(all, c.query)), c.outline) << "query '" << c.query << "'";
    }
    // The free match agrees with the index for each measurement.
    for (const auto& m : all) {
        // A query of spaces normalises to one that matches everything, the same as no search.
        EXPECT_TRUE(measurement_picker::matches(m, measurement_picker::normaliseQuery("  ")));
        // "Plan" is found in "Plan B.pdf" and, regardless of case, in "Ground plan.pdf"; no other
        // fixture has the word in its label, layer or page text.
        EXPECT_EQ(measurement_picker::matches(m, measurement_picker::normaliseQuery("Plan")),
                  m.id == "a" || m.id == "c") << m.id;
    }
    // An empty group has no measurement to take a page from, so its heading is empty.
    EXPECT_EQ(measurement_picker::pageLabel({}), "");
}

// A different unit is only a warning and leaves the row tickable, while an existing link, a
// pending link or a missing mark each block it. The notes are joined in a fixed order, as the last
// case shows with two of them. Whole values print without decimals, and 2.5 prints as 2.50.
TEST(MeasurementPickerRows, FlagsAndSubtitles) {
    struct Case {
        const char* name;
        Fixture fixture;
        std::optional<std::string> lineItemUnit;
        // The two sets use different keys: linked holds measurement ids, awaiting holds annotation
        // ids. With mark "0x" and id "1" the awaiting key is "0x1".
        std::set<std::string> linked, awaiting;
        std::string subtitle;
        bool tickable;
    } cases[] = {
        {"same unit after normalising", {"1", "x", "f", 1, "L", {}, "0x", "m"}, "lm", {}, {}, "2 m", true},
        {"different unit", {"1", "x", "f", 1, "L", {}, "0x", "m2", 2.5}, "m", {}, {}, "2.50 m2 · different unit", true},
        {"no line item unit", {"1", "x", "f", 1, "L", {}, "0x", "m2"}, std::nullopt, {}, {}, "2 m2", true},
        {"no measurement unit", {"1", "x", "f", 1, "L", {}, "0x", ""}, "m", {}, {}, "2", true},
        {"already linked", {"1", "x", "f", 1, "L", {}, "0x", "m"}, "m", {"1"}, {}, "2 m · already linked", false},
        {"awaiting", {"1", "x", "f", 1, "L", {}, "0x", "m"}, "m", {}, {"0x1"}, "2 m · link awaiting review", false},
        {"no mark", {"1", "x", "f", 1, "L", {}, std::nullopt, "m2"}, "m", {}, {"0x1"},
         "2 m2 · different unit · no mark on a drawing to link", false},
    };
    for (const auto& c : cases) {
        const auto m = measurement(c.fixture);
        // rowFacts is given a line item unit that is already normalised, which is why "lm" matches
        // a measurement in "m". The empty string stands for no unit and raises no flag, even
        // against "m2".
        const auto unit = c.lineItemUnit ? normalizeMeasurementUnit(*c.lineItemUnit) : std::string();
        const auto facts = measurement_picker::rowFacts(m, c.linked, c.awaiting, unit);
        EXPECT_EQ(measurement_picker::rowSubtitle(m, facts), c.subtitle) << c.name;
        EXPECT_EQ(facts.tickable(), c.tickable) << c.name;
    }
    vondi::ColorScheme scheme;
    scheme.tertiary = 0xFF112233;
    scheme.secondary = 0xFF445566;
    EXPECT_EQ(measurement_picker::differentUnitColour(scheme), 0xFF112233u);
    // A tertiary of zero counts as not set, and the secondary colour takes its place.
    scheme.tertiary = 0;
    EXPECT_EQ(measurement_picker::differentUnitColour(scheme), 0xFF445566u);
}

// Opens the real dialog on a host window and reads it back by widget name. The scope is built from
// the container, so the container has to be declared before it.
class PickerDialog : public ::testing::Test {
protected:
    // The returned future stays pending while the dialog is open, so a test acts on the widgets
    // first and only then runs it to completion. Waiting for the search field, then for idle,
    // means the callers can look widgets up straight away.
    engine::Future<std::optional<std::vector<std::string>>> open(MeasurementLinkPickerInput input) {
        auto result = showMeasurementLinkPicker(*host.view, scope.ref(), std::move(input));
        pumpUntil([&] { return findByName(*host.window, "measurement_pick_search") != nullptr; });
        testing_support::pumpUntilIdle();
        return result;
    }
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*host.window, name));
        // A label that is missing or not mapped reads as empty, so a hidden note and no note
        // compare equal.
        return label && label->get_mapped() ? label->get_text().raw() : "";
    }
    // Headings, captions and row titles as listed.
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        auto* list = dynamic_cast<Gtk::ListBox*>(findByName(*host.window, "measurement_pick_list"));
        // A list that is not mapped counts as empty whatever rows it may hold, because the tests
        // compare what the user sees.
        if (!list || !list->get_mapped()) return out;
        for (auto* row : list->get_children()) {
            for (auto* w : testing_support::widgetTree(*row)) {
                const std::string name = w->get_name();
                // The cast below is unchecked, so widgets with these name prefixes must be labels.
                // Subtitles have their own prefix and stay out of the result.
                if (name.starts_with("measurement_pick_page_") || name.starts_with("measurement_pick_layer_") ||
                    name.starts_with("measurement_pick_title_")) {
                    out.push_back(static_cast<Gtk::Label*>(w)->get_text());
                }
            }
        }
        return out;
    }
    Gtk::CheckButton* check(const std::string& id) {
        return dynamic_cast<Gtk::CheckButton*>(findByName(*host.window, "measurement_pick_check_" + id));
    }
    MeasurementLinkPicker* picker() {
        return dynamic_cast<MeasurementLinkPicker*>(findByName(*host.window, "measurement_link_picker"));
    }
    // Dereferences the lookup directly, so call it only while the picker is open.
    Gtk::Button& linkButton() { return *dynamic_cast<Gtk::Button*>(findByName(*host.window, "measurement_pick_link")); }

    link_dialog_testing::DialogHost host;
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
};

TEST_F(PickerDialog, ShowsGroupsAndNotesAndFocusesTheSearch) {
    auto result = open({.measurements = estate(), .alreadyLinkedIds = {}, .pendingAnnotationIds = {},
                        .lineItemUnit = std::nullopt});
    EXPECT_NE(testing_support::findLabelByText(*host.window, "Add measurement"), nullptr);
    auto* entry = dynamic_cast<Gtk::SearchEntry*>(findByName(*host.window, "measurement_pick_search"));
    EXPECT_TRUE(entry->is_focus());
    EXPECT_EQ(entry->get_placeholder_text(), "Search by name, layer or page...");
    EXPECT_EQ(listed(), (std::vector<std::string>{"No page", "No layer", "Floor", "Roof", "Roof",
                                                  "Ground plan.pdf · Page 3", "No layer", "Beam", "Skirting", "Openings",
                                                  "Door", "Walls", "Attic", "apex", "walls", "Zinc",
                                                  "Plan B.pdf · Page 3", "Walls", "wall"}));
    struct Case {
        std::string query;
        std::vector<std::string> listed;
        std::string note;
    } cases[] = {
        {"zin", {"Page 3", "walls", "Zinc"}, ""},
        {"  qq ", {}, "No measurement matches \"  qq \"."},
        {"door", {"Page 3", "Openings", "Door"}, ""},
    };
    for (const auto& c : cases) {
        entry->set_text(c.query);
        // The filtered list need not be ready when set_text returns, so the list and the note are
        // polled together. The "door" case after the one without matches also shows that the list
        // comes back once the note is gone.
        EXPECT_TRUE(pumpUntil([&] { return listed() == c.listed && text("measurement_pick_empty_note") == c.note; }))
            << c.query << ": " << listed().size() << " listed, note " << text("measurement_pick_empty_note");
    }
    testing_support::tap(*findByName(*host.window, "measurement_pick_cancel"));
    // Cancelling completes with no value, which differs from a list with nothing in it.
    EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);

    // No measurements at all: the same note whatever the query.
    auto none = open({});
    EXPECT_EQ(text("measurement_pick_empty_note"), "This job has no measurements yet.");
    dynamic_cast<Gtk::SearchEntry*>(findByName(*host.window, "measurement_pick_search"))->set_text("wall");
    // The note reads the same before and after this search, so it cannot tell when the text has
    // been handled. Waiting on the picker's own query makes the next check meaningful.
    EXPECT_TRUE(pumpUntil([&] { return picker() && picker()->query() == "wall"; }));
    EXPECT_EQ(text("measurement_pick_empty_note"), "This job has no measurements yet.");
    EXPECT_FALSE(linkButton().is_sensitive());
    testing_support::tap(*findByName(*host.window, "measurement_pick_cancel"));
    EXPECT_EQ(testing_support::runUntilComplete(none), std::nullopt);
}

TEST_F(PickerDialog, TicksInOrderAndReturnsOnlyTheTickable) {
    // The line item below is in "lm", so m1 in "m" and m3 in "lm" both fit and m2 in "m2" is
    // flagged. m4, m5 and m6 are each blocked for a different reason: linked, awaiting and without
    // a mark.
    auto all = measurements({
        {"m1", "Wall", "f1", 1, "A", "Plan.pdf", "0x", "m"},
        {"m2", "Floor", "f1", 1, "A", {}, "0x", "m2"},
        {"m3", "Roof", "f1", 1, "A", {}, "0x", "lm"},
        {"m4", "Linked", "f1", 1, "B", {}, "0x", "m"},
        {"m5", "Waiting", "f1", 1, "B", {}, "0x", "m"},
        {"m6", "Loose", "f1", 1, "B", {}, std::nullopt, "m"},
    });
    auto result = open({.measurements = all, .alreadyLinkedIds = {"m4"}, .pendingAnnotationIds = {"0xm5"},
                        .lineItemUnit = std::string("lm")});
    EXPECT_EQ(linkButton().get_label(), "Link");
    EXPECT_FALSE(linkButton().is_sensitive());
    // Linked and awaiting rows show a tick that cannot be changed. Those ticks are not part of the
    // selection: the button above is still disabled and shows no count.
    for (const char* id : {"m4", "m5"}) {
        EXPECT_TRUE(check(id)->get_active()) << id;
        EXPECT_FALSE(check(id)->is_sensitive()) << id;
    }
    EXPECT_FALSE(check("m6")->get_active());
    EXPECT_FALSE(check("m6")->is_sensitive());
    EXPECT_EQ(text("measurement_pick_subtitle_m6"), "2 m · no mark on a drawing to link");
    EXPECT_EQ(text("measurement_pick_subtitle_m3"), "2 lm");
    EXPECT_EQ(text("measurement_pick_subtitle_m2"), "2 m2 · different unit");
    // The flag's colour: the theme's tertiary (or its stand-in).
    auto* flagged = dynamic_cast<Gtk::Label*>(findByName(*host.window, "measurement_pick_subtitle_m2"));
    const auto colour = flagged->get_style_context()->get_color(flagged->get_state_flags());
    const auto tertiary = measurement_picker::differentUnitColour(*flagged);
    // Gtk gives channels from 0 to 1, and the cast truncates, so 0.5 is added to round to the
    // nearest byte. The packed colour has red in bits 16 to 23 and blue in the lowest eight.
    EXPECT_EQ(static_cast<int>(colour.get_red() * 255 + 0.5), static_cast<int>((tertiary >> 16) & 0xFF));
    EXPECT_EQ(static_cast<int>(colour.get_blue() * 255 + 0.5), static_cast<int>(tertiary & 0xFF));

    // Rows tick by a tap on the row or on the box; the order is the order ticked.
    testing_support::tap(*findByName(*host.window, "measurement_pick_m3"));
    EXPECT_TRUE(pumpUntil([&] { return check("m3")->get_active(); }));
    EXPECT_EQ(linkButton().get_label(), "Link");
    EXPECT_TRUE(linkButton().is_sensitive());
    testing_support::tap(*check("m1"));
    EXPECT_TRUE(pumpUntil([&] { return linkButton().get_label() == "Link 2"; }));
    testing_support::tap(*check("m2"));
    // Unticking drops m1 from its place and ticking it again appends it: m3 m1 m2 becomes m3 m2,
    // then m3 m2 m1.
    testing_support::tap(*check("m1"));
    testing_support::tap(*check("m1"));
    EXPECT_TRUE(pumpUntil([&] { return linkButton().get_label() == "Link 3"; }));
    // A tap on a row that cannot be ticked changes nothing.
    testing_support::tap(*findByName(*host.window, "measurement_pick_m6"));
    testing_support::tap(*findByName(*host.window, "measurement_pick_m4"));
    // Lets any pending work run first, so that a late change to the selection would show in the
    // label.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(linkButton().get_label(), "Link 3");

    // Hidden by the search, still ticked and returned.
    dynamic_cast<Gtk::SearchEntry*>(findByName(*host.window, "measurement_pick_search"))->set_text("roof");
    EXPECT_TRUE(pumpUntil([&] { return findByName(*host.window, "measurement_pick_m1") == nullptr; }));
    EXPECT_TRUE(check("m3")->get_active());
    testing_support::tap(linkButton());
    // m2 and m1 come back although the search has hidden their rows, and m4 and m5 do not although
    // their boxes were ticked.
    EXPECT_EQ(testing_support::runUntilComplete(result), (std::vector<std::string>{"m3", "m2", "m1"}));
}

// A long list is made in steps as it scrolls; every row is reachable.
TEST_F(PickerDialog, ALongListFillsAsItScrolls) {
    std::vector<Fixture> many;
    // Starting at 1000 keeps every number four digits long, so sorting the labels as text gives
    // the numeric order and n299 is the last row.
    for (int n = 0; n < 300; ++n) many.push_back({"n" + std::to_string(n), "Row " + std::to_string(1000 + n), "f1", 1, "A"});
    auto result = open({.measurements = measurements(many), .alreadyLinkedIds = {}, .pendingAnnotationIds = {},
                        .lineItemUnit = std::nullopt});
    auto* shown = picker();
    ASSERT_NE(shown, nullptr);
    // The full list is 302 entries: 300 rows, one page heading and one layer caption. Having fewer
    // right after opening shows that it is not all built at once.
    EXPECT_LT(shown->builtEntries(), 302u);
    // A list box does not scroll by itself, so a viewport sits between it and the scrolled window;
    // hence two parents up.
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*host.window, "measurement_pick_list")->get_parent()->get_parent());
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    // The limit on rounds ends the test if the list grows too slowly to finish.
    for (int round = 0; round < 20 && shown->builtEntries() < 302u; ++round) {
        const std::size_t before = shown->builtEntries();
        // Scrolled only once laid out: before that the end is at the top.
        ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); })) << round;
        const double upper = adjustment->get_upper();
        adjustment->set_value(upper - adjustment->get_page_size());
        ASSERT_TRUE(pumpUntil([&] { return shown->builtEntries() > before; })) << round;
        // The new rows lengthen the list once they are allocated.
        if (shown->builtEntries() < 302u) ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() > upper; }));
    }
    EXPECT_EQ(shown->builtEntries(), 302u);
    EXPECT_NE(findByName(*host.window, "measurement_pick_n299"), nullptr);
    GWeakRef scrollState;
    g_weak_ref_init(&scrollState, adjustment->gobj());
    // The test's own reference has to go first, or the adjustment would outlive the dialog because
    // of the test itself.
    adjustment.reset();
    testing_support::tap(*findByName(*host.window, "measurement_pick_cancel"));
    EXPECT_EQ(testing_support::runUntilComplete(result), std::nullopt);
    // Nothing of the closed picker stays behind.
    EXPECT_TRUE(pumpUntil([&] {
        // g_weak_ref_get returns a strong reference when the object is still alive, so each poll
        // must release it or the check would keep the adjustment alive.
        gpointer held = g_weak_ref_get(&scrollState);
        if (held) g_object_unref(held);
        return held == nullptr;
    }));
    // The weak reference lives on the stack and must be cleared before it goes out of scope.
    g_weak_ref_clear(&scrollState);
}

}  // namespace
