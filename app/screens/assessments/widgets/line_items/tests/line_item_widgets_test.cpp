// The lock badge, the totals bar and the outline rail and menu in a window
// with the shell's overlay layer, on the virtual clock.

#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "app/screens/assessments/widgets/line_items/tests/check_look.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace quillory {
namespace {

using line_item_fixtures::group;
using line_item_fixtures::item;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

class LineItemWidgetsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
    Gtk::Box* column = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(700, 500);
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        layer->setContent(*column);
        window->add(*layer);
    }
    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        pumpUntilIdle();
        scope.reset();
        container->dispose();
        pumpUntilIdle();
    }

    template <typename W>
    W& place(W* widget, bool expand = false) {
        column->pack_start(*widget, expand, expand);
        window->show_all();
        pumpUntil([&] { return widget->get_allocated_width() > 1; });
        pumpUntilIdle();
        return *widget;
    }
    Gtk::Label* label(const std::string& name) { return dynamic_cast<Gtk::Label*>(findByName(*window, name)); }
    std::string text(const std::string& name) {
        Gtk::Label* found = label(name);
        return found ? std::string(found->get_text()) : "<none>";
    }
    bool shown(const std::string& name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->get_mapped();
    }
    static bool bold(Gtk::Label& label) {
        Pango::AttrList attrs = label.get_attributes();
        if (!attrs.gobj()) return false;
        Pango::AttrIter iter = attrs.get_iter();
        Pango::Attribute weight = iter.get_attribute(Pango::ATTR_WEIGHT);
        return weight.gobj() && reinterpret_cast<PangoAttrInt*>(weight.gobj())->value >= 700;
    }
};

// --- lock badge ---

// Row checkboxes draw their marks from a shared load: the pixels must stay the stock check's.
// A row's check is copied from a drawing kept for its look, so over an opaque window its soft
// edges may blend a level apart from the stock check's layer-by-layer drawing; on a clear
// surface (the tests below) the two are the same to the byte.
TEST(LineItemCheckboxLook, TicksAndPartialDashesDrawAsAStockCheck) {
    const auto withinALevel = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])) > 1) return false;
        }
        return true;
    };
    const auto render = [](Gtk::Widget& check) {
        Gtk::OffscreenWindow window;
        window.add(check);
        window.show_all();
        pumpUntil([&] { return check.get_mapped() && check.get_allocated_width() > 0; });
        pumpUntilIdle();
        Glib::RefPtr<Gdk::Pixbuf> shot = window.get_pixbuf();
        window.remove();
        return std::string(reinterpret_cast<const char*>(shot->get_pixels()),
                           static_cast<std::size_t>(shot->get_rowstride()) * static_cast<std::size_t>(shot->get_height()));
    };
    // The theme can change while the app runs: checks made before and after it follow.
    auto settings = Gtk::Settings::get_default();
    const Glib::ustring startTheme = settings->property_gtk_theme_name();
    LineItemCheckbox earlier("line_item_checkbox", true, true, false, [](bool) {});
    for (const char* theme : {"Adwaita", "HighContrast", "Adwaita-dark", "Adwaita"})
    for (const std::optional<bool> state : {std::optional<bool>(true), std::optional<bool>()}) {
        SCOPED_TRACE(std::string(theme) + (state ? " ticked" : " partly ticked"));
        settings->property_gtk_theme_name() = theme;
        LineItemCheckbox row("line_item_checkbox", state, true, false, [](bool) {});
        Gtk::CheckButton stock;
        check_look::showAsStock(stock, state);
        Gtk::CheckButton blank;
        blank.set_size_request(24, 24);
        blank.set_valign(Gtk::ALIGN_START);
        const std::string drawn = render(row);
        EXPECT_TRUE(withinALevel(drawn, render(stock)));
        EXPECT_FALSE(withinALevel(drawn, render(blank)));
        if (state) EXPECT_EQ(render(earlier), drawn);
    }
    settings->property_gtk_theme_name() = startTheme;
}

// Hovered, pressed, insensitive, in a window in the background, focused and right to
// left, under the light and the dark variant: the row's check draws as the stock one.
TEST(LineItemCheckboxLook, EveryStateDrawsAsAStockCheck) {
    auto settings = Gtk::Settings::get_default();
    const bool startDark = settings->property_gtk_application_prefer_dark_theme();
    const std::vector<std::pair<const char*, Gtk::StateFlags>> states = {
        {"normal", Gtk::STATE_FLAG_NORMAL},
        {"hovered", Gtk::STATE_FLAG_PRELIGHT},
        {"pressed", Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE},
        {"insensitive", Gtk::STATE_FLAG_INSENSITIVE},
        {"insensitive in the background", Gtk::STATE_FLAG_INSENSITIVE | Gtk::STATE_FLAG_BACKDROP},
        {"backdrop", Gtk::STATE_FLAG_BACKDROP},
        {"focused", Gtk::STATE_FLAG_FOCUSED},
    };
    for (const bool dark : {false, true})
    for (const auto direction : {Gtk::TEXT_DIR_LTR, Gtk::TEXT_DIR_RTL})
    for (const auto& [stateName, flags] : states)
    for (const std::optional<bool> value : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(std::string(dark ? "dark " : "light ") + (direction == Gtk::TEXT_DIR_RTL ? "rtl " : "ltr ") +
                     stateName + (!value ? " partly ticked" : *value ? " ticked" : " unticked"));
        settings->property_gtk_application_prefer_dark_theme() = dark;
        LineItemCheckbox row("line_item_checkbox", value, true, false, [](bool) {});
        Gtk::CheckButton stock;
        check_look::showAsStock(stock, value);
        row.set_direction(direction);
        stock.set_direction(direction);
        const std::string drawn = check_look::drawnPixels(row, 1, flags);
        EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
        // Compared whole: a dump of two images says less than the case's name.
        EXPECT_TRUE(drawn == check_look::drawnPixels(stock, 1, flags));
    }
    settings->property_gtk_application_prefer_dark_theme() = startDark;
}

// The screen's sheets change while no check of a look is shown: a check made after draws the
// new look, as the stock check does, not the drawing kept from before.
TEST(LineItemCheckboxLook, ChecksMadeAfterTheScreensSheetsChangeDrawTheNewLook) {
    const auto row = [] {
        LineItemCheckbox check("line_item_checkbox", true, true, false, [](bool) {});
        return check_look::drawnPixels(check, 1);
    };
    const auto stock = [] {
        Gtk::CheckButton check;
        check_look::showAsStock(check, true);
        return check_look::drawnPixels(check, 1);
    };
    const std::string before = row();
    auto sheet = Gtk::CssProvider::create();
    sheet->load_from_data("check { background-image: none; background-color: rgb(0, 160, 0); }");
    auto screen = Gdk::Screen::get_default();
    Gtk::StyleContext::add_provider_for_screen(screen, sheet, GTK_STYLE_PROVIDER_PRIORITY_USER);
    const std::string green = row();
    EXPECT_FALSE(green == before);
    EXPECT_TRUE(green == stock());
    Gtk::StyleContext::remove_provider_for_screen(screen, sheet);
    EXPECT_TRUE(row() == before);
}

// Focused from the keyboard, the check draws the focus ring where the stock check does.
TEST(LineItemCheckboxLook, KeyboardFocusRingDrawsAsAStockCheck) {
    const auto focused = [](Gtk::Widget& check) {
        Gtk::Window window(Gtk::WINDOW_POPUP);
        window.add(check);
        window.show_all();
        pumpUntil([&] { return check.get_mapped() && check.get_allocated_width() > 0; });
        check.grab_focus();
        GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
        focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        focusIn->focus_change.in = TRUE;
        gtk_widget_send_focus_change(GTK_WIDGET(window.gobj()), focusIn);
        gdk_event_free(focusIn);
        window.set_focus_visible(true);
        pumpUntilIdle();
        EXPECT_TRUE(check.has_visible_focus());
        std::string pixels = check_look::paintedPixels(check);
        window.remove();
        return pixels;
    };
    for (const auto direction : {Gtk::TEXT_DIR_LTR, Gtk::TEXT_DIR_RTL})
    for (const std::optional<bool> value : {std::optional<bool>(true), std::optional<bool>()}) {
        SCOPED_TRACE(std::string(direction == Gtk::TEXT_DIR_RTL ? "rtl" : "ltr") + (value ? " ticked" : " partly ticked"));
        LineItemCheckbox row("line_item_checkbox", value, true, false, [](bool) {});
        Gtk::CheckButton stock;
        check_look::showAsStock(stock, value);
        row.set_direction(direction);
        stock.set_direction(direction);
        Gtk::CheckButton unfocused;
        check_look::showAsStock(unfocused, value);
        unfocused.set_direction(direction);
        const std::string drawn = focused(row);
        EXPECT_TRUE(drawn == focused(stock));
        // The ring shows: the focused stock check differs from one drawn without focus.
        EXPECT_FALSE(drawn == check_look::drawnPixels(unfocused, 1));
    }
}

