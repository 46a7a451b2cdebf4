// The line-item card in a window of a given width: layouts, names, chips,
// status, surfaces, selection, expansion, menus and taps.
#include "app/core/ui_preferences_controller.h"
#include "app/models/twin_lit_style.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "app/screens/assessments/widgets/line_items/tests/row_description.h"
#include "app/screens/assessments/widgets/line_items/tests/row_test_window.h"
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/ui/widget_signals.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

using line_item_fixtures::item;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using vondi::Argb;
using vondi::LineItemPtr;

// Appearance preferences that load to a fixed record, or never while held.
class FixedPreferences : public UIPreferencesController {
public:
    // An empty accent keeps the accent of the default record, and a null gate lets build() finish
    // without waiting. Tests pass a gate when they need to look at a card before its preferences
    // have arrived.
    FixedPreferences(std::optional<Argb> accent, std::shared_ptr<engine::Completer<void>> gate)
        : accent_(accent), gate_(std::move(gate)) {}

protected:
    engine::Future<AppUIPreferences> build() override {
        // Held in the coroutine's frame so the controller outlives the wait: accent_ is read after
        // the co_await, and the container may have let go of the controller by then.
        auto self = shared_from_this();
        // Without a gate nothing suspends here. With one, the future stays pending until the test
        // calls complete() on it, which is how a card is caught in its loading state.
        if (gate_) co_await gate_->future();
        AppUIPreferences preferences = AppUIPreferences::defaults();
        if (accent_) preferences.accentColor = *accent_;
        // Set outright rather than left to the defaults, so the colours the tests read off the
        // card do not hang on what the default record says about gradients.
        preferences.useGradient = false;
        co_return preferences;
    }

private:
    std::optional<Argb> accent_;
    // Shared with the test, which completes it from outside while this controller is waiting on
    // it.
    std::shared_ptr<engine::Completer<void>> gate_;
};

// Fully opaque, so a pixel drawn in it can be compared for equality with no blending to allow for.
// It must differ from the theme's primary colour, or the test of the loading state could not tell
// the two apart.
constexpr Argb kPreferredAccent = 0xFF7C3AEDu;

// A priced material line with everything the layouts can show.
LineItemPtr richItem() {
    // Built anew on each call, so a test may change its line without touching another's. It has
    // one item nested in it, and the layout cases expect a parent indicator on it.
    auto line = item("li1", "MATERIAL", {item("c1")});
    line->name = "Wall framing";
    line->description = "Studs at **600** centres";
    line->quantity = 12;
    line->unit = "m";
    line->unitPrice = 12.5;
    line->margin = 0.2;
    // The figures agree with each other: 12 m at 12.50 is 150 before margin, and 150 / (1 - 0.2)
    // is the stored 187.50. Change one and the others should be worked out again.
    line->costBeforeMargin = 150;
    line->storedCost = 187.5;
    line->confidenceScore = 0.72;
    line->warningMessage = std::string("Rate is old");
    line->dependencyLineItems = {item("d1")};
    return line;
}

// Holds one provider container, one listener scope and at most one window at a time. SetUp starts
// the first container; a test that shows several cards calls closeWindow() and start() between
// them, so neither widgets nor loaded preferences carry over from one case to the next.
class LineItemCardTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    // Made from the container and handed to cards through ref(), so it has to go after the window
    // that holds the cards and before the container.
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // Belongs to the window and is valid while that window lives; show() points it at the new one.
    Gtk::Box* column = nullptr;
    vondi::AppThemeData theme;
    // Managed by its parent, not owned here. It is null while no card is up, and a test that
    // deletes the card itself must set it to null, because shown() and has() take a non-null
    // pointer as a live card.
    LineItemCard* card = nullptr;

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so
        // closeWindow() has to cope with a fixture in which nothing was started.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        theme = row_test_window::lightTheme();
        start(kPreferredAccent, nullptr);
    }

    // Replaces the container with one whose preferences come from a FixedPreferences of the given
    // accent and gate. Whatever is still on show is closed first, since its widgets were built on
    // the scope about to be replaced.
    void start(std::optional<Argb> accent, std::shared_ptr<engine::Completer<void>> gate) {
        closeWindow();
        engine::ProviderContainerOptions options;
        // The factory copies the accent and the gate, because the container may call it long after
        // this function has returned.
        options.overrides.push_back(uiPreferencesControllerProvider.overrideWith(
            [accent, gate] { return std::make_shared<FixedPreferences>(accent, gate); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope = std::make_unique<engine::ListenerScope>(*container);
    }

    // Takes things down in the reverse order of their making: window with its card, then scope,
    // then container. A card destroyed after its scope would be left holding a reference into
    // something already gone.
    void closeWindow() {
        if (window) {
            window->hide();
            window.reset();
            // The card was managed by the window's tree and died with it, so the pointer is
            // cleared before the loop turns again.
            card = nullptr;
            // Lets work queued by the dying widgets run while the scope and the container are
            // still there for it to use.
            pumpUntilIdle();
        }
        scope.reset();
        // Null when SetUp skipped the test before start() was reached.
        if (container) container->dispose();
        pumpUntilIdle();
    }

    void TearDown() override { closeWindow(); }

    // The default argument is evaluated on each call, so two calls without a line give two
    // separate items. Details has a handler from the start, which is why the menu tests find that
    // entry in all their cases.
    LineItemCardInputs inputs(LineItemPtr line = richItem()) {
        LineItemCardInputs in;
        in.lineItem = std::move(line);
        in.onShowDetails = [] {};
        return in;
    }

    // Puts a new card in a new window and returns once it has been laid out. The scope must be
    // live, so after closeWindow() a start() has to come before the next show(). Widgets passed in
    // the inputs become part of the new card.
    LineItemCard& show(LineItemCardInputs in, int width) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 300);
        column = &row_test_window::themedColumn(*window, theme);
        card = Gtk::manage(new LineItemCard(scope->ref(), std::move(in)));
        column->pack_start(*card, false, false);
        window->show_all();
        // The layout is picked by width, so nothing is worth checking before the card has the
        // width asked for. The column adds no side margin, hence the equality with the window's
        // width. EXPECT is used because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(pumpUntil([&] { return card->get_allocated_width() == width; })) << card->get_allocated_width();
        pumpUntilIdle();
        return *card;
    }

    // Sends the live card across a width threshold and waits for its new allocation. The swap of
    // layouts comes with that allocation, so a check made before the wait would still see the old
    // layout.
    void resize(int width) {
        window->resize(width, 300);
        EXPECT_TRUE(pumpUntil([&] { return card->get_allocated_width() == width; }));
        pumpUntilIdle();
    }

    // Only the layout in use: the others are built but not shown.
    Gtk::Widget* shown(const std::string& name) const {
        // Looking below the active layout alone matters because the layouts share part names: a
        // search from the card could return the copy in a layout that is out of sight.
        Gtk::Widget* layout = card ? card->activeLayout() : nullptr;
        return layout ? findByName(*layout, name) : nullptr;
    }
    std::string text(const std::string& name) const {
        auto* label = dynamic_cast<Gtk::Label*>(shown(name));
        return label ? label->get_text() : "<none>";
    }
    // The cast is dereferenced unchecked, so the name must belong to a pill that is a widget of
    // its own. Chips painted by a strip or by the row line have no such widget; ask has() about
    // those.
    LineItemPill& pill(const std::string& name) const { return *dynamic_cast<LineItemPill*>(shown(name)); }
    // A part shown by name: a widget of its own, or a pill a strip paints.
    bool has(const std::string& name) const {
        // Real widgets are tried first. After that the active layout's tree is walked for the two
        // kinds of widget that paint pills themselves, and each is asked whether it paints one
        // under this name.
        if (shown(name)) return true;
        Gtk::Widget* layout = card ? card->activeLayout() : nullptr;
        if (!layout) return false;
        for (Gtk::Widget* widget : testing_support::widgetTree(*layout)) {
            if (auto* strip = dynamic_cast<LineItemPillStrip*>(widget); strip && strip->find(name)) return true;
            if (auto* line = dynamic_cast<LineItemRowLine*>(widget); line && line->paintedPill(name)) return true;
        }
        return false;
    }
    // A tap at the middle of a part: a widget of its own, or a pill the row line paints.
    void tapPart(const std::string& name) const {
        // A real widget can be tapped directly. A painted pill has no widget to aim at, so its
        // place is asked of the row line and the click is sent to that spot.
        if (Gtk::Widget* widget = shown(name)) {
            testing_support::tap(*widget);
            return;
        }
        // The painted case expects the active layout itself to be the row line. ASSERT returns
        // from this helper alone, so the calling test goes on after a failure here.
        auto* line = dynamic_cast<LineItemRowLine*>(card->activeLayout());
        ASSERT_TRUE(line) << name;
        const std::optional<Gtk::Allocation> place = line->paintedPlace(name);
        ASSERT_TRUE(place) << name;
        auto input = testing_support::InputDriver::of(*card);
        // The place is in the coordinates of the line's allocation, while at() wants an offset
        // within the line, so the line's origin is taken off and half the size added. A pill at x
        // 120, 40 wide, in a line that starts at 100 is clicked at 120 - 100 + 20 = 40.
        input.click(input.at(*line, place->get_x() - line->get_allocation().get_x() + place->get_width() / 2.0,
                             place->get_y() - line->get_allocation().get_y() + place->get_height() / 2.0));
        pumpUntilIdle();
    }

    // The card drawn alone, read at (x, y).
    Argb pixel(int x, int y) {
        // A new image surface starts fully transparent, so a spot the card leaves undrawn reads as
        // alpha 0 and the window's own background never gets into the result.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, card->get_allocated_width(),
                                                   card->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(card->gobj()), cr->cobj());
        // Cairo may still hold drawing back; the bytes are good to read once the surface has been
        // flushed.
        surface->flush();
        // The stride is in bytes and may be wider than the pixels of a row, so the row is found by
        // bytes first and then indexed in 32-bit pixels. ARGB32 stores premultiplied colour in
        // native byte order, which equals an Argb value when the pixel is opaque.
        const unsigned char* row = surface->get_data() + y * surface->get_stride();
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }

    // Searches the whole window, since the entries are not looked for in the card's rows. The
    // result comes in the fixed order of this list, so comparing it tells which entries exist, not
    // the order they are drawn in.
    std::vector<std::string> menuNames() const {
        std::vector<std::string> names;
        for (const char* value : {"edit", "create_child", "details", "delete"}) {
            if (window && findByName(*window, std::string("line_item_menu_") + value)) names.push_back(value);
        }
        return names;
    }
};

