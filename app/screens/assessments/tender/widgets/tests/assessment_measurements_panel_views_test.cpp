// The measurements panel's pane messages, link count button and totals footer.
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"
#include "app/models/measurement_batch.h"
#include "app/models/twin_lit_style.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "measurement_records_fixture.h"
#include "tender_kit_fixture.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "testing/loop.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "testing/widgets.h"

#include "vondi_common/models/line_item.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

namespace assessment_views_testing {
namespace {

using namespace quillory;

using measurement_records_testing::measured;

// Adds helpers that check what a widget really shows: the pixels it draws, the colour attribute on
// a label, and label texts in display order. Pixel checks need the widget allocated first, so the
// tests that use them call layout() after place().
class MeasurementPanelViewsTest : public TenderKitTest {
protected:
    // Channel by channel within tolerance: the drawn pixel went through premultiplied alpha.
    static bool nearColour(vondi::Argb drawn, vondi::Argb expected, int tolerance = 2) {
        // Two fully transparent colours match whatever their colour bytes hold. drawnPixel returns
        // plain 0 for such a pixel, while the expected value may still carry red, green or blue.
        if ((drawn >> 24) == 0 && (expected >> 24) == 0) return true;
        // Compares alpha, red, green and blue in turn. The casts to int come before the
        // subtraction because an unsigned difference would wrap: 0x7F against 0x81 gives -2, which
        // passes at the default tolerance.
        for (const int shift : {24, 16, 8, 0})
            if (std::abs(static_cast<int>((drawn >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) >
                tolerance)
                return false;
        return true;
    }
    // Read through the screen on each call, so a test asks again after useTheme() rather than
    // keeping colours from the previous theme.
    const vondi::ColorScheme& scheme() { return vondi::appThemeOf(*screen).colorScheme; }
    // What the widget draws at (x, y) of its own allocation, over nothing, as 0xAARRGGBB.
    static vondi::Argb drawnPixel(Gtk::Widget& widget, int x, int y) {
        // The surface is as large as the widget's allocation. The widget must therefore have a
        // size already, and (x, y) must lie inside it, because the pixel is read straight from the
        // buffer.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                                   widget.get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(widget.gobj(), cr->cobj());
        // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
        // directly.
        surface->flush();
        // The stride counts bytes and can be wider than the row's pixels, so the row is found on
        // the byte pointer and only then read as 32-bit pixels.
        const auto* row = surface->get_data() + y * surface->get_stride();
        const auto pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
        const std::uint32_t a = pixel >> 24;
        // Leaves before the division by alpha below. A premultiplied pixel with no alpha has no
        // colour to recover.
        if (a == 0) return 0;
        // Undoes premultiplied alpha, rounding to nearest by adding half the divisor. With alpha
        // 26 and a stored channel of 13 it gives (13 * 255 + 13) / 26 = 128.
        const auto channel = [&](int shift) { return (((pixel >> shift) & 0xFF) * 255 + a / 2) / a; };
        return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }
    // The label's text colour set through its attributes, as 0xFFRRGGBB; none without one.
    static std::optional<vondi::Argb> inkOf(Gtk::Widget* widget) {
        // A null widget or one that is not a label ends as nullopt, so a failed find() shows up as
        // a failed comparison and not as a crash.
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        // Returns only the attributes set on the label itself, so a colour that comes from CSS is
        // not seen here. The list stays owned by the label and must not be freed.
        PangoAttrList* list = label ? gtk_label_get_attributes(label->gobj()) : nullptr;
        if (!list) return std::nullopt;
        std::optional<vondi::Argb> out;
        // Pango hands back a new list holding copies of the attributes. Both the list and the
        // copies belong to this function, which is why they are freed together after the loop.
        GSList* attributes = pango_attr_list_get_attributes(list);
        for (GSList* at = attributes; at; at = at->next) {
            const auto* attribute = static_cast<PangoAttribute*>(at->data);
            if (attribute->klass->type != PANGO_ATTR_FOREGROUND) continue;
            const auto& colour = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
            // Pango channels are 16 bits wide, so the top byte is kept: 0x2E2E becomes 0x2E. Alpha
            // is set to 0xFF to compare with opaque theme colours. If there are several foreground
            // attributes, the last one wins.
            out = 0xFF000000u | (static_cast<vondi::Argb>(colour.red >> 8) << 16) |
                  (static_cast<vondi::Argb>(colour.green >> 8) << 8) | (colour.blue >> 8);
        }
        g_slist_free_full(attributes, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
        return out;
    }
    // Collects the texts of labels with this widget name, root included, depth first in child
    // order. The expected vectors therefore check the order of the lines as well as their wording.
    std::vector<std::string> labelsUnder(Gtk::Widget& root, const std::string& name) {
        std::vector<std::string> out;
        // A std::function, since the lambda has to call itself by name for each child.
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_name() == name)
                out.push_back(label->get_text());
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
                for (auto* child : container->get_children()) walk(*child);
        };
        walk(root);
        return out;
    }
};

// The messages share the widget names pane_message_title and pane_message_detail, so each one is
// dropped before the next is placed. Otherwise a lookup by name could find the wrong message.
TEST_F(MeasurementPanelViewsTest, PaneMessagesAndTheirActions) {
    start(800, 600);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        auto* empty = place(measurementEmptyState());
        EXPECT_EQ(text("pane_message_title"), "Nothing measured yet");
        EXPECT_EQ(text("pane_message_detail"), "Measure on a drawing and the figures gather here by layer.");
        drop(empty);

        int shown = 0;
        // A count of one also checks the singular wording, "1 measurement is".
        auto* elsewhere = place(measurementNothingOnThisPage(1, [&] { ++shown; }));
        EXPECT_EQ(text("pane_message_title"), "Nothing is measured on this page");
        EXPECT_EQ(text("pane_message_detail"), "1 measurement is on other pages.");
        testing_support::click(*elsewhere, "measurement_show_all_pages");
        EXPECT_EQ(shown, 1);
        drop(elsewhere);

        int retried = 0;
        auto* failed = place(measurementErrorState([&] { ++retried; }));
        EXPECT_EQ(text("pane_message_title"), "Could not load measurements");
        // The error state has no detail label at all, not one with empty text.
        EXPECT_EQ(find("pane_message_detail"), nullptr);
        testing_support::click(*failed, "measurement_retry");
        EXPECT_EQ(retried, 1);
        drop(failed);
    }
}

TEST_F(MeasurementPanelViewsTest, LinkCountButtonTextsStatesAndPress) {
    start(800, 600);
    // Names the colour roles instead of storing colours, because the case table is built once but
    // each role has to be resolved again after the theme changes.
    enum Ink { muted, tertiary, primary };
    struct Case {
        int links, staged;
        bool open;
        std::string text, tooltip;
        Ink ink;
    };
    // The button text shows saved plus staged links and its noun follows the sum: 1+1 gives
    // "items", 0+1 gives "item". The tooltip counts saved links only, so the same rows read "1
    // line item" and "0 line items". A staged link decides the ink even when the row is open; open
    // alone gives primary.
    const std::vector<Case> cases = {
        {2, 0, false, "Feeds 2 line items", "Feeds 2 line items", muted},
        {1, 1, true, "Feeds 1+1 line items", "Feeds 1 line item", tertiary},
        {0, 1, false, "Feeds 0+1 line item", "Feeds 0 line items", tertiary},
        {1, 0, true, "Feeds 1 line item", "Feeds 1 line item", primary},
    };
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark})
    for (const auto& c : cases) {
        useTheme(brightness);
        int pressed = 0;
        auto* button = place(Gtk::manage(new MeasurementLinkCountButton(root->ref(), "m1", c.links, c.staged, c.open,
                                                                        [&] { ++pressed; })));
        layout();
        EXPECT_EQ(button->get_name(), "measurement_expand_m1");
        EXPECT_EQ(button->get_label(), c.text);
        EXPECT_EQ(button->get_tooltip_text(), c.tooltip);
        // Has to be resolved after useTheme(), since the same role maps to a different scheme in
        // light and dark.
        const vondi::Argb ink = c.ink == tertiary ? scheme().tertiary
                                : c.ink == primary ? scheme().primary
                                                   : scheme().onSurfaceVariant;
        EXPECT_EQ(button->ink(), ink) << c.text;
        // The height is only meaningful after layout(); before that the button has no real
        // allocation.
        EXPECT_GE(button->get_allocated_height(), 36);
        // The pill behind the text: the ink at 10 %, away from the text.
        const auto pill = drawnPixel(*button, button->get_allocated_width() / 2, 2);
        // The wide tolerance comes from the low alpha. At 10 % alpha is about 26 of 255, so one
        // step in a stored premultiplied channel becomes about 10 steps once drawnPixel divides it
        // back.
        EXPECT_TRUE(nearColour(pill, vondi::withOpacity(ink, 0.1), 12)) << c.text << std::hex << " " << pill;
        testing_support::tap(*button);
        settle();
        EXPECT_EQ(pressed, 1) << c.text;
        drop(button);
    }
}

