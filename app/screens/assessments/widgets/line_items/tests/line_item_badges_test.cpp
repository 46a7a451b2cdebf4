// The badges and chips as widgets, in the light and the dark theme.
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/toast_layer.h"
#include "plugins/clipboard/client/clipboard.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "testing/loop.h"
#include "testing/plugin_host.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/extensions/app_extensions.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;
using vondi::AppThemeData;
using vondi::Argb;

// Builds a fresh theme on each call from a brightness and a style. The fixture keeps the material
// default; the depth test asks for cupertino to reach the surface fill that differs by style.
AppThemeData themeOf(bool dark, vondi::AppStyle style = vondi::AppStyle::material) {
    return vondi::AppTheme::build(std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, style, 1);
}

// ATK returns null for a widget that was never given a name, and building a std::string from null
// is undefined, so null becomes the empty string. The text is copied, so the result stays valid
// when the name changes later.
std::string accessibleName(Gtk::Widget& widget) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
    return name ? name : "";
}

// The size a widget asks for, whatever its parent has allocated so far.
std::pair<int, int> natural(Gtk::Widget& widget) {
    // Both calls write their minimum into the same variable because only the natural sizes are
    // returned. The height is asked for without a width, so for a wrapping widget it is not the
    // height at its current allocation.
    int minimum = 0, width = 0, height = 0;
    widget.get_preferred_width(minimum, width);
    widget.get_preferred_height(minimum, height);
    return {width, height};
}

// A null pointer fails the cast just as a widget of another type does, so a builder that returns
// nothing also ends here. The exception ends that one test as a failure instead of letting it read
// through a bad pointer.
LineItemPill& pillOf(Gtk::Widget* widget) {
    auto* pill = dynamic_cast<LineItemPill*>(widget);
    if (!pill) throw std::logic_error("not a pill");
    return *pill;
}

// One window per test with a toast layer, so toasts and input have somewhere to go.
class LineItemBadgesTest : public ::testing::TestWithParam<bool> {
protected:
    // The order of these three fields matters: members are destroyed in reverse, so the window
    // goes before the scope and the scope before the container, the same order TearDown follows by
    // hand.
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    // Both raw pointers name managed widgets that belong to the window's widget tree. They dangle
    // once the window is reset and must not be used after that.
    engine::ui::ToastLayer* toasts = nullptr;
    Gtk::Box* column = nullptr;
    AppThemeData theme;

    bool dark() const { return GetParam(); }

    void SetUp() override {
        // The skip returns from SetUp before anything is created, so the pointers stay null.
        // GoogleTest still calls TearDown after a skip, which is why that method checks the window
        // first.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        if (const char* fonts = std::getenv("QUILLORY_FONTS_DIR")) vondi::registerIconFonts(fonts);
        theme = themeOf(dark());
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 400);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        column->set_border_width(40);
        // The theme is attached to the column, not only kept in the fixture, because some builders
        // receive just a widget: depthColors(*column) has no other way to reach the palette.
        vondi::provideAppTheme(*column, theme);
        toasts->setContent(*column);
        window->add(*toasts);
    }

    void TearDown() override {
        if (!window) return;
        window->hide();
        // Destroying the window also destroys the managed widgets in it. The loop is then run once
        // while the scope and container still exist, so work queued by the dying widgets finds
        // them alive; only after that are they released, and a last run drains what the disposal
        // queued.
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container->dispose();
        pumpUntilIdle();
    }

    // Puts the widget in a row of its own without expand or fill, so it gets its natural width and
    // not the width of the column. Rows pile up over a test: earlier widgets stay shown. The loop
    // has run before the reference comes back, and the caller's own type is kept so that no cast
    // is needed.
    template <typename W>
    W& show(W* widget) {
        auto* row = Gtk::manage(new Gtk::Box());
        row->pack_start(*widget, false, false);
        column->pack_start(*row, false, false);
        window->show_all();
        pumpUntilIdle();
        return *widget;
    }

    // Read from the fixture's theme, so expected colours follow the brightness under test instead
    // of being spelled out twice.
    vondi::AppSemanticColors palette() const { return vondi::semanticColors(theme); }

    // The static cast is unchecked and relies on the name "toast-text" being carried by labels
    // alone. Texts come back in the order the tree search finds them, and an empty list means that
    // no toast is in the layer.
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (auto* w : findAllByName(*toasts, "toast-text")) texts.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return texts;
    }
};

TEST_P(LineItemBadgesTest, TypeBadgeLabelsAndPaletteColours) {
    const auto p = palette();
    // Each case holds the raw type, the expected label and the expected colour. "LaBoUr" shows
    // that case is ignored, while a missing type and the unknown "plank" both fall back to
    // Material. The story colour is a literal because it is the same in both themes.
    const std::vector<std::tuple<std::optional<std::string>, std::string, Argb>> cases = {
        {"labour", "Labour", p.info},       {"LaBoUr", "Labour", p.info},      {std::nullopt, "Material", p.categoryTeal},
        {"plank", "Material", p.categoryTeal}, {"FEATURE", "Feature", p.warning}, {"MILESTONE", "Milestone", p.warning},
        {"SOQ", "SOQ", p.success},          {"SPRINT", "Sprint", p.success},   {"TASK", "Task", p.info},
        {"STORY", "Story", 0xFF06B6D4},     {"GROUP", "Group", theme.colorScheme.primary},
        {"SITESERVICE", "Site Service", p.categoryIndigo}};
    for (const auto& [type, label, color] : cases) {
        SCOPED_TRACE(type.value_or("<none>"));
        auto& badge = pillOf(&show(LineItemsComponents::buildTypeBadge(theme, type)));
        EXPECT_EQ(badge.get_name(), "line_item_type_badge");
        EXPECT_EQ(badge.get_tooltip_text(), label);
        EXPECT_EQ(accessibleName(badge), "Type: " + label);
        EXPECT_EQ(badge.pillSpec().iconColor, color);
        // Fill and border are the icon colour at lower opacity, so a type needs just one colour:
        // 0.12 for the fill and 0.3 for the outline.
        EXPECT_EQ(badge.pillSpec().fill, vondi::withOpacity(color, 0.12));
        EXPECT_EQ(badge.pillSpec().border, vondi::withOpacity(color, 0.3));
    }
    // The dark theme draws the palette's lightened variants.
    EXPECT_EQ(p.info, dark() ? vondi::AppSemanticColors::dark().info : 0xFF3B82F6u);
}