// ---- Layouts ----

TEST_F(LineItemCardTest, WidthPicksTheLayoutAndEachShowsItsOwnElements) {
    // The union of what the layouts can show. Each case checks the whole list, so a part that
    // turns up where it should not fails as surely as one that is missing.
    const std::vector<std::string> all{"line_item_checkbox",      "line_item_type_badge",   "line_item_parent_indicator",
                                       "line_item_warning_tag",   "line_item_quantity_chip", "line_item_rate_chip",
                                       "line_item_margin_chip",   "line_item_confidence_bar", "line_item_pre_margin_cost",
                                       "host_trailing",           "host_review",            "line_item_cost_badge",
                                       "line_item_detail_chips",  "line_item_card_cost"};
    struct Case {
        int width;
        bool classic;
        LineItemCardLayout layout;
        std::set<std::string> present;
    };
    // The widths sit on both sides of each threshold: 399 is extra narrow, 400 and 800 are narrow,
    // 801 is wide. The classic layout is chosen by configuration, so 1280 and 360 give the same
    // parts there.
    const std::vector<Case> cases{
        {399, false, LineItemCardLayout::extraNarrow, {"line_item_checkbox", "host_trailing", "host_review", "line_item_card_cost"}},
        {400, false, LineItemCardLayout::narrow,
         {"line_item_checkbox", "line_item_type_badge", "line_item_parent_indicator", "line_item_warning_tag",
          "line_item_quantity_chip", "line_item_rate_chip", "line_item_margin_chip", "line_item_confidence_bar",
          "line_item_pre_margin_cost", "host_trailing", "host_review", "line_item_card_cost"}},
        {800, false, LineItemCardLayout::narrow,
         {"line_item_checkbox", "line_item_type_badge", "line_item_parent_indicator", "line_item_warning_tag",
          "line_item_quantity_chip", "line_item_rate_chip", "line_item_margin_chip", "line_item_confidence_bar",
          "line_item_pre_margin_cost", "host_trailing", "host_review", "line_item_card_cost"}},
        {801, false, LineItemCardLayout::wide,
         {"line_item_checkbox", "line_item_type_badge", "line_item_warning_tag", "line_item_quantity_chip",
          "line_item_rate_chip", "line_item_margin_chip", "line_item_confidence_bar", "line_item_pre_margin_cost",
          "host_trailing", "host_review", "line_item_card_cost"}},
        {1280, true, LineItemCardLayout::classic,
         {"line_item_parent_indicator", "line_item_warning_tag", "line_item_cost_badge", "line_item_detail_chips"}},
        {360, true, LineItemCardLayout::classic,
         {"line_item_parent_indicator", "line_item_warning_tag", "line_item_cost_badge", "line_item_detail_chips"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        LineItemCardInputs in = inputs();
        // Selection, cost before margin and both host widgets are supplied in all cases, the
        // classic ones too, so a part that does not appear is left out by its layout and not for
        // want of input.
        in.onSelectionChanged = [](bool) {};
        in.showPreMarginCost = true;
        in.trailing = Gtk::manage(new Gtk::Label("T"));
        in.trailing->set_name("host_trailing");
        in.reviewButton = Gtk::manage(new Gtk::Button("Approve"));
        in.reviewButton->set_name("host_review");
        // The cases reach the classic layout with both flags off; the width then plays no part in
        // the choice.
        if (c.classic) {
            in.config.showTypeBadge = false;
            in.config.unifiedLayout = false;
        }
        show(std::move(in), c.width);
        EXPECT_EQ(card->layout(), c.layout);
        // Goes through has() rather than shown(), because in the wide layout some of these are
        // painted pills with no widget of their own.
        for (const std::string& name : all) EXPECT_EQ(has(name), c.present.count(name) == 1) << name;
        if (c.layout == LineItemCardLayout::wide) {
            // The figures take no input: one widget paints them, each keeping what it is heard as.
            auto* figures = dynamic_cast<LineItemPillStrip*>(shown("line_item_chip_line"));
            ASSERT_TRUE(figures);
            std::vector<std::string> keys;
            for (const auto& entry : figures->entries()) keys.push_back(entry.key);
            EXPECT_EQ(keys, (std::vector<std::string>{"line_item_quantity_chip", "line_item_rate_chip",
                                                      "line_item_margin_chip"}));
            // The item's margin of 0.2 is put as a percentage in the tooltip, which stays with the
            // entry although the strip is a single widget.
            EXPECT_EQ(figures->find("line_item_margin_chip")->tooltip, "Margin 20%");
        }
        closeWindow();
        start(kPreferredAccent, nullptr);
    }
}

TEST_F(LineItemCardTest, CrossingAThresholdSwapsBuiltLayoutsAndCarriesTheHostWidgets) {
    LineItemCardInputs in = inputs();
    in.trailing = Gtk::manage(new Gtk::Label("T"));
    in.trailing->set_name("host_trailing");
    show(std::move(in), 1280);
    // Kept as a bare pointer for comparing identity: meeting the same address again after the trip
    // through the narrow layout shows that the wide rows were kept.
    Gtk::Widget* wide = card->activeLayout();
    ASSERT_TRUE(shown("host_trailing"));

    // 1000 and 1280 both lie above the threshold at 800, so this resize must leave the layout
    // alone.
    resize(1000);
    EXPECT_EQ(card->activeLayout(), wide) << "same kind: nothing rebuilt";
    resize(700);
    EXPECT_EQ(card->layout(), LineItemCardLayout::narrow);
    EXPECT_NE(card->activeLayout(), wide);
    EXPECT_TRUE(shown("host_trailing"));
    // A width above zero shows that the host's widget was laid out in its new place and not merely
    // given another parent.
    EXPECT_GT(shown("host_trailing")->get_allocated_width(), 0);

    resize(1280);
    EXPECT_EQ(card->activeLayout(), wide) << "the wide rows are kept, not built again";
    Gtk::Widget* trailing = shown("host_trailing");
    ASSERT_TRUE(trailing);

    // The host rebuilds with the same trailing view: it stays alive and shown.
    LineItemCardInputs again = inputs();
    // The widget handed in is the one the card already holds. It is managed, so taking it out of
    // its old parent with no other reference held would destroy it before it could be put back.
    again.trailing = trailing;
    card->setInputs(std::move(again));
    pumpUntilIdle();
    EXPECT_EQ(shown("host_trailing"), trailing);
    EXPECT_TRUE(trailing->get_mapped());
}

TEST_F(LineItemCardTest, HeightForWidthAnswersWithTheLayoutOfThatWidth) {
    show(inputs(), 1280);
    int wideMinimum = 0, wideNatural = 0, narrowMinimum = 0, narrowNatural = 0;
    // The card is 1280 wide but is asked about 700 as well. The answer has to come from the narrow
    // layout, or a parent that measures before it allocates would give the row too little height.
    card->get_preferred_height_for_width(1280, wideMinimum, wideNatural);
    card->get_preferred_height_for_width(700, narrowMinimum, narrowNatural);
    EXPECT_GT(narrowNatural, wideNatural) << "the narrow layout has a second row of chips";
    EXPECT_EQ(card->layout(), LineItemCardLayout::wide) << "a query alone does not change what is shown";
}

// ---- Names ----

TEST(LineItemCardTexts, DisplayNameTakesTheFirstFilledSource) {
    // Applies one change to an otherwise bare item and returns its name. Each call makes its own
    // item, so a line below shows the effect of exactly the fields it sets.
    auto named = [](auto set) {
        auto line = std::make_shared<vondi::LineItem>("x");
        set(*line);
        return lineItemCardDisplayName(*line);
    };
    using vondi::LineItem;
    EXPECT_EQ(named([](LineItem& l) { l.description = "Wall lining"; }), "Wall lining");
    // An empty name counts as not filled and the description is taken; the next line shows that a
    // single space does count as filled.
    EXPECT_EQ(named([](LineItem& l) { l.name = ""; l.description = "Wall lining"; }), "Wall lining");
    EXPECT_EQ(named([](LineItem& l) { l.name = " "; l.description = "Wall lining"; }), " ") << "no trimming";
    EXPECT_EQ(named([](LineItem& l) { l.materialName = std::string("Pine 90x45"); }), "Pine 90x45");
    // A cost explanation is cut at its separator and trimmed: "Timber framing @ 45/m" keeps what
    // stands before the @.
    EXPECT_EQ(named([](LineItem& l) { l.costExplanation = std::string("Timber framing @ 45/m"); }), "Timber framing");
    // Two separators are present and the earlier one decides: the text is cut at the dash, not the
    // colon, and the leading space goes, leaving "Labour".
    EXPECT_EQ(named([](LineItem& l) { l.costExplanation = std::string(" Labour - 4h : site"); }), "Labour");
    EXPECT_EQ(named([](LineItem& l) { l.costExplanation = std::string("Sheets \u00D7 4"); }), "Sheets");
    // With the separator at the very start a cut would leave nothing, so the whole text is used,
    // trimmed at its ends.
    EXPECT_EQ(named([](LineItem& l) { l.costExplanation = std::string("@ 45/m framing "); }), "@ 45/m framing");
    // An explanation of blanks alone gives no name, unlike a name of blanks, and the label of the
    // item's type is used instead.
    EXPECT_EQ(named([](LineItem& l) { l.costExplanation = std::string("  "); l.lineItemType = "LABOUR"; }),
              std::string(vondi::LineItemType(vondi::LineItemType::LABOUR).label()));
    // A type that is not known reads as MATERIAL, so the name is that label. An item with no type
    // at all gets the fixed text on the next check.
    EXPECT_EQ(named([](LineItem& l) { l.lineItemType = "nonsense"; }),
              std::string(vondi::LineItemType(vondi::LineItemType::MATERIAL).label()));
    EXPECT_EQ(named([](LineItem&) {}), "Line Item");
}

TEST_F(LineItemCardTest, AnItemWithOnlyADescriptionIsNamedByItButUnnamedInTheClassicHeader) {
    auto line = item("li1");
    line->description = "Wall lining";
    show(inputs(line), 1280);
    EXPECT_EQ(text("line_item_card_name"), "Wall lining");
    // The description has already served as the name; showing it below as well would say the same
    // thing twice.
    EXPECT_FALSE(shown("line_item_card_description")) << "no second description line";
    closeWindow();

    start(kPreferredAccent, nullptr);
    LineItemCardInputs in = inputs(line);
    in.config.showTypeBadge = false;
    in.config.unifiedLayout = false;
    show(std::move(in), 1280);
    // The classic header does not fall back on the description for a name, so it says Unnamed and
    // the description keeps its own line.
    EXPECT_EQ(text("line_item_card_name"), "Unnamed");
    EXPECT_TRUE(shown("line_item_card_description"));

    auto full = richItem();
    // These inputs carry the default configuration again, so the same card leaves the classic
    // layout and picks by width, which at 1280 is the wide one.
    card->setInputs(inputs(full));
    pumpUntilIdle();
    EXPECT_EQ(card->layout(), LineItemCardLayout::wide);
    EXPECT_TRUE(shown("line_item_card_description")) << "a named item shows its description under the name";
}

// ---- Chips ----

TEST(LineItemCardTexts, QuantityChipShowsAnUnseenChangeOrTheQuantityWithItsSource) {
    // An empty change means the item has none, and an empty source means the host gave none, which
    // is not the same as QuantitySource::none.
    struct Case {
        std::optional<vondi::LineItemLastChange> change;
        std::optional<QuantitySource> source;
        std::string text;
    };
    auto change = [](double before, double after, bool seen) {
        vondi::LineItemLastChange c;
        c.before = before;
        c.after = after;
        c.seen = seen;
        return c;
    };
    // An arrow needs a change that is both unseen and a real difference: 2 to 3 unseen gives one,
    // 2 to 3 seen and 3 to 3 unseen do not. While the arrow is shown the source is left out, as
    // the first row's placed source is. Without an arrow the source follows the quantity, and no
    // source given adds nothing.
    const std::vector<Case> cases{
        {change(2, 3, false), QuantitySource::placed, "2 m2 \u2192 3 m2"},
        {change(2, 3, true), std::nullopt, "3 m2"},
        {change(3, 3, false), std::nullopt, "3 m2"},
        {std::nullopt, QuantitySource::none, "3 m2 \u00B7 No source"},
        {std::nullopt, QuantitySource::formula, "3 m2 \u00B7 Formula"},
    };
    for (const Case& c : cases) {
        vondi::LineItem line("x");
        line.quantity = 3;
        line.unit = "m2";
        if (c.change) line.lastChange = *c.change;
        EXPECT_EQ(lineItemQuantityChipText(line, c.source), c.text);
    }
}

TEST(LineItemCardTexts, RateAndCostBeforeMargin) {
    vondi::LineItem line("x");
    line.unitPrice = 12.5;
    // The unit has not been set here; set to an empty string just below, it gives the same "ea".
    EXPECT_EQ(lineItemCardRateText("$", line), "$12.50/ea");
    line.unit = "";
    EXPECT_EQ(lineItemCardRateText("$", line), "$12.50/ea");
    // The first flag picks the word, markup or margin, and the second says whether the cost is
    // wanted. Text comes back only when it is wanted and there is a cost to show, which the two
    // nullopt checks cover one at a time.
    EXPECT_EQ(lineItemPreMarginCostText("$", true, true, 80.0), "Before markup: $80.00");
    EXPECT_EQ(lineItemPreMarginCostText("$", false, true, 80.0), "Before margin: $80.00");
    EXPECT_EQ(lineItemPreMarginCostText("$", false, false, 80.0), std::nullopt);
    EXPECT_EQ(lineItemPreMarginCostText("$", false, true, std::nullopt), std::nullopt);
}

TEST_F(LineItemCardTest, QuantityWithoutASourceIsMarkedInTheTemperatureColour) {
    const Argb temperature = vondi::semanticColors(theme).warning;
    struct Case {
        std::optional<QuantitySource> source;
        Argb color;
    };
    // Only an explicit "no source" takes the warning colour. A host that says nothing about the
    // source gets the ordinary colour, the same as one that names a document.
    for (const Case& c : std::vector<Case>{{QuantitySource::none, temperature},
                                           {std::nullopt, theme.colorScheme.tertiary},
                                           {QuantitySource::document, theme.colorScheme.tertiary}}) {
        LineItemCardInputs in = inputs();
        in.quantitySource = c.source;
        // Shown narrow on purpose: in that layout the quantity chip is a widget of its own, which
        // pill() needs, while the wide layout paints it as part of a strip.
        show(std::move(in), 700);
        LineItemPill& chip = pill("line_item_quantity_chip");
        EXPECT_EQ(chip.pillSpec().runs.at(0).color, c.color);
        // The border is derived from the text colour at 0.4 opacity, so the two must change
        // together.
        EXPECT_EQ(chip.pillSpec().border, vondi::withOpacity(c.color, 0.4));
        closeWindow();
        start(kPreferredAccent, nullptr);
    }
}

// ---- Status ----

TEST_F(LineItemCardTest, OnlyWorkUnderWaySpinsAndTheHostsStatusWins) {
    using vondi::ProcessingStatus;
    // Walks all the values rather than a chosen few, so a status added later is expected not to
    // spin until it is named in the condition below.
    for (ProcessingStatus status : ProcessingStatus::values()) {
        const bool spins = status == ProcessingStatus::queued || status == ProcessingStatus::inProgress ||
                           status == ProcessingStatus::inPreProcessing || status == ProcessingStatus::indexing;
        EXPECT_EQ(processingStatusSpins(status), spins) << status.name();
    }
    struct Case {
        std::optional<ProcessingStatus> own, host;
        std::optional<std::string> tooltip;
    };
    // The host's status replaces the item's own in both directions: queued over succeeded brings a
    // spinner, errored over queued takes it away. The item's own status counts when the host gives
    // none.
    const std::vector<Case> cases{
        {ProcessingStatus::succeeded, std::nullopt, std::nullopt},
        {ProcessingStatus::succeeded, ProcessingStatus::queued, "Queued"},
        {ProcessingStatus::inProgress, std::nullopt, "Processing"},
        {ProcessingStatus::inPreProcessing, std::nullopt, "Pre-Processing"},
        {ProcessingStatus::indexing, std::nullopt, "Indexing"},
        {ProcessingStatus::queued, ProcessingStatus::errored, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto line = richItem();
        line->status = c.own;
        LineItemCardInputs in = inputs(line);
        in.processingStatus = c.host;
        show(std::move(in), 700);
        Gtk::Widget* spinner = shown("line_item_status_spinner");
        EXPECT_EQ(spinner != nullptr, c.tooltip.has_value());
        if (spinner && c.tooltip) EXPECT_EQ(spinner->get_tooltip_text(), *c.tooltip);
        closeWindow();
        start(kPreferredAccent, nullptr);
    }
}

// ---- Surfaces ----

TEST_F(LineItemCardTest, SurfacesFollowTheirPrecedence) {
    const auto decorations = vondi::dec(theme);
    const Argb red = 0xFFE53935u;
    // Sets nothing of the change but that it is unseen, which is enough to choose the surface. The
    // quantity chip asks for more, a before and an after that differ.
    auto unseen = [] {
        auto line = richItem();
        vondi::LineItemLastChange change;
        change.seen = false;
        line->lastChange = change;
        return line;
    };
    struct Case {
        const char* what;
        LineItemPtr line;
        bool highlighted, twinLit;
        std::optional<Argb> accent;
        Argb border;
    };
    // Each row sets more than one reason for a special surface, or leaves the accent to the
    // preferences, and names the colour that must win. The order shown is highlight, then unseen
    // change, then twin-lit, and a highlight's own accent goes before the one from the
    // preferences.
    const std::vector<Case> cases{
        {"highlight in its own colour over everything", unseen(), true, true, red, red},
        {"highlight in the appearance's accent", richItem(), true, false, std::nullopt, kPreferredAccent},
        {"unseen change over twin-lit", unseen(), false, true, std::nullopt, theme.colorScheme.tertiary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineItemCardInputs in = inputs(c.line);
        in.isHighlighted = c.highlighted;
        in.isTwinLit = c.twinLit;
        in.accentColor = c.accent;
        show(std::move(in), 700);
        // The preferences load asynchronously even without a gate. Reading the pixel before the
        // accent has arrived would find the fallback colour, so this wait has to come first.
        ASSERT_TRUE(pumpUntil([&] { return card->effectiveAccent() == kPreferredAccent; }));
        // The leftmost pixel at half height lies on the border's straight part, clear of the
        // corners.
        EXPECT_EQ(pixel(0, card->get_allocated_height() / 2), c.border);
        closeWindow();
        start(kPreferredAccent, nullptr);
    }

    LineItemCardInputs lit = inputs();
    lit.isTwinLit = true;
    show(std::move(lit), 700);
    EXPECT_EQ(card->surface(), twinLitCardDecoration(theme.colorScheme));
    closeWindow();
    start(kPreferredAccent, nullptr);

    int taps = 0;
    LineItemCardInputs deep = inputs();
    deep.config = deep.config.copyWith({.depth = 2, .isChild = true});
    deep.onTap = [&] { ++taps; };
    show(std::move(deep), 700);
    EXPECT_EQ(card->surface(), LineItemsComponents::depthSurface(*card, 2));
    // Two levels deep gives 32 pixels of indent. The card's allocation still spans the full width,
    // with the indent inside it.
    EXPECT_EQ(card->indent(), 32);
    // Pixel 16 is the middle of the 32-pixel indent.
    EXPECT_EQ(vondi::alphaOf(pixel(16, card->get_allocated_height() / 2)), 0) << "nothing drawn in the indent";
    // The tap region starts exactly at the indent: the card's first pixel taps, the indent's last does not.
    auto input = testing_support::InputDriver::of(*card);
    const double middle = card->get_allocated_height() / 2.0;
    // Half a pixel to either side of the edge at 32: 31.5 must miss the card and 32.5 must hit it.
    // The count goes from 0 to 1, which also shows that the first click was not merely late.
    input.click(input.at(*card, 31.5, middle));
    EXPECT_EQ(taps, 0) << "a press in the indent";
    input.click(input.at(*card, 32.5, middle));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(findByName(*card, "line_item_card_tap"), card->activeLayout()) << "the region found by its name";
}

TEST_F(LineItemCardTest, HighlightUsesThePrimaryColourWhileThePreferencesLoad) {
    auto gate = std::make_shared<engine::Completer<void>>();
    // Replaces the container SetUp made, whose preferences had no gate, with one that stays
    // loading until the gate is completed.
    start(kPreferredAccent, gate);
    LineItemCardInputs in = inputs();
    in.isHighlighted = true;
    show(std::move(in), 700);
    EXPECT_EQ(pixel(0, card->get_allocated_height() / 2), theme.colorScheme.primary);
    // Lets build() go on past its wait. The card is given no new inputs after this, so the change
    // of colour has to come from its own listening to the preferences.
    gate->complete();
    ASSERT_TRUE(pumpUntil([&] { return card->effectiveAccent() == kPreferredAccent; }));
    EXPECT_EQ(pixel(0, card->get_allocated_height() / 2), kPreferredAccent);
}

TEST_F(LineItemCardTest, ASwitchOfThemeRepaintsTheSurfaceAndRebuildsTheRows) {
    const vondi::AppThemeData dark =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1);
    // Guards the last check: if both themes had the same container colour, a chip that was never
    // updated would pass it.
    ASSERT_NE(dark.colorScheme.primaryContainer, theme.colorScheme.primaryContainer);
    show(inputs(), 700);
    const vondi::BoxDecoration light = card->surface();
    // The theme is replaced on the column above the card, so the card has to notice a change made
    // by an ancestor.
    vondi::provideAppTheme(*column, dark);
    pumpUntilIdle();
    EXPECT_NE(card->surface(), light);
    EXPECT_EQ(card->surface(), LineItemsComponents::depthSurface(*card, 0));
    // The pill is looked up again and not kept from before, as the switch may have put new widgets
    // in the row. A chip carries its colours in its spec, so repainting the card alone would leave
    // the light theme's fill.
    EXPECT_EQ(pill("line_item_rate_chip").pillSpec().fill, vondi::withOpacity(dark.colorScheme.primaryContainer, 0.3));
}

// ---- Checkbox and toggle ----

TEST_F(LineItemCardTest, CheckboxShowsItsInputsAndReportsTheWantedValue) {
    // shownActive and shownPartly are how the check must look before and after the tap; reported
    // is the value the tap must ask for.
    struct Case {
        bool triState;
        std::optional<bool> state;
        bool itemSelected;
        bool shownActive, shownPartly, reported;
    };
    // Without tri-state, a state given by the host beats the item's own flag: false over a
    // selected item shows empty. With no state given the item's flag counts. With tri-state, no
    // state means partly ticked. A tap asks for the opposite of ticked, so both empty and partly
    // ticked ask for true.
    const std::vector<Case> cases{
        {false, std::nullopt, true, true, false, false},
        {false, std::nullopt, false, false, false, true},
        {false, false, true, false, false, true},
        {true, std::nullopt, false, false, true, true},
        {true, false, false, false, false, true},
        {true, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.triState) + " " + (c.state ? std::to_string(*c.state) : "none"));
        auto line = richItem();
        line->isSelected = c.itemSelected;
        std::vector<bool> reported;
        LineItemCardInputs in = inputs(line);
        in.selectsChildren = c.triState;
        in.selectionState = c.state;
        in.onSelectionChanged = [&](bool value) { reported.push_back(value); };
        int taps = 0;
        in.onTap = [&] { ++taps; };
        show(std::move(in), 700);
        auto& box = *dynamic_cast<LineItemCheckbox*>(shown("line_item_checkbox"));
        EXPECT_EQ(box.get_active(), c.shownActive);
        EXPECT_EQ(box.get_inconsistent(), c.shownPartly);
        testing_support::tap(box);
        EXPECT_EQ(reported, std::vector<bool>{c.reported});
        // The tap only reports the wish. The check must not flip by itself, or it would disagree
        // with the host's state when the host refuses the change.
        EXPECT_EQ(box.get_active(), c.shownActive) << "shows the inputs until the host rebuilds";
        EXPECT_EQ(taps, 0);
        closeWindow();
        start(kPreferredAccent, nullptr);
    }
}

// The painted check takes its hover and presses through the row's input window,
// Space as a check button does, and is heard as a check box with its state.
TEST_F(LineItemCardTest, CheckboxLightsUnderThePointerAndAnswersKeysAndScreenReaders) {
    std::vector<bool> reported;
    int taps = 0;
    LineItemCardInputs in = inputs(richItem());
    in.selectsChildren = true;
    // No state together with selectsChildren gives the partly ticked look, which the accessibility
    // checks below rely on. The inputs are never renewed in this part, so all reports are true and
    // counting them is enough.
    in.selectionState = std::nullopt;
    in.onSelectionChanged = [&](bool value) { reported.push_back(value); };
    in.onTap = [&] { ++taps; };
    show(std::move(in), 700);
    auto& box = *dynamic_cast<LineItemCheckbox*>(shown("line_item_checkbox"));
    const auto lit = [&](Gtk::StateFlags flag) { return (box.get_state_flags() & flag) == flag; };
    auto input = testing_support::InputDriver::of(box);
    // With no offset given the pointer goes to the check itself; the later moves to -30 and 300
    // put it off the left and off the right.
    input.move(input.at(box));
    EXPECT_TRUE(lit(Gtk::STATE_FLAG_PRELIGHT));
    input.press(input.at(box));
    EXPECT_TRUE(lit(Gtk::STATE_FLAG_ACTIVE));
    // Dragged off and back before the release: still a tap on the check.
    input.move(input.at(box, -30, 12));
    EXPECT_FALSE(lit(Gtk::STATE_FLAG_ACTIVE));
    input.move(input.at(box));
    input.release(input.at(box));
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_FALSE(lit(Gtk::STATE_FLAG_ACTIVE));
    input.move(input.at(box, 300, 12));
    EXPECT_FALSE(lit(Gtk::STATE_FLAG_PRELIGHT));
    // Released off the check, the press is taken back, and is not a card tap either.
    input.press(input.at(box));
    // The row under the release belongs to the tappable card, so it has to be kept from taking
    // this as a tap of its own.
    input.release(input.at(box, 300, 12));
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(taps, 0);

    EXPECT_TRUE(box.get_can_focus());
    box.grab_focus();
    // As a check button: pressed looking while the key is held, a tap when it is let go.
    input.keyPress(GDK_KEY_space);
    EXPECT_TRUE(lit(Gtk::STATE_FLAG_ACTIVE));
    EXPECT_EQ(reported.size(), 1u);
    // A second press with no release between, as a held key repeats. The release that follows must
    // still give a single report, taking the total from 1 to 2.
    input.keyPress(GDK_KEY_space);
    input.keyRelease(GDK_KEY_space);
    EXPECT_FALSE(lit(Gtk::STATE_FLAG_ACTIVE));
    EXPECT_EQ(reported, (std::vector<bool>{true, true}));
    // With no default button in the window, Enter acts on the focused check and brings the total
    // to 3.
    input.key(GDK_KEY_Return);
    EXPECT_EQ(reported.size(), 3u);
    {
        // With a default button in the window, Enter is the button's and Space the check's.
        int defaults = 0;
        auto* fallback = Gtk::manage(new Gtk::Button("Done"));
        fallback->set_can_default(true);
        fallback->signal_clicked().connect([&] { ++defaults; });
        column->pack_start(*fallback, false, false);
        fallback->show();
        fallback->grab_default();
        box.grab_focus();
        pumpUntilIdle();
        input.key(GDK_KEY_Return);
        // The button's own activation may finish on a later turn of the loop.
        EXPECT_TRUE(pumpUntil([&] { return defaults == 1; }));
        // Enter went to the default button, so the check's count stays at 3; Space then raises it
        // to 4.
        EXPECT_EQ(reported.size(), 3u);
        input.key(GDK_KEY_space);
        EXPECT_EQ(reported.size(), 4u);
        // Takes back the report from Space so the counts below go on from 3.
        reported.pop_back();
        // Deleting the managed button also takes it out of the column, which leaves the window
        // without a default button again.
        delete fallback;
        pumpUntilIdle();
        box.grab_focus();
    }
    // The focus leaving while the key is held takes the press back.
    input.keyPress(GDK_KEY_space);
    // The focus-out is made by hand and sent straight to the check, so the test does not depend on
    // a window manager moving the focus.
    GdkEvent* focusOut = gdk_event_new(GDK_FOCUS_CHANGE);
    // The event owns a reference to its window and gdk_event_free() drops it, so one is added here
    // to keep the count right.
    focusOut->focus_change.window = GDK_WINDOW(g_object_ref(box.get_window()->gobj()));
    focusOut->focus_change.in = FALSE;
    gtk_widget_send_focus_change(GTK_WIDGET(box.gobj()), focusOut);
    gdk_event_free(focusOut);
    pumpUntilIdle();
    EXPECT_FALSE(lit(Gtk::STATE_FLAG_ACTIVE));
    // The press was dropped when the focus left, so letting the key go must report nothing.
    input.keyRelease(GDK_KEY_space);
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_EQ(taps, 0);

    AtkObject* heard = gtk_widget_get_accessible(GTK_WIDGET(box.gobj()));
    EXPECT_EQ(atk_object_get_role(heard), ATK_ROLE_CHECK_BOX);
    // This call hands over a reference of its own, which is why the set is released after the two
    // checks.
    AtkStateSet* states = atk_object_ref_state_set(heard);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_INDETERMINATE));
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_CHECKED));
    g_object_unref(states);
    ASSERT_TRUE(ATK_IS_ACTION(heard));
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(heard), 0), "click");
    // The click runs on the next turn of the loop, as the stock button's does.
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(heard), 0));
    EXPECT_EQ(reported.size(), 3u);
    pumpUntilIdle();
    EXPECT_EQ(reported, (std::vector<bool>{true, true, true, true}));

    box.set_sensitive(false);
    pumpUntilIdle();
    testing_support::tap(box);
    // An insensitive check refuses the action at once, so nothing is queued for the loop to run
    // later.
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(heard), 0));
    pumpUntilIdle();
    EXPECT_EQ(reported.size(), 4u);
    EXPECT_EQ(taps, 0);
    closeWindow();

    start(kPreferredAccent, nullptr);
    LineItemCardInputs ticked = inputs(richItem());
    ticked.selectsChildren = true;
    ticked.selectionState = true;
    int tickedReports = 0;
    ticked.onSelectionChanged = [&](bool) { ++tickedReports; };
    show(std::move(ticked), 700);
    // A ticked state must be heard as checked and not as indeterminate, the reverse of the partly
    // ticked check above.
    AtkObject* tickedHeard = gtk_widget_get_accessible(GTK_WIDGET(shown("line_item_checkbox")->gobj()));
    AtkStateSet* tickedStates = atk_object_ref_state_set(tickedHeard);
    EXPECT_TRUE(atk_state_set_contains_state(tickedStates, ATK_STATE_CHECKED));
    EXPECT_FALSE(atk_state_set_contains_state(tickedStates, ATK_STATE_INDETERMINATE));
    g_object_unref(tickedStates);
    // The row gone before the loop turns: the click finds no check and reports nothing.
    g_object_ref(tickedHeard);
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(tickedHeard), 0));
    // closeWindow() destroys the row and then turns the loop, so the queued click gets its turn
    // when the check no longer exists.
    closeWindow();
    EXPECT_EQ(tickedReports, 0);
    g_object_unref(tickedHeard);
}