// Checks of the same style inputs draw through one check node; a check whose line, inherited
// colour or state differs has its own. Each draws as a stock check in its place and state,
// however many others share its node, and after the check that made the node changes.
TEST(LineItemCheckboxLook, ChecksStyledAlikeShareOneCheckNodeAndEachDrawsAsAStockCheck) {
    Gtk::OffscreenWindow window;
    // A grid, as the list's slots: a box would tell the theme each line's place among the others.
    auto* column = Gtk::manage(new Gtk::Grid());
    window.add(*column);
    int lines = 0;
    auto red = Gtk::CssProvider::create();
    red->load_from_data("box { color: rgb(200, 0, 0); }");
    // Each piece in a line of its own, as in the rows: a kind of line and a colour for it.
    const auto inLine = [&](Gtk::Widget& piece, const char* styleClass, bool redText) -> Gtk::Widget* {
        auto* line = Gtk::manage(new LineItemRowLine(10, 8));
        if (styleClass) line->get_style_context()->add_class(styleClass);
        if (redText) line->get_style_context()->add_provider(red, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        line->append(piece);
        column->attach(*line, 0, lines++);
        return line;
    };
    // A state change may ask for a new size: the window settles before it is drawn.
    const auto settle = [&] {
        pumpUntilIdle();
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        pumpUntilIdle();
    };
    const auto check = [](std::optional<bool> value) {
        return Gtk::manage(new LineItemCheckbox("line_item_checkbox", value, true, false, [](bool) {}));
    };
    const auto stock = [](std::optional<bool> value) {
        auto* button = Gtk::manage(new Gtk::CheckButton());
        check_look::showAsStock(*button, value);
        return button;
    };
    struct Case {
        const char* name;
        std::optional<bool> value;
        const char* styleClass;
        bool redText;
        LineItemCheckbox* row = nullptr;
        Gtk::CheckButton* stock = nullptr;
        Gtk::Widget* rowLine = nullptr;
        Gtk::Widget* stockLine = nullptr;
    };
    std::vector<Case> cases = {{"ticked", true, nullptr, false},
                               {"ticked again", true, nullptr, false},
                               {"ticked a third time", true, nullptr, false},
                               {"ticked in another kind of line", true, "quillory-other-line", false},
                               {"ticked under red text", true, nullptr, true},
                               {"partly ticked", std::nullopt, nullptr, false},
                               {"unticked", false, nullptr, false}};
    for (Case& c : cases) {
        c.row = check(c.value);
        c.rowLine = inLine(*c.row, c.styleClass, c.redText);
        c.stock = stock(c.value);
        c.stockLine = inLine(*c.stock, c.styleClass, c.redText);
    }
    window.show_all();
    pumpUntil([&] { return cases.back().stock->get_mapped() && cases.back().stock->get_allocated_width() > 0; });
    pumpUntilIdle();
    const auto drawsAsStock = [&](const std::string& when) {
        for (Case& c : cases) {
            SCOPED_TRACE(when + ": " + c.name);
            const std::string drawn = check_look::paintedPixels(*c.row);
            EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
            EXPECT_TRUE(drawn == check_look::paintedPixels(*c.stock));
        }
    };
    drawsAsStock("all at rest");
    EXPECT_TRUE(cases[1].row->sharesCheckStyleWith(*cases[0].row));
    EXPECT_TRUE(cases[2].row->sharesCheckStyleWith(*cases[0].row));
    for (std::size_t i = 3; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(cases[i].row->sharesCheckStyleWith(*cases[0].row));
    }
    EXPECT_FALSE(cases[4].row->sharesCheckStyleWith(*cases[3].row));
    const std::vector<std::pair<const char*, Gtk::StateFlags>> states = {
        {"hovered", Gtk::STATE_FLAG_PRELIGHT},
        {"pressed", Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE},
        {"insensitive", Gtk::STATE_FLAG_INSENSITIVE},
        {"backdrop", Gtk::STATE_FLAG_BACKDROP},
    };
    for (const auto& [stateName, flags] : states) {
        // The first check (whose node the others drew through) and the second change; the
        // third stays at rest. Then all go back.
        for (std::size_t i : {0u, 1u}) {
            cases[i].row->set_state_flags(flags, false);
            cases[i].stock->set_state_flags(flags, false);
        }
        settle();
        drawsAsStock(stateName);
        EXPECT_TRUE(cases[1].row->sharesCheckStyleWith(*cases[0].row));
        EXPECT_FALSE(cases[2].row->sharesCheckStyleWith(*cases[0].row));
        for (std::size_t i : {0u, 1u}) {
            cases[i].row->unset_state_flags(flags);
            cases[i].stock->unset_state_flags(flags);
        }
        settle();
        drawsAsStock(std::string("after ") + stateName);
    }
    // The check that made the shared node goes: the others draw as before.
    const std::string before = check_look::paintedPixels(*cases[1].row);
    // Its row goes, as a list drops a row.
    column->remove(*cases[0].rowLine);
    column->remove(*cases[0].stockLine);
    cases.erase(cases.begin());
    settle();
    EXPECT_TRUE(check_look::paintedPixels(*cases[0].row) == before);
    drawsAsStock("the first gone");
    EXPECT_TRUE(cases[1].row->sharesCheckStyleWith(*cases[0].row));
}

// The 18 px chevron a toggle shows, centred on a widget's allocation.
bool paintChevronIn(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb color, double turns) {
    const auto glyph = vondi::materialIconCodepoint("chevron_right");
    if (!glyph) return false;
    gchar buffer[8] = {};
    const gint length = g_unichar_to_utf8(static_cast<gunichar>(*glyph), buffer);
    auto layout = widget.create_pango_layout(std::string(buffer, static_cast<std::size_t>(length)));
    Pango::FontDescription font;
    font.set_family(vondi::kMaterialIconsFamily);
    font.set_absolute_size(18 * PANGO_SCALE);
    layout->set_font_description(font);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    cr->translate(widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
    cr->rotate(turns * 2 * M_PI);
    cr->move_to(-textWidth / 2.0, -textHeight / 2.0);
    cr->set_source_rgba(vondi::redOf(color) / 255.0, vondi::greenOf(color) / 255.0, vondi::blueOf(color) / 255.0,
                        vondi::alphaOf(color) / 255.0);
    layout->show_in_cairo_context(cr);
    return true;
}

// A flat button holding an 18 px drawing of the chevron, as the toggle was built before it painted it.
void holdChevronIcon(Gtk::Button& held, vondi::Argb color, double turns) {
    held.set_relief(Gtk::RELIEF_NONE);
    held.set_focus_on_click(false);
    held.set_valign(Gtk::ALIGN_START);
    held.set_size_request(26, 26);
    addLineItemRowLook(held, "quillory-line-item-chevron");
    auto* icon = Gtk::manage(new Gtk::DrawingArea());
    gtk_widget_set_has_window(GTK_WIDGET(icon->gobj()), FALSE);
    icon->set_size_request(18, 18);
    icon->signal_draw().connect([icon, color, turns](const Cairo::RefPtr<Cairo::Context>& cr) {
        return paintChevronIn(*icon, cr, color, turns);
    });
    held.add(*icon);
    icon->show();
}

// A button alone in an off-screen window in the given state: its pixels and size.
std::pair<std::string, std::pair<int, int>> renderInState(Gtk::Widget& button, Gtk::StateFlags state) {
    Gtk::OffscreenWindow window;
    window.add(button);
    window.show_all();
    button.set_state_flags(state, false);
    pumpUntil([&] { return button.get_mapped() && button.get_allocated_width() > 0; });
    pumpUntilIdle();
    Glib::RefPtr<Gdk::Pixbuf> shot = window.get_pixbuf();
    window.remove();
    return std::make_pair(std::string(reinterpret_cast<const char*>(shot->get_pixels()),
                                      static_cast<std::size_t>(shot->get_rowstride()) *
                                          static_cast<std::size_t>(shot->get_height())),
                          std::make_pair(shot->get_width(), shot->get_height()));
}

// The chevron toggle paints its chevron itself: every state, either way round, looks as the
// button holding the drawing did.
TEST(LineItemChevronToggleLook, DrawsAsAButtonHoldingTheChevron) {
    const vondi::Argb color = 0xFF3366CC;
    for (const bool expanded : {false, true}) {
        for (const Gtk::StateFlags state : {Gtk::STATE_FLAG_NORMAL, Gtk::STATE_FLAG_PRELIGHT, Gtk::STATE_FLAG_ACTIVE,
                                            Gtk::STATE_FLAG_INSENSITIVE}) {
            SCOPED_TRACE(std::string(expanded ? "expanded" : "collapsed") + " state " +
                         std::to_string(static_cast<int>(state)));
            LineItemChevronToggle toggle("line_item_expand_toggle", expanded, color, "Collapse", "Expand", [] {});
            Gtk::Button held;
            holdChevronIcon(held, color, expanded ? 0.25 : 0);
            Gtk::Button empty;
            empty.set_relief(Gtk::RELIEF_NONE);
            empty.set_size_request(26, 26);
            addLineItemRowLook(empty, "quillory-line-item-chevron");
            const auto drawn = renderInState(toggle, state);
            EXPECT_EQ(drawn.second, std::make_pair(26, 26));
            EXPECT_EQ(drawn, renderInState(held, state));
            EXPECT_NE(drawn, renderInState(empty, state));
        }
    }
    // At double scale (drawn through a scaled surface) alike.
    LineItemChevronToggle toggle("line_item_expand_toggle", true, color, "Collapse", "Expand", [] {});
    Gtk::Button held;
    holdChevronIcon(held, color, 0.25);
    const std::string drawn = check_look::drawnPixels(toggle, 2.0);
    EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
    EXPECT_TRUE(drawn == check_look::drawnPixels(held, 2.0));
}

// A flat button holding the row menu's icon, as the menu was built before it painted its dots.
void holdMenuIcon(Gtk::Button& held, const vondi::AppThemeData& theme) {
    held.set_relief(Gtk::RELIEF_NONE);
    held.set_valign(Gtk::ALIGN_START);
    addLineItemRowLook(held, "quillory-line-item-actions");
    Gtk::Widget* icon = lineItemIcon("more_vert", 18, vondi::withOpacity(theme.colorScheme.onSurface, 0.6));
    held.add(*icon);
    icon->show();
}

// The row menu paints its dots itself: every state looks as a button holding the icon did.
TEST(LineItemActionMenuLook, DrawsAsAButtonHoldingTheIcon) {
    for (const bool dark : {false, true}) {
        const vondi::AppThemeData theme = vondi::AppTheme::build(
            std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1);
        for (const Gtk::StateFlags state : {Gtk::STATE_FLAG_NORMAL, Gtk::STATE_FLAG_PRELIGHT, Gtk::STATE_FLAG_ACTIVE,
                                            Gtk::STATE_FLAG_INSENSITIVE}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + " state " + std::to_string(static_cast<int>(state)));
            LineItemActionMenu menu(theme, {}, [](const std::string&) {});
            Gtk::Button held;
            holdMenuIcon(held, theme);
            Gtk::Button empty;
            empty.set_relief(Gtk::RELIEF_NONE);
            empty.set_size_request(24, 24);
            addLineItemRowLook(empty, "quillory-line-item-actions");
            const auto drawn = renderInState(menu, state);
            EXPECT_EQ(drawn.second, std::make_pair(24, 24));
            EXPECT_EQ(drawn, renderInState(held, state));
            EXPECT_NE(drawn, renderInState(empty, state));
        }
    }
    // Right to left and at double scale (drawn through a scaled surface) alike.
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    const auto paint = [](Gtk::Widget& button, Gtk::TextDirection direction, double scale) {
        button.set_direction(direction);
        return check_look::drawnPixels(button, scale);
    };
    for (const auto& [direction, scale] : {std::pair{Gtk::TEXT_DIR_RTL, 1.0}, std::pair{Gtk::TEXT_DIR_LTR, 2.0},
                                           std::pair{Gtk::TEXT_DIR_RTL, 2.0}}) {
        SCOPED_TRACE(std::to_string(scale) + (direction == Gtk::TEXT_DIR_RTL ? " rtl" : " ltr"));
        LineItemActionMenu menu(theme, {}, [](const std::string&) {});
        Gtk::Button held;
        holdMenuIcon(held, theme);
        const std::string drawn = paint(menu, direction, scale);
        EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
        EXPECT_EQ(drawn, paint(held, direction, scale));
    }
}

// Padded or given a least size by a sheet, the menu measures (and reads out) as a button holding the icon did.
TEST(LineItemActionMenuLook, SizesAsAButtonHoldingTheIcon) {
    const vondi::AppThemeData theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light,
                                                             vondi::AppStyle::material, 1);
    for (const char* rule : {"", "min-width: 30px; min-height: 30px;", "min-width: 10px; min-height: 12px;",
                             "padding: 6px 1px;", "padding: 5px; min-width: 20px; min-height: 40px;"}) {
        SCOPED_TRACE(rule);
        auto sheet = Gtk::CssProvider::create();
        sheet->load_from_data(std::string("button.quillory-line-item-actions { ") + rule + " }");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), sheet,
                                                   GTK_STYLE_PROVIDER_PRIORITY_USER);
        LineItemActionMenu menu(theme, {}, [](const std::string&) {});
        Gtk::Button held;
        holdMenuIcon(held, theme);
        menu.show();
        held.show();
        const auto sizes = [](const Gtk::Widget& button) {
            int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
            button.get_preferred_width(minWidth, naturalWidth);
            button.get_preferred_height(minHeight, naturalHeight);
            return std::vector<int>{minWidth, naturalWidth, minHeight, naturalHeight};
        };
        EXPECT_EQ(sizes(menu), sizes(held));
        // Read out as before: a push button described by its tooltip.
        held.set_tooltip_text("Line item actions");
        const auto reading = [](Gtk::Widget& button) {
            AtkObject* atk = gtk_widget_get_accessible(GTK_WIDGET(button.gobj()));
            const char* name = atk_object_get_name(atk);
            const char* description = atk_object_get_description(atk);
            return std::make_tuple(std::string(name ? name : ""), std::string(description ? description : ""),
                                   atk_object_get_role(atk));
        };
        EXPECT_EQ(reading(menu), reading(held));
        EXPECT_EQ(std::get<1>(reading(menu)), "Line item actions");
        EXPECT_EQ(std::get<2>(reading(menu)), ATK_ROLE_PUSH_BUTTON);
        Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), sheet);
    }
}