// Covers three footers: mixed units, more kinds of count than fit, and nothing to total. Each one
// is dropped before the next because they use the same widget names.
TEST_F(MeasurementPanelViewsTest, TotalsFooter) {
    start(800, 600);
    // Lengths are summed in metres: 1500 mm + 2 m = 3.50 m. Areas are summed in square metres: 10
    // sqft is about 0.93 m2, and 1 m2 more makes 1.93.
    auto* footer = place(Gtk::manage(new MeasurementTotalsFooter(root->ref(), 
        {measured(1500, "mm"), measured(2, "m"), measured(10, "sqft"), measured(1, "m2"),
         measured(3, "each", "Downlight"), measured(4, "nr", " "), measured(2, "nr", "Downlight"),
         measured(1, "m3"), measured(1, "kg"), measured(1, "bags")})));
    layout();
    EXPECT_EQ(labelsUnder(*find("measurement_total_LENGTHS"), "measurement_total_line"),
              (std::vector<std::string>{"3.50 m"}));
    EXPECT_EQ(labelsUnder(*find("measurement_total_AREAS"), "measurement_total_line"),
              (std::vector<std::string>{"1.93 m2"}));
    // Counts are grouped by label, not by unit, so 3 "each" and 2 "nr" of Downlight make 5. A
    // label of blanks only falls under "each".
    EXPECT_EQ(labelsUnder(*find("measurement_total_COUNT"), "measurement_total_line"),
              (std::vector<std::string>{"Downlight 5", "each 4"}));
    // Units outside the three groups are neither converted nor dropped silently: the rows are
    // counted and their units listed in input order.
    EXPECT_EQ(text("measurement_totals_untotalled"), "3 rows in other units (m3, kg, bags) not totalled");
    // Two kinds fit in the footer, so there is no control to open the full breakdown.
    EXPECT_EQ(find("measurement_count_breakdown"), nullptr);
    drop(footer);

    // Five kinds, of which the footer shows three. They keep the order of first appearance and are
    // not ranked by size: "door" has the largest count but comes last. The label "<b> & co" must
    // appear literally, not be parsed as markup.
    footer = place(Gtk::manage(new MeasurementTotalsFooter(root->ref(), 
        {measured(1, "ea", "wall"), measured(1, "ea", "Basin"), measured(1, "ea", "<b> & co"),
         measured(1, "ea", "Zed"), measured(2, "ea", "door")})));
    layout();
    EXPECT_EQ(labelsUnder(*find("measurement_total_COUNT"), "measurement_total_line"),
              (std::vector<std::string>{"wall 1", "Basin 1", "<b> & co 1"}));
    EXPECT_EQ(text("measurement_totals_more_counts"), "+2 more");
    auto* more = dynamic_cast<Gtk::Label*>(find("measurement_totals_more_counts"));
    ASSERT_NE(more, nullptr);
    // The tooltip lists just the kinds left out of the footer, one per line, in the same order as
    // the rows came in.
    EXPECT_EQ(more->get_tooltip_text(), "Zed 1\ndoor 2");
    drop(footer);

    // A zero row marked to_measure gives nothing to total. The footer keeps its name so it can
    // still be found, but has no children, not even a "0.00 m" line.
    AssessmentMeasurementListItem placeholder = measured(0, "m");
    placeholder.status = "to_measure";
    footer = place(Gtk::manage(new MeasurementTotalsFooter(root->ref(), {placeholder})));
    layout();
    EXPECT_EQ(footer->get_name(), "measurement_totals");
    EXPECT_TRUE(footer->get_children().empty());
    drop(footer);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(MeasurementPanelViewsTest, QuantityReadingForms) {
    start(800, 600);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        // Taken after useTheme() because the danger tone depends on the theme. The green for a
        // rise is the same literal in both themes.
        const auto error = quillory::paneToneColor(*screen, quillory::PaneTone::danger);
        struct Case {
            std::optional<double> quantity;
            double measured;
            std::uint32_t colour;
            std::optional<std::string> percent;
        };
        // The percentage is the change relative to the priced quantity: (12.5 - 10) / 10 = +25.0%,
        // (8 - 10) / 10 = -20.0%. A priced quantity of zero or none has no base to divide by, so
        // no percentage is shown, yet the reading still takes the colour of a rise.
        const std::vector<Case> cases = {
            {10, 12.5, 0xFF2E7D32u, "(+25.0%)"},
            {10, 8, error, "(-20.0%)"},
            {0, 3, 0xFF2E7D32u, std::nullopt},
            {std::nullopt, 3, 0xFF2E7D32u, std::nullopt},
        };
        for (const auto& c : cases) {
            auto* reading = place(Gtk::manage(new MeasurementQuantityReading(root->ref(), 
                c.quantity, "m", QuantityDrift{c.quantity, c.measured, "m"}, std::nullopt, 0, true)));
            settle();
            // The expected texts go through formatQuantity too, so these checks cover where the
            // figures appear and leave the number format to that function.
            EXPECT_EQ(text("measurement_reading_priced"), formatQuantity(c.quantity));
            EXPECT_EQ(text("measurement_reading_measured"), formatQuantity(c.measured) + " m");
            EXPECT_EQ(reading->driftColour(), c.colour) << c.measured;
            if (c.percent) EXPECT_EQ(text("measurement_reading_percent"), *c.percent);
            else EXPECT_EQ(find("measurement_reading_percent"), nullptr);
            // A drift alone brings no tooltip. The readings further down get one from a mismatch
            // reason or from planned rows.
            EXPECT_FALSE(reading->get_has_tooltip());
            drop(reading);
        }
    }

    // A unit mismatch is passed as a reason in place of a drift. The reading then shows a warning
    // and the reason word for word, quotes included, and has no drift colour because there is
    // nothing to compare.
    auto* mismatch = place(Gtk::manage(new MeasurementQuantityReading(root->ref(), 
        4.0, " m2 ", std::nullopt, "Priced per \"Bags\", a unit the take-off cannot convert.", 0, false)));
    settle();
    EXPECT_EQ(mismatch->get_tooltip_text(), "Priced per \"Bags\", a unit the take-off cannot convert.");
    EXPECT_NE(find("measurement_reading_warning"), nullptr);
    EXPECT_EQ(mismatch->driftColour(), std::nullopt);
    drop(mismatch);

    // With no quantity and one planned row, the figure is a dash followed by the unit and a note.
    // The count of one checks the singular "row is" in the tooltip.
    auto* planned = place(Gtk::manage(new MeasurementQuantityReading(root->ref(), std::nullopt, "m", std::nullopt, std::nullopt, 1, false)));
    settle();
    EXPECT_EQ(text("measurement_reading_priced"), "— m · to measure");
    EXPECT_EQ(planned->get_tooltip_text(), "1 planned row is still to measure.");
    drop(planned);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(MeasurementPanelViewsTest, WarningsTakeTheThemesErrorColour) {
    start(800, 600);
    // The row receives this measurement by address, so it is declared outside the loop and
    // outlives each row that points to it.
    auto m = measured(1, "m");
    m.id = "m1";
    m.disputed = true;
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        const auto error = scheme().error;
        auto* reading = place(Gtk::manage(
            new MeasurementQuantityReading(root->ref(), 4.0, "m2", std::nullopt, "Mismatch", 0, false)));
        auto* row = place(Gtk::manage(new MeasurementRow(root->ref(), {.measurement = &m})));
        settle();
        // inkOf returns nullopt for a missing label or one without a colour attribute, so this
        // fails in those cases as well as on a wrong colour.
        EXPECT_EQ(inkOf(find("measurement_reading_warning")), error);
        EXPECT_EQ(inkOf(find("measurement_disputed_m1")), error);
        drop(row);
        drop(reading);
    }
}