// A press held on the check ends with no tap when the pointer grab is taken away or
// the row is rebuilt under it, and the next tap on the check still counts.
TEST_F(LineItemCardTest, CheckPressHeldEndsWhenTheGrabBreaksOrTheRowIsRebuilt) {
    std::vector<bool> reported;
    int taps = 0;
    // Makes a new item and new inputs each time, as a host does when it rebuilds. The state is
    // always false, so each tap that counts reports true.
    const auto checkInputs = [&] {
        LineItemCardInputs in = inputs(richItem());
        in.selectsChildren = true;
        in.selectionState = false;
        in.onSelectionChanged = [&](bool value) { reported.push_back(value); };
        in.onTap = [&] { ++taps; };
        return in;
    };
    show(checkInputs(), 700);
    // Looked up on each use, because a rebuild replaces the check and a kept pointer would dangle.
    const auto check = [&] { return dynamic_cast<LineItemCheckbox*>(shown("line_item_checkbox")); };
    const auto pressedLook = [&] { return (check()->get_state_flags() & Gtk::STATE_FLAG_ACTIVE) != 0; };
    auto input = testing_support::InputDriver::of(*check());
    // A point in the window, not in the widget, so it still lands on the check after the row has
    // been rebuilt in the same place.
    const testing_support::WindowPoint on = input.at(*check());

    input.press(on);
    ASSERT_TRUE(pressedLook());
    input.breakGrab();
    EXPECT_FALSE(pressedLook());
    // A press left over from the broken grab would swallow or double this click; exactly one
    // report shows it was cleared.
    input.click(on);
    EXPECT_EQ(reported, std::vector<bool>{true});
    // Nor does a press on the card taken away (a drag took the pointer) keep the check from lighting.
    const auto hoverLook = [&] { return (check()->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; };
    // The same break, but with the press begun on the card beside the check. Were the card still
    // to think itself pressed, the check would not light under the pointer.
    input.press(input.at(*check(), 300, 12));
    input.breakGrab();
    input.move(on);
    EXPECT_TRUE(hoverLook());
    EXPECT_EQ(taps, 0);

    input.press(on);
    GtkWidget* before = GTK_WIDGET(check()->gobj());
    // GObject sets the pointer to null when the widget goes away, so the check below sees its
    // destruction without touching freed memory.
    g_object_add_weak_pointer(G_OBJECT(before), reinterpret_cast<gpointer*>(&before));
    // At this width new inputs build the row again, as the narrow case of the in-place test also
    // expects, so the check under the held press is replaced.
    card->setInputs(checkInputs());
    pumpUntilIdle();
    ASSERT_NE(check(), nullptr);
    // The pressed check is gone with the row it was in.
    EXPECT_EQ(before, nullptr);
    // Needed only if the old check is still alive: its weak pointer leads to a local variable, and
    // would be written to after the test had returned.
    if (before) g_object_remove_weak_pointer(G_OBJECT(before), reinterpret_cast<gpointer*>(&before));
    EXPECT_FALSE(pressedLook());
    // The release falls on the new check, which never saw the press, so it must not count as a tap
    // and the total stays at 1.
    input.release(on);
    EXPECT_EQ(reported.size(), 1u);
    input.move(input.at(*check(), 300, 12));
    input.click(input.at(*check()));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(taps, 0);

    // Rebuilt with the pointer resting on it, the new check lights as the old one was.
    const auto lit = [&] { return (check()->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; };
    input.move(input.at(*check()));
    ASSERT_TRUE(lit());
    const auto rebuilt = [&] {
        card->setInputs(checkInputs());
        // GTK gives a widget a size of 1 before its first real allocation, so a width above 1
        // means the new check has been placed and can tell whether the pointer is over it.
        EXPECT_TRUE(pumpUntil([&] { return check()->get_allocated_width() > 1; }));
        pumpUntilIdle();
    };
    rebuilt();
    // The pointer has not moved since the rebuild, so no motion event has told the new check about
    // it; the card has to work that out after layout.
    EXPECT_TRUE(lit());
    input.move(input.at(*check(), 300, 12));
    EXPECT_FALSE(lit());
    // The other way round: with the pointer resting elsewhere, a rebuild must not light the new
    // check.
    rebuilt();
    EXPECT_FALSE(lit());
}

TEST_F(LineItemCardTest, ExpansionToggleOnlyWithItsActionAndPointsTheWayOfTheState) {
    // The common inputs have no toggle handler, and without one there is no toggle at all, not a
    // disabled one.
    show(inputs(), 700);
    EXPECT_FALSE(shown("line_item_expand_toggle"));
    closeWindow();

    for (bool expanded : {true, false}) {
        start(kPreferredAccent, nullptr);
        int toggles = 0, taps = 0;
        LineItemCardInputs in = inputs();
        in.onToggleExpand = [&] { ++toggles; };
        in.onTap = [&] { ++taps; };
        in.isExpanded = expanded;
        show(std::move(in), 700);
        auto& toggle = *dynamic_cast<LineItemChevronToggle*>(shown("line_item_expand_toggle"));
        // The chevron is given in turns: a quarter turn when open, none when closed.
        EXPECT_EQ(toggle.turns(), expanded ? 0.25 : 0.0);
        EXPECT_EQ(toggle.get_tooltip_text(), expanded ? "Collapse line item" : "Expand line item");
        testing_support::tap(toggle);
        EXPECT_EQ(toggles, 1);
        EXPECT_EQ(taps, 0);
        closeWindow();
    }
}

// ---- Taps and menus ----

TEST_F(LineItemCardTest, TheWholeCardIsOneTapTargetButItsControlsAreNot) {
    // Described, the badge is a widget of the row's box; else the row line paints it.
    for (const bool described : {true, false}) {
        SCOPED_TRACE(described ? "described" : "name alone");
        int taps = 0;
        LineItemPtr line = richItem();
        if (!described) line->description.reset();
        LineItemCardInputs in = inputs(line);
        in.onTap = [&] { ++taps; };
        show(std::move(in), 1280);
        // Confirms that the description really decides which form is built, so that the loop
        // covers both and does not test one of them twice.
        EXPECT_EQ(shown("line_item_type_badge") != nullptr, described);
        ASSERT_TRUE(has("line_item_type_badge"));
        testing_support::tap(*shown("line_item_card_name"));
        tapPart("line_item_type_badge");
        EXPECT_EQ(taps, 2);
        // The count stays at 2 while the menu opens, so the press reached the control and was not
        // passed on to the card as well.
        testing_support::tap(*shown("line_item_actions"));
        EXPECT_EQ(taps, 2);
        EXPECT_FALSE(menuNames().empty());
        closeWindow();
        start(kPreferredAccent, nullptr);
    }
}

TEST_F(LineItemCardTest, TheTapWindowGoesWithTheCardOutOfSightAndStaysUnderItsControls) {
    int taps = 0, toggles = 0;
    LineItemCardInputs in = inputs();
    in.onTap = [&] { ++taps; };
    in.onToggleExpand = [&] { ++toggles; };
    show(std::move(in), 1280);
    auto input = testing_support::InputDriver::of(*card);
    // Worked out once while the card is in place. Each way back restores the card to the same
    // spot, so the point stays good for the whole loop.
    const testing_support::WindowPoint body = input.at(*shown("line_item_card_name"));

    // Each way out of sight takes the tap window along; back in sight, the controls are still above it.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> ways = {
        {"hidden", [&](bool on) { card->set_visible(on); }},
        {"parent hidden", [&](bool on) { column->set_visible(on); }},
        {"out of its parent's sight", [&](bool on) { card->set_child_visible(on); }},
        {"window closed and unrealized", [&](bool on) {
             if (on) return window->show();
             window->hide();
             // Unrealizing destroys the window's GDK windows, so the tap window has to be made
             // anew when the window is shown, and again placed below the controls.
             gtk_widget_unrealize(GTK_WIDGET(window->gobj()));
         }},
    };
    for (const auto& [way, visible] : ways) {
        SCOPED_TRACE(way);
        visible(false);
        pumpUntilIdle();
        // In the last case the whole window is hidden and there is nothing to click on. In the
        // others the window stays up and the click goes in through the column, or through the
        // point the card left empty.
        if (window->get_mapped()) {
            testing_support::InputDriver::of(*column).click(body);
            EXPECT_EQ(taps, 0) << "a click where the card was";
        }
        visible(true);
        EXPECT_TRUE(pumpUntil([&] { return card->get_mapped() && card->get_allocated_width() == 1280; }));
        pumpUntilIdle();
        // A new driver for each round, since the last way back gives the window new GDK windows.
        auto again = testing_support::InputDriver::of(*card);
        again.click(body);
        EXPECT_EQ(taps, 1);
        // The toggle lies above the tap window. Were the order lost on the way back, this click
        // would count as a tap and not as a toggle.
        again.click(again.at(*shown("line_item_expand_toggle")));
        EXPECT_EQ(toggles, 1);
        EXPECT_EQ(taps, 1) << "the toggle, not the row";
        // Both counts start from zero for the next way, and for the checks after the loop.
        taps = toggles = 0;
    }

    // Across the width threshold the other layout's controls are above it too.
    auto input2 = testing_support::InputDriver::of(*card);
    const auto clickToggle2 = [&] { input2.click(input2.at(*shown("line_item_expand_toggle"))); };
    // Each crossing brings another layout's controls into view, so the toggle is tried after going
    // down to 700 and again after coming back: two toggles and no tap.
    resize(700);
    clickToggle2();
    resize(1280);
    clickToggle2();
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(taps, 0);

    // An insensitive card takes no tap; sensitive again, it does.
    card->set_sensitive(false);
    // The tap window is separate from the card's widgets, so the card's sensitivity has to be
    // honoured there as well.
    input2.click(body);
    EXPECT_EQ(taps, 0);
    card->set_sensitive(true);
    input2.click(body);
    EXPECT_EQ(taps, 1);
}

TEST_F(LineItemCardTest, TheWheelOverACardScrollsTheList) {
    // Built by hand instead of through show(), because the card has to stand inside a scrolled
    // window here.
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(700, 200);
    auto* scrolled = Gtk::manage(new Gtk::ScrolledWindow());
    column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    vondi::provideAppTheme(*column, theme);
    int taps = 0;
    LineItemCardInputs in = inputs();
    in.onTap = [&] { ++taps; };
    card = Gtk::manage(new LineItemCard(scope->ref(), std::move(in)));
    column->pack_start(*card, false, false);
    auto* filler = Gtk::manage(new Gtk::Label("filler"));
    // Far taller than the window's 200 pixels, so there is something to scroll; otherwise the
    // adjustment could not leave zero.
    filler->set_size_request(-1, 2000);
    column->pack_start(*filler, false, false);
    scrolled->add(*column);
    window->add(*scrolled);
    window->show_all();
    ASSERT_TRUE(pumpUntil([&] { return card->get_allocated_width() > 0; }));
    pumpUntilIdle();
    auto input = testing_support::InputDriver::of(*card);
    const testing_support::WindowPoint body = input.at(*shown("line_item_card_name"));
    // One step down with the pointer on the card's name, a spot the tap window covers. The event
    // has to pass through to the scrolled window and must not be taken for a tap.
    input.scroll(body, 0, 1);
    EXPECT_TRUE(pumpUntil([&] { return scrolled->get_vadjustment()->get_value() > 0; }));
    EXPECT_EQ(taps, 0);
}

TEST_F(LineItemCardTest, ACardDeletedWhileShownTakesItsTapWindowAlong) {
    show(inputs(), 700);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window->gobj()));
    // Counts the native child windows of the toplevel. The list belongs to GDK and is only looked
    // at, so it is not freed.
    const auto windows = [native] { return g_list_length(gdk_window_peek_children(native)); };
    // Makes the last check mean something: with no child window to begin with, finding none
    // afterwards would prove nothing.
    ASSERT_GT(windows(), 0u);
    delete card;
    // The card was deleted behind the fixture's back, so the pointer is cleared before anything
    // else looks at it.
    card = nullptr;
    pumpUntilIdle();
    EXPECT_EQ(windows(), 0u) << "no window of the deleted card is left in its toplevel";
}

