// Tags and their wrap, callouts, metric tiles and their grid, ledger lines.
#include "doc_test_support.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_ledger_line.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <pango/pango.h>

#include <algorithm>
#include <cstdlib>

using namespace vondi;
using document_test::block;
using document_test::DocWidgetTest;
using document_test::styleColor;

namespace {

const ColorScheme& scheme(const Gtk::Widget& widget) { return appThemeOf(widget).colorScheme; }

// The colour and size a label draws its first character in.
struct Ink {
    std::optional<Argb> color;
    std::optional<double> size;
    std::optional<int> weight;
};

// Reads the first attribute range, where a fresh Pango iterator stands. A field stays empty when
// that range has no such attribute, so comparing it with a value fails instead of matching a
// default.
Ink inkOf(Gtk::Label& label) {
    Ink ink;
    // The list still belongs to the label, so it isn't released here, while the iterator made from
    // it is ours and must be destroyed before returning.
    PangoAttrList* list = gtk_label_get_attributes(label.gobj());
    if (!list) return ink;
    PangoAttrIterator* it = pango_attr_list_get_iterator(list);
    if (auto* c = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
        // Pango holds 16 bits per channel and no alpha in this attribute. The top byte is kept, so
        // 0xFFFF becomes 255, and alpha is fixed at 255.
        ink.color = argbOf(255, c->color.red >> 8, c->color.green >> 8, c->color.blue >> 8);
    }
    // An absolute size is a separate attribute type from a point size. A label sized in points
    // would leave this field empty.
    if (auto* s = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(it, PANGO_ATTR_ABSOLUTE_SIZE))) {
        // Sizes are stored in 1/1024 units: 11264 reads back as 11.0.
        ink.size = static_cast<double>(s->size) / PANGO_SCALE;
    }
    if (auto* w = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT))) ink.weight = w->value;
    pango_attr_iterator_destroy(it);
    return ink;
}

// Matches an expected colour to what inkOf reports, which has alpha 255 whatever the theme colour
// carries: 0x8010B981 becomes 0xFF10B981.
Argb opaque(Argb c) { return c | 0xFF000000u; }

}  // namespace

TEST_F(DocWidgetTest, TagsTakeTheirColourOrTheMutedLook) {
    const Argb green = 0xFF10B981u;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* tinted = Gtk::manage(new DocTag({"Settled", 0xE226, green}));
    auto* plain = Gtk::manage(new DocTag({"Draft", std::nullopt, std::nullopt}));
    row->pack_start(*tinted, Gtk::PACK_SHRINK);
    row->pack_start(*plain, Gtk::PACK_SHRINK);
    show(row);
    // The first case derives both fill and ink from the tag's own colour, the fill at 12% opacity.
    // The second has no colour and falls back to two scheme colours.
    const struct {
        DocTag* tag;
        Argb fill;
        Argb ink;
    } cases[] = {
        {tinted, withOpacity(green, 0.12), green},
        {plain, scheme(*plain).surfaceContainerHighest, scheme(*plain).onSurfaceVariant},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.tag->look().fill, c.fill);
        EXPECT_EQ(c.tag->look().radius, AppShape::pill);
        EXPECT_EQ(inkOf(c.tag->label().label()).color, opaque(c.ink));
        EXPECT_EQ(inkOf(c.tag->label().label()).weight, 600);
        EXPECT_EQ(inkOf(c.tag->label().label()).size, appThemeOf(*c.tag).textTheme.labelSmall.fontSize);
        // As wide as its content, not the row.
        EXPECT_LT(c.tag->get_allocated_width(), 200);
    }
    EXPECT_EQ(styleColor(*tinted->icon()), green);
    EXPECT_EQ(docIconCodePoint(*tinted->icon()), 0xE226u);
    EXPECT_EQ(tinted->icon()->get_allocated_width(), 12);
    // With no icon given there is no icon widget at all, rather than a hidden one that could still
    // take up space.
    EXPECT_EQ(plain->icon(), nullptr);
}