TEST_F(MeasurementPanelViewsTest, PageSelectorEntriesChoiceAndPicks) {
    start(800, 600);
    std::vector<std::string> picked;
    // A key is a file id and a page number joined by "#". The file id is looked up in the names:
    // "f1#3" becomes "Plan A · p3", while "gone" has no name and falls back to "Drawing".
    auto* selector = place(Gtk::manage(new MeasurementPageSelector(root->ref(), 
        "f1#3", {"f1#3", "gone#3", "f2#10"}, {{"f1", "Plan A"}, {"f2", "Sections <b>"}},
        [&](const std::string& key) { picked.push_back(key); })));
    settle();
    auto& dropDown = selector->dropDown();
    EXPECT_EQ(dropDown.get_name(), "measurement_page_selector");
    EXPECT_EQ(dropDown.get_active_text(), "Plan A · p3");
    std::vector<std::string> texts;
    auto model = dropDown.get_model();
    // Reads the rows from the model, since the combo box only gives out the text of its active
    // entry. Column 0 of a ComboBoxText model holds the displayed text.
    for (const auto& row : model->children()) {
        Glib::ustring text;
        row.get_value(0, text);
        texts.push_back(text);
    }
    // "All pages" is added in front of the given keys, which keep their order. The file name
    // "Sections <b>" must stay literal.
    EXPECT_EQ(texts, (std::vector<std::string>{"All pages", "Plan A · p3", "Drawing · p3", "Sections <b> · p10"}));
    EXPECT_TRUE(picked.empty()) << "showing the current key is no pick";
    dropDown.set_active_id("f2#10");
    // Clearing the selection also emits a change, but with no active entry. The selector must not
    // report that as a pick, so only the two real choices reach the callback.
    dropDown.set_active(-1);
    dropDown.set_active_id("all");
    EXPECT_EQ(picked, (std::vector<std::string>{"f2#10", "all"}));
    drop(selector);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// Returns the item labels in menu order, so comparing the result checks both which entries exist
// and how they are arranged.
std::vector<std::string> menuTexts(Gtk::Menu& menu) {
    std::vector<std::string> out;
    for (auto* child : menu.get_children())
        if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) out.push_back(item->get_label());
    return out;
}