TEST_F(LineItemCardTest, APressDraggedOffTheCardIsNoTap) {
    int taps = 0;
    LineItemCardInputs in = inputs();
    in.onTap = [&] { ++taps; };
    show(std::move(in), 700);
    auto input = testing_support::InputDriver::of(*card);
    const testing_support::WindowPoint name = input.at(*shown("line_item_card_name"));
    // The card stands at the top of the window, so its height is also the y of its lower edge, and
    // 40 more is clearly outside it.
    const testing_support::WindowPoint below{name.x, static_cast<double>(card->get_allocated_height() + 40)};
    input.drag(name, below);
    EXPECT_EQ(taps, 0);
    // Release alone is not enough: a tap needs the press and the release both on the card.
    input.drag(below, name);
    EXPECT_EQ(taps, 0) << "a press that began elsewhere";
    input.click(name);
    EXPECT_EQ(taps, 1);
}

TEST_F(LineItemCardTest, MenuOffersTheEntriesItsFlagsAndActionsAllowAndEachRunsOnceAfterClosing) {
    struct Case {
        bool showEdit, hasEdit, hasChild, showDelete, hasDelete;
        std::vector<std::string> entries;
    };
    // Edit and delete need both their flag and a handler: the second case has an edit handler with
    // the flag off, the third a delete handler with its flag off and the edit flag with no
    // handler. Creating a child needs its handler alone, and details is there throughout.
    const std::vector<Case> cases{
        {true, true, true, true, true, {"edit", "create_child", "details", "delete"}},
        {false, true, false, true, true, {"details", "delete"}},
        {true, false, true, false, true, {"create_child", "details"}},
        {true, true, false, true, false, {"edit", "details"}},
    };
    for (const Case& c : cases) {
        // Shared by all entries of one case, so that the totals checked at the end also catch a
        // tap that ran a different entry as well.
        std::map<std::string, int> calls;
        LineItemPtr line = richItem();
        // The inner function keeps the item by value and checks that the card hands back that very
        // pointer, not a copy of the item.
        auto count = [&calls, line](const char* what) {
            return [&calls, line, what](LineItemPtr given) {
                EXPECT_EQ(given, line);
                ++calls[what];
            };
        };
        // Each entry is tried with a new card and a menu opened afresh, since choosing one closes
        // the menu.
        for (const std::string& entry : c.entries) {
            start(kPreferredAccent, nullptr);
            LineItemCardInputs in = inputs(line);
            in.config.showEditAction = c.showEdit;
            in.config.showDeleteAction = c.showDelete;
            if (c.hasEdit) in.onEdit = count("edit");
            if (c.hasChild) in.onCreateChild = count("create_child");
            if (c.hasDelete) in.onDelete = count("delete");
            in.onShowDetails = [&] { ++calls["details"]; };
            show(std::move(in), 700);
            auto& menu = *dynamic_cast<LineItemActionMenu*>(shown("line_item_actions"));
            EXPECT_EQ(menu.get_tooltip_text(), "Line item actions");
            testing_support::tap(menu);
            EXPECT_EQ(menuNames(), c.entries);
            auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, "line_item_menu_label_" + entry));
            ASSERT_TRUE(label);
            testing_support::tap(*findByName(*window, "line_item_menu_" + entry));
            // Checked right after the tap: the menu is already closed, while the chosen action may
            // still be waiting for the loop, which is why the next line pumps.
            EXPECT_FALSE(menu.isOpen());
            EXPECT_TRUE(pumpUntil([&] { return calls[entry] == 1; })) << entry;
            closeWindow();
        }
        // Looked at again after the windows have closed and the loop has turned, so a late second
        // run would show as 2.
        for (const std::string& entry : c.entries) EXPECT_EQ(calls[entry], 1) << entry;
    }
}