// A wrapping row text answers a width for a height from its one width measure: every size a
// box asks of it, and where a box places it, stay the stock label's, also once its text changes.
// What a shown widget draws by itself at its allocated size, without what lies under it.
std::string drawnAlone(Gtk::Widget& widget) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width(),
                                               widget.get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(widget.gobj()), cr->cobj());
    surface->flush();
    return std::string(reinterpret_cast<const char*>(surface->get_data()),
                       static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
}

// A button in a window of its own, in the given state, focused from the keyboard when asked: what it draws alone.
std::string drawnAloneInState(Gtk::Widget& button, Gtk::StateFlags state, bool focused = false) {
    Gtk::Window window(Gtk::WINDOW_POPUP);
    window.add(button);
    window.show_all();
    pumpUntil([&] { return button.get_mapped() && button.get_allocated_width() > 0; });
    button.set_state_flags(state, false);
    if (focused) {
        button.set_can_focus(true);
        button.grab_focus();
        GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
        focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        focusIn->focus_change.in = TRUE;
        gtk_widget_send_focus_change(GTK_WIDGET(window.gobj()), focusIn);
        gdk_event_free(focusIn);
        window.set_focus_visible(true);
    }
    pumpUntilIdle();
    EXPECT_EQ(button.has_visible_focus(), focused);
    std::string pixels = drawnAlone(button);
    window.remove();
    return pixels;
}