TEST_F(DocWidgetTest, ATagTooNarrowForItsLabelEndsInAnEllipsis) {
    auto* holder = Gtk::manage(new Gtk::Box());
    auto* tag = Gtk::manage(new DocTag({"A rather long label for a small tag", std::nullopt, std::nullopt}));
    holder->pack_start(*tag, Gtk::PACK_EXPAND_WIDGET);
    // A size request is a minimum, so this alone wouldn't hold the tag to 80 px. The width passed
    // to show and the check below cover the upper bound.
    holder->set_size_request(80, -1);
    show(holder, 80);
    EXPECT_LE(tag->get_allocated_width(), 80);
    // The width check would also pass for text cut off at the edge, so the layout itself is asked
    // whether it shortened the text.
    EXPECT_TRUE(pango_layout_is_ellipsized(tag->label().label().get_layout()->gobj()));
}

// Two blocks and their gap take 100 + 6 + 100 = 206 px of the 250. A third would need 312, so c
// opens a second run.
TEST_F(DocWidgetTest, TheWrapPutsSixPixelsBetweenChipsAndRunsAndCentresEachInItsRun) {
    auto* wrap = Gtk::manage(new DocTagWrap());
    Gtk::Widget* a = block(100, 20);
    Gtk::Widget* b = block(100, 40);
    Gtk::Widget* c = block(100, 20);
    for (Gtk::Widget* w : {a, b, c}) wrap->append(*w);
    show(wrap, 250);
    const auto pa = inWindow(*a);
    const auto pb = inWindow(*b);
    const auto pc = inWindow(*c);
    EXPECT_EQ(pb.get_x() - (pa.get_x() + pa.get_width()), 6);
    // a is centred across the 40 px run that b makes.
    EXPECT_EQ(pa.get_y() - pb.get_y(), 10);
    EXPECT_EQ(pc.get_x(), pa.get_x());
    // Measured from the bottom of b, the tallest in the first run. Measured from a, the distance
    // would include the 10 px left by centring.
    EXPECT_EQ(pc.get_y() - (pb.get_y() + pb.get_height()), 6);
}

TEST_F(DocWidgetTest, CalloutsTintByToneAndStackTheirParts) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    Gtk::Widget* child = block(50, 10);
    Gtk::Widget* action = block(60, 20);
    auto* full = Gtk::manage(new DocCallout({DocTone::warning, "Check the area", "Measured twice", child, {action}}));
    auto* bodyOnly = Gtk::manage(new DocCallout({DocTone::critical, std::nullopt, "No price yet", nullptr, {}}));
    column->pack_start(*full, Gtk::PACK_SHRINK);
    column->pack_start(*bodyOnly, Gtk::PACK_SHRINK);
    show(column);
    const AppThemeData& theme = appThemeOf(*full);
    const Argb amber = semanticColors(*full).warning;
    EXPECT_EQ(full->look().fill, withOpacity(amber, 0.08));
    EXPECT_EQ(full->look().border, withOpacity(amber, 0.30));
    EXPECT_EQ(full->look().borderWidth, 1);
    EXPECT_EQ(full->look().radius, AppShape::md);
    EXPECT_EQ(bodyOnly->look().fill, withOpacity(theme.colorScheme.error, 0.08));

    // The body's style depends on whether there is a title. Under one it is small, muted and 4 px
    // down. Alone it takes the medium size and the main text colour, with no margin.
    const struct {
        DocText* body;
        std::optional<double> size;
        Argb color;
        int marginTop;
    } bodies[] = {
        {full->body(), theme.textTheme.bodySmall.fontSize, theme.colorScheme.onSurfaceVariant, 4},
        {bodyOnly->body(), theme.textTheme.bodyMedium.fontSize, theme.colorScheme.onSurface, 0},
    };
    for (const auto& b : bodies) {
        EXPECT_EQ(inkOf(b.body->label()).size, b.size);
        EXPECT_EQ(inkOf(b.body->label()).color, opaque(b.color));
        EXPECT_EQ(b.body->get_margin_top(), b.marginTop);
    }
    EXPECT_EQ(inkOf(full->title()->label()).weight, 700);
    EXPECT_EQ(bodyOnly->title(), nullptr);
    // An empty action list builds no wrap, so no stray gap is left below the body.
    EXPECT_EQ(testing_support::findByName(*bodyOnly, "doc_callout_actions"), nullptr);
    const auto body = inWindow(*full->body());
    const auto placedChild = inWindow(*child);
    EXPECT_EQ(placedChild.get_y() - (body.get_y() + body.get_height()), 8);
    auto* actions = testing_support::findByName(*full, "doc_callout_actions");
    // The cast gives null both when no widget has that name and when it is of another type, so one
    // check covers both before the pointer is used.
    ASSERT_NE(dynamic_cast<DocTagWrap*>(actions), nullptr);
    EXPECT_EQ(inWindow(*actions).get_y() - (placedChild.get_y() + placedChild.get_height()), 8);
}