TEST_F(LineItemCardTest, ATapThatRemovesTheCardLeavesNothingBehind) {
    LineItemCardInputs in = inputs();
    // The handler destroys the card that is calling it. It still uses its capture after the
    // delete, so the callable has to stay alive until the call returns, whatever becomes of the
    // card's own inputs.
    in.onTap = [&] {
        delete card;
        card = nullptr;
    };
    show(std::move(in), 700);
    // Made from the column, not the card, because it is used again after the card has gone.
    auto input = testing_support::InputDriver::of(*column);
    const testing_support::WindowPoint body = input.at(*shown("line_item_card_name"));
    input.click(body);
    pumpUntilIdle();
    EXPECT_FALSE(card);
    EXPECT_FALSE(findByName(*window, "line_item_card"));
    // The point the card held takes a click again, with nothing of it left to receive it.
    input.click(body);
    input.move({body.x + 5, body.y});
}

TEST_F(LineItemCardTest, AnEntryThatRemovesTheCardLeavesNothingBehind) {
    LineItemCardInputs in = inputs();
    bool deleted = false;
    in.onDelete = [&](LineItemPtr) {
        delete card;
        card = nullptr;
        // Set last, so the wait below ends when the handler has done all its work and not halfway
        // through.
        deleted = true;
    };
    show(std::move(in), 700);
    testing_support::tap(*shown("line_item_actions"));
    testing_support::tap(*findByName(*window, "line_item_menu_delete"));
    ASSERT_TRUE(pumpUntil([&] { return deleted; }));
    pumpUntilIdle();
    EXPECT_FALSE(findByName(*window, "line_item_card"));
}