// The layer name holds a markup character on purpose. It has to survive both as visible text and
// as part of the widget names used to find the header's controls.
TEST_F(MeasurementPanelViewsTest, LayerHeaderTooltipsMenuAndCallbacks) {
    start(800, 600);
    const std::vector<std::pair<LayerVisibility, std::string>> tooltips = {
        {LayerVisibility::shown, "Hide this layer on the drawing"},
        {LayerVisibility::partlyHidden, "Hidden on some drawings — tap to hide it on all of them"},
        {LayerVisibility::hidden, "Show this layer on the drawing"},
    };
    for (const auto& [visibility, tooltip] : tooltips) {
        // The callbacks capture these counters by reference, so the header has to be dropped
        // before the loop body ends.
        int toggled = 0, visible = 0, only = 0, renamed = 0, recoloured = 0;
        auto* header = place(Gtk::manage(new MeasurementLayerHeader(root->ref(), 
            {.name = "Walls <b>", .summary = "2 · 3.50 m", .colour = 0xFF2E7D32u, .visibility = visibility,
             .onToggle = [&] { ++toggled; }, .onToggleVisibility = [&] { ++visible; }, .onShowOnly = [&] { ++only; },
             .onRename = [&] { ++renamed; }, .onRecolour = [&] { ++recoloured; }})));
        settle();
        EXPECT_EQ(text("measurement_layer_name"), "Walls <b>");
        EXPECT_NE(testing_support::findLabelByText(*header, "2 · 3.50 m"), nullptr);
        auto* eye = find("measurement_layer_visible_Walls <b>");
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->get_tooltip_text(), tooltip);
        EXPECT_EQ(find("measurement_layer_menu_Walls <b>")->get_tooltip_text(), "Layer options");
        EXPECT_EQ(menuTexts(header->menu()),
                  (std::vector<std::string>{"Rename layer", "Change colour", "Show only this layer"}));
        testing_support::click(*header, "measurement_layer_toggle_Walls <b>");
        testing_support::click(*header, "measurement_layer_visible_Walls <b>");
        // Activates the menu entries one after the other. The counters then show that each entry
        // is wired to its own callback and that none fires twice.
        for (auto* child : header->menu().get_children()) dynamic_cast<Gtk::MenuItem*>(child)->activate();
        settle();
        EXPECT_EQ(std::vector<int>({toggled, visible, renamed, recoloured, only}), std::vector<int>({1, 1, 1, 1, 1}));
        drop(header);
    }

    // The rename and recolour callbacks are left unset here. Their entries are then missing from
    // the menu, not shown as disabled, and only "Show only this layer" remains.
    auto* unlayered = place(Gtk::manage(new MeasurementLayerHeader(root->ref(), 
        {.name = "Unlayered", .summary = "3", .onToggle = [] {}, .onToggleVisibility = [] {}, .onShowOnly = [] {}})));
    settle();
    EXPECT_EQ(menuTexts(unlayered->menu()), (std::vector<std::string>{"Show only this layer"}));
    drop(unlayered);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// Builds a line item priced in metres. Tests that need another unit, a price or an edit state set