TEST_P(LineItemBadgesTest, GroundingBadgeCompactAndFull) {
    // The quantity axis is left out and the cost axis is given, so the tooltip has to show both an
    // unclassified axis and a classified one.
    const LineItemGroundingSummary summary(std::nullopt, LineItemGroundingAxis{LineItemGroundingBand::assumed, {}},
                                           LineItemGroundingBand::assumed);
    auto& compact = show(new LineItemGroundingBadge(theme, summary, true));
    EXPECT_EQ(natural(compact), std::make_pair(24, 24));
    // The compact form has no text at all, so the band is told in words only by the tooltip, and
    // the accessible name must carry the same four lines.
    EXPECT_TRUE(compact.pillSpec().runs.empty());
    const std::string tooltip = "Evidence: Assumed\nQuantity: Not classified\nCost: Assumed\nEffective band: Assumed";
    EXPECT_EQ(compact.get_tooltip_text(), tooltip);
    EXPECT_EQ(accessibleName(compact), tooltip);
    const Argb color = dark() ? 0xFFFFCB66u : 0xFF805600u;
    EXPECT_EQ(compact.pillSpec().iconColor, color);
    EXPECT_EQ(compact.pillSpec().fill, vondi::withOpacity(color, 0.12));
    EXPECT_EQ(compact.pillSpec().border, vondi::withOpacity(color, 0.55));

    // The 300-character attribution is there to try the width: the pill must go on showing just
    // the band, stay within 96 pixels and still be wider than the 24 of the compact form.
    auto& full = show(new LineItemGroundingBadge(theme, summary.attributedTo(std::string(300, 'x'))));
    EXPECT_EQ(full.pillSpec().text(), "Assumed");
    EXPECT_LE(natural(full).first, 96);
    EXPECT_GT(natural(full).first, 24);
}

TEST_P(LineItemBadgesTest, ConfidenceBarRoundsClampsAndColours) {
    struct Case {
        double score;
        std::string text;
        double fraction;
    };
    // The text is rounded but the bar is not: 0.495 reads as 50% while the bar fills 0.495 of its
    // track. Scores outside the range are clamped in both, so 1.3 gives 100% with a full bar and
    // -0.2 gives 0% with an empty one.
    for (const Case& c : std::vector<Case>{{0.495, "50% Medium", 0.495}, {0.795, "80% High", 0.795},
                                           {1.3, "100% High", 1}, {-0.2, "0% Low", 0}, {0.3, "30% Low", 0.3}}) {
        SCOPED_TRACE(c.text);
        auto& bar = pillOf(&show(LineItemsComponents::buildConfidenceBar(theme, c.score, column)));
        EXPECT_EQ(bar.pillSpec().text(), c.text);
        EXPECT_DOUBLE_EQ(*bar.pillSpec().barFraction, c.fraction);
        EXPECT_EQ(bar.pillSpec().barTrack, theme.divider);
    }
    // Each row has a score, the colour expected when a context is at hand and the colour expected
    // without one. With a context the colour comes from the theme; without one it is a fixed value
    // that is equal in light and dark.
    const std::vector<std::tuple<double, Argb, Argb>> colours = {
        {0.1, theme.colorScheme.error, 0xFFF44336}, {0.6, palette().warning, 0xFFFF9800}, {0.9, palette().success, 0xFF4CAF50}};
    for (const auto& [score, withContext, without] : colours) {
        EXPECT_EQ(confidenceReading(theme, score, true).color, withContext);
        EXPECT_EQ(confidenceReading(theme, score, false).color, without);
        // Leaving out the widget argument selects the colours without context, even though a theme
        // is passed. This ties the default of the builder to the false flag of confidenceReading.
        EXPECT_EQ(pillOf(LineItemsComponents::buildConfidenceBar(theme, score)).pillSpec().barFill, without);
    }
}

TEST_P(LineItemBadgesTest, WarningTagTitlesBodiesAndColours) {
    const Argb error = theme.colorScheme.error;
    struct Case {
        std::optional<std::string> status;
        int count;
        std::string accessible;
        std::string body;
        Argb color;
    };
    // The status is matched without regard to case or surrounding blanks, as " Unpriced " shows.
    // Only "verify" puts the count into title and body. A missing or unknown status gives the
    // plain title, an empty body and the error colour, so such a tag is an icon alone.
    for (const Case& c : std::vector<Case>{{"verify", 3, "Warnings 3: Check", "3", palette().warning},
                                           {" Unpriced ", 1, "Unpriced: Check", "Unpriced", error},
                                           {"PROVISIONAL", 1, "Provisional: Check", "Provisional", palette().warning},
                                           {std::nullopt, 1, "Warning: Check", "", error},
                                           {"other", 1, "Warning: Check", "", error}}) {
        SCOPED_TRACE(c.accessible);
        auto& tag = pillOf(&show(LineItemsComponents::buildWarningTag(theme, "Check", {c.status, c.count})));
        EXPECT_EQ(tag.get_name(), "line_item_warning_tag");
        EXPECT_EQ(accessibleName(tag), c.accessible);
        EXPECT_EQ(tag.pillSpec().text(), c.body);
        EXPECT_EQ(tag.pillSpec().iconColor, c.color);
        EXPECT_EQ(tag.pillSpec().fill, vondi::withOpacity(c.color, 0.12));
    }
    // Without the palette extension the amber kinds fall back to the error colour.
    AppThemeData bare = theme;
    // The extension is removed from a copy, so the fixture's theme and the widgets already shown
    // with it keep their palette.
    std::erase_if(bare.extensions, [](const auto& e) { return e->type() == typeid(vondi::AppSemanticColorsExtension); });
    EXPECT_EQ(warningTagLook(bare, "verify", 2).color, error);
    EXPECT_EQ(warningTagLook(bare, "verify", 2).title, "Warnings 2");
}