// ---- New inputs in place ----

// A leaf as the list shows most rows: a material line with tags and a change seen.
LineItemPtr leafItem(const std::string& id) {
    auto line = item(id, "MATERIAL");
    line->name = "Item " + id;
    // The tags give the row something beside its name. Cases below that want a name alone must
    // take them off in both sets of inputs.
    line->tags = "bench-a";
    line->lastChange = vondi::LineItemLastChange{};
    // Seen, so the change affects neither the chip nor the surface; a case that wants the unseen
    // look only has to turn this off.
    line->lastChange->seen = true;
    return line;
}

TEST_F(LineItemCardTest, InputsOfTheSameShapeAreTakenInPlaceAndShowAsAFreshCardWould) {
    using Edit = std::function<void(LineItemCardInputs&, vondi::LineItem&)>;
    // before edits the first card's inputs and after edits the second's. Each starts from a plain
    // leaf and not from the other's result, so a field set in before and not repeated in after is
    // a field that goes away.
    struct Case {
        const char* what;
        Edit before, after;
        bool inPlace;
        int width = 1280;
        // A spinner's drawing follows its own clock.
        bool samePixels = true;
    };
    const Edit nothing = [](LineItemCardInputs&, vondi::LineItem&) {};
    // Always sets a handler, so a case that uses it on both sides keeps the checkbox and changes
    // only its state.
    const auto select = [](LineItemCardInputs& in, std::optional<bool> state, bool children) {
        in.onSelectionChanged = [](bool) {};
        in.selectionState = state;
        in.selectsChildren = children;
    };
    const auto grounded = [](vondi::LineItem& l, const char* quantity, const char* cost) {
        l.qtyGrounding = quantity;
        l.costGrounding = cost;
    };
    // Changes nothing but the name, the mildest edit there is. The wide layout takes that in
    // place, while the narrow ones are expected to build again even so.
    const auto narrowed = [](LineItemCardInputs&, vondi::LineItem& l) { l.name = "Longer name " + l.id; };
    const std::vector<Case> cases{
        {"another name and tags", nothing,
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.name = "A much longer name for this line";
             l.tags = "bench-b, other";
         },
         true},
        {"a warning for another", [](LineItemCardInputs&, vondi::LineItem& l) { l.warningMessage = "check the rate"; },
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.warningMessage = "no **price** yet";
             l.reviewStatus = "verify";
         },
         true},
        {"a warning comes", nothing,
         [](LineItemCardInputs&, vondi::LineItem& l) { l.warningMessage = "check the rate"; }, false},
        {"the tags go", nothing, [](LineItemCardInputs&, vondi::LineItem& l) { l.tags.reset(); }, false},
        {"grounding of another band",
         [&](LineItemCardInputs&, vondi::LineItem& l) { grounded(l, "grounded", "grounded"); },
         [&](LineItemCardInputs&, vondi::LineItem& l) { grounded(l, "assumed", "inferred"); }, true},
        {"grounding goes", [&](LineItemCardInputs&, vondi::LineItem& l) { grounded(l, "grounded", "grounded"); },
         nothing, false},
        {"selection", [&](LineItemCardInputs& in, vondi::LineItem&) { select(in, true, false); },
         [&](LineItemCardInputs& in, vondi::LineItem&) { select(in, std::nullopt, true); }, true},
        {"selection comes", nothing, [&](LineItemCardInputs& in, vondi::LineItem&) { select(in, false, false); },
         false},
        {"expanded", [](LineItemCardInputs& in, vondi::LineItem&) { in.onToggleExpand = [] {}; },
         [](LineItemCardInputs& in, vondi::LineItem&) {
             // The toggle is kept on both sides, as its absence would change the row's pieces;
             // only its direction is meant to differ.
             in.onToggleExpand = [] {};
             in.isExpanded = true;
         },
         true},
        {"highlighted and deeper", nothing,
         [](LineItemCardInputs& in, vondi::LineItem&) {
             in.isHighlighted = true;
             in.accentColor = 0xFF00AA00u;
             in.config = in.config.copyWith({.depth = 3, .isChild = true});
         },
         true},
        {"twin-lit, then an unseen change",
         [](LineItemCardInputs& in, vondi::LineItem&) { in.isTwinLit = true; },
         [](LineItemCardInputs&, vondi::LineItem& l) { l.lastChange->seen = false; }, true},
        {"another status under way",
         [](LineItemCardInputs& in, vondi::LineItem&) { in.processingStatus = vondi::ProcessingStatus::queued; },
         [](LineItemCardInputs& in, vondi::LineItem&) { in.processingStatus = vondi::ProcessingStatus::indexing; },
         true, 1280, false},
        {"another cost and margin cost",
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             l.storedCost = 10;
             l.costBeforeMargin = 8;
             // Asked for on both sides, so the cost before margin is present in the old row and
             // merely gets another amount, 8 becoming 9000.
             in.showPreMarginCost = true;
         },
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             l.storedCost = 12345.5;
             l.costBeforeMargin = 9000;
             in.showPreMarginCost = true;
         },
         true},
        {"a confidence of another band", [](LineItemCardInputs&, vondi::LineItem& l) { l.confidenceScore = 0.3; },
         [](LineItemCardInputs&, vondi::LineItem& l) { l.confidenceScore = 0.95; }, true},
        {"another quantity and rate, beside a warning",
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.quantity = 3;
             l.unitPrice = 2;
             l.warningMessage = "check the rate";
         },
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             l.quantity = 4.5;
             l.unit = "m2";
             l.unitPrice = 2200;
             // The same warning as before, repeated because after starts from a plain leaf:
             // dropping it would take a piece away and the row would be built again.
             l.warningMessage = "check the rate";
             in.quantitySource = QuantitySource::none;
         },
         true},
        {"another quantity and the margin as markup, a name alone",
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.tags.reset();
             l.quantity = 3;
             l.margin = 0.2;
             l.storedCost = 10;
         },
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             l.tags.reset();
             l.quantity = 40;
             l.margin = 0.25;
             l.storedCost = 10;
             in.showMarkup = true;
             in.showPreMarginCost = true;
             // This cost has no counterpart in the first inputs, so a piece is added. The next
             // case leaves it out, keeps the confidence on both sides, and is taken in place.
             l.costBeforeMargin = 7.5;
         },
         false},
        {"another quantity and the margin as markup, a name alone, the same pieces",
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.tags.reset();
             l.quantity = 3;
             l.margin = 0.2;
             l.confidenceScore = 0.5;
         },
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             l.tags.reset();
             l.quantity = 40;
             l.margin = 0.25;
             l.confidenceScore = 0.5;
             in.showMarkup = true;
         },
         true},
        {"the rate goes, the margin stays", [](LineItemCardInputs&, vondi::LineItem& l) { l.unitPrice = 2; }, nothing,
         true},
        {"the figures go", [](LineItemCardInputs& in, vondi::LineItem&) { in.config.showMargin = true; },
         [](LineItemCardInputs& in, vondi::LineItem&) { in.config.showMargin = false; }, false},
        {"a name alone, then another",
         [](LineItemCardInputs&, vondi::LineItem& l) {
             l.tags.reset();
             // The type differs between the two as well, LABOUR giving way to the leaf's MATERIAL,
             // and the row is still taken in place.
             l.lineItemType = "LABOUR";
         },
         [](LineItemCardInputs&, vondi::LineItem& l) { l.tags.reset(); }, true},
        {"a description below", nothing,
         [](LineItemCardInputs&, vondi::LineItem& l) { l.description = "Studs at **600** centres"; }, false},
        {"narrow", nothing, narrowed, false, 600},
        {"extra narrow", nothing, narrowed, false, 300},
        {"classic", [](LineItemCardInputs& in, vondi::LineItem&) { in.config.unifiedLayout = in.config.showTypeBadge = false; },
         [](LineItemCardInputs& in, vondi::LineItem& l) {
             in.config.unifiedLayout = in.config.showTypeBadge = false;
             l.name = "Classic " + l.id;
         },
         false},
        {"the layouts turned off", nothing,
         [](LineItemCardInputs& in, vondi::LineItem&) { in.config.unifiedLayout = in.config.showTypeBadge = false; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(kPreferredAccent, nullptr);
        LineItemPtr first = leafItem("a");
        LineItemCardInputs before = inputs(first);
        c.before(before, *first);
        LineItemCard& reused = show(std::move(before), c.width);
        // What the old row was heard as is made now, and must follow.
        row_description::describe(reused);
        // Marked, as a layout built again may take the address of the one dropped.
        testing_support::markWidget(*reused.activeLayout(), "kept");

        // Another item under another id, not an edit of the first: the row must be fit to serve a
        // different line altogether.
        LineItemPtr second = leafItem("b");
        LineItemCardInputs after = inputs(second);
        c.after(after, *second);
        // The fresh card gets a copy of the same inputs, item included, so any difference between
        // the two cards comes from what the reused one kept of its past.
        auto* fresh = Gtk::manage(new LineItemCard(scope->ref(), after));
        column->pack_start(*fresh, false, false);
        // The window was shown before this card was added, so the card has to be shown on its own.
        fresh->show();
        reused.setInputs(after);
        EXPECT_TRUE(pumpUntil([&] { return fresh->get_allocated_width() == c.width; }));
        pumpUntilIdle();

        // The mark tells the two ways apart: it is still there if the layout was updated, and gone
        // if another was built in its stead.
        EXPECT_EQ(testing_support::hasMark(*reused.activeLayout(), "kept"), c.inPlace);
        // Holds whether or not the layout was kept, so a rebuilt row is held to the same result as
        // one taken in place.
        EXPECT_EQ(row_description::describe(reused), row_description::describe(*fresh));
        EXPECT_EQ(reused.get_allocated_height(), fresh->get_allocated_height());
        if (c.samePixels) EXPECT_EQ(row_description::unlike(reused, *fresh), "");
        closeWindow();
    }
}