// Focused from the keyboard, the chevron and the menu draw the focus ring where a button holding their glyph does.
TEST(LineItemFrameButtonLook, KeyboardFocusRingDrawsAsAButtonHoldingTheGlyph) {
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    for (const Gtk::StateFlags state : {Gtk::STATE_FLAG_NORMAL, Gtk::STATE_FLAG_PRELIGHT, Gtk::STATE_FLAG_ACTIVE}) {
        SCOPED_TRACE(static_cast<int>(state));
        LineItemActionMenu menu(theme, {}, [](const std::string&) {});
        Gtk::Button heldMenu;
        holdMenuIcon(heldMenu, theme);
        const std::string drawnMenu = drawnAloneInState(menu, state, true);
        EXPECT_TRUE(drawnMenu == drawnAloneInState(heldMenu, state, true));
        Gtk::Button unfocusedMenu;
        holdMenuIcon(unfocusedMenu, theme);
        EXPECT_FALSE(drawnMenu == drawnAloneInState(unfocusedMenu, state)) << "the ring shows";

        // The chevron is painted over the ring, as the toggle painted it on the button.
        const vondi::Argb color = 0xFF3366CC;
        LineItemChevronToggle toggle("line_item_expand_toggle", false, color, "Collapse", "Expand", [] {});
        Gtk::Button paintedOver;
        paintedOver.set_relief(Gtk::RELIEF_NONE);
        paintedOver.set_size_request(26, 26);
        addLineItemRowLook(paintedOver, "quillory-line-item-chevron");
        paintedOver.signal_draw().connect(
            [&](const Cairo::RefPtr<Cairo::Context>& cr) { return paintChevronIn(paintedOver, cr, color, 0); }, true);
        const std::string drawnToggle = drawnAloneInState(toggle, state, true);
        EXPECT_TRUE(drawnToggle == drawnAloneInState(paintedOver, state, true));
        Gtk::Button heldToggle;
        holdChevronIcon(heldToggle, color, 0);
        EXPECT_FALSE(drawnToggle == drawnAloneInState(heldToggle, state)) << "the ring shows";
    }
}

// A light and a sheet that come after the chevron and the menu first drew reach them, and so does
// their going: a background, a frame and a heavier font show and go as on the buttons holding their glyphs,
// whether or not a frame restyled them before they drew.
TEST(LineItemFrameButtonLook, FollowsASheetAddedAfterItDrew) {
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    const vondi::Argb color = 0xFF3366CC;
    LineItemChevronToggle toggle("line_item_expand_toggle", false, color, "Collapse", "Expand", [] {});
    Gtk::Button heldToggle;
    holdChevronIcon(heldToggle, color, 0);
    LineItemActionMenu menu(theme, {}, [](const std::string&) {});
    Gtk::Button heldMenu;
    holdMenuIcon(heldMenu, theme);
    const std::vector<Gtk::Widget*> buttons{&toggle, &heldToggle, &menu, &heldMenu};
    // One window: its frame restyles all four alike.
    Gtk::Window window(Gtk::WINDOW_POPUP);
    Gtk::Box line(Gtk::ORIENTATION_HORIZONTAL, 4);
    for (Gtk::Widget* button : buttons) line.pack_start(*button, false, false);
    window.add(line);
    window.show_all();
    const auto drawn = [&] {
        pumpUntil([&] {
            return std::all_of(buttons.begin(), buttons.end(),
                               [](Gtk::Widget* button) { return button->get_mapped() && button->get_allocated_width() > 0; });
        });
        pumpUntilIdle();
        std::vector<std::string> pixels;
        for (Gtk::Widget* button : buttons) pixels.push_back(drawnAlone(*button));
        return pixels;
    };
    const std::vector<std::string> plain = drawn();
    EXPECT_TRUE(plain[0] == plain[1]);
    EXPECT_TRUE(plain[2] == plain[3]);
    // Lit after it drew at rest, as the pointer lights it.
    for (Gtk::Widget* button : buttons) button->set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    const std::vector<std::string> lit = drawn();
    EXPECT_FALSE(lit[0] == plain[0]) << "the light shows";
    EXPECT_TRUE(lit[0] == lit[1]);
    EXPECT_TRUE(lit[2] == lit[3]);
    for (Gtk::Widget* button : buttons) button->unset_state_flags(Gtk::STATE_FLAG_PRELIGHT);
    EXPECT_TRUE(drawn() == plain);
    auto sheet = Gtk::CssProvider::create();
    sheet->load_from_data(
        "button.quillory-line-item-chevron, button.quillory-line-item-actions { background: #80c0ff; "
        "border: 1px solid #204060; font-weight: bold; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), sheet, GTK_STYLE_PROVIDER_PRIORITY_USER);
    const std::vector<std::string> styled = drawn();
    EXPECT_FALSE(styled[0] == plain[0]) << "the sheet shows";
    EXPECT_FALSE(styled[2] == plain[2]) << "the sheet shows";
    EXPECT_TRUE(styled[0] == styled[1]);
    EXPECT_TRUE(styled[2] == styled[3]);
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), sheet);
    const std::vector<std::string> unstyled = drawn();
    EXPECT_FALSE(unstyled[0] == styled[0]) << "the sheet went";
    EXPECT_FALSE(unstyled[2] == styled[2]) << "the sheet went";
    EXPECT_TRUE(unstyled[0] == unstyled[1]);
    EXPECT_TRUE(unstyled[2] == unstyled[3]);
    for (Gtk::Widget* button : buttons) line.remove(*button);
    window.remove();
}

// A group row's chevron and menu in the fixture's window, counting the toggles and the row's own taps.
class LineItemRowButtonsTest : public LineItemWidgetsTest {
protected:
    vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    LineItemGroupHeader* header = nullptr;
    int toggles = 0;
    int taps = 0;

    void showRow() {
        vondi::provideAppTheme(*column, theme);
        LineItemGroupHeaderInputs in;
        in.lineItem = group("g1", {item("a")});
        in.onToggleExpand = [this] { ++toggles; };
        in.onTap = [this] { ++taps; };
        in.onShowDetails = [] {};
        header = &place(Gtk::manage(new LineItemGroupHeader(scope->ref(), std::move(in))));
    }
    Gtk::Widget& inRow(const char* name) const {
        Gtk::Widget* found = findByName(*header->activeLayout(), name);
        if (!found) throw std::logic_error(std::string("no ") + name + " in the row");
        return *found;
    }
    LineItemActionMenu& menu() const { return dynamic_cast<LineItemActionMenu&>(inRow("line_item_actions")); }
    LineItemChevronToggle& toggle() const {
        return dynamic_cast<LineItemChevronToggle&>(inRow("line_item_group_toggle"));
    }
    static Gtk::StateFlags looks(const Gtk::Widget& button) {
        return button.get_state_flags() & (Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE);
    }
};

// The pointer lights and presses the row's buttons through the row as over a button's own window, and each
// state draws as a button holding the glyph drawn in it.
TEST_F(LineItemRowButtonsTest, PointerStatesThroughTheRowDrawAsAButton) {
    showRow();
    auto input = testing_support::InputDriver::of(*header);
    const testing_support::WindowPoint off = input.at(inRow("line_item_group_name"));
    struct Step {
        const char* name;
        std::function<void(Gtk::Widget&)> act;
        Gtk::StateFlags looks;
    };
    const Gtk::StateFlags lit = Gtk::STATE_FLAG_PRELIGHT, held = Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE;
    const std::vector<Step> steps = {
        {"over", [&](Gtk::Widget& b) { input.move(input.at(b)); }, lit},
        {"pressed", [&](Gtk::Widget& b) { input.press(input.at(b)); }, held},
        {"held, moved off", [&](Gtk::Widget&) { input.move(off); }, Gtk::STATE_FLAG_NORMAL},
        {"held, back on", [&](Gtk::Widget& b) { input.move(input.at(b)); }, held},
        {"let go off it", [&](Gtk::Widget&) { input.move(off), input.release(off); }, Gtk::STATE_FLAG_NORMAL},
        {"over again", [&](Gtk::Widget& b) { input.move(input.at(b)); }, lit},
        {"left", [&](Gtk::Widget&) { input.move(off); }, Gtk::STATE_FLAG_NORMAL},
    };
    const vondi::Argb accent = LineItemsComponents::depthAccent(*header, 0);
    for (const bool isMenu : {false, true}) {
        Gtk::Widget& button = isMenu ? static_cast<Gtk::Widget&>(menu()) : toggle();
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(isMenu ? "menu " : "chevron ") + step.name);
            step.act(button);
            pumpUntilIdle();
            EXPECT_EQ(looks(button), step.looks);
            Gtk::Button holding;
            if (isMenu) {
                holdMenuIcon(holding, theme);
            } else {
                holdChevronIcon(holding, accent, 0);
            }
            EXPECT_TRUE(drawnAlone(button) == drawnAloneInState(holding, step.looks));
        }
    }
    // Every press was taken back off the button: nothing ran, and the row was not tapped.
    EXPECT_EQ(toggles, 0);
    EXPECT_FALSE(menu().isOpen());
    EXPECT_EQ(taps, 0);
}

