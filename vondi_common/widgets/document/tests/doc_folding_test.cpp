// Folded lists and their column, record lists, field rows, sections and
// disclosures.
#include "doc_test_support.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <atk/atk.h>

#include <algorithm>
#include <utility>

using namespace vondi;
using document_test::block;
using document_test::DocWidgetTest;
using document_test::styleColor;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::tap;

namespace {

std::string toggleText(Gtk::Widget& root) {
    auto* label = dynamic_cast<Gtk::Label*>(findByName(root, "doc_fold_toggle_label"));
    return label ? label->get_text() : "";
}

// A folding list whose builder notes what it was asked to show.
struct Probe {
    int shown = -1;
    bool toggle = false;
    DocFoldedListInputs inputs(int count, int preview) {
        return {count, preview, Gtk::ALIGN_START, [this](int n, Gtk::Widget* t) -> Gtk::Widget* {
                    shown = n;
                    toggle = t != nullptr;
                    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                    if (t) box->pack_start(*t, Gtk::PACK_SHRINK);
                    return box;
                }};
    }
};

}  // namespace

TEST_F(DocWidgetTest, FoldedListsShowAPreviewAndToggleTheRest) {
    Probe probe;
    auto& list = show(Gtk::manage(new DocFoldedList(probe.inputs(7, 6))));
    EXPECT_EQ(probe.shown, 6);
    EXPECT_EQ(toggleText(list), "Show all 7");
    EXPECT_EQ(docIconCodePoint(*findByName(list, "doc_fold_toggle_chevron")), 0xE06Du);
    tap(*list.toggle());
    EXPECT_EQ(probe.shown, 7);
    EXPECT_EQ(toggleText(list), "Show fewer");
    EXPECT_EQ(docIconCodePoint(*findByName(list, "doc_fold_toggle_chevron")), 0xE070u);
    // Keys work too: the toggle is a button.
    list.toggle()->grab_focus();
    testing_support::InputDriver::of(list).key(GDK_KEY_space);
    EXPECT_EQ(probe.shown, 6);
    EXPECT_TRUE(list.toggle()->is_focus());

    tap(*list.toggle());
    list.setInputs(probe.inputs(9, 6));
    EXPECT_TRUE(list.expanded());
    EXPECT_EQ(probe.shown, 9);
    EXPECT_EQ(toggleText(list), "Show fewer");

    for (const auto& [count, preview] : {std::pair{6, 6}, {0, 6}}) {
        list.setInputs(probe.inputs(count, preview));
        EXPECT_EQ(probe.shown, count);
        EXPECT_FALSE(probe.toggle);
        EXPECT_EQ(list.toggle(), nullptr);
    }
    // A negative preview counts as none.
    auto& negative = *Gtk::manage(new DocFoldedList(probe.inputs(3, -2)));
    EXPECT_EQ(probe.shown, 0);
    EXPECT_EQ(toggleText(negative), "Show all 3");
    delete &negative;
}

TEST_F(DocWidgetTest, AFoldedColumnSpacesItsChildrenAndPutsTheToggleRightAfter) {
    std::vector<Gtk::Widget*> children{block(10, 20), block(10, 20), block(10, 20)};
    auto& list = show(DocFoldedList::column(children, {.previewCount = 2, .spacing = 4, .key = "fold_column"}));
    EXPECT_EQ(findByName(*window().get_child(), "fold_column"), &list);
    const auto a = inWindow(*children[0]);
    const auto b = inWindow(*children[1]);
    EXPECT_EQ(b.get_y() - (a.get_y() + a.get_height()), 4);
    EXPECT_EQ(a.get_width(), list.get_allocated_width());
    ASSERT_NE(list.toggle(), nullptr);
    EXPECT_EQ(inWindow(*list.toggle()).get_y(), b.get_y() + b.get_height());
    tap(*list.toggle());
    settle();
    const auto c = inWindow(*children[2]);
    EXPECT_EQ(c.get_y() - (inWindow(*children[1]).get_y() + 20), 4);
    EXPECT_EQ(inWindow(*list.toggle()).get_y(), c.get_y() + c.get_height());
}