TEST_F(LineItemCardTest, ARowTakenInPlaceActsForItsNewInputs) {
    std::vector<std::string> calls;
    const auto inputsFor = [&](const LineItemPtr& line) {
        LineItemCardInputs in = inputs(line);
        // The id is copied into the callbacks, so each records the inputs it was made for. A
        // callback left over from the first item would log "a".
        const std::string id = line->id;
        in.onTap = [&calls, id] { calls.push_back("tap " + id); };
        in.onToggleExpand = [&calls, id] { calls.push_back("toggle " + id); };
        in.onSelectionChanged = [&calls, id](bool ticked) { calls.push_back("check " + id + (ticked ? " on" : " off")); };
        // Logs both the id it was made with and that of the item it is given, as the handler and
        // the item could be renewed apart from each other. "edit b b" means both are new.
        in.onEdit = [&calls, id](LineItemPtr given) { calls.push_back("edit " + id + " " + given->id); };
        return in;
    };
    LineItemCard& reused = show(inputsFor(leafItem("a")), 1280);
    testing_support::markWidget(*reused.activeLayout(), "kept");
    LineItemCardInputs after = inputsFor(leafItem("b"));
    // The new row is ticked, so tapping the check asks for it to be cleared, hence "check b off"
    // in the list below.
    after.selectionState = true;
    reused.setInputs(std::move(after));
    pumpUntilIdle();
    // Without this the test could pass on a rebuilt row and say nothing about one that was kept.
    ASSERT_TRUE(testing_support::hasMark(*reused.activeLayout(), "kept"));
    // A list names the row after its item: the tap region's key follows, before or after the new inputs.
    reused.set_name("line_item_card_b");
    EXPECT_STREQ(engine::ui::testKeyOf(*reused.activeLayout()), "line_item_card_b_tap");

    testing_support::tap(*shown("line_item_card_name"));
    testing_support::tap(*shown("line_item_expand_toggle"));
    testing_support::tap(*shown("line_item_checkbox"));
    testing_support::tap(*shown("line_item_actions"));
    testing_support::tap(*findByName(*window, "line_item_menu_edit"));
    // The edit entry runs after its menu has closed, so the fourth call may come some turns later
    // than the tap.
    EXPECT_TRUE(pumpUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"tap b", "toggle b", "check b off", "edit b b"}));
}