// A press and release on the chevron toggles and on the menu opens it; neither is the row's tap.
TEST_F(LineItemRowButtonsTest, APressAndReleaseThroughTheRowTogglesOrOpensTheMenu) {
    showRow();
    auto input = testing_support::InputDriver::of(*header);
    input.move(input.at(toggle()));
    input.click(input.at(toggle()));
    pumpUntilIdle();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(looks(toggle()), Gtk::STATE_FLAG_PRELIGHT) << "still under the pointer";
    input.move(input.at(menu()));
    input.click(input.at(menu()));
    ASSERT_TRUE(pumpUntil([&] { return menu().isOpen(); }));
    EXPECT_TRUE(findByName(*window, "line_item_menu_details"));
    // Still under the pointer while its popover is open, it stays lit as the button did.
    EXPECT_EQ(looks(menu()), Gtk::STATE_FLAG_PRELIGHT);
    input.key(GDK_KEY_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !menu().isOpen(); }));
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(taps, 0);
    // The row around them still takes its own tap.
    input.click(input.at(inRow("line_item_group_name")));
    pumpUntilIdle();
    EXPECT_EQ(taps, 1);
}

// Focused, Space or Enter looks pressed while held and clicks when let go, or once held a quarter second, as a
// button's activation does; with a modifier held the key is not the button's.
TEST_F(LineItemRowButtonsTest, SpaceAndEnterClickTheFocusedButtonWhenLetGo) {
    showRow();
    auto input = testing_support::InputDriver::of(*header);
    int expected = 0;
    for (const unsigned key : {GDK_KEY_space, GDK_KEY_Return, GDK_KEY_KP_Enter}) {
        SCOPED_TRACE(gdk_keyval_name(key));
        toggle().grab_focus();
        input.keyPress(key);
        pumpUntilIdle();
        EXPECT_TRUE(toggle().get_state_flags() & Gtk::STATE_FLAG_ACTIVE);
        EXPECT_EQ(toggles, expected) << "not before it is let go";
        input.keyRelease(key);
        pumpUntilIdle();
        EXPECT_EQ(toggles, ++expected);
        EXPECT_FALSE(toggle().get_state_flags() & Gtk::STATE_FLAG_ACTIVE);
    }
    for (const auto modifier : {Gdk::CONTROL_MASK, Gdk::SHIFT_MASK}) {
        input.key(GDK_KEY_space, modifier);
        input.key(GDK_KEY_Return, modifier);
        pumpUntilIdle();
        EXPECT_EQ(toggles, expected);
    }
    input.keyPress(GDK_KEY_space);
    EXPECT_TRUE(pumpUntil([&] { return toggles == expected + 1; }));
    EXPECT_FALSE(toggle().get_state_flags() & Gtk::STATE_FLAG_ACTIVE);
    input.keyRelease(GDK_KEY_space);
    pumpUntilIdle();
    EXPECT_EQ(toggles, expected + 1) << "let go after it clicked";
    menu().grab_focus();
    input.key(GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return menu().isOpen(); }));
    EXPECT_EQ(taps, 0);
}

// Heard as push buttons described by their tooltips, armed while pressed, whose click action toggles or opens.
TEST_F(LineItemRowButtonsTest, TheAccessibleClickTogglesOrOpensTheMenu) {
    showRow();
    const auto atk = [](Gtk::Widget& button) { return gtk_widget_get_accessible(GTK_WIDGET(button.gobj())); };
    for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(&toggle()), static_cast<Gtk::Widget*>(&menu())}) {
        SCOPED_TRACE(button->get_name());
        AtkObject* object = atk(*button);
        EXPECT_EQ(atk_object_get_role(object), ATK_ROLE_PUSH_BUTTON);
        EXPECT_EQ(std::string(atk_object_get_description(object)), std::string(button->get_tooltip_text()));
        ASSERT_TRUE(ATK_IS_ACTION(object));
        EXPECT_EQ(atk_action_get_n_actions(ATK_ACTION(object)), 1);
        EXPECT_EQ(std::string(atk_action_get_name(ATK_ACTION(object), 0)), "click");
        button->set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
        AtkStateSet* states = atk_object_ref_state_set(object);
        EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_ARMED));
        g_object_unref(states);
        button->unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    }
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(atk(toggle())), 0));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(atk(menu())), 0));
    EXPECT_TRUE(menu().isOpen());
    EXPECT_EQ(taps, 0);
}

TEST(LineItemTextLabelLook, AWrappingTextMeasuresAsAStockLabelAtEveryHeight) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    struct Case {
        const char* text;
        int marginStart;
        int requestWidth;
    };
    const Case cases[] = {
        {"Group", 0, -1},
        {"A long group name that wraps over two lines and then ends in an ellipsis past them", 0, -1},
        {"Kitchen joinery and worktops", 7, -1},
        {"Kitchen joinery and worktops", 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Gtk::Label* ours = lineItemTextLabel("line_item_group_name", c.text, 14, 700, 0xFF202020u, 2);
        Gtk::Label stock;
        stock.set_text(c.text);
        stock.set_xalign(0);
        stock.set_ellipsize(Pango::ELLIPSIZE_END);
        stock.set_line_wrap(true);
        stock.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        stock.set_lines(2);
        Pango::AttrList attributes = ours->get_attributes();
        stock.set_attributes(attributes);
        for (Gtk::Label* label : {ours, &stock}) {
            label->set_margin_start(c.marginStart);
            label->set_size_request(c.requestWidth, -1);
        }
        Gtk::Box oursBox(Gtk::ORIENTATION_HORIZONTAL, 0), stockBox(Gtk::ORIENTATION_HORIZONTAL, 0);
        oursBox.pack_start(*ours, false, false);
        stockBox.pack_start(stock, false, false);
        Gtk::Window oursWindow, stockWindow;
        oursWindow.add(oursBox);
        stockWindow.add(stockBox);
        oursWindow.show_all();
        stockWindow.show_all();
        const auto sizes = [](Gtk::Label& label) {
            std::vector<int> all;
            int minimum = 0, natural = 0;
            label.get_preferred_width(minimum, natural);
            all.insert(all.end(), {minimum, natural});
            for (int height : {1, 20, 40, 400}) {
                label.get_preferred_width_for_height(height, minimum, natural);
                all.insert(all.end(), {minimum, natural});
            }
            for (int width : {10, 60, 200, 1000}) {
                label.get_preferred_height_for_width(width, minimum, natural);
                all.insert(all.end(), {minimum, natural});
            }
            return all;
        };
        const auto placed = [](Gtk::Box& box, Gtk::Label& label) {
            std::vector<int> all;
            for (auto [width, height] : {std::pair{600, 40}, std::pair{600, 90}, std::pair{120, 60}}) {
                Gtk::Allocation allocation(0, 0, width, height);
                box.size_allocate(allocation);
                const Gtk::Allocation at = label.get_allocation();
                all.insert(all.end(), {at.get_x(), at.get_width(), at.get_height()});
            }
            return all;
        };
        EXPECT_EQ(sizes(*ours), sizes(stock));
        EXPECT_EQ(placed(oursBox, *ours), placed(stockBox, stock));
        // A new text after those measures is measured afresh.
        for (Gtk::Label* label : {ours, &stock}) label->set_text(std::string(c.text) + " and a little more");
        EXPECT_EQ(sizes(*ours), sizes(stock));
        EXPECT_EQ(placed(oursBox, *ours), placed(stockBox, stock));
        oursWindow.hide();
        stockWindow.hide();
    }
}

TEST_F(LineItemWidgetsTest, AnUnlockedBadgeTakesNoSpace) {
    // Between two labels: the second one starts where the first ends.
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    auto* before = Gtk::manage(new Gtk::Label("before"));
    auto* after = Gtk::manage(new Gtk::Label("after"));
    auto& badge = *Gtk::manage(new EditedLockBadge(scope->ref(), {.locked = false, .source = "agent"}));
    line->pack_start(*before, false, false);
    line->pack_start(badge, false, false);
    line->pack_start(*after, false, false);
    place(line);
    EXPECT_FALSE(badge.get_visible());
    EXPECT_EQ(after->get_allocation().get_x(), before->get_allocation().get_x() + before->get_allocated_width());
    EXPECT_FALSE(findByName(badge, "edited_lock_badge_icon"));
    EXPECT_FALSE(findByName(badge, "edited_lock_badge_button"));
}