TEST_P(LineItemBadgesTest, WarningPopoverOpensOnHoverScrollsAndStaysUnderThePointer) {
    // Time stands still until advance is called, so the hover and close delays are tested exactly
    // and without waiting. The clock is set up before the tag is built, so every timer the tag
    // starts runs on it.
    engine::ScopedVirtualClock clock;
    // Sixty list items make the body much taller than the popover may grow, which is needed for
    // the scrolling checks further down. The heading and bold marks give the markdown body
    // something to render.
    std::string message = "# Check the rate\n\n";
    for (int i = 0; i < 60; ++i) message += "- line " + std::to_string(i) + " of **the** warning\n";
    auto& tag = show(LineItemsComponents::buildWarningTag(theme, message, {"verify", 1}));
    auto input = testing_support::InputDriver::of(tag);
    // The popover is looked up anew each time because it can be hidden or destroyed between steps.
    // The loop is run first so that an elapsed timer has taken effect, and a popover that exists
    // but is hidden counts as closed. Pointers found inside it should not be held across a close.
    auto popover = [&]() -> Gtk::Widget* {
        pumpUntilIdle();
        Gtk::Widget* found = findByName(*window, "line_item_warning_popover");
        return found && found->get_visible() ? found : nullptr;
    };

    input.move(input.at(tag));
    // After 300 ms the popover is still closed and after 600 ms it is open, so the hover delay
    // lies between the two. A pointer that only passes over the tag opens nothing.
    clock->advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(popover());
    clock->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(popover());

    auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*popover(), "line_item_warning_scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->get_overlay_scrolling());
    auto adjustment = scroll->get_vadjustment();
    // Under load the popover can be shown before GTK's next layout pass.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }));
    // The height is capped at 320 pixels however long the message is; the rest is reached by
    // scrolling.
    EXPECT_LE(scroll->get_allocated_height(), 320);
    ASSERT_TRUE(findByName(*popover(), "app_markdown_body"));

    // The pointer moves onto the popover: it stays, and scrolls there.
    auto* content = findByName(*popover(), "line_item_warning_popover_content");
    input.move(input.at(*content));
    // Two seconds is longer than the single second that closes the popover below, so its staying
    // open shows that the pointer resting on it counts as much as the pointer on the tag.
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(popover());
    input.scroll(input.at(*content), 0, 3);
    EXPECT_GT(adjustment->get_value(), 0);

    // Away from both, it closes after the grace period.
    input.move({1, 1});
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(popover());

    // Keyboard focus opens it too (the focus a window gives when shown does not).
    EXPECT_EQ(window->get_focus(), &tag);
    // The tag already has the focus from when the window was shown, so it could not receive it
    // again. Clearing it first lets Tab give the tag a real focus change, which is what opens the
    // popover.
    window->unset_focus();
    input.key(GDK_KEY_Tab);
    ASSERT_EQ(window->get_focus(), &tag);
    EXPECT_TRUE(popover());

    // A row rebuilt under the open popover: the tag goes first, the popover
    // closes and is destroyed after it without calling back into the tag.
    input.move(input.at(*findByName(*popover(), "line_item_warning_popover_content")));
    // The reference is dead from here on, so later checks go through the window. The pointer was
    // moved onto the popover first, so the tag disappears while the popover is being held open,
    // and the clock then runs past the grace period to let pending timers fire.
    delete &tag;
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(popover());
}

TEST_P(LineItemBadgesTest, SmallBadgesAndChips) {
    auto& dependency = pillOf(&show(LineItemsComponents::buildDependencyBadge(theme, 1)));
    EXPECT_EQ(dependency.get_tooltip_text(), "1 dependencies");
    EXPECT_FALSE(dependency.tappable());

    auto& parent = pillOf(&show(LineItemsComponents::buildParentIndicator(theme, 4)));
    // The count is drawn as a small badge on the folder icon and not as a text run, so it has to
    // be read from iconBadge.
    EXPECT_EQ(parent.pillSpec().iconBadge, "4");
    EXPECT_EQ(parent.pillSpec().icon, "folder");
    EXPECT_EQ(parent.pillSpec().iconColor, theme.colorScheme.primary);

    auto& location = pillOf(&show(LineItemsComponents::buildLocationBadge("Kitchen", theme)));
    EXPECT_EQ(location.pillSpec().text(), "Kitchen");
    EXPECT_EQ(location.pillSpec().fill, vondi::withOpacity(theme.colorScheme.primary, 0.15));
    auto& accented = pillOf(&show(LineItemsComponents::buildLocationBadge("Roof", theme, 0xFF112233u)));
    // An accent given by the caller replaces the theme's colour for the text; without one the
    // badge is tinted from the primary colour, as the check above shows for the fill.
    EXPECT_EQ(accented.pillSpec().runs[0].color, 0xFF112233u);

    auto& margin = pillOf(&show(LineItemsComponents::buildMarginChip(*column, theme, true, 0.2)));
    // The expected texts come from the component's own formatters, so this checks that the chip
    // shows the short form and its tooltip the long one, not how either is formatted.
    EXPECT_EQ(margin.pillSpec().text(), LineItemsComponents::compactMarginValue(true, 0.2));
    EXPECT_EQ(margin.get_tooltip_text(), LineItemsComponents::marginLabel(true, 0.2));
    EXPECT_EQ(margin.pillSpec().icon, "trending_up");

    auto& cost = pillOf(&show(LineItemsComponents::buildCostBadge(*column, theme, 1234.5)));
    EXPECT_EQ(cost.pillSpec().text(), "$1,234.50");

    Gtk::Widget& connector = show(LineItemsComponents::buildTreeConnector(theme));
    EXPECT_EQ(natural(connector).first, 24);
    Gtk::Widget* child = Gtk::manage(new Gtk::Label("x"));
    // At depth 0 the very same widget comes back, so top-level rows gain no extra layer. Depth 3
    // gives a start margin of 48, which is 16 pixels a level.
    EXPECT_EQ(LineItemsComponents::buildHierarchyIndent(child, 0), child);
    EXPECT_EQ(LineItemsComponents::buildHierarchyIndent(child, 3)->get_margin_start(), 48);
}