TEST_F(DocWidgetTest, RecordListsFoldIntoACardWithDividersAndACentredToggle) {
    std::vector<DocRecord> records;
    for (int i = 0; i < 5; ++i) records.push_back({.key = "record_" + std::to_string(i), .title = "Record " + std::to_string(i)});
    auto& list = show(Gtk::manage(new DocRecordList({records, std::nullopt, "No records", 3})));
    auto* card = findByName(list, "doc_record_card");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(findAllByName(list, "record_0").size() + findAllByName(list, "record_1").size() +
                  findAllByName(list, "record_2").size(),
              3u);
    EXPECT_EQ(findByName(list, "record_3"), nullptr);
    const auto dividers = findAllByName(list, "doc_record_divider");
    ASSERT_EQ(dividers.size(), 3u);
    EXPECT_EQ(inWindow(*dividers[0]).get_y(), inWindow(*findByName(list, "record_0")).get_y() +
                                                  findByName(list, "record_0")->get_allocated_height());
    Gtk::Button* toggle = list.folded()->toggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggleText(list), "Show all 5");
    EXPECT_GT(inWindow(*toggle).get_y(), inWindow(*dividers[2]).get_y());
    const auto t = inWindow(*toggle);
    const auto c = inWindow(*card);
    EXPECT_NEAR(t.get_x() + t.get_width() / 2.0, c.get_x() + c.get_width() / 2.0, 1);
}

TEST_F(DocWidgetTest, AnOpenedLongRecordListBuildsAScreenfulAtOnceAndTheRestOnIdleTurns) {
    std::vector<DocRecord> records;
    for (int i = 0; i < 120; ++i) records.push_back({.key = "record_" + std::to_string(i), .title = "Record " + std::to_string(i)});
    auto& list = show(Gtk::manage(new DocRecordList({records, std::nullopt, "No records", 6})));
    Gtk::Button* toggle = list.folded()->toggle();
    ASSERT_NE(toggle, nullptr);
    // What the opening click itself built, before any idle turn.
    int builtByTheClick = -1;
    toggle->signal_clicked().connect([&] { builtByTheClick = list.builtTiles(); }, true);
    tap(*toggle);
    EXPECT_GT(builtByTheClick, 6);
    EXPECT_LT(builtByTheClick, 100);
    EXPECT_EQ(toggleText(list), "Show fewer");

    // Once the loop is idle every record is there, in order, a divider between
    // consecutive tiles, one more before the toggle, which comes last.
    settle();
    EXPECT_EQ(list.builtTiles(), 120);
    std::vector<Gtk::Widget*> tiles;
    for (int i = 0; i < 120; ++i) {
        const auto named = findAllByName(list, "record_" + std::to_string(i));
        ASSERT_EQ(named.size(), 1u) << i;
        tiles.push_back(named[0]);
        EXPECT_TRUE(named[0]->get_mapped()) << i;
    }
    EXPECT_EQ(findAllByName(list, "doc_record_divider").size(), 120u);
    for (int i = 1; i < 120; ++i) {
        EXPECT_EQ(inWindow(*tiles[i]).get_y(), inWindow(*tiles[i - 1]).get_y() + tiles[i - 1]->get_allocated_height() + 1) << i;
    }
    Gtk::Widget& last = *tiles.back();
    EXPECT_GT(inWindow(*list.folded()->toggle()).get_y(), inWindow(last).get_y() + last.get_allocated_height());

    tap(*list.folded()->toggle());
    EXPECT_EQ(list.builtTiles(), 6);
    EXPECT_EQ(findByName(list, "record_6"), nullptr);
    EXPECT_EQ(toggleText(list), "Show all 120");

    // New records while the tiles are still coming: the old build stops and
    // the new one completes.
    bool once = false;
    list.folded()->toggle()->signal_clicked().connect(
        [&] {
            if (std::exchange(once, true)) return;
            list.setInputs({std::vector<DocRecord>(records.begin(), records.begin() + 40), std::nullopt, "No records", 6});
        },
        true);
    tap(*list.folded()->toggle());
    settle();
    EXPECT_EQ(list.builtTiles(), 40);
    EXPECT_EQ(findAllByName(list, "doc_record_divider").size(), 40u);
    EXPECT_EQ(findAllByName(list, "record_39").size(), 1u);
    EXPECT_EQ(findByName(list, "record_40"), nullptr);
    EXPECT_EQ(toggleText(list), "Show fewer");
}