TEST_F(LineItemWidgetsTest, ALockedBadgeTellsWhoAndWhenAndUnlocksOnce) {
    const auto fiveAgo = vondi::DateTime::now().subtract(std::chrono::minutes(5));
    auto& plain = place(Gtk::manage(new EditedLockBadge(scope->ref(), {.locked = true, .source = "agent", .at = fiveAgo})));
    EXPECT_EQ(findByName(plain, "edited_lock_badge_icon")->get_tooltip_text(),
              "Set by an agent · 5 min ago — automation won't overwrite");
    EXPECT_FALSE(findByName(plain, "edited_lock_badge_button"));
    // Read from the clock at each rebuild.
    clock->advance(std::chrono::hours(2));
    plain.setInputs({.locked = true, .source = "agent", .at = fiveAgo});
    EXPECT_EQ(findByName(plain, "edited_lock_badge_icon")->get_tooltip_text(),
              "Set by an agent · 2 h ago — automation won't overwrite");

    int unlocked = 0;
    auto& menu = place(Gtk::manage(new EditedLockBadge(
        scope->ref(), {.locked = true, .source = "person", .onUnlock = [&] { ++unlocked; }})));
    Gtk::Widget* button = findByName(menu, "edited_lock_badge_button");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->get_tooltip_text(), "Set by a person — automation won't overwrite");
    testing_support::tap(*button);
    ASSERT_TRUE(pumpUntil([&] { return shown("edited_lock_badge_unlock"); }));
    Gtk::Widget* entry = findByName(*window, "edited_lock_badge_unlock");
    ASSERT_TRUE(pumpUntil([&] { return entry->get_allocated_height() > 1; }));
    EXPECT_TRUE(testing_support::findLabelByText(*entry, "Unlock (let automation update)"));
    EXPECT_GE(entry->get_allocated_height(), 48);
    testing_support::tap(*entry);
    pumpUntilIdle();
    EXPECT_EQ(unlocked, 1);
    EXPECT_FALSE(shown("edited_lock_badge_unlock"));
}

// Escape closes the menu as a tap outside does: nothing unlocks, the focus
// goes back to the badge, and one tap opens it again.
TEST_F(LineItemWidgetsTest, EscapeClosesTheUnlockMenu) {
    int unlocked = 0;
    auto& badge = place(Gtk::manage(new EditedLockBadge(scope->ref(), {.locked = true, .onUnlock = [&] { ++unlocked; }})));
    Gtk::Widget* button = findByName(badge, "edited_lock_badge_button");
    ASSERT_TRUE(button);
    auto keys = testing_support::InputDriver::of(*window);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        testing_support::tap(*button);
        ASSERT_TRUE(pumpUntil([&] { return shown("edited_lock_badge_unlock"); }));
        keys.key(GDK_KEY_Escape);
        pumpUntilIdle();
        EXPECT_FALSE(findByName(*window, "edited_lock_badge_unlock"));
        EXPECT_EQ(layer->openDialogs(), 0u);
        EXPECT_TRUE(button->is_focus());
    }
    EXPECT_EQ(unlocked, 0);
    // The menu goes with its badge.
    testing_support::tap(*button);
    ASSERT_TRUE(pumpUntil([&] { return shown("edited_lock_badge_unlock"); }));
    delete &badge;
    pumpUntilIdle();
    EXPECT_FALSE(findByName(*window, "edited_lock_badge_unlock"));
    EXPECT_EQ(layer->openDialogs(), 0u);
}

// --- totals bar ---

TEST_F(LineItemWidgetsTest, TotalsBarInBothStyles) {
    const struct {
        const char* what;
        LineItemTotalBarInputs in;
        const char* caption;  // full
        const char* margin;   // compact, nullptr for none
        const char* exTax;    // nullptr for none
        const char* second;   // nullptr for none
    } cases[] = {
        {"no tax", {.itemCount = 3, .total = 100}, "3 items", nullptr, nullptr, nullptr},
        {"tax", {.itemCount = 3, .total = 100, .taxRate = 0.15, .taxName = "TAX"}, "3 items", nullptr, "ex. TAX",
         "inc. TAX $115.00"},
        {"pre-margin without a cost", {.itemCount = 3, .total = 100, .costBeforeMargin = 0, .showPreMarginCost = true},
         "3 items", nullptr, nullptr, nullptr},
        {"margin", {.itemCount = 3, .total = 100, .costBeforeMargin = 80}, "3 items · Margin 20%", "Margin 20%",
         nullptr, nullptr},
        {"markup", {.itemCount = 3, .total = 100, .costBeforeMargin = 80, .showMarkup = true},
         "3 items · Markup 25%", "Markup 25%", nullptr, nullptr},
        {"cost equal to the total", {.itemCount = 3, .total = 100, .costBeforeMargin = 100}, "3 items", nullptr,
         nullptr, nullptr},
        {"one item", {.itemCount = 1, .total = 100}, "1 items", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        for (const LineItemTotalBarStyle style : {LineItemTotalBarStyle::full, LineItemTotalBarStyle::compact}) {
            const bool full = style == LineItemTotalBarStyle::full;
            SCOPED_TRACE(std::string(c.what) + (full ? " (full)" : " (compact)"));
            LineItemTotalBarInputs in = c.in;
            in.style = style;
            auto& bar = place(Gtk::manage(new LineItemTotalBar(scope->ref(), in)));
            EXPECT_EQ(text("total_bar_total"), "$100.00");
            if (full) {
                EXPECT_EQ(text("total_bar_title"), "Total");
                EXPECT_EQ(text("total_bar_caption"), c.caption);
                EXPECT_FALSE(label("total_bar_count"));
            } else {
                EXPECT_EQ(text("total_bar_count"), std::to_string(c.in.itemCount) + " items");
                EXPECT_EQ(text("total_bar_margin"), c.margin ? c.margin : "<none>");
                EXPECT_FALSE(label("total_bar_caption"));
            }
            EXPECT_EQ(text("total_bar_ex_tax"), c.exTax ? c.exTax : "<none>");
            EXPECT_EQ(text("total_bar_second_line"), c.second ? c.second : "<none>");
            delete &bar;
            pumpUntilIdle();
        }
    }
}

// Too narrow for its amounts, the bar scales them down whole: no figure is
// cut, and the bar keeps to the width it is given.
TEST_F(LineItemWidgetsTest, ANarrowTotalsBarScalesItsAmountsDown) {
    window->set_default_size(220, 300);
    auto* bar = Gtk::manage(new LineItemTotalBar(
        scope->ref(), {.itemCount = 7, .total = 8734, .taxRate = 0.15, .taxName = "GST", .costBeforeMargin = 6987.2,
                       .showPreMarginCost = true, .showMarkup = true, .style = LineItemTotalBarStyle::compact}));
    place(bar);
    EXPECT_EQ(bar->get_allocated_width(), 220);
    for (const char* name : {"total_bar_second_line", "total_bar_total"}) {
        SCOPED_TRACE(name);
        Gtk::Label* line = label(name);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->get_ellipsize(), Pango::ELLIPSIZE_NONE);
        // Laid out whole, at its own width, however little room it is drawn in.
        int minimum = 0;
        int natural = 0;
        line->get_preferred_width(minimum, natural);
        // The lines are placed in the layout pass after the bar's own.
        pumpUntil([&] { return line->get_allocated_width() == natural; });
        EXPECT_EQ(line->get_allocated_width(), natural);
    }
    EXPECT_EQ(text("total_bar_second_line"), "inc. GST $10,044.10 · Before markup $6,987.20");
}

// --- outline ---

// a > b > c > d (d holds one item), e (three items with warnings), f (one priced item).
std::vector<vondi::LineItemPtr> deepTree() {
    auto warned = [](const std::string& id) {
        auto one = item(id);
        one->warningMessage = std::string("check ") + id;
        return one;
    };
    auto priced = item("p1");
    priced->storedCost = 12;
    return {group("a", {group("b", {group("c", {group("d", {item("x")})})})}),
            group("e", {warned("w1"), warned("w2"), warned("w3")}), group("f", {priced})};
}

struct Picks {
    std::vector<std::string> selected;
    int closed = 0;
};

LineItemOutlineSpec specOf(OutlineNodesPtr nodes, Picks& picks, std::optional<std::string> active = std::nullopt,
                           bool expandAll = false) {
    LineItemOutlineSpec outlineSpec;
    outlineSpec.nodes = std::move(nodes);
    outlineSpec.activeId = std::move(active);
    outlineSpec.onSelect = [&picks](const std::string& id) { picks.selected.push_back(id); };
    outlineSpec.title = "Outline";
    outlineSpec.buttonLabel = "Groups";
    outlineSpec.keyPrefix = "node_";
    outlineSpec.expandAllInitially = expandAll;
    return outlineSpec;
}