// it on the returned item, which is shared with whatever holds the pointer.
vondi::LineItemPtr lineItemNamed(std::string id, std::optional<std::string> name, std::optional<double> quantity,
                                 bool locked = false) {
    auto item = std::make_shared<vondi::LineItem>(std::move(id));
    item->name = std::move(name);
    item->quantity = quantity;
    item->unit = "m";
    item->isLocked = locked;
    return item;
}

MeasurementLinkedLineItem drifted(vondi::LineItemPtr item, double measured) {
    MeasurementLinkedLineItem link;
    // Must come before the item is moved on the next line; after the move the local pointer is
    // null and its quantity can no longer be read.
    link.drift = QuantityDrift{item->quantity, measured, "m"};
    link.item = std::move(item);
    return link;
}

TEST_F(MeasurementPanelViewsTest, RowLinesOriginsAndStates) {
    start(900, 700);
    struct Origin {
        std::optional<std::string> origin;
        std::optional<std::string> line;
    };
    // Origins that do not come from a mark get a line of text. "mark" gets the button that shows
    // it on the drawing instead, and no origin gets neither, even though onOpenSource is set in
    // all six cases.
    for (const auto& c : std::vector<Origin>{{"read", "From schedule"}, {"stated", "Stated"}, {"derived", "Derived"},
                                            {"missing", "Drawing mark deleted"}, {"mark", std::nullopt},
                                            {std::nullopt, std::nullopt}}) {
        auto m = measured(2.5, "m", "<b> & co");
        m.id = "m1";
        m.origin = c.origin;
        m.disputed = true;
        auto* row = place(Gtk::manage(new MeasurementRow(root->ref(), {.measurement = &m, .onOpenSource = [] {}})));
        settle();
        EXPECT_EQ(text("measurement_label_m1"), "<b> & co");
        EXPECT_EQ(text("measurement_figure_m1"), "2.50 m");
        // The label is looked up before its text is read, so a missing origin line compares as
        // nullopt with the cases that expect none.
        EXPECT_EQ(find("measurement_origin_m1") ? std::optional<std::string>(text("measurement_origin_m1"))
                                                : std::nullopt,
                  c.line);
        EXPECT_EQ(find("measurement_show_on_drawing_m1") != nullptr, c.origin == "mark");
        EXPECT_EQ(find("measurement_disputed_m1")->get_tooltip_text(), "Needs review");
        drop(row);
    }

    // With hasValue false the row must say "to measure" and not "0.00 m", although the quantity is
    // 0.
    auto m = measured(0, "m");
    m.id = "m2";
    m.hasValue = false;
    m.editState = vondi::LineItemEditState{.locked = true, .source = "agent"};
    auto* row = place(Gtk::manage(new MeasurementRow(root->ref(), {.measurement = &m, .lit = true, .ghosted = true})));
    settle();
    EXPECT_EQ(text("measurement_figure_m2"), "to measure");
    // A lit row takes this name in place of the one built from its measurement id, so lookups for
    // lit rows must use it.
    EXPECT_EQ(row->get_name(), "measurement_lit_row");
    EXPECT_NEAR(row->get_opacity(), 0.45, 0.01);
    EXPECT_EQ(find("measurement_show_on_drawing_m2"), nullptr);
    // The lock badge comes from the locked edit state and is searched for inside the row's
    // actions, so one drawn elsewhere would not satisfy this.
    EXPECT_NE(testing_support::findByName(*find("measurement_row_actions_m2"), "edited_lock_badge"), nullptr);
    drop(row);
}