TEST_F(DocWidgetTest, MetricsShowCaptionsOnlyWhenNotBlankAndEmphasizeInTertiary) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    // The caption is three spaces rather than missing, which shows that blank text is treated like
    // no caption.
    auto* blank = Gtk::manage(new DocMetric({"Total", "$1,200.00", "   ", "metric_total", false}));
    auto* strong = Gtk::manage(new DocMetric({"Margin", "12%", "ex GST", std::nullopt, true}));
    column->pack_start(*blank, Gtk::PACK_SHRINK);
    column->pack_start(*strong, Gtk::PACK_SHRINK);
    show(column);
    const ColorScheme& s = scheme(*blank);
    EXPECT_EQ(blank->caption(), nullptr);
    // Must stop the test on failure, because the caption is dereferenced in the loop over the
    // labels below.
    ASSERT_NE(strong->caption(), nullptr);
    // The optional name lands on the value label itself, not on the tile, so a lookup by name
    // reaches the displayed figure directly.
    EXPECT_EQ(testing_support::findByName(*blank, "metric_total"), &blank->value());
    EXPECT_GE(blank->get_allocated_height(), 84);
    EXPECT_EQ(blank->look().fill, s.surfaceContainerLow);
    EXPECT_EQ(blank->look().border, s.outlineVariant);
    EXPECT_EQ(inkOf(blank->label()).color, opaque(s.onSurfaceVariant));
    EXPECT_EQ(inkOf(blank->value()).color, appThemeOf(*blank).textTheme.titleLarge.color);
    EXPECT_EQ(strong->look().fill, s.tertiaryContainer);
    for (Gtk::Label* label : {&strong->label(), &strong->value(), strong->caption()}) {
        EXPECT_EQ(inkOf(*label).color, opaque(s.onTertiaryContainer));
    }
    EXPECT_EQ(inkOf(blank->value()).weight, 700);
    EXPECT_EQ(blank->value().get_margin_top(), 4);
}