TEST_F(LineItemWidgetsTest, RailStartsWithEveryParentOrTheActiveNodesAncestors) {
    Picks picks;
    auto& all = place(Gtk::manage(new LineItemOutlineRail(scope->ref(), specOf(shareLineItemOutline(deepTree()), picks,
                                                                               std::nullopt, true),
                                                          [] {})),
                      true);
    EXPECT_EQ(all.expandedIds(), (ExpandedIds{"a", "b", "c"}));
    // The rows come with the list's first frame.
    for (const char* id : {"node_a", "node_b", "node_c", "node_d", "node_e", "node_f"}) {
        EXPECT_TRUE(pumpUntil([&] { return shown(id); })) << id;
    }
    delete &all;
    pumpUntilIdle();

    auto& active = place(Gtk::manage(new LineItemOutlineRail(
                             scope->ref(), specOf(shareLineItemOutline(deepTree()), picks, "c"), [] {})),
                         true);
    EXPECT_EQ(active.expandedIds(), (ExpandedIds{"a", "b"}));
    EXPECT_TRUE(pumpUntil([&] { return shown("node_c"); }));
    EXPECT_FALSE(shown("node_d"));
    EXPECT_EQ(active.list().get_vadjustment()->get_value(), 0);
}

TEST_F(LineItemWidgetsTest, RailRowsIndentTintSelectAndToggle) {
    Picks picks;
    auto& rail = place(Gtk::manage(new LineItemOutlineRail(
                           scope->ref(), specOf(shareLineItemOutline(deepTree()), picks, "b"), [&] { ++picks.closed; })),
                       true);
    auto* rowB = dynamic_cast<Gtk::Bin*>(findByName(*window, "node_b"));
    ASSERT_TRUE(rowB);
    EXPECT_EQ(rowB->get_child()->get_margin_start(), 16 + 12 * 1);
    EXPECT_EQ(dynamic_cast<Gtk::Bin*>(findByName(*window, "node_a"))->get_child()->get_margin_start(), 16);
    EXPECT_TRUE(rowB->get_style_context()->has_class("outline-row-active"));
    EXPECT_FALSE(findByName(*window, "node_a")->get_style_context()->has_class("outline-row-active"));
    // Bold for the active row and for parents; regular for a leaf group.
    EXPECT_TRUE(bold(*label("node_b_label")));
    EXPECT_TRUE(bold(*label("node_a_label")));
    EXPECT_FALSE(bold(*label("node_f_label")));
    EXPECT_FALSE(shown("node_f_toggle"));

    // A tap on the row selects and does not toggle.
    testing_support::tap(*label("node_a_label"));
    EXPECT_EQ(picks.selected, (std::vector<std::string>{"a"}));
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a"}));
    // The chevron toggles and does not select.
    testing_support::tap(*findByName(*window, "node_a_toggle"));
    pumpUntilIdle();
    EXPECT_EQ(picks.selected.size(), 1u);
    EXPECT_TRUE(rail.expandedIds().empty());
    EXPECT_FALSE(shown("node_b"));

    // Badges and the default subtitles.
    EXPECT_EQ(text("node_e_subtitle"), "3 items · $0.00");
    EXPECT_EQ(text("node_f_subtitle"), "1 item · $12.00");
    EXPECT_EQ(text("node_a_subtitle"), "1 item · $0.00");
    auto* rowE = findByName(*window, "node_e");
    auto* badge = dynamic_cast<Gtk::Label*>(findByName(*rowE, "outline_warning_badge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->get_text(), "⚠ 3");
    EXPECT_FALSE(findByName(*findByName(*window, "node_f"), "outline_warning_badge"));

    testing_support::tap(*findByName(*window, "outline_rail_close"));
    EXPECT_EQ(findByName(*window, "outline_rail_close")->get_tooltip_text(), "Hide outline");
    EXPECT_EQ(picks.closed, 1);
}

// The row paints its own tint (it has no window to paint it), and the tint follows the active mark.
TEST_F(LineItemWidgetsTest, RailActiveTintIsPaintedAndFollowsTheMark) {
    Picks picks;
    const auto nodes = shareLineItemOutline(deepTree());
    auto& rail = place(Gtk::manage(new LineItemOutlineRail(scope->ref(), specOf(nodes, picks, "b"), [] {})), true);
    // A pixel of the row's inset start, where no child draws, over white.
    const auto cornerOf = [&](const char* name) {
        // Laid out first: a row whose label changed weight waits for the next frame's layout.
        window->check_resize();
        Gtk::Widget* row = findByName(*window, name);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, row->get_allocated_width(),
                                                   row->get_allocated_height());
        auto cr = Cairo::Context::create(surface);
        cr->set_source_rgb(1, 1, 1);
        cr->paint();
        gtk_widget_draw(row->gobj(), cr->cobj());
        surface->flush();
        return *reinterpret_cast<const std::uint32_t*>(surface->get_data() + 2 * surface->get_stride() + 2 * 4) &
               0xffffff;
    };
    constexpr std::uint32_t white = 0xffffff;
    ASSERT_TRUE(pumpUntil([&] { return shown("node_a") && shown("node_b"); }));
    pumpUntilIdle();
    const std::uint32_t tint = cornerOf("node_b");
    EXPECT_NE(tint, white);
    EXPECT_EQ(cornerOf("node_a"), white);
    // The mark moves to a: after the fade, a has the tint and b none.
    rail.setSpec(specOf(nodes, picks, "a"));
    pumpUntilIdle();  // laid out again (the label's weight changed); the fade then only repaints
    EXPECT_TRUE(pumpUntil([&] { return cornerOf("node_a") == tint && cornerOf("node_b") == white; }));
    EXPECT_TRUE(findByName(*window, "node_a")->get_style_context()->has_class("outline-row-active"));
}

TEST_F(LineItemWidgetsTest, ARefreshKeepsCollapsedGroupsAndOpensNewOnes) {
    Picks picks;
    auto& rail = place(Gtk::manage(new LineItemOutlineRail(
                           scope->ref(), specOf(shareLineItemOutline(deepTree()), picks, std::nullopt, true), [] {})),
                       true);
    testing_support::tap(*findByName(*window, "node_b_toggle"));
    pumpUntilIdle();
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a", "c"}));
    auto roots = deepTree();
    roots.push_back(group("g", {group("h")}));
    rail.setSpec(specOf(shareLineItemOutline(roots), picks, std::nullopt, true));
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a", "c", "g"}));
    EXPECT_FALSE(shown("node_c"));
    EXPECT_TRUE(shown("node_h"));
    // The same list again (not a refresh) with no active id: nothing changes.
    LineItemOutlineSpec same = specOf(shareLineItemOutline(roots), picks, std::nullopt, false);
    rail.setSpec(same);
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a", "c", "g"}));
}

// Forty top groups r0..r39, each holding a group rNc with one item rNx: taller than the rail.
std::vector<vondi::LineItemPtr> fortyNestedRoots() {
    std::vector<vondi::LineItemPtr> roots;
    for (int i = 0; i < 40; ++i) {
        const std::string id = "r" + std::to_string(i);
        roots.push_back(group(id, {group(id + "c", {item(id + "x")})}));
    }
    return roots;
}

TEST_F(LineItemWidgetsTest, ANewActiveNodeIsRevealedInTheMiddle) {
    Picks picks;
    auto nodes = shareLineItemOutline(fortyNestedRoots());
    window->set_default_size(700, 400);
    auto& rail = place(Gtk::manage(new LineItemOutlineRail(scope->ref(), specOf(nodes, picks), [] {})), true);
    auto adjustment = rail.list().get_vadjustment();
    EXPECT_EQ(adjustment->get_value(), 0);

    rail.setSpec(specOf(nodes, picks, "r30c"));
    EXPECT_TRUE(rail.expandedIds().contains("r30"));
    // After the frame the scroll runs for 200 ms on the clock, to a row not built before it.
    ASSERT_TRUE(pumpUntil([&] { return clock->pendingTimers() > 0; }));
    EXPECT_FALSE(shown("node_r30c"));
    clock->advance(std::chrono::milliseconds(100));
    const double halfway = adjustment->get_value();
    EXPECT_GT(halfway, 0);
    clock->advance(std::chrono::milliseconds(150));
    // Shown, then placed: the row is allocated by the frame after it is mapped.
    ASSERT_TRUE(pumpUntil([&] {
        Gtk::Widget* row = findByName(*window, "node_r30c");
        return row && row->get_mapped() && row->get_allocated_height() > 1;
    }));
    pumpUntilIdle();
    int x = 0;
    int y = 0;
    ASSERT_TRUE(findByName(*window, "node_r30c")->translate_coordinates(rail.list(), 0, 0, x, y));
    EXPECT_NEAR(y, rail.list().get_allocated_height() / 2.0, 1.0);
    EXPECT_GT(adjustment->get_value(), halfway);

    // Already in the middle: no scroll.
    const double settled = adjustment->get_value();
    rail.setSpec(specOf(nodes, picks));
    rail.setSpec(specOf(nodes, picks, "r30c"));
    pumpUntilIdle();
    clock->advance(std::chrono::milliseconds(250));
    pumpUntilIdle();
    EXPECT_EQ(adjustment->get_value(), settled);
}

// A rail that GTK destroys while its scroll runs (its list freed) and that
// someone still holds: the scroll stops and touches nothing of the list.
TEST_F(LineItemWidgetsTest, ARailDestroyedWhileItScrollsLeavesItsListAlone) {
    Picks picks;
    auto nodes = shareLineItemOutline(fortyNestedRoots());
    window->set_default_size(700, 400);
    auto& rail = place(Gtk::manage(new LineItemOutlineRail(scope->ref(), specOf(nodes, picks), [] {})), true);
    rail.setSpec(specOf(nodes, picks, "r30c"));
    ASSERT_TRUE(pumpUntil([&] { return clock->pendingTimers() > 0; }));
    clock->advance(std::chrono::milliseconds(48));
    Glib::RefPtr<Gtk::Adjustment> adjustment = rail.list().get_vadjustment();
    const double moving = adjustment->get_value();
    EXPECT_GT(moving, 0);
    GtkWidget* held = GTK_WIDGET(g_object_ref(rail.gobj()));
    gtk_widget_destroy(held);
    clock->advance(std::chrono::milliseconds(250));
    pumpUntilIdle();
    EXPECT_EQ(adjustment->get_value(), moving);
    g_object_unref(held);
    pumpUntilIdle();
}

TEST_F(LineItemWidgetsTest, LevelControls) {
    Picks picks;
    // Groups without nested groups: no controls and no chevrons.
    auto flat = shareLineItemOutline({group("e", {item("i1")}), group("f", {item("i2")})});
    auto& plain = place(Gtk::manage(new LineItemOutlineRail(scope->ref(), specOf(flat, picks), [] {})), true);
    EXPECT_FALSE(shown("outline_rail_level_controls"));
    EXPECT_FALSE(shown("node_e_toggle"));
    delete &plain;
    pumpUntilIdle();

    auto& rail = place(Gtk::manage(new LineItemOutlineRail(scope->ref(),
                                                           specOf(shareLineItemOutline(deepTree()), picks, "b"), [] {})),
                       true);
    EXPECT_TRUE(shown("outline_rail_level_controls"));
    EXPECT_EQ(text("outline_rail_level_text"), "1/3");
    EXPECT_EQ(findByName(*window, "outline_rail_collapse_level")->get_tooltip_text(),
              "Collapse one level\nLong press: collapse all");
    EXPECT_EQ(findByName(*window, "outline_rail_expand_level")->get_tooltip_text(),
              "Expand one level\nLong press: expand all");

    // A long press on expand opens every level.
    auto* expand = findByName(*window, "outline_rail_expand_level");
    auto driver = testing_support::InputDriver::of(*expand);
    driver.press(driver.at(*expand));
    clock->advance(OutlineLevelControls::longPress + std::chrono::milliseconds(50));
    driver.release(driver.at(*expand));
    pumpUntilIdle();
    EXPECT_EQ(text("outline_rail_level_text"), "3/3");
    EXPECT_FALSE(expand->is_sensitive());
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a", "b", "c"}));

    // Collapse one level takes the deepest expanded depth, under a collapsed ancestor too.
    testing_support::tap(*findByName(*window, "node_a_toggle"));
    pumpUntilIdle();
    EXPECT_EQ(text("outline_rail_level_text"), "0/3");
    testing_support::click(*dynamic_cast<Gtk::Button*>(findByName(*window, "outline_rail_collapse_level")));
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"b"}));
    // One press expands one level.
    testing_support::click(*dynamic_cast<Gtk::Button*>(expand));
    EXPECT_EQ(rail.expandedIds(), (ExpandedIds{"a", "b"}));
    EXPECT_EQ(text("outline_rail_level_text"), "2/3");
}