// Walks the whole tree below the row and skips whatever is not a pill, so boxes or wraps around
// the chips do not matter. The order of the tree is kept, so comparing with a list also checks the
// order of the chips.
std::vector<std::string> chipTexts(Gtk::Widget& row) {
    std::vector<std::string> texts;
    for (Gtk::Widget* w : testing_support::widgetTree(row)) {
        if (auto* chip = dynamic_cast<LineItemPill*>(w)) texts.push_back(chip->pillSpec().text());
    }
    return texts;
}

TEST_P(LineItemBadgesTest, DetailChipsByFlags) {
    auto line = line_item_fixtures::item("li", "LABOUR");
    line->quantity = 2;
    line->unit = "m";
    line->margin = 0.2;
    // With both a quantity and a unit the two share one chip. The markup is derived from the
    // margin as margin / (1 - margin): 0.2 / 0.8 = 0.25, shown as 25.0%.
    EXPECT_EQ(chipTexts(show(LineItemsComponents::buildDetailChips(*line, true, true, true, true, theme))),
              (std::vector<std::string>{"Qty: 2 m", "Type: Labour", "Margin: 20.0%", "Markup: 25.0%"}));
    // Without a quantity the chip reads 0 and the unit moves to a chip of its own. A margin of 1.0
    // would make the markup divide by zero, so the margin chip appears without a markup chip after
    // it.
    line->quantity = std::nullopt;
    line->margin = 1.0;
    EXPECT_EQ(chipTexts(show(LineItemsComponents::buildDetailChips(*line, true, true, false, true, theme))),
              (std::vector<std::string>{"Qty: 0", "Unit: m", "Margin: 100.0%"}));
    line->unit = std::nullopt;
    // Only the last flag is on, so the unit chip is the single one left, and a line without a unit
    // gets "N/A" rather than losing the chip.
    EXPECT_EQ(chipTexts(show(LineItemsComponents::buildDetailChips(*line, false, false, false, true, theme))),
              (std::vector<std::string>{"Unit: N/A"}));
}

TEST_P(LineItemBadgesTest, DepthColoursAndSurfaces) {
    // The five depth colours are a reordered pick from the chart colours, so a change to the chart
    // palette carries over to the hierarchy.
    const auto chart = palette().chartCategorical();
    EXPECT_EQ(LineItemsComponents::depthColors(*column),
              (std::array<Argb, 5>{chart[2], chart[0], chart[1], chart[5], chart[3]}));
    // Depth 7 lies past the five colours and -1 before them, yet both give a palette colour, so a
    // caller does not have to bound the depth first. The surface below uses the same accent at low
    // opacity.
    EXPECT_EQ(LineItemsComponents::depthAccent(*column, 7), palette().statusReview);  // violet
    EXPECT_EQ(LineItemsComponents::depthAccent(*column, -1), palette().warning);
    EXPECT_EQ(LineItemsComponents::depthSurface(*column, 7).color, vondi::withOpacity(palette().statusReview, 0.08));

    // A non-material style in the dark theme fills more.
    auto* other = Gtk::manage(new Gtk::Box());
    // This box gets a theme of its own and is never put in the window, so the lookup has to find
    // the theme on the widget itself and not on the column.
    vondi::provideAppTheme(*other, themeOf(dark(), vondi::AppStyle::cupertino));
    EXPECT_EQ(LineItemsComponents::depthSurface(*other, 0).color,
              vondi::withOpacity(palette().success, dark() ? 0.36 : 0.08));
    // A managed widget is freed by the container it is added to. This one never got a parent, so
    // it is deleted by hand.
    delete other;
}

TEST_P(LineItemBadgesTest, CostBreakdownKeepsPositiveAmountsAlignedToTheEnd) {
    using vondi::LineItemType;
    // A zero and a negative amount: neither may produce a pill, so a map that is not empty must
    // still give an empty strip.
    vondi::OrderedMap<LineItemType, double> none = {{LineItemType::LABOUR, 0}, {LineItemType::MATERIAL, -5}};
    const auto stripOf = [](Gtk::Widget& widget) -> LineItemPillStrip& {
        auto* strip = dynamic_cast<LineItemPillStrip*>(&widget);
        if (!strip) throw std::logic_error("not a strip");
        return *strip;
    };
    // The strip paints its pills and has no child widget for each, so the tree walk of chipTexts
    // would find nothing here. The texts are read from the entries instead.
    const auto texts = [](const LineItemPillStrip& strip) {
        std::vector<std::string> out;
        for (const auto& entry : strip.entries()) out.push_back(entry.look.text());
        return out;
    };
    auto& empty = stripOf(show(LineItemsComponents::buildCostBreakdownRow(*column, none, theme)));
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_EQ(natural(empty), std::make_pair(0, 0)) << "takes no room";
    // The zero in the middle is dropped and the other two keep the order of the map: $1,200.00,
    // then $80.50.
    vondi::OrderedMap<LineItemType, double> amounts = {
        {LineItemType::LABOUR, 1200}, {LineItemType::MATERIAL, 0}, {LineItemType::EQUIPMENT, 80.5}};
    auto& row = stripOf(show(LineItemsComponents::buildCostBreakdownRow(*column, amounts, theme)));
    EXPECT_EQ(row.get_halign(), Gtk::ALIGN_END);
    EXPECT_EQ(texts(row), (std::vector<std::string>{"$1,200.00", "$80.50"}));
    // Entries are looked up by a key that ends in the type's name. The result is a pointer because
    // an amount that was dropped has no entry.
    const auto* labour = row.find("line_item_cost_breakdown_LABOUR");
    ASSERT_TRUE(labour);
    EXPECT_EQ(labour->tooltip, "Labour $1,200.00");
    EXPECT_EQ(labour->look.iconColor, palette().info);
    // With one widget for all the pills there is one accessible name, made of the entries'
    // tooltips joined by commas.
    EXPECT_EQ(accessibleName(row), "Labour $1,200.00, Equipment $80.50");
}