TEST_F(DocWidgetTest, RecordListsShowTheirEmptyStateMutedRecordsAndTappableOnes) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* empty = Gtk::manage(new DocRecordList({}));
    int taps = 0;
    auto* list = Gtk::manage(new DocRecordList({{{.key = "muted", .title = "Settled", .icon = 0xE226, .muted = true},
                                                 {.key = "open", .title = "Open", .onTap = [&] { ++taps; }},
                                                 {.key = "still", .title = "Still"}},
                                                0xE0F9}));
    column->pack_start(*empty, Gtk::PACK_SHRINK);
    column->pack_start(*list, Gtk::PACK_SHRINK);
    show(column);
    const ColorScheme& s = appThemeOf(*list).colorScheme;
    EXPECT_EQ(docIconCodePoint(*findByName(*empty, "doc_record_list_empty_icon")), 0xE345u);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(*empty, "doc_record_list_empty_label"))->get_text(), "No records");

    auto* muted = dynamic_cast<DocRecordTile*>(findByName(*list, "muted"));
    auto* open = dynamic_cast<DocRecordTile*>(findByName(*list, "open"));
    auto* still = dynamic_cast<DocRecordTile*>(findByName(*list, "still"));
    ASSERT_TRUE(muted && open && still);
    EXPECT_EQ(styleColor(*muted->icon()), s.onSurfaceVariant);
    EXPECT_EQ(docIconCodePoint(*muted->icon()), 0xE226u);
    EXPECT_EQ(styleColor(*open->icon()), s.primary);
    EXPECT_EQ(docIconCodePoint(*open->icon()), 0xE0F9u);
    EXPECT_EQ(muted->iconBox()->get_allocated_width(), 32);

    EXPECT_EQ(still->chevron(), nullptr);
    EXPECT_EQ(findByName(*still, "doc_record_tap"), nullptr);
    tap(*still);
    EXPECT_EQ(taps, 0);
    ASSERT_NE(open->chevron(), nullptr);
    EXPECT_EQ(docIconCodePoint(*open->chevron()), 0xE06Fu);
    tap(*open);
    EXPECT_EQ(taps, 1);
}

TEST_F(DocWidgetTest, FieldRowsStackBelowFourHundredTwentyPixelsAndShowEveryRowWithoutAPreview) {
    const std::vector<DocFieldRow> rows{{"Area", "12 m²"}, {"Height", "2.4 m"}, {"Finish", "Painted"}};
    for (const int width : {419, 420}) {
        SCOPED_TRACE(width);
        if (window().get_child()) {
            window().hide();
            delete window().get_child();
        }
        auto& fields = show(Gtk::manage(new DocFieldRows({.rows = rows})), width);
        ASSERT_EQ(fields.get_allocated_width(), width);
        EXPECT_EQ(fields.toggle(), nullptr);
        const auto labels = findAllByName(fields, "doc_field_label");
        const auto values = findAllByName(fields, "doc_field_value");
        ASSERT_EQ(labels.size(), 3u);
        ASSERT_EQ(values.size(), 3u);
        auto* layout = dynamic_cast<DocFieldRowsLayout*>(findByName(fields, "doc_field_rows_layout"));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->ruleTops().size(), 2u);
        const auto label = inWindow(*labels[0]);
        const auto value = inWindow(*values[0]);
        if (width == 419) {
            EXPECT_EQ(value.get_x(), label.get_x());
            EXPECT_EQ(value.get_y(), label.get_y() + label.get_height() + 2);
        } else {
            EXPECT_EQ(label.get_width(), 140);
            EXPECT_EQ(value.get_x() - label.get_x(), 152);
            EXPECT_EQ(value.get_y(), label.get_y());
        }
        EXPECT_EQ(label.get_y(), inWindow(fields).get_y() + 8);
    }
    window().hide();
    delete window().get_child();
    auto& folded = show(Gtk::manage(new DocFieldRows({rows, false, 1})));
    EXPECT_EQ(findAllByName(folded, "doc_field_label").size(), 1u);
    EXPECT_EQ(toggleText(folded), "Show all 3");
    EXPECT_EQ(dynamic_cast<DocFieldRowsLayout*>(findByName(folded, "doc_field_rows_layout"))->ruleTops().size(), 1u);
}