TEST_F(DocWidgetTest, MetricGridsLayOutEqualColumnsFromTheirWidth) {
    // Tiles have 10 px between them. At 420, two take 200 + 10 + 200 = 410 and three would need
    // 620, so there are two columns of (420 - 10) / 2 = 205. At 150 not even one minimum tile
    // fits, yet one column remains and takes the full width.
    const struct {
        double minTile;
        int maxColumns;
        int tiles;
        int width;
        int columns;
        double tileWidth;
    } cases[] = {
        {200, 4, 4, 420, 2, 205}, {200, 4, 4, 1000, 4, 242.5}, {200, 4, 4, 150, 1, 150}, {140, 3, 3, 500, 3, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(DocMetricGrid::columnsFor(c.width, c.minTile, c.maxColumns), c.columns);
        // The computed width is exact, but GTK allocates whole pixels. That is why 242.5 is
        // compared exactly here and within 0.5 for the placed tiles.
        EXPECT_DOUBLE_EQ(DocMetricGrid::tileWidthFor(c.width, c.columns), c.tileWidth);
        auto* grid = Gtk::manage(new DocMetricGrid(c.minTile, c.maxColumns));
        std::vector<DocMetric*> tiles;
        for (int i = 0; i < c.tiles; ++i) {
            tiles.push_back(Gtk::manage(new DocMetric({"L", std::to_string(i), std::nullopt, std::nullopt, false})));
            grid->append(*tiles.back());
        }
        // The window is shared by all the cases and holds one child, so it has to be empty before
        // the next grid goes in.
        if (window().get_child()) window().remove();
        window().resize(c.width, 400);
        show(grid, c.width);
        ASSERT_EQ(grid->get_allocated_width(), c.width);
        // Tiles at the same height as the first one make up its row, so the column count is taken
        // from the real layout and not just from columnsFor.
        int inFirstRow = 0;
        for (DocMetric* tile : tiles) {
            const auto place = inWindow(*tile);
            EXPECT_NEAR(place.get_width(), c.tileWidth, 0.5);
            if (place.get_y() == inWindow(*tiles[0]).get_y()) ++inFirstRow;
        }
        EXPECT_EQ(inFirstRow, c.columns);
        if (c.columns > 1) {
            const auto first = inWindow(*tiles[0]);
            EXPECT_NEAR(inWindow(*tiles[1]).get_x() - first.get_x(), c.tileWidth + 10, 0.5);
        }
        // tiles[c.columns] is the first tile of the second row. The condition also guards the
        // index: with four columns and four tiles there is no such element.
        if (c.columns < c.tiles) EXPECT_EQ(inWindow(*tiles[c.columns]).get_y() - inWindow(*tiles[0]).get_y(),
                                           tiles[0]->get_allocated_height() + 10);
        window().hide();
        window().remove();
        // Whatever container still holds the grid once the window has let go of it is deleted
        // here, and its managed children go with it. The parent must be read while the grid is
        // still alive.
        delete grid->get_parent();
    }
}

TEST_F(DocWidgetTest, LedgerLinesSetTheirSignColumnBackgroundsAndTotals) {
    int taps = 0;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // The number after the tap callback is the depth. Depth 2 puts the sign 36 px in and depth 0
    // puts it 4 px in, so a level adds 16 px: 4 + 2 * 16 = 36.
    auto* deep = Gtk::manage(new DocLedgerLine({"×", "Area", "12.0 m²", {}, nullptr, 2}));
    auto* shaded = Gtk::manage(new DocLedgerLine({"+", "Labour", "$40.00", {}, nullptr, 0, false, true}));
    auto* total = Gtk::manage(new DocLedgerLine({"+", "Total", "$520.00", {}, nullptr, 0, true}));
    // Both a total and highlighted. The highlight replaces the total's top rule with a fill, while
    // the 4 px margin above stays.
    auto* high = Gtk::manage(new DocLedgerLine({"−", "Discount", "$10.00", {}, nullptr, 0, true, false, true}));
    Gtk::Widget* tag = Gtk::manage(new DocTag({"GST", std::nullopt, std::nullopt}));
    auto* tagged = Gtk::manage(new DocLedgerLine({"", "Materials", "$480.00", {tag}, [&] { ++taps; }}));
    for (auto* line : {deep, shaded, total, high, tagged}) column->pack_start(*line, Gtk::PACK_SHRINK);
    show(column, 500);
    const ColorScheme& s = scheme(*deep);

    EXPECT_EQ(inWindow(deep->sign()).get_x() - inWindow(*deep).get_x(), 36);
    EXPECT_EQ(inWindow(shaded->sign()).get_x() - inWindow(*shaded).get_x(), 4);
    EXPECT_EQ(deep->sign().get_allocated_width(), 20);
    // A total shows an equals sign in place of the sign it was given, here a plus.
    EXPECT_EQ(total->sign().get_text(), "=");
    EXPECT_EQ(deep->sign().get_text(), "×");
    const struct {
        DocLedgerLine* line;
        Argb fill;
        Argb border;
        bool topRule;
        int marginTop;
    } looks[] = {
        {deep, kTransparent, kTransparent, false, 0},
        {shaded, s.surfaceContainerHigh, kTransparent, false, 0},
        {total, kTransparent, s.outlineVariant, true, 4},
        {high, s.tertiaryContainer, kTransparent, false, 4},
    };
    for (const auto& l : looks) {
        EXPECT_EQ(l.line->surface().look().fill, l.fill);
        EXPECT_EQ(l.line->surface().look().border, l.border);
        EXPECT_EQ(l.line->surface().look().topBorderOnly, l.topRule);
        EXPECT_EQ(l.line->get_margin_top(), l.marginTop);
        // The radius matters where a fill is visible, so lines with a transparent fill are left
        // out of this check.
        if (alphaOf(l.fill) > 0) EXPECT_EQ(l.line->surface().look().radius, AppShape::sm);
    }
    for (Gtk::Label* label : {&high->sign(), &high->label().label(), &high->amount()}) {
        EXPECT_EQ(inkOf(*label).color, opaque(s.onTertiaryContainer));
    }
    EXPECT_EQ(inkOf(shaded->sign()).color, opaque(s.onSurfaceVariant));
    EXPECT_EQ(inkOf(total->amount()).weight, 700);
    EXPECT_NE(inkOf(shaded->amount()).weight, 700);

    // The tag follows the label in one wrap.
    auto* wrap = dynamic_cast<DocTagWrap*>(testing_support::findByName(*tagged, "doc_ledger_label_wrap"));
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->children().size(), 2u);
    EXPECT_EQ(wrap->children()[0], &tagged->label());
    // Centres the tag on the label's height. The division is in whole pixels, so an odd difference
    // rounds down.
    EXPECT_EQ(inWindow(*tag).get_y(), inWindow(tagged->label()).get_y() + (tagged->label().get_allocated_height() - tag->get_allocated_height()) / 2);

    // Tappable across its whole width, at its very ends.
    ASSERT_NE(tagged->tapArea(), nullptr);
    // A line without a callback gets no tap area at all.
    EXPECT_EQ(deep->tapArea(), nullptr);
    auto driver = testing_support::InputDriver::of(*tagged);
    driver.click(driver.at(*tagged->tapArea(), tagged->tapArea()->get_allocated_width() - 2, 3));
    driver.click(driver.at(*tagged->tapArea(), 1, 3));
    // Over the label too, whose own window the press comes up from.
    driver.click(driver.at(tagged->label()));
    EXPECT_EQ(taps, 3);
    // Pressed there but let go beyond the line's end: no tap.
    driver.press(driver.at(tagged->label(), 2, 2));
    driver.release(driver.at(*tagged->tapArea(), tagged->tapArea()->get_allocated_width() + 8, 3));
    // The count runs on from the three clicks above, so an unchanged 3 means the press and release
    // added nothing.
    EXPECT_EQ(taps, 3);
}