TEST_F(LineItemCardTest, ARowTakenInPlaceLightsUnderAPointerRestingOnItAsANewOneWould) {
    const auto checkInputs = [&] {
        LineItemCardInputs in = inputs(leafItem("a"));
        in.selectionState = false;
        in.onSelectionChanged = [](bool) {};
        return in;
    };
    // Wide enough for the layout that takes new inputs in place; the mark set next lets the test
    // confirm that it did.
    show(checkInputs(), 1280);
    testing_support::markWidget(*card->activeLayout(), "kept");
    const auto check = [&] { return dynamic_cast<LineItemCheckbox*>(shown("line_item_checkbox")); };
    const auto lit = [&] { return (check()->get_state_flags() & Gtk::STATE_FLAG_PRELIGHT) != 0; };
    // New inputs, then the allocation of the next frame.
    const auto takeInputs = [&] {
        bool allocated = false;
        // The hover can be settled only once the row has its new allocation, so the wait is for
        // the allocation itself, not just for an idle loop.
        sigc::connection watch = card->signal_size_allocate().connect([&](Gtk::Allocation&) { allocated = true; });
        card->setInputs(checkInputs());
        EXPECT_TRUE(pumpUntil([&] { return allocated; }));
        // The handler refers to a local variable, so it must be cut off before that variable goes
        // out of scope.
        watch.disconnect();
        pumpUntilIdle();
    };
    auto input = testing_support::InputDriver::of(*check());
    input.move(input.at(*check()));
    ASSERT_TRUE(lit());
    takeInputs();
    EXPECT_TRUE(testing_support::hasMark(*card->activeLayout(), "kept"));
    // No motion event comes between the new inputs and this check, so a light lost during the
    // update would stay lost until the user moved the pointer.
    EXPECT_TRUE(lit());
    input.move(input.at(*check(), 300, 12));
    EXPECT_FALSE(lit());
    // Repeated with the pointer away from the check, so that a card which simply lit it after each
    // update would fail.
    takeInputs();
    EXPECT_FALSE(lit());
}

}  // namespace
}  // namespace quillory