TEST_F(DocWidgetTest, SectionHeadersShowSummaryWhileCollapsedAndTheirCount) {
    int builds = 0;
    auto& section = show(Gtk::manage(new DocSection({.title = "Measurements",
                                                     .children = [&] {
                                                         ++builds;
                                                         return std::vector<Gtk::Widget*>{block(10, 10), block(10, 10)};
                                                     },
                                                     .summary = "3 sheets, 12 marks",
                                                     .count = 0,
                                                     .icon = 0xE0F9,
                                                     .spacing = 4})));
    ASSERT_NE(section.countPill(), nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(findByName(section, "doc_section_count_label"))->get_text(), "0");
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(section.body(), nullptr);
    ASSERT_NE(section.summary(), nullptr);
    EXPECT_TRUE(section.summary()->get_mapped());
    const double ratio = double(section.title().get_allocated_width()) / section.summary()->get_allocated_width();
    EXPECT_NEAR(ratio, 1.5, 0.02);
    EXPECT_EQ(section.chevronTurn(), 0);

    auto driver = testing_support::InputDriver::of(section);
    driver.click(driver.at(section.title()));
    EXPECT_TRUE(section.expanded());
    EXPECT_EQ(builds, 1);
    ASSERT_NE(section.body(), nullptr);
    EXPECT_FALSE(section.summary()->get_visible());
    EXPECT_EQ(section.chevronTurn(), 1);
    settle();
    const auto children = dynamic_cast<Gtk::Box*>(section.body())->get_children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(inWindow(*children[1]).get_y() - (inWindow(*children[0]).get_y() + 10), 4);

    driver.click(driver.at(section.title()));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(section.expanded());
    EXPECT_EQ(section.body(), nullptr);
    EXPECT_TRUE(section.summary()->get_visible());
    EXPECT_EQ(builds, 1);
}

TEST_F(DocWidgetTest, SectionHeadersAreButtonsThatReportTheirStateAndTakeKeys) {
    auto& section = show(Gtk::manage(new DocSection({.title = "Questions", .children = [] {
                                                         return std::vector<Gtk::Widget*>{};
                                                     }})));
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(section.header().gobj()));
    const auto has = [&](AtkStateType state) {
        AtkStateSet* states = atk_object_ref_state_set(accessible);
        const bool found = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return found;
    };
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_TOGGLE_BUTTON);
    EXPECT_TRUE(has(ATK_STATE_EXPANDABLE));
    EXPECT_FALSE(has(ATK_STATE_EXPANDED));
    EXPECT_TRUE(section.header().get_can_focus());
    section.header().grab_focus();
    auto driver = testing_support::InputDriver::of(section);
    driver.key(GDK_KEY_Return);
    EXPECT_TRUE(section.expanded());
    EXPECT_TRUE(has(ATK_STATE_EXPANDED));
    driver.key(GDK_KEY_space);
    EXPECT_FALSE(section.expanded());
    EXPECT_FALSE(has(ATK_STATE_EXPANDED));
}