TEST_F(MeasurementPanelViewsTest, RowStatesDrawTheirBarsAndTintInEachTheme) {
    start(900, 700);
    auto m = measured(1, "m");
    m.id = "m1";
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        const auto& colours = scheme();
        const auto tint = twinLitTint(colours);
        struct Case {
            bool lit, focused;
            vondi::Argb outer, inner, fill;
        };
        // Samples to expect at the outer bar, the inner bar and the fill. With one state there is
        // a single bar, so the inner sample shows what lies behind it: the tint when lit, nothing
        // when focused. With both, the lit bar is outside and the focus bar inside. The last case
        // checks that a plain row draws nothing there.
        for (const auto& c : std::vector<Case>{{true, false, colours.tertiary, tint, tint},
                                               {false, true, colours.primary, 0, 0},
                                               {true, true, colours.tertiary, colours.primary, tint},
                                               {false, false, 0, 0, 0}}) {
            auto* row = place(Gtk::manage(
                new MeasurementRow(root->ref(), {.measurement = &m, .lit = c.lit, .focused = c.focused})));
            layout();
            const int middle = row->get_allocated_height() / 2;
            EXPECT_EQ(row->get_name(), c.lit ? "measurement_lit_row" : "measurement_m1");
            // The row is drawn over nothing, so a translucent tint keeps its own alpha and an
            // unpainted spot reads as 0. x = 1 falls in the outer bar, x = 4 in the inner one and
            // x = 8 past both.
            EXPECT_TRUE(nearColour(drawnPixel(*row, 1, middle), c.outer)) << c.lit << c.focused;
            EXPECT_TRUE(nearColour(drawnPixel(*row, 4, middle), c.inner)) << c.lit << c.focused;
            EXPECT_TRUE(nearColour(drawnPixel(*row, 8, 1), c.fill)) << c.lit << c.focused;
            drop(row);
        }
    }
}

TEST_F(MeasurementPanelViewsTest, RowDriftLinesSkipAndLock) {
    start(900, 700);
    auto m = measured(12.5, "m");
    m.id = "m1";
    std::vector<std::pair<std::string, bool>> skips;
    // Linked without a drift, so the row must not show a drift line for it.
    MeasurementLinkedLineItem matched;
    matched.item = lineItemNamed("ok", "Agreed", 12.5);
    MeasurementLinkedLineItem mismatched = drifted(lineItemNamed("bad", "Bad", 1), 12.5);
    // drifted() has filled in a drift. It is removed so that this link carries only the mismatch
    // reason, which must not produce a drift line either.
    mismatched.drift.reset();
    mismatched.unitMismatchReason = "why";
    auto* row = place(Gtk::manage(new MeasurementRow(root->ref(), 
        {.measurement = &m,
         .linked = {drifted(lineItemNamed("a", "Skirting", 10), 12.5), drifted(lineItemNamed("b", std::nullopt, 10), 8),
                    drifted(lineItemNamed("c", "Locked", 10, true), 12.5), matched, mismatched},
         .skipOwners = {{"a", {"m1", 3}}, {"b", {"other", 1}}, {"c", {"m1", 2}}},
         .skipped = {"b"},
         .onSkip = [&](const std::string& id, bool skip) { skips.emplace_back(id, skip); }})));
    settle();
    EXPECT_NE(find("measurement_drift_m1_a"), nullptr);
    EXPECT_NE(find("measurement_drift_m1_b"), nullptr);
    EXPECT_NE(find("measurement_drift_m1_c"), nullptr);
    EXPECT_EQ(find("measurement_drift_m1_ok"), nullptr);
    EXPECT_EQ(find("measurement_drift_m1_bad"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*row, "b"), nullptr) << "a nameless item shows its id";
    EXPECT_EQ(text("measurement_skip_scope_a"), "(applies to all 3 marks)");
    EXPECT_EQ(find("measurement_skip_m1_b"), nullptr) << "only the owner row offers the switch";
    // Owning the switch is not enough: a locked item gets a lock note instead, since its quantity
    // will not be updated.
    EXPECT_EQ(find("measurement_skip_m1_c"), nullptr);
    EXPECT_EQ(find("measurement_locked_c")->get_tooltip_text(), "Locked: the quantity stays as priced.");
    auto* skip = find("measurement_skip_m1_a");
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->get_tooltip_text(), "Leave out of the update");
    // "a" is not in the skipped set, so pressing its switch asks for it to be skipped and reports
    // true.
    testing_support::click(*row, "measurement_skip_m1_a");
    EXPECT_EQ(skips, (std::vector<std::pair<std::string, bool>>{{"a", true}}));
    drop(row);
}