// The painted strip places its pills where a wrap of pill widgets places them, at every width:
// the same pixels with one widget instead of one a pill.
TEST_P(LineItemBadgesTest, PillStripPlacesPillsAsAWrapOfPillWidgets) {
    // Both sides are built from the same specs, so a difference in position can only come from
    // layout. The samples mix short texts with a label longer than its cap of 90 pixels, because a
    // capped pill must take the same room in either form.
    const auto sample = [](const std::string& text, double maxWidth) {
        PillSpec pill = tintedPill(0xFF3B82F6u, 0.12, 0.3);
        pill.icon = "build";
        pill.runs = {{text, 0xFF111111u, 500}};
        pill.maxWidth = maxWidth;
        return pill;
    };
    const std::vector<PillSpec> samples = {sample("$1,200.00", 160), sample("$80.50", 0), sample("A long label past the cap", 90),
                                         sample("$3", 0)};
    for (Gtk::Align align : {Gtk::ALIGN_START, Gtk::ALIGN_END}) {
        std::vector<LineItemPillStrip::Entry> entries;
        // The wrap gets the same gaps, 8 between pills and 4 between runs, and the same alignment
        // as the strip below. It serves as the reference.
        auto* wrap = Gtk::manage(new vondi::DocTagWrap(8, 4, align));
        for (const PillSpec& pill : samples) {
            entries.push_back({pill, "k", {}, {}});
            wrap->append(*Gtk::manage(new LineItemPill(pill, {})));
        }
        auto* strip = Gtk::manage(new LineItemPillStrip(std::move(entries), 8, 4, align));
        auto* pair = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        pair->pack_start(*wrap, false, false);
        pair->pack_start(*strip, false, false);
        show(pair);
        // In this scope natural is a variable and hides the helper function of that name.
        int minimum = 0, natural = 0, wrapMinimum = 0, wrapNatural = 0;
        strip->get_preferred_width(minimum, natural);
        wrap->get_preferred_width(wrapMinimum, wrapNatural);
        EXPECT_EQ(minimum, wrapMinimum);
        EXPECT_EQ(natural, wrapNatural);
        // The widths go from narrow to wide so that the pills break into runs in different ways,
        // which tests the breaking rule as well as the offsets within a run.
        for (int width : {40, 95, 150, 220, 600}) {
            for (Gtk::Widget* side : {static_cast<Gtk::Widget*>(wrap), static_cast<Gtk::Widget*>(strip)}) {
                // GTK expects a widget to be asked for its size before it is allocated one, so
                // this call is needed although the width it reports is not used. The height for
                // the chosen width then gives each side exactly the room it wants.
                side->get_preferred_width(minimum, natural);
                side->get_preferred_height_for_width(width, minimum, natural);
                Gtk::Allocation at(0, 0, width, natural);
                side->size_allocate(at);
            }
            ASSERT_EQ(strip->get_allocation().get_x(), wrap->get_allocation().get_x()) << width;
            ASSERT_EQ(strip->get_allocation().get_width(), wrap->get_allocation().get_width()) << width;
            ASSERT_EQ(strip->get_allocation().get_height(), wrap->get_allocation().get_height()) << width;
            const auto places = strip->places();
            const auto pills = wrap->get_children();
            // The sizes must agree before the loop, which uses one index for both lists.
            ASSERT_EQ(places.size(), pills.size());
            const Gtk::Allocation origin = wrap->get_allocation();
            for (std::size_t i = 0; i < places.size(); ++i) {
                const Gtk::Allocation at = pills[i]->get_allocation();
                // The strip reports places relative to itself, while the allocations of the child
                // widgets include the offset of the wrap. Subtracting the origin of the wrap
                // brings both into the same coordinates.
                EXPECT_EQ(places[i].get_x(), at.get_x() - origin.get_x()) << width << " pill " << i;
                EXPECT_EQ(places[i].get_y(), at.get_y() - origin.get_y()) << width << " pill " << i;
                EXPECT_EQ(places[i].get_width(), at.get_width()) << width << " pill " << i;
                EXPECT_EQ(places[i].get_height(), at.get_height()) << width << " pill " << i;
            }
        }
    }
}

