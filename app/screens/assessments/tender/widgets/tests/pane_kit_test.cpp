#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "tender_kit_fixture.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <cairomm/surface.h>

namespace assessment_views_testing {
namespace {

using namespace quillory;

class PaneKitTest : public TenderKitTest {
protected:
    // Shows view (managed) at a fixed width, as a pane of that width would hold it.
    template <typename W>
    W* placeAt(W* view, int width) {
        auto* holder = Gtk::manage(new Gtk::Fixed());
        view->set_size_request(width, -1);
        holder->put(*view, 0, 0);
        place(holder);
        layout();
        return view;
    }
    const vondi::DocBoxLook& lookOf(Gtk::Widget& root, const std::string& name) {
        auto* box = dynamic_cast<vondi::DocBox*>(testing_support::findByName(root, name));
        static const vondi::DocBoxLook none{.fill = 0x12345678u};
        return box ? box->look() : none;
    }
};

std::vector<PaneStat> someStats(int count) {
    std::vector<PaneStat> stats;
    for (int i = 0; i < count; ++i) stats.push_back({"Stat " + std::to_string(i), std::to_string(i), "detail"});
    return stats;
}

TEST_F(PaneKitTest, StatStripColumnsFollowTheGivenWidth) {
    start(1280, 800);
    struct Case {
        int width;
        int stats;
        int columns;
        int rows;
        int emptyCells;
    };
    const std::vector<Case> cases{
        {300, 5, 2, 3, 1}, {559, 5, 3, 2, 1}, {560, 5, 4, 2, 3}, {100, 5, 1, 5, 0}, {2000, 3, 3, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(PaneStatStrip::columnsFor(c.width, c.stats), c.columns);
        auto* strip = placeAt(Gtk::manage(new PaneStatStrip(someStats(c.stats))), c.width);
        EXPECT_EQ(strip->columns(), c.columns);
        const auto rows = testing_support::findAllByName(*strip, "pane_stat_row");
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
        EXPECT_EQ(static_cast<int>(testing_support::findAllByName(*strip, "pane_stat_empty").size()), c.emptyCells);
        // Cells of a row share one width and the tallest height; padding cells keep the tiles' width.
        for (auto* row : rows) {
            auto cells = static_cast<Gtk::Container*>(row)->get_children();
            ASSERT_EQ(static_cast<int>(cells.size()), c.columns);
            for (auto* cell : cells) {
                EXPECT_NEAR(cell->get_allocated_width(), cells.front()->get_allocated_width(), 1);
                EXPECT_EQ(cell->get_allocated_height(), row->get_allocated_height());
            }
        }
        drop(strip->get_parent());
    }
}

TEST_F(PaneKitTest, StatTilesShowTheKeyedFigureAndAnUpperCasedCaption) {
    start(1280, 800);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        const auto theme = themeOf(brightness);
        auto* strip = placeAt(Gtk::manage(new PaneStatStrip(
                                  {{"Labour cost", "$1,234", "3 trades", PaneTone::neutral, 0xE0CC, "labour_total_cost"},
                                   {"Non-productive", "<b>12%</b>", "of cost", PaneTone::warning}})),
                              600);
        auto* value = dynamic_cast<Gtk::Label*>(find("labour_total_cost"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->get_text(), "$1,234");
        EXPECT_NE(testing_support::findLabelByText(*strip, "LABOUR COST"), nullptr);
        EXPECT_NE(testing_support::findLabelByText(*strip, "NON-PRODUCTIVE"), nullptr);
        // Server text stays text.
        EXPECT_NE(testing_support::findLabelByText(*strip, "<b>12%</b>"), nullptr);
        auto tiles = testing_support::findAllByName(*strip, "pane_stat_tile");
        ASSERT_EQ(tiles.size(), 2u);
        const auto& scheme = theme.colorScheme;
        const auto amber = vondi::semanticColors(theme).warning;
        EXPECT_EQ(static_cast<vondi::DocBox*>(tiles[0])->look().fill, scheme.surfaceContainerLow);
        EXPECT_EQ(static_cast<vondi::DocBox*>(tiles[0])->look().border, vondi::withOpacity(scheme.outlineVariant, 0.6));
        EXPECT_EQ(static_cast<vondi::DocBox*>(tiles[1])->look().fill, vondi::withOpacity(amber, 0.08));
        EXPECT_EQ(static_cast<vondi::DocBox*>(tiles[1])->look().border, vondi::withOpacity(amber, 0.3));
        drop(strip->get_parent());
    }
}

TEST_F(PaneKitTest, MoneyTakesTheCurrencyOfTheScope) {
    start(600, 400);
    auto* inner = place(Gtk::manage(new Gtk::Box()));
    EXPECT_EQ(formatPaneMoney(*inner, 1234.6), "$1,235");
    vondi::CurrencyScope::provide(*screen, {std::string("NZD"), "NZ$"});
    EXPECT_EQ(formatPaneMoney(*inner, 1234.6), "NZ$1,235");
    EXPECT_EQ(formatPaneMoney(*inner, -0.4), "\u2212NZ$0");
}

// The bar drawn into an image of its own size: the colour at x on the middle line.
class BarPixels {
public:
    explicit BarPixels(Gtk::Widget& canvas) {
        width_ = canvas.get_allocated_width();
        const int height = canvas.get_allocated_height();
        surface_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width_, height);
        auto cr = Cairo::Context::create(surface_);
        gtk_widget_draw(canvas.gobj(), cr->cobj());
        surface_->flush();
        row_ = height / 2;
    }
    vondi::Argb at(int x) const {
        const auto* pixel = reinterpret_cast<const std::uint32_t*>(surface_->get_data() + row_ * surface_->get_stride()) + x;
        return *pixel;
    }
    int width() const { return width_; }

private:
    Cairo::RefPtr<Cairo::ImageSurface> surface_;
    int width_ = 0;
    int row_ = 0;
};

TEST_F(PaneKitTest, ProportionBarCutsSharesAtTheBarsEnd) {
    start(800, 400);
    constexpr vondi::Argb red = 0xFFFF0000u, blue = 0xFF0000FFu, green = 0xFF00FF00u;
    struct Case {
        const char* what;
        std::vector<ProportionSegment> segments;
        std::vector<std::pair<int, vondi::Argb>> samples;
    };
    const std::vector<Case> cases{
        {"more than 1 in all", {{.share = 0.6, .color = red}, {.share = 0.7, .color = blue}}, {{60, red}, {150, blue}, {194, blue}}},
        {"a share above 1", {{.share = 1.4, .color = green}, {.share = 0.3, .color = red}}, {{10, green}, {100, green}, {194, green}}},
        {"a negative share", {{.share = -0.5, .color = red}, {.share = 0.5, .color = blue}}, {{50, blue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bar = placeAt(Gtk::manage(new ProportionBar(c.segments, 10)), 200);
        auto* canvas = testing_support::findByName(*bar, "proportion_bar_canvas");
        ASSERT_NE(canvas, nullptr);
        BarPixels pixels(*canvas);
        ASSERT_EQ(pixels.width(), 200);
        for (const auto& [x, color] : c.samples) EXPECT_EQ(pixels.at(x), color) << "x " << x;
        drop(bar->get_parent());
    }
    const auto spans = ProportionBar::spans({{.share = 0.6}, {.share = 0.7}, {.share = 1.4}}, 200);
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0, 120}, {120, 200}, {200, 200}}));
}

TEST_F(PaneKitTest, ATappableSegmentRunsItsActionUnderItsKey) {
    start(800, 400);
    int roofing = 0;
    auto* bar = placeAt(Gtk::manage(new ProportionBar(
                            {{.share = 0.3, .color = 0xFF112233u, .tooltip = "Framing 30%"},
                             {.share = 0.5, .color = 0xFF445566u, .onTap = [&] { ++roofing; }, .tapKey = "share_roofing"},
                             {.share = 0.2, .color = 0xFF778899u, .tapKey = "share_ignored"}},
                            10)),
                        400);
    auto* target = find("share_roofing");
    ASSERT_NE(target, nullptr);
    // The target covers its segment only.
    int x = 0, y = 0;
    target->translate_coordinates(*bar, 0, 0, x, y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(target->get_allocated_width(), 200);
    auto cursor = target->get_window() ? target->get_window()->get_cursor() : Glib::RefPtr<Gdk::Cursor>();
    EXPECT_TRUE(cursor);
    testing_support::tap(*target);
    EXPECT_EQ(roofing, 1);
    // A key without an action names nothing; the tooltip has a target of its own.
    EXPECT_EQ(find("share_ignored"), nullptr);
    auto* framing = find("proportion_segment");
    ASSERT_NE(framing, nullptr);
    EXPECT_EQ(framing->get_tooltip_text(), "Framing 30%");
}

TEST_F(PaneKitTest, SectionCardFormsAndItsDivider) {
    start(800, 600);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        const auto& scheme = themeOf(brightness).colorScheme;
        struct Case {
            const char* what;
            bool children;
            bool highlighted;
            std::optional<vondi::Argb> accent;
            vondi::DocBoxLook frame;
        };
        const std::vector<Case> cases{
            {"plain, no children", false, false, std::nullopt,
             {.fill = scheme.surface, .border = vondi::withOpacity(scheme.outlineVariant, 0.7), .borderWidth = 1, .radius = 12}},
            {"plain with children", true, false, std::nullopt,
             {.fill = scheme.surface, .border = vondi::withOpacity(scheme.outlineVariant, 0.7), .borderWidth = 1, .radius = 12}},
            {"highlighted with an accent", true, true, 0xFFAA0000u,
             {.fill = scheme.primaryContainer, .border = scheme.primary, .borderWidth = 1.5, .radius = 12}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<Gtk::Widget*> children;
            if (c.children) children.push_back(Gtk::manage(new Gtk::Label("row")));
            auto* card = placeAt(Gtk::manage(new PaneSectionCard({.header = Gtk::manage(new Gtk::Label("Head")),
                                                                  .children = children,
                                                                  .highlighted = c.highlighted,
                                                                  .accent = c.accent})),
                                 400);
            EXPECT_EQ(lookOf(*card, "pane_section_card_frame"), c.frame);
            EXPECT_EQ(find("pane_section_divider") != nullptr, c.children);
            auto* stripe = dynamic_cast<vondi::DocBox*>(find("pane_section_accent"));
            EXPECT_EQ(stripe != nullptr, c.accent.has_value());
            if (stripe) {
                EXPECT_EQ(stripe->look().fill, *c.accent);
                EXPECT_EQ(stripe->get_allocated_width(), 3);
            }
            drop(card->get_parent());
        }
    }
}

TEST_F(PaneKitTest, BannerWrapsItsActionsUnderTheMessageWhenNarrow) {
    start(1000, 600);
    for (const int width : {700, 220}) {
        SCOPED_TRACE(width);
        auto* banner = placeAt(Gtk::manage(new PaneBanner({.icon = 0xE193,
                                                           .message = "Three items have no rate yet",
                                                           .tone = PaneTone::warning,
                                                           .actions = {Gtk::manage(new Gtk::Button("Review rates"))}})),
                               width);
        auto* line = dynamic_cast<PaneWrapLine*>(find("pane_banner_line"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->wrapped(), width < 300);
        int x = 0, messageY = 0, actionsY = 0;
        find("pane_banner_message")->translate_coordinates(*line, 0, 0, x, messageY);
        find("pane_banner_actions")->translate_coordinates(*line, 0, 0, x, actionsY);
        if (width < 300) {
            EXPECT_GT(actionsY, messageY);
        } else {
            // Spread apart: the actions end at the line's end.
            EXPECT_EQ(x + find("pane_banner_actions")->get_allocated_width(), line->get_allocated_width());
        }
        EXPECT_GE(banner->get_allocated_height(), 44);
        drop(banner->get_parent());
    }
}

TEST_F(PaneKitTest, TonePillFilledAndOutlined) {
    start(800, 400);
    for (const auto brightness : {vondi::Brightness::light, vondi::Brightness::dark}) {
        useTheme(brightness);
        const auto theme = themeOf(brightness);
        const auto& scheme = theme.colorScheme;
        const auto palette = vondi::semanticColors(theme);
        struct Case {
            PaneTone tone;
            bool outlined;
            vondi::DocBoxLook look;
        };
        const std::vector<Case> cases{
            {PaneTone::neutral, false, {.fill = scheme.surfaceContainerHighest, .radius = 999}},
            {PaneTone::positive, false, {.fill = vondi::withOpacity(palette.success, 0.12), .radius = 999}},
            {PaneTone::danger, true, {.border = vondi::withOpacity(scheme.error, 0.5), .borderWidth = 1, .radius = 999}},
        };
        for (const auto& c : cases) {
            auto* pill = place(Gtk::manage(new TonePill("Exact", c.tone, 0xE226, "Matched on code", c.outlined)));
            settle();
            EXPECT_EQ(lookOf(*pill, "tone_pill_frame"), c.look) << static_cast<int>(c.tone);
            EXPECT_EQ(pill->get_tooltip_text(), "Matched on code");
            EXPECT_NE(testing_support::findLabelByText(*pill, "Exact"), nullptr);
            drop(pill);
        }
    }
}

TEST_F(PaneKitTest, PaneMessageShowsDetailAndActionOnlyWhenGiven) {
    start(800, 600);
    for (const bool full : {false, true}) {
        auto* message = place(Gtk::manage(new PaneMessage(
            {.icon = 0xE077,
             .title = "No labour yet",
             .detail = full ? std::optional<std::string>("Run the assessment to price labour") : std::nullopt,
             .action = full ? Gtk::manage(new Gtk::Button("Run")) : nullptr,
             .tone = PaneTone::danger})));
        settle();
        EXPECT_EQ(text("pane_message_title"), "No labour yet");
        EXPECT_EQ(find("pane_message_detail") != nullptr, full);
        EXPECT_EQ(testing_support::findLabelByText(*message, "Run") != nullptr, full);
        drop(message);
    }
}

class PaneDialogTest : public PaneKitTest {
protected:
    engine::Future<void> open(PaneDialogOptions options) {
        auto closed = PaneDialog::show(*screen, std::move(options));
        layout();
        return closed;
    }
    PaneDialogOptions shortDialog(bool scrollBody, double maxWidth = 560) {
        return {.title = "Line item",
                .body = Gtk::manage(new Gtk::Label("Short body")),
                .icon = 0xE0CC,
                .eyebrow = "Labour",
                .tone = PaneTone::primary,
                .chips = {Gtk::manage(new TonePill("Exact", PaneTone::positive)),
                          Gtk::manage(new TonePill("12.6%", PaneTone::warning, 0, std::nullopt, true))},
                .maxWidth = maxWidth,
                .scrollBody = scrollBody};
    }
    struct ModeCase {
        int width;
        bool scrollBody;
        bool fullScreen;
        int height;  // 0: shorter than the cap
    };
    void checkMode(const ModeCase& c) {
        start(c.width, 1000);
        auto closed = open(shortDialog(c.scrollBody));
        auto* dialog = dynamic_cast<PaneDialog*>(find("pane_dialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fullScreen(), c.fullScreen);
        if (c.height) {
            EXPECT_EQ(dialog->get_allocated_height(), c.height);
        } else {
            EXPECT_LT(dialog->get_allocated_height(), 400);
        }
        EXPECT_EQ(dialog->get_allocated_width(), c.fullScreen ? c.width : 560);
        EXPECT_EQ(text("pane_dialog_eyebrow"), "LABOUR");
        EXPECT_EQ(text("pane_dialog_title"), "Line item");
        // The chips start under the title, 4 apart.
        auto pills = testing_support::findAllByName(*dialog, "tone_pill");
        ASSERT_EQ(pills.size(), 2u);
        int titleX = 0, firstX = 0, secondX = 0, y = 0;
        find("pane_dialog_title")->translate_coordinates(*dialog, 0, 0, titleX, y);
        pills[0]->translate_coordinates(*dialog, 0, 0, firstX, y);
        pills[1]->translate_coordinates(*dialog, 0, 0, secondX, y);
        EXPECT_EQ(firstX, titleX);
        EXPECT_EQ(secondX, firstX + pills[0]->get_allocated_width() + 4);
        auto* close = find("pane_dialog_close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->get_tooltip_text(), "Close");
        tap("pane_dialog_close");
        settle(closed);
        EXPECT_EQ(find("pane_dialog"), nullptr);
    }
};

TEST_F(PaneDialogTest, FullScreenBelow768) { checkMode({700, false, true, 1000}); }
TEST_F(PaneDialogTest, FloatingWithoutScrollBodyTakes85PercentOfTheHeight) { checkMode({1280, false, false, 850}); }
TEST_F(PaneDialogTest, FloatingWithScrollBodyShrinksToItsContent) { checkMode({1280, true, false, 0}); }

TEST_F(PaneDialogTest, ActionsStackAtTheEndWhenTheyDoNotFit) {
    start(1280, 1000);
    for (const double maxWidth : {720.0, 260.0}) {
        SCOPED_TRACE(maxWidth);
        auto options = shortDialog(true, maxWidth);
        options.actions = {Gtk::manage(new Gtk::Button("Cancel every pending change")), Gtk::manage(new Gtk::Button("Apply this new rate to every line"))};
        auto closed = open(std::move(options));
        auto* line = dynamic_cast<PaneWrapLine*>(find("pane_dialog_actions"));
        ASSERT_NE(line, nullptr);
        const bool narrow = maxWidth < 300;
        EXPECT_EQ(line->wrapped(), narrow);
        auto* cancel = testing_support::findLabelByText(*line, "Cancel every pending change")->get_parent();
        auto* apply = testing_support::findLabelByText(*line, "Apply this new rate to every line")->get_parent();
        int cx = 0, cy = 0, ax = 0, ay = 0;
        cancel->translate_coordinates(*line, 0, 0, cx, cy);
        apply->translate_coordinates(*line, 0, 0, ax, ay);
        // End-aligned either way.
        EXPECT_EQ(ax + apply->get_allocated_width(), line->get_allocated_width());
        if (narrow) {
            EXPECT_EQ(cx + cancel->get_allocated_width(), line->get_allocated_width());
            EXPECT_EQ(ay, cy + cancel->get_allocated_height() + 8);
        } else {
            EXPECT_EQ(ay, cy);
            EXPECT_EQ(ax, cx + cancel->get_allocated_width() + 8);
        }
        tap("pane_dialog_close");
        settle(closed);
    }
}

}  // namespace
}  // namespace assessment_views_testing