// The row is built as selected, so asking to change the selection reports false. It never updates
// its own state: a second request reports false again, because the new value is left to the owner
// to pass in.
TEST_F(MeasurementPanelViewsTest, RowTapsLongPressAndCheckbox) {
    start(900, 700);
    auto m = measured(1, "m");
    m.id = "m1";
    for (const bool selecting : {false, true}) {
        std::vector<bool> selects;
        int toggles = 0;
        auto* row = place(Gtk::manage(new MeasurementRow(root->ref(), {.measurement = &m,
                                                          .selecting = selecting,
                                                          .selected = true,
                                                          .onSelect = [&](bool on) { selects.push_back(on); },
                                                          .onToggleLinks = [&] { ++toggles; }})));
        layout();
        testing_support::tap(*find("measurement_label_m1"));
        settle();
        // A tap on the row opens the links in normal mode. While selecting, the same tap changes
        // the selection instead, and exactly one of the two callbacks runs.
        EXPECT_EQ(toggles, selecting ? 0 : 1);
        EXPECT_EQ(selects, selecting ? std::vector<bool>{false} : std::vector<bool>{});
        // Held until the long press fires: it selects, and its release is no tap.
        const auto togglesBefore = toggles;
        const auto selectsBefore = selects.size();
        auto driver = testing_support::InputDriver::of(*row);
        const auto at = driver.at(*find("measurement_label_m1"));
        driver.press(at);
        // The long press fires from a timer, so the loop has to run while the button is held.
        // Releasing before that would make it an ordinary tap.
        EXPECT_TRUE(testing_support::pumpUntil([&] { return selects.size() > selectsBefore; }));
        driver.release(at);
        settle();
        EXPECT_EQ(selects, selecting ? (std::vector<bool>{false, false}) : std::vector<bool>{false});
        EXPECT_EQ(toggles, togglesBefore);
        testing_support::click(*row, "measurement_expand_m1");
        // The expand button opens the links in both modes. Outside selection that is the second
        // toggle, after the tap on the label.
        EXPECT_EQ(toggles, selecting ? 1 : 2);
        if (selecting) {
            // Cleared so that the next check sees the checkbox alone. Exactly one report is
            // expected, so the tap must not also count as a tap on the row around it.
            selects.clear();
            auto* box = dynamic_cast<Gtk::CheckButton*>(find("measurement_select_m1"));
            ASSERT_NE(box, nullptr);
            testing_support::tap(*box);
            settle();
            EXPECT_EQ(selects, std::vector<bool>{false});
        }
        drop(row);
    }
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(MeasurementPanelViewsTest, LinksSectionTilesAndStagedChanges) {
    start(900, 700);
    auto* none = place(Gtk::manage(new MeasurementLinksSection(root->ref(), {.measurementId = "m1"})));
    settle();
    EXPECT_EQ(text("measurement_links_none"), "This measurement feeds no line items yet.");
    drop(none);

    auto item = lineItemNamed("li", "Skirting", 10);
    item->unitPrice = 1234.5;
    item->editState = vondi::LineItemEditState{.locked = true, .source = "user", .byName = "Ann"};
    auto material = lineItemNamed("mat", "Timber", 2.5);
    // The blanks around the unit must be trimmed in the material line, which is expected to read
    // "2.50  lm".
    material->unit = " lm ";
    // Has no name, quantity or unit. Its material line falls back to the id and a dash: "▪ bare
    // —".
    auto bare = lineItemNamed("bare", std::nullopt, std::nullopt);
    bare->unit.reset();
    MeasurementLinkedLineItem link = drifted(item, 12.5);
    link.materialRows = {material, bare};
    // A staged change is identified by its kind, measurement and line item joined with colons,
    // here "unlink:m1:li". The widget names and the withdraw callback below use this key.
    MeasurementBatchChange unlink{.kind = MeasurementBatchChangeKind::unlink, .measurementId = "m1", .lineItemId = "li"};
    MeasurementBatchChange pending{
        .kind = MeasurementBatchChangeKind::link, .measurementId = "m1", .lineItemId = "new", .lineItemName = "Paint"};
    // The first pass has only a pending link, the second also a staged unlink of the tile that is
    // already there.
    for (const bool staged : {false, true}) {
        std::vector<std::string> unlinked, withdrawn, opened;
        int linking = 0;
        std::vector<MeasurementBatchChange> changes = {pending};
        if (staged) changes.push_back(unlink);
        auto* section = place(Gtk::manage(new MeasurementLinksSection(root->ref(), 
            {.measurementId = "m1",
             .linked = {link},
             .stagedChanges = changes,
             .onUnlink = [&](const MeasurementLinkedLineItem& l) { unlinked.push_back(l.item->id); },
             .onWithdraw = [&](const std::string& key) { withdrawn.push_back(key); },
             .onLinkLineItem = [&] { ++linking; },
             .onOpenLineItem = [&](const std::string& id) { opened.push_back(id); }})));
        // The quick edit row picks its one-row form from its allocated width.
        layout();
        EXPECT_EQ(find("measurement_links_none"), nullptr);
        // The tile is the line item's quick edit row, its badge and unlink control at its end.
        auto* tile = find("measurement_tile_m1_li");
        ASSERT_NE(tile, nullptr);
        auto* quick = testing_support::findByName(*tile, "quick_edit_row");
        ASSERT_NE(quick, nullptr);
        EXPECT_EQ(text("quick_edit_name_label"), "Skirting");
        EXPECT_EQ(text("quick_edit_rate"), QsFormat().rate(1234.5));
        EXPECT_NE(testing_support::findByName(*quick, "edited_lock_badge"), nullptr);
        EXPECT_NE(testing_support::findByName(*quick, "measurement_tile_trailing_li"), nullptr);
        // Chips outline and ink their label in the error (unlink) and tertiary (link) colours.
        std::vector<vondi::Argb> outlines;
        for (auto* chip : testing_support::findAllByName(*section, "measurement_staged_chip"))
            outlines.push_back(dynamic_cast<vondi::DocBox*>(chip)->look().border);
        // The unlink chip comes first although its change was added last: it sits on the tile of
        // the linked item, above the pending links.
        EXPECT_EQ(outlines, staged ? (std::vector<vondi::Argb>{scheme().error, scheme().tertiary})
                                   : std::vector<vondi::Argb>{scheme().tertiary});
        EXPECT_EQ(text("measurement_material_mat"), "▪ Timber  2.50  lm");
        EXPECT_EQ(text("measurement_material_bare"), "▪ bare  —");
        EXPECT_EQ(text("measurement_pending_name"), "Paint");
        ASSERT_NE(find("measurement_pending_link:m1:new"), nullptr);
        EXPECT_NE(testing_support::findLabelByText(*section, "Links on update"), nullptr);
        // Once an unlink is staged, the tile offers to withdraw it and no longer offers the unlink
        // control, so the same unlink cannot be staged twice from here.
        EXPECT_EQ(find("measurement_unlink_m1_li") == nullptr, staged);
        EXPECT_EQ(testing_support::findLabelByText(*section, "Unlinks on update") != nullptr, staged);
        if (staged) {
            testing_support::click(*section, "measurement_withdraw_unlink:m1:li");
        } else {
            EXPECT_EQ(find("measurement_unlink_m1_li")->get_tooltip_text(), "Unlink from this measurement");
            testing_support::click(*section, "measurement_unlink_m1_li");
        }
        testing_support::click(*section, "measurement_withdraw_link:m1:new");
        testing_support::click(*section, "measurement_link_m1");
        // Tapping the name opens the line item. The tile's other controls were pressed just
        // before, so a single entry in "opened" also shows that they do not open it.
        testing_support::tap(*find("quick_edit_name"));
        settle();
        EXPECT_EQ(unlinked, staged ? std::vector<std::string>{} : std::vector<std::string>{"li"});
        // The keys arrive in the order of the clicks above, the unlink before the link.
        EXPECT_EQ(withdrawn, staged ? (std::vector<std::string>{"unlink:m1:li", "link:m1:new"})
                                    : std::vector<std::string>{"link:m1:new"});
        EXPECT_EQ(linking, 1);
        EXPECT_EQ(opened, std::vector<std::string>{"li"});
        drop(section);
    }
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(MeasurementPanelViewsTest, CountBreakdownDialogListsEveryKindSorted) {
    start(1000, 700);
    // Five kinds are more than the footer shows, so it offers the breakdown control that is
    // pressed below.
    auto* footer = place(Gtk::manage(new MeasurementTotalsFooter(root->ref(), 
        {measured(1, "ea", "wall"), measured(1, "ea", "Basin"), measured(1, "ea", "apron"), measured(1, "ea", "Zed"),
         measured(2.5, "ea", "door")})));
    layout();
    testing_support::click(*footer, "measurement_count_breakdown");
    // The dialog opens after the click and needs its own layout pass before its width can be
    // checked.
    layout();
    EXPECT_NE(testing_support::findLabelByText(*window, "Counts by kind"), nullptr);
    // Kinds are sorted without regard to case. A plain byte comparison would put "Basin" and "Zed"
    // ahead of "apron". The search starts at the window, where the dialog is found.
    EXPECT_EQ(labelsUnder(*window, "measurement_count_kind"),
              (std::vector<std::string>{"apron", "Basin", "door", "wall", "Zed"}));
    // The totals follow the sorted kinds, so 2.50 for "door" stands third. Whole counts are shown
    // without decimals.
    EXPECT_EQ(labelsUnder(*window, "measurement_count_total"), (std::vector<std::string>{"1", "1", "2.50", "1", "1"}));
    auto* list = testing_support::findByName(*window, "measurement_count_breakdown_list");
    ASSERT_NE(list, nullptr);
    auto* dialog = testing_support::findByType<PaneDialog>(*window);
    ASSERT_NE(dialog, nullptr);
    // The window is 1000 wide, so this shows that the dialog keeps to its own limit and does not
    // stretch to fill it.
    EXPECT_LE(dialog->get_allocated_width(), 520);
    auto* close = testing_support::findByName(*window, "measurement_count_breakdown_close");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->get_tooltip_text(), "Close");
    testing_support::tap(*close);
    // The dialog may take a while to go after the tap, so the loop runs until its rows can no
    // longer be found.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return testing_support::findByName(*window, "measurement_count_kind") == nullptr; }));
}

}  // namespace
}  // namespace assessment_views_testing