TEST_P(LineItemBadgesTest, SourceChipsOpenOnlyJumpableCitationsThroughTheHandler) {
    // Two kinds of citation: the first names a file and page that can be opened, the second has
    // only a label and leads nowhere. The label of 200 letters also tests the width limit.
    vondi::LineItemCitation page("c1");
    page.fileId = "f1";
    page.fileName = "plan.pdf";
    page.pageNumber = 3;
    vondi::LineItemCitation note("c2");
    note.label = std::string(200, 'w');
    std::vector<vondi::LineItemCitation> tapped;
    auto& chips = show(new LineItemSourceChips(theme, {page, note},
                                               [&](const vondi::LineItemCitation& c) { tapped.push_back(c); }));
    auto* active = dynamic_cast<LineItemSourceChip*>(findByName(chips, "line_item_citation_c1"));
    auto* inactive = dynamic_cast<LineItemSourceChip*>(findByName(chips, "line_item_citation_c2"));
    ASSERT_TRUE(active && inactive);
    EXPECT_EQ(accessibleName(*active), "Line item citation: plan.pdf p.3");
    // The accessible object stays the same for as long as its widget lives, so this pointer is
    // used again further down to see the role change on the kept chip.
    AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(active->gobj()));
    EXPECT_EQ(atk_object_get_role(atk), ATK_ROLE_PUSH_BUTTON);
    EXPECT_STREQ(atk_object_get_description(atk), "Opens the cited source");
    EXPECT_EQ(active->get_tooltip_text(), "plan.pdf p.3\nplan.pdf");
    EXPECT_TRUE(active->pillSpec().underline);
    EXPECT_EQ(active->pillSpec().runs[0].color, theme.colorScheme.primary);
    EXPECT_FALSE(inactive->tappable());
    EXPECT_FALSE(inactive->pillSpec().underline);
    EXPECT_EQ(inactive->pillSpec().runs[0].color, vondi::withOpacity(theme.colorScheme.onSurfaceVariant, 0.85));
    // The long label is cut at 220 pixels, and the lower bound of 150 makes sure that the chip was
    // shortened and not squeezed to nothing.
    EXPECT_LE(natural(*inactive).first, 220);
    EXPECT_GT(natural(*inactive).first, 150);
    EXPECT_EQ(inactive->get_allocation().get_x(),
              active->get_allocation().get_x() + active->get_allocation().get_width() + 12);

    // The inactive chip is tapped first, while the list is still empty, so a call to the handler
    // from it could not be mistaken for one from the active chip.
    testing_support::tap(*inactive);
    EXPECT_TRUE(tapped.empty());
    testing_support::tap(*active);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], page);

    // A changed list keeps the chip whose key stays.
    page.label = "Sheet A2";
    vondi::LineItemCitation photo("c3");
    photo.imageId = "img";
    // The new list drops c2, adds c3 and moves c1 to second place. The chip for c1 must be the
    // same widget as before, now showing the new label, which takes precedence over the file name
    // and page.
    chips.setCitations({photo, page});
    pumpUntilIdle();
    EXPECT_EQ(findByName(chips, "line_item_citation_c1"), active);
    EXPECT_EQ(accessibleName(*active), "Line item citation: Sheet A2");
    EXPECT_FALSE(findByName(chips, "line_item_citation_c2"));
    EXPECT_TRUE(findByName(chips, "line_item_citation_c3"));

    // A chip that stops being jumpable is no longer announced as a button.
    page.fileId = std::nullopt;
    // The file name and page number are still set, so they do not make a citation jumpable without
    // the file id. The same citation is passed twice to show that a repeated key gives two chips
    // and does not lose one.
    chips.setCitations({page, page});
    pumpUntilIdle();
    EXPECT_EQ(findAllByName(chips, "line_item_citation_c1").size(), 2u);
    EXPECT_FALSE(active->tappable());
    EXPECT_EQ(atk_object_get_role(atk), ATK_ROLE_DRAWING_AREA);
    EXPECT_STREQ(atk_object_get_description(atk), "");

    // Without a handler nothing is active.
    auto& plain = show(new LineItemSourceChips(theme, {page}));
    EXPECT_FALSE(dynamic_cast<LineItemSourceChip*>(findByName(plain, "line_item_citation_c1"))->tappable());
}

// Pills draw on their parent's window: one without a tap leaves that
// window's cursor alone, and one given a tap once shown gets a window of its
// own, shown where the pill is, that takes the tap.
TEST_P(LineItemBadgesTest, PillsLeaveTheirParentsWindowAloneAndTakeATapGivenLate) {
    auto* box = Gtk::manage(new Gtk::EventBox());
    // The box has no window until it is realized, so the cursor can only be set from this signal.
    box->signal_realize().connect(
        [box] { box->get_window()->set_cursor(Gdk::Cursor::create(box->get_display(), "grab")); });
    auto* chip = Gtk::manage(new LineItemPill(tintedPill(theme.colorScheme.primary, 0.1, std::nullopt), "late_chip"));
    chip->set_size_request(40, 20);
    box->add(*chip);
    show(box);
    ASSERT_TRUE(box->get_window());
    EXPECT_FALSE(chip->get_has_window());
    EXPECT_TRUE(gdk_window_get_cursor(box->get_window()->gobj()));
    // Clearing a tap that was never set must do nothing. A pill without its own window draws on
    // that of the box, so resetting a cursor here would wipe out the one set above.
    chip->setOnTap(nullptr);
    EXPECT_TRUE(gdk_window_get_cursor(box->get_window()->gobj()));

    int taps = 0;
    // The tap arrives when the pill is already on screen, so it has to change over to a window of
    // its own and be mapped again without being taken out of the box.
    chip->setOnTap([&taps] { ++taps; });
    pumpUntilIdle();
    ASSERT_TRUE(chip->get_has_window());
    EXPECT_TRUE(chip->get_mapped());
    EXPECT_NE(chip->get_window(), box->get_window());
    EXPECT_TRUE(gdk_window_get_cursor(box->get_window()->gobj()));
    int x = 0, y = 0;
    // The position is relative to the window of the box, and so is the allocation of the pill,
    // which is why the two can be compared directly. A window left at the origin would take taps
    // in the wrong place.
    chip->get_window()->get_position(x, y);
    EXPECT_EQ(x, chip->get_allocation().get_x());
    EXPECT_EQ(y, chip->get_allocation().get_y());
    testing_support::tap(*chip);
    EXPECT_EQ(taps, 1);
}

// What an assistive tool reads, whether it first asks before or after the details are given,
// and after they change.
TEST_P(LineItemBadgesTest, PillsAnnounceTheirLatestNameDescriptionAndRole) {
    for (const bool askedFirst : {false, true}) {
        SCOPED_TRACE(askedFirst ? "asked first" : "given first");
        LineItemPill pill(tintedPill(theme.colorScheme.primary, 0.1, std::nullopt), "announced_chip");
        // GTK creates the accessible object when it is first asked for. Asking here makes it exist
        // before the details do; in the other pass the details are set first and must reach it on
        // creation.
        if (askedFirst) ASSERT_TRUE(gtk_widget_get_accessible(GTK_WIDGET(pill.gobj())));
        pill.setAccessible("Tags: roof", "Opens the tags", true);
        AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(pill.gobj()));
        EXPECT_EQ(accessibleName(pill), "Tags: roof");
        EXPECT_STREQ(atk_object_get_description(atk), "Opens the tags");
        EXPECT_EQ(atk_object_get_role(atk), ATK_ROLE_PUSH_BUTTON);
        // Arguments left out are reset, not kept: the description becomes empty and the role goes
        // back to that of a drawing area. The object fetched earlier must show this, since an
        // assistive tool may hold on to it.
        pill.setAccessible("Tags: walls");
        EXPECT_EQ(accessibleName(pill), "Tags: walls");
        EXPECT_STREQ(atk_object_get_description(atk), "");
        EXPECT_EQ(atk_object_get_role(atk), ATK_ROLE_DRAWING_AREA);
    }
}