namespace {

// Opaque bands across the whole box with a translucent wash on top: every
// edge pixel of the content shows where the clip cut it.
void paintContent(cairo_t* c, double w, double h) {
    // Steps of 7 change both remainders from one band to the next, so neighbouring bands differ in
    // colour. The colours depend on x alone, so both renderings get the same picture. The last
    // band may run past the box and relies on the clip.
    for (int x = 0; x < static_cast<int>(w); x += 7) {
        cairo_set_source_rgb(c, (x % 3) / 2.0, 0.2, 1.0 - (x % 5) / 4.0);
        cairo_rectangle(c, x, 0, 7, h);
        cairo_fill(c);
    }
    // Being translucent, the wash gives away double painting: laid twice at 0.4 it covers 1 - 0.6
    // * 0.6 = 0.64.
    cairo_set_source_rgba(c, 0.1, 0.9, 0.3, 0.4);
    cairo_paint(c);
}

// The box as one rounded clip over the whole content would paint it.
void paintReference(cairo_t* c, const DocBoxLook& look, double w, double h, bool withContent) {
    // Corners can't be larger than half a side. For a 160 by 40 box, a radius of 30 becomes 20.
    const double r = std::min({look.radius, w / 2, h / 2});
    // The clip ends at the matching restore, so the border is stroked afterwards without being cut
    // by it.
    cairo_save(c);
    roundedRectPath(c, {0, 0, w, h}, r);
    setSourceArgb(c, look.fill);
    // Keeps the path, because the clip on the next line uses the same outline.
    cairo_fill_preserve(c);
    cairo_clip(c);
    if (withContent) paintContent(c, w, h);
    cairo_restore(c);
    // Cairo centres a stroke on its path, so moving the path in by half the width keeps the border
    // inside the box. With width 3 and radius 2 the inset is 1.5 and the path's radius 0.5;
    // without the lower limit, radius 0 would turn negative.
    const double inset = look.borderWidth / 2;
    setSourceArgb(c, look.border);
    roundedRectPath(c, {inset, inset, w - 2 * inset, h - 2 * inset}, std::max(0.0, r - inset));
    cairo_set_line_width(c, look.borderWidth);
    cairo_stroke(c);
}

// Draws into an offscreen surface scale times the box's size, through the
// given extra transform; the largest channel difference between the two.
int largestDifference(Gtk::Widget& box, const DocBoxLook& look, int scale, double zoom, double shift, bool withContent) {
    const int w = box.get_allocated_width();
    const int h = box.get_allocated_height();
    auto render = [&](bool reference) {
        // The 4 spare device pixels leave room for the shift and let paint that spills past the
        // right or bottom edge count as a difference.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale + 4, h * scale + 4);
        // Lets both painters work in the box's own units while the surface has scale times as many
        // pixels: 161 by 71 at scale 2 gives 326 by 146 with the spare pixels.
        cairo_surface_set_device_scale(surface, scale, scale);
        cairo_t* c = cairo_create(surface);
        // Translating before scaling keeps the shift out of the zoom: x lands at 0.5 + 0.75 * x,
        // so the right edge at 160 falls on 120.5, halfway through a pixel.
        cairo_translate(c, shift, shift);
        cairo_scale(c, zoom, zoom);
        if (reference) {
            paintReference(c, look, w, h, withContent);
        } else {
            // GTK draws the widget with its top left corner at the context's origin, wherever it
            // sits in the window, so it lines up with the reference.
            gtk_widget_draw(box.gobj(), c);
        }
        cairo_destroy(c);
        cairo_surface_flush(surface);
        return surface;
    };
    cairo_surface_t* a = render(false);
    cairo_surface_t* b = render(true);
    int worst = 0;
    // One stride serves both surfaces, since they have the same format and size.
    const int stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    // Compares byte by byte, so alpha counts as well as colour. The bytes are widened to int
    // before subtracting, so a negative difference doesn't wrap.
    for (int i = 0; i < stride * cairo_image_surface_get_height(a); ++i) worst = std::max(worst, std::abs(pa[i] - pb[i]));
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return worst;
}

}  // namespace