TEST_F(DocWidgetTest, TheChevronTurnsWithTheRevealOnTheFrameClock) {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = true;
    auto& section = show(Gtk::manage(new DocSection({.title = "Explain", .children = [] {
                                                         return std::vector<Gtk::Widget*>{block(10, 120)};
                                                     }})));
    EXPECT_EQ(section.revealer().get_transition_duration(), 200u);
    EXPECT_EQ(section.revealer().get_transition_type(), Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    std::vector<double> turns;
    const auto follow = [&](double until) {
        return testing_support::pumpUntil([&] {
            turns.push_back(section.chevronTurn());
            return turns.back() == until && section.revealer().get_child_revealed() == section.revealer().get_reveal_child();
        });
    };
    section.controller().expand();
    ASSERT_TRUE(follow(1));
    // However the frames fall under load, the turn only ever grows on the way open.
    EXPECT_TRUE(std::is_sorted(turns.begin(), turns.end())) << ::testing::PrintToString(turns);

    turns.clear();
    section.controller().collapse();
    // The body stays while it slides away, and goes once it is hidden.
    EXPECT_NE(section.body(), nullptr);
    ASSERT_TRUE(follow(0));
    EXPECT_TRUE(std::is_sorted(turns.rbegin(), turns.rend())) << ::testing::PrintToString(turns);
    EXPECT_EQ(section.body(), nullptr);
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
}

TEST_F(DocWidgetTest, SectionsOwnTheirControllerUntilAnOutsideOneComes) {
    const auto outside = std::make_shared<DocExpansionController>(false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* opened = Gtk::manage(new DocSection({.title = "Opened", .initiallyExpanded = true, .controller = outside}));
    auto* own = Gtk::manage(new DocSection({.title = "Own"}));
    column->pack_start(*opened, Gtk::PACK_SHRINK);
    column->pack_start(*own, Gtk::PACK_SHRINK);
    show(column);
    EXPECT_TRUE(outside->expanded());
    EXPECT_TRUE(opened->expanded());

    own->controller().expand();
    DocExpansionController* first = &own->controller();
    const auto other = std::make_shared<DocExpansionController>(false);
    own->setInputs({.title = "Own", .controller = other});
    // The address first: the section's own controller is freed once let go, so it is read only while followed.
    EXPECT_TRUE(first != &own->controller() || first->disposed());
    EXPECT_EQ(&own->controller(), other.get());
    EXPECT_FALSE(own->expanded());
    other->expand();
    EXPECT_TRUE(own->expanded());
    ASSERT_NE(own->body(), nullptr);

    own->setInputs({.title = "Own"});
    EXPECT_NE(&own->controller(), other.get());
    EXPECT_FALSE(own->expanded());
    EXPECT_FALSE(other->disposed());
    window().hide();
    delete column;
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(outside->disposed());
    EXPECT_FALSE(other->disposed());
}

TEST_F(DocWidgetTest, DisclosuresTakeTheirFirstStateOnceAndFlipOnTaps) {
    auto& disclosure = show(Gtk::manage(new DocDisclosure({"As written", block(40, 12), true})));
    EXPECT_TRUE(disclosure.expanded());
    EXPECT_TRUE(findByName(disclosure, "doc_disclosure_chevron_up")->get_visible());
    disclosure.setInputs({"As written", nullptr, false});
    EXPECT_TRUE(disclosure.expanded());
    tap(disclosure.row());
    EXPECT_FALSE(disclosure.expanded());
    EXPECT_TRUE(findByName(disclosure, "doc_disclosure_chevron_down")->get_visible());
    disclosure.row().grab_focus();
    testing_support::InputDriver::of(disclosure).key(GDK_KEY_Return);
    EXPECT_TRUE(disclosure.expanded());
}

TEST_F(DocWidgetTest, AListAndASectionChangedOutsideAnyParentTakeTheirNewSizeWhereTheyArePutNext) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->pack_start(*first, Gtk::PACK_SHRINK);
    column->pack_start(*second, Gtk::PACK_SHRINK);
    std::vector<Gtk::Widget*> rows{block(10, 20), block(10, 20), block(10, 20), block(10, 20)};
    auto* list = DocFoldedList::column(rows, {.previewCount = 2});
    auto* section = Gtk::manage(new DocSection({.title = "Later",
                                                .children = [] { return std::vector<Gtk::Widget*>{block(10, 30)}; },
                                                .initiallyExpanded = true}));
    first->pack_start(*list, Gtk::PACK_SHRINK);
    first->pack_start(*section, Gtk::PACK_SHRINK);
    show(column);
    settle();
    const int sectionOpen = section->get_allocated_height();

    for (Gtk::Widget* moved : {static_cast<Gtk::Widget*>(list), static_cast<Gtk::Widget*>(section)}) {
        moved->reference();
        first->remove(*moved);
    }
    // Out of every window: no pointer can reach the toggle.
    list->toggle()->clicked();
    section->controller().collapse();
    for (Gtk::Widget* moved : {static_cast<Gtk::Widget*>(list), static_cast<Gtk::Widget*>(section)}) {
        second->pack_start(*moved, Gtk::PACK_SHRINK);
        moved->unreference();
    }
    settle();
    EXPECT_EQ(rows[3]->get_allocated_height(), 20);
    EXPECT_EQ(inWindow(*list->toggle()).get_y(), inWindow(*rows[3]).get_y() + 20);
    EXPECT_LE(section->get_allocated_height(), sectionOpen - 30);
}

TEST_F(DocWidgetTest, AFoldedListOutOfAWindowBuildsForNoThemeUntilAWindowTakesIt) {
    int builds = 0;
    auto* list = Gtk::manage(new DocFoldedList({.count = 4, .previewCount = 2, .builder = [&builds](int, Gtk::Widget* toggle) {
        ++builds;
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        if (toggle) box->pack_start(*toggle, Gtk::PACK_SHRINK);
        return static_cast<Gtk::Widget*>(box);
    }}));
    const AppThemeData dark = AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    provideAppTheme(window(), dark);
    auto& holder = show(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder.pack_start(*list, Gtk::PACK_SHRINK);
    list->show();
    settle();
    ASSERT_EQ(appThemeOf(*list).colorScheme, dark.colorScheme);
    const int placed = builds;
    list->reference();
    holder.remove(*list);
    EXPECT_EQ(builds, placed) << "taken out of its window";

    Gtk::Window other;
    provideAppTheme(other, AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    other.add(*list);
    list->unreference();
    EXPECT_EQ(builds, placed + 1) << "in a window of another theme";
    EXPECT_EQ(toggleText(*list), "Show all 4");

    // Into a dark place outside any window, then with that place into a window.
    list->reference();
    other.remove();
    auto* place = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    provideAppTheme(*place, dark);
    place->pack_start(*list, Gtk::PACK_SHRINK);
    list->unreference();
    const int outside = builds;
    holder.pack_start(*place, Gtk::PACK_SHRINK);
    place->show();
    EXPECT_EQ(builds, outside + 1) << "its place's theme met in a window";
    list->toggle()->clicked();
    provideAppTheme(*place, AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    EXPECT_EQ(builds, outside + 3) << "the theme changed in the window";
    EXPECT_EQ(toggleText(*list), "Show fewer");
}

TEST_F(DocWidgetTest, ASectionOpenedAgainAfterLeavingItsWindowGivesItsBodyNoFreedWindow) {
    auto* section = Gtk::manage(new DocSection({.title = "Moved",
                                                .children = [] { return std::vector<Gtk::Widget*>{block(10, 30)}; },
                                                .initiallyExpanded = true}));
    auto& holder = show(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder.pack_start(*section, Gtk::PACK_SHRINK);
    settle();
    ASSERT_TRUE(section->body());
    GdkWindow* inner = gtk_widget_get_parent_window(section->body()->gobj());
    ASSERT_TRUE(inner);
    GdkWindow* alive = inner;
    g_object_add_weak_pointer(G_OBJECT(inner), reinterpret_cast<gpointer*>(&alive));

    section->reference();
    holder.remove(*section);
    section->controller().collapse();
    ASSERT_FALSE(section->body());
    testing_support::pumpUntilIdle();
    section->controller().expand();
    ASSERT_TRUE(section->body());
    GdkWindow* given = gtk_widget_get_parent_window(section->body()->gobj());
    EXPECT_TRUE(given == nullptr || (given == inner && alive != nullptr)) << "the body's window was freed";
    if (alive) g_object_remove_weak_pointer(G_OBJECT(alive), reinterpret_cast<gpointer*>(&alive));

    holder.pack_start(*section, Gtk::PACK_SHRINK);
    section->unreference();
    settle();
    EXPECT_TRUE(section->body()->get_visible());
    EXPECT_GE(section->body()->get_allocated_height(), 30);
}

// Opened out of any window and taken into one, again and again: each time the
// body is drawn in the revealer's own inner window of that realize, never in
// one an earlier realize made (GTK's revealer hands a hidden child none).
TEST_F(DocWidgetTest, ASectionMovedInAndOutOfWindowsDrawsItsBodyInTheRevealersWindow) {
    auto* section = Gtk::manage(new DocSection({.title = "Moved",
                                                .children = [] { return std::vector<Gtk::Widget*>{block(10, 30)}; },
                                                .initiallyExpanded = true}));
    section->reference();
    auto& holder = show(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* revealer = findByName(*section, "doc_section_revealer");
    ASSERT_TRUE(revealer);
    // Never in a window: the body has no window to be drawn in yet.
    ASSERT_TRUE(section->body());
    EXPECT_EQ(gtk_widget_get_parent_window(section->body()->gobj()), nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        holder.pack_start(*section, Gtk::PACK_SHRINK);
        settle();
        ASSERT_TRUE(revealer->get_realized());
        GList* inner = gdk_window_peek_children(revealer->get_window()->gobj());
        ASSERT_TRUE(inner);
        EXPECT_EQ(gtk_widget_get_parent_window(section->body()->gobj()), GDK_WINDOW(inner->data));
        EXPECT_TRUE(section->body()->get_visible());
        EXPECT_GE(section->body()->get_allocated_height(), 30);
        holder.remove(*section);
        section->controller().collapse();
        testing_support::pumpUntilIdle();
        section->controller().expand();
        ASSERT_TRUE(section->body());
        EXPECT_EQ(gtk_widget_get_parent_window(section->body()->gobj()), nullptr);
    }
    section->unreference();
}