TEST_F(LineItemWidgetsTest, TheMenuOpensAfreshAndClosesBeforeSelecting) {
    Picks picks;
    std::vector<vondi::LineItemPtr> roots = deepTree();
    for (int i = 0; i < 30; ++i) roots.push_back(group("m" + std::to_string(i), {item("mi" + std::to_string(i))}));
    auto nodes = shareLineItemOutline(roots);
    auto& button = place(Gtk::manage(new LineItemOutlineMenuButton(scope->ref(), specOf(nodes, picks))));
    button.set_halign(Gtk::ALIGN_START);
    EXPECT_TRUE(testing_support::findLabelByText(button, "Groups"));
    testing_support::tap(button);
    ASSERT_TRUE(pumpUntil([&] {
        return shown("outline_menu") && findByName(*window, "outline_menu")->get_allocated_height() > 1 && shown("node_a");
    }));
    EXPECT_TRUE(button.isOpen());
    EXPECT_EQ(findByName(*window, "outline_menu")->get_allocated_width(), 340);
    EXPECT_LE(findByName(*window, "outline_menu_list")->get_allocated_height(), 420);
    EXPECT_GT(findByName(*window, "outline_menu_list")->get_allocated_height(), 300);
    EXPECT_EQ(dynamic_cast<Gtk::Bin*>(findByName(*window, "node_a"))->get_child()->get_margin_start(), 12);
    EXPECT_EQ(findByName(*window, "node_a_toggle")->get_tooltip_text(), "Expand");

    // Open a node, then a new outlineSpec while open: the set stays as it is.
    testing_support::tap(*findByName(*window, "node_a_toggle"));
    pumpUntilIdle();
    EXPECT_EQ(findByName(*window, "node_a_toggle")->get_tooltip_text(), "Collapse");
    ASSERT_TRUE(pumpUntil([&] { return shown("node_b"); }));
    EXPECT_EQ(dynamic_cast<Gtk::Bin*>(findByName(*window, "node_b"))->get_child()->get_margin_start(), 12 + 14);
    button.setSpec(specOf(shareLineItemOutline(roots), picks, "c", true));
    pumpUntilIdle();
    EXPECT_TRUE(shown("node_b"));
    EXPECT_FALSE(shown("node_c"));
    EXPECT_TRUE(findByName(*window, "node_b")->get_style_context()->has_class("outline-row-active") == false);

    // A row tap closes the menu first, then selects.
    std::vector<bool> openWhenSelected;
    LineItemOutlineSpec watching = specOf(shareLineItemOutline(roots), picks);
    watching.onSelect = [&](const std::string& id) {
        openWhenSelected.push_back(button.isOpen());
        picks.selected.push_back(id);
    };
    button.setSpec(watching);
    pumpUntilIdle();
    testing_support::tap(*label("node_b_label"));
    pumpUntilIdle();
    EXPECT_EQ(picks.selected, (std::vector<std::string>{"b"}));
    EXPECT_EQ(openWhenSelected, (std::vector<bool>{false}));
    EXPECT_FALSE(shown("outline_menu"));

    // Opened again: from the start-up rule, not from where the user left it.
    testing_support::tap(button);
    ASSERT_TRUE(pumpUntil([&] { return shown("outline_menu"); }));
    EXPECT_FALSE(shown("node_b"));
}

// Escape closes the menu; the button knows, so one press opens it again,
// and a press on the button while open closes it.
TEST_F(LineItemWidgetsTest, EscapeClosesTheOutlineMenu) {
    Picks picks;
    auto& button = place(Gtk::manage(new LineItemOutlineMenuButton(scope->ref(), specOf(shareLineItemOutline(deepTree()), picks))));
    button.set_halign(Gtk::ALIGN_START);
    auto keys = testing_support::InputDriver::of(*window);
    testing_support::tap(button);
    ASSERT_TRUE(pumpUntil([&] { return shown("outline_menu"); }));
    keys.key(GDK_KEY_Escape);
    pumpUntilIdle();
    EXPECT_FALSE(findByName(*window, "outline_menu"));
    EXPECT_FALSE(button.isOpen());
    EXPECT_EQ(layer->openDialogs(), 0u);
    EXPECT_TRUE(button.is_focus());

    testing_support::tap(button);
    ASSERT_TRUE(pumpUntil([&] { return shown("outline_menu"); }));
    EXPECT_TRUE(button.isOpen());
    button.clicked();
    pumpUntilIdle();
    EXPECT_FALSE(findByName(*window, "outline_menu"));
    EXPECT_FALSE(button.isOpen());
    EXPECT_TRUE(picks.selected.empty());
}

}  // namespace
}  // namespace quillory