TEST_F(DocWidgetTest, ABoxClipsItsContentExactlyToItsRoundedShape) {
    struct Case {
        const char* name;
        int width, height;
        double radius, borderWidth;
        int scale;
        double zoom, shift;
        // Without it the translucent fill shows wherever it is painted twice.
        bool withContent = true;
    };
    const Case cases[] = {
        {"radius 12 with a border", 160, 70, 12, 1, 1, 1, 0},
        {"fractional radius", 160, 70, 5.5, 2, 1, 1, 0},
        {"radius past half the height", 160, 40, 30, 1, 1, 1, 0},
        {"no radius", 160, 70, 0, 1, 1, 1, 0},
        {"double scale", 160, 70, 12, 1, 2, 1, 0},
        {"drawn zoomed and shifted", 160, 70, 12, 1, 1, 0.75, 0.5},
        {"border wider than the radius", 160, 70, 2, 3, 1, 1, 0},
        {"odd size at double scale", 161, 71, 7, 1, 2, 1, 0},
        {"one pixel between the corners", 160, 25, 12, 1, 1, 1, 0},
        {"fill and border alone", 160, 70, 12, 3, 1, 1, 0, false},
        {"fill and border alone at double scale", 160, 70, 5.5, 1, 2, 1, 0, false},
    };
    auto& holder = show(new Gtk::Box(Gtk::ORIENTATION_VERTICAL), 240);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = Gtk::manage(new DocBox());
        // The fill is opaque but the border is not, so what lies beneath the border also shows in
        // the result.
        const DocBoxLook look{.fill = argbOf(255, 250, 240, 200),
                              .border = argbOf(200, 30, 30, 120),
                              .borderWidth = c.borderWidth,
                              .radius = c.radius};
        box->setLook(look);
        // Without start alignment the box would stretch to the width of the holder and miss the
        // case's own width.
        box->set_halign(Gtk::ALIGN_START);
        box->set_valign(Gtk::ALIGN_START);
        auto* content = Gtk::manage(new Gtk::DrawingArea());
        content->set_size_request(c.width, c.height);
        // Capturing c by reference works because it refers to an element of cases, which outlives
        // the box. Returning true ends the handling of the draw signal.
        content->signal_draw().connect([content, &c](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (c.withContent) paintContent(cr->cobj(), content->get_allocated_width(), content->get_allocated_height());
            return true;
        });
        box->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
        holder.pack_start(*box, Gtk::PACK_SHRINK);
        box->show_all();
        // Sizes are assigned later by the main loop, so it has to run before the box can be
        // measured or drawn.
        testing_support::pumpUntil([&] { return box->get_allocated_width() == c.width; });
        settle();
        // The reference is painted from the allocated size, so a box of the wrong size would still
        // match it. These checks make sure the intended geometry is the one compared.
        ASSERT_EQ(box->get_allocated_width(), c.width);
        ASSERT_EQ(box->get_allocated_height(), c.height);
        // One step out of 255 is allowed for rounding, since the two drawings may blend in a
        // different order.
        EXPECT_LE(largestDifference(*box, look, c.scale, c.zoom, c.shift, c.withContent), 1);
        // Empties the holder so that the next box is laid out alone.
        holder.remove(*box);
    }
}