// Texts come from the server: one that holds control characters is measured as itself,
// not as the pill whose runs it happens to spell out.
TEST_P(LineItemBadgesTest, PillSizesFollowTheirOwnText) {
    PillSpec split = tintedPill(theme.colorScheme.primary, 0.1, std::nullopt);
    split.runs = {PillRun("a", theme.colorScheme.primary, 400), PillRun("b", theme.colorScheme.primary, 700)};
    PillSpec joined = split;
    // One run whose text contains separators and a weight, so that it resembles the two runs above
    // written out. The literal is in pieces because a hex escape takes every hex digit after it:
    // joined up, \x1e would swallow the 700 and \x1f the b.
    joined.runs = {PillRun(std::string("a\x1e") + "700\x1f\x1f" + "b", theme.colorScheme.primary, 400)};
    // The split pill is measured first, so a stored size for it would already exist when the
    // joined one is measured. Measuring it again at the end shows that the second pill did not
    // replace it.
    const double splitWidth = measurePill(split).width;
    EXPECT_GT(measurePill(joined).width, splitWidth);
    EXPECT_EQ(measurePill(split).width, splitWidth);
}

TEST_P(LineItemBadgesTest, ChipRowsWrapAtTheWidthAndAlignRuns) {
    for (Gtk::Align align : {Gtk::ALIGN_START, Gtk::ALIGN_END}) {
        auto& row = show(new vondi::DocTagWrap(12, 2, align));
        std::vector<Gtk::DrawingArea*> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.push_back(Gtk::manage(new Gtk::DrawingArea()));
            // The heights alternate 20, 30, 20, so the first run holds boxes of different height
            // and centring has a visible effect.
            boxes.back()->set_size_request(100, 20 + 10 * (i % 2));
            row.append(*boxes.back());
        }
        // Three boxes and two gaps make 324. At 250 the first two still fit, 100 + 12 + 100 = 212,
        // and the third goes to a second run.
        EXPECT_EQ(natural(row).first, 3 * 100 + 2 * 12);
        Gtk::Allocation at(0, 0, 250, 100);
        row.size_allocate(at);
        // With end alignment each run moves by its own free space: the first by 250 - 212 = 38,
        // the third box, alone in its run, by 250 - 100 = 150.
        const int shift = align == Gtk::ALIGN_END ? 250 - 212 : 0;
        EXPECT_EQ(boxes[0]->get_allocation().get_x(), shift);
        EXPECT_EQ(boxes[0]->get_allocation().get_y(), 5);  // centred on the taller neighbour
        EXPECT_EQ(boxes[1]->get_allocation().get_x(), shift + 112);
        EXPECT_EQ(boxes[2]->get_allocation().get_x(), align == Gtk::ALIGN_END ? 150 : 0);
        EXPECT_EQ(boxes[2]->get_allocation().get_y(), 30 + 2);
    }
}

TEST_P(LineItemBadgesTest, TagChipsShowOneIconWithTheLabels) {
    auto& none = show(new LineItemTagChips(theme, {}));
    EXPECT_TRUE(none.get_children().empty());
    auto& two = show(new LineItemTagChips(theme, parseLineItemTags("soq urgent")));
    ASSERT_TRUE(two.icon());
    // Two tags still give a single icon; their labels are listed in its tooltip, one a line.
    EXPECT_EQ(findAllByName(two, "line_item_tag_chips_icon").size(), 1u);
    EXPECT_EQ(two.icon()->get_tooltip_text(), "SOQ\nUrgent");
}

// Rows pack the icon alone: it sits where the chips box put its icon, beside a
// taller neighbour, in a box and in a wrap, and is found by both names.
TEST_P(LineItemBadgesTest, TheTagIconAloneSitsWhereTheChipsPutIt) {
    const auto tags = parseLineItemTags("soq urgent");
    // Without tags there is no widget at all, so a caller has to check for null before packing the
    // result.
    EXPECT_FALSE(lineItemTagChipsIcon(theme, {}));
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "box");
        // Builds the same row around either form and returns the row, which serves as the origin
        // for measuring. The neighbour's odd height of 41 leaves a half pixel to round when the
        // icon's height is even, so both forms have to round alike.
        auto line = [&](Gtk::Widget& tagged) -> Gtk::Widget& {
            auto* tall = Gtk::manage(new Gtk::DrawingArea());
            tall->set_size_request(30, 41);
            if (wrap) {
                auto* row = Gtk::manage(new vondi::DocTagWrap(8, 6, Gtk::ALIGN_START));
                row->append(*tall);
                row->append(tagged);
                return show(row);
            }
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            row->pack_start(*tall, false, false);
            row->pack_start(tagged, false, false);
            return show(row);
        };
        auto* chips = Gtk::manage(new LineItemTagChips(theme, tags));
        LineItemPill* alone = lineItemTagChipsIcon(theme, tags);
        ASSERT_TRUE(alone);
        Gtk::Widget& before = line(*chips);
        Gtk::Widget& after = line(*alone);
        // A widget that has not been laid out yet reports a width of 1, so waiting for more makes
        // sure that the positions read next are real.
        EXPECT_TRUE(testing_support::pumpUntil([&] { return alone->get_allocated_width() > 1; }));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Both rows are in the column at the same time, one below the other, so each icon is
        // measured from its own row and not from the window.
        chips->icon()->translate_coordinates(before, 0, 0, x0, y0);
        alone->translate_coordinates(after, 0, 0, x1, y1);
        EXPECT_EQ(x1, x0);
        EXPECT_EQ(y1, y0);
        // The box gives both the taller height, and the icon is centred in it.
        if (!wrap) EXPECT_EQ(y1, (41 - alone->get_allocated_height()) / 2);
        EXPECT_EQ(alone->get_allocated_width(), chips->icon()->get_allocated_width());
        EXPECT_EQ(alone->get_allocated_height(), chips->icon()->get_allocated_height());
        EXPECT_EQ(findByName(after, "line_item_tag_chips"), alone);
        EXPECT_EQ(findByName(after, "line_item_tag_chips_icon"), alone);
        EXPECT_EQ(alone->get_tooltip_text(), "SOQ\nUrgent");
        EXPECT_EQ(accessibleName(*alone), "Tags: SOQ\nUrgent");
    }
}

TEST_P(LineItemBadgesTest, UidLabelCopiesAndTellsWhileShown) {
    testing_support::PluginHost host;
    host.registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
    clipboard::ClipboardPlatform::setInstance(std::make_shared<clipboard::MethodChannelClipboard>(host.messenger()));
    // Known text is placed on the clipboard first, so that a tap that copies nothing can be told
    // from one that copies an empty string.
    testing_support::runUntilComplete(clipboard::setText("before"));

    Gtk::Widget& empty = show(LineItemsComponents::buildUidLabel(scope->ref(), "", theme));
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(empty, "line_item_uid_text"))->get_text(), "UID: -");
    // An empty id is shown as a dash, and tapping it leaves the clipboard as it was and raises no
    // toast.
    testing_support::tap(empty);
    pumpUntilIdle();
    EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), "before");
    EXPECT_TRUE(toastTexts().empty());

    Gtk::Widget& uid = show(LineItemsComponents::buildUidLabel(scope->ref(), "u1", theme));
    testing_support::tap(uid);
    // The copy runs asynchronously and the toast follows it, so the test waits for the toast
    // before it reads the clipboard.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"UID copied: u1"}));
    EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), "u1");

    // Gone before the copy completed: no toast.
    Gtk::Widget& leaving = show(LineItemsComponents::buildUidLabel(scope->ref(), "u2", theme));
    testing_support::tap(leaving);
    // Deletes the row made by show, and the label with it. The copy already under way still has to
    // finish, since the clipboard ends up with "u2"; only the message is dropped, so the earlier
    // toast remains the only one.
    delete leaving.get_parent();
    EXPECT_EQ(testing_support::runUntilComplete(clipboard::getText()), "u2");
    pumpUntilIdle();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"UID copied: u1"}));
}

// Kept texts paint what a fresh paint gives: again, under another transform, and for a new look once cleared;
// a pill widget given a new look shows it as a new widget would.
TEST(LineItemPillTexts, KeptTextsPaintAsAFreshPaint) {
    PillSpec first = tintedPill(0xFF1D4ED8u, 0.15, 0.4);
    first.icon = "warning";
    first.iconBadge = "3";
    first.runs = {{"Check the rate", 0xFF1D4ED8u, 600}, {" and more", 0xFF202020u, 400, 10}};
    PillSpec second = first;
    second.runs = {{"Another text", 0xFF0F766Eu, 700}};
    second.maxWidth = 70;
    // Paints on an image in memory, so this part needs no display. Passing null for the kept texts
    // gives the fresh paint that the others are compared with, byte by byte.
    const auto paint = [](const PillSpec& pill, double scale, PillTexts* kept) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 80);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        paintPill(cr, pill, 3, 4, kept);
        cairo_destroy(cr);
        // Cairo may hold back drawing, so the surface must be flushed before its bytes are read
        // directly. They belong to the surface and are copied before it is destroyed. The size
        // uses the stride because a row may be longer than its pixels.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 80);
        cairo_surface_destroy(surface);
        return pixels;
    };
    PillTexts kept;
    EXPECT_EQ(paint(first, 1, &kept), paint(first, 1, nullptr));
    // Proves that the first paint stored something; otherwise the comparisons below would just be
    // fresh paints compared with each other.
    EXPECT_NE(kept.text, nullptr);
    EXPECT_EQ(paint(first, 1, &kept), paint(first, 1, nullptr));
    EXPECT_EQ(paint(first, 2, &kept), paint(first, 2, nullptr));
    EXPECT_EQ(paint(first, 1, &kept), paint(first, 1, nullptr));
    // The kept texts belong to the look they were made for, so they have to be cleared before
    // another spec is painted with them.
    kept.clear();
    EXPECT_EQ(paint(second, 1, &kept), paint(second, 1, nullptr));
    // The two looks must differ in their pixels, or the equality above would hold even if the old
    // text were still painted.
    EXPECT_NE(paint(second, 1, &kept), paint(first, 1, nullptr));

    // Returns and does not skip, because the checks above have already run and count without a
    // display.
    if (!gdk_display_get_default()) return;
    const auto shown = [](LineItemPill& pill) {
        Gtk::OffscreenWindow window;
        window.add(pill);
        window.show_all();
        std::vector<guint8> pixels = testing_support::offscreenPixels(window);
        // The pill is taken out again before the window goes, so it is free to be shown once more
        // in another window.
        window.remove();
        return pixels;
    };
    LineItemPill changed(first, "pill");
    LineItemPill fresh(second, "pill");
    // The first look is shown once before the change, so that anything the widget keeps from
    // drawing it exists and would show up if setSpec left it in place.
    shown(changed);
    changed.setSpec(second);
    EXPECT_EQ(shown(changed), shown(fresh));
}

// Every TEST_P above runs twice, with false as "light" and true as "dark". The plain TEST for the
// kept texts does not use the fixture and runs once.
INSTANTIATE_TEST_SUITE_P(Themes, LineItemBadgesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace quillory
