// Styled GTK widgets and cards under one theme, for a look under Xvfb:
//   theme_demo [--style=material|cupertino|neumorphic] [--dark] [--factor=1.25] [--seed=0xFF39BF97]
// Quits by itself after DEMO_SECONDS (default 6).
#include "engine/async/timer.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/theme_stylesheet.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>
#include <string_view>

using namespace vondi;

namespace {

// Builds a one-page gallery of GTK controls and card surfaces under a theme chosen on the command
// line. main parses the flags, installs the theme and provides it on the page box, then packs what
// controls() and cards() return. Those two use label() and section() for text and captions. The
// helpers return references to managed widgets, so a caller must pack each result into a
// container, which then owns it. The theme must be in place before the widgets are built.
Gtk::Label& label(const std::string& text, const std::string& role = "bodyMedium") {
    auto* l = Gtk::manage(new Gtk::Label(text));
    l->get_style_context()->add_class(textRoleClass(role));
    // Puts the text at the left edge when the label is given more width than it needs.
    l->set_xalign(0);
    return *l;
}

// Puts a caption above content and returns the box holding both. The content must not have a
// parent yet, since GTK allows a widget only one.
Gtk::Widget& section(const std::string& title, Gtk::Widget& content) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->pack_start(label(title, "titleMedium"), false, false);
    box->pack_start(content, false, false);
    return *box;
}

// Lays the controls out on a three-column grid. Wide sections span columns 0 and 1, tabs and list
// share row 3, and column 2 holds the calendar over rows 0 to 3 with the banner below it.
Gtk::Widget& controls() {
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_row_spacing(12);
    grid->set_column_spacing(12);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    const auto button = [&](const char* text, const char* cls) {
        auto* b = Gtk::manage(new Gtk::Button(text));
        // The style class picks the button's look; with an empty class the button keeps the
        // theme's default.
        if (*cls) b->get_style_context()->add_class(cls);
        buttons->pack_start(*b, false, false);
        return b;
    };
    button("Elevated", "");
    button("Filled", "suggested-action");
    button("Outlined", "outlined");
    button("Text", "flat");
    button("Delete", "destructive-action");
    button("Disabled", "suggested-action")->set_sensitive(false);
    auto* icon = Gtk::manage(new Gtk::Button());
    icon->set_image_from_icon_name("edit-find-symbolic");
    buttons->pack_start(*icon, false, false);
    auto* toggle = Gtk::manage(new Gtk::ToggleButton("Toggle"));
    toggle->set_active(true);
    buttons->pack_start(*toggle, false, false);
    // The numbers are column, row, width and height in cells, so this section starts at the top
    // left and is two columns wide.
    grid->attach(section("Buttons", *buttons), 0, 0, 2, 1);

    auto* entries = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_text("Plasterboard 13 mm");
    auto* error = Gtk::manage(new Gtk::Entry());
    error->set_text("abc");
    error->get_style_context()->add_class("error");
    auto* disabled = Gtk::manage(new Gtk::Entry());
    disabled->set_text("Disabled");
    disabled->set_sensitive(false);
    auto* search = Gtk::manage(new Gtk::SearchEntry());
    search->set_placeholder_text("Search");
    // The adjustment takes value, lower, upper and step: the spin button starts at 12 and moves by
    // 1 between 0 and 100.
    auto* spin = Gtk::manage(new Gtk::SpinButton(Gtk::Adjustment::create(12, 0, 100, 1)));
    auto* combo = Gtk::manage(new Gtk::ComboBoxText());
    combo->append("Metric");
    combo->append("Imperial");
    combo->set_active(0);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{entry, error, disabled, search, spin, combo})
        entries->pack_start(*w, false, false);
    grid->attach(section("Entries", *entries), 0, 1, 2, 1);

    auto* toggles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* on = Gtk::manage(new Gtk::Switch());
    on->set_active(true);
    toggles->pack_start(*on, false, false);
    toggles->pack_start(*Gtk::manage(new Gtk::Switch()), false, false);
    auto* check = Gtk::manage(new Gtk::CheckButton("Include GST"));
    check->set_active(true);
    toggles->pack_start(*check, false, false);
    toggles->pack_start(*Gtk::manage(new Gtk::CheckButton("Round up")), false, false);
    // Both radio buttons join this group, so choosing one clears the other, and the first starts
    // out selected. The group lives on in the buttons after this local is gone.
    Gtk::RadioButton::Group group;
    auto* r1 = Gtk::manage(new Gtk::RadioButton(group, "Hours"));
    auto* r2 = Gtk::manage(new Gtk::RadioButton(group, "Days"));
    toggles->pack_start(*r1, false, false);
    toggles->pack_start(*r2, false, false);
    auto* scale = Gtk::manage(new Gtk::Scale(Gtk::Adjustment::create(40, 0, 100)));
    scale->set_size_request(160, -1);
    scale->set_draw_value(false);
    toggles->pack_start(*scale, false, false);
    auto* progress = Gtk::manage(new Gtk::ProgressBar());
    progress->set_fraction(0.6);
    progress->set_valign(Gtk::ALIGN_CENTER);
    progress->set_size_request(140, -1);
    toggles->pack_start(*progress, false, false);
    grid->attach(section("Toggles, scale and progress", *toggles), 0, 2, 2, 1);

    auto* notebook = Gtk::manage(new Gtk::Notebook());
    for (const char* page : {"Line items", "Files", "Summary"})
        notebook->append_page(*Gtk::manage(new Gtk::Label(std::string(page) + " page")), page);
    notebook->set_size_request(340, 80);
    grid->attach(section("Tabs", *notebook), 0, 3, 1, 1);

    auto* list = Gtk::manage(new Gtk::ListBox());
    // The list box wraps each label in a row of its own, which is why the selection below asks for
    // a row by index: 1 is "Linings".
    for (const char* row : {"Framing", "Linings", "Electrical"}) list->append(*Gtk::manage(new Gtk::Label(row)));
    list->select_row(*list->get_row_at_index(1));
    list->set_size_request(200, -1);
    grid->attach(section("List", *list), 1, 3, 1, 1);

    auto* calendar = Gtk::manage(new Gtk::Calendar());
    // GTK counts months from 0, so 2 is March and the calendar shows 17 March 2026. The month goes
    // first because the day is picked within the month on display.
    calendar->select_month(2, 2026);
    calendar->select_day(17);
    grid->attach(section("Calendar", *calendar), 2, 0, 1, 4);
    auto* banner = Gtk::manage(new Gtk::InfoBar());
    banner->set_message_type(Gtk::MESSAGE_INFO);
    // get_content_area() returns a plain widget pointer, so it is cast to a container before a
    // child can be added.
    static_cast<Gtk::Container*>(banner->get_content_area())->add(*Gtk::manage(new Gtk::Label("3 quotes are waiting")));
    grid->attach(section("Banner", *banner), 2, 4, 1, 2);

    auto* roles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    for (ThemeRole role : {ThemeRole::primaryContainer, ThemeRole::secondaryContainer, ThemeRole::errorContainer,
                           ThemeRole::surfaceContainerHigh, ThemeRole::errorFill}) {
        // The label shows the role's class name, while the role itself is applied to the event box
        // around it, so the colour lies behind the text.
        auto* l = Gtk::manage(new Gtk::Label(themeRoleClass(role)));
        l->set_margin_start(2);
        auto* box = Gtk::manage(new Gtk::EventBox());
        box->add(*l);
        // applyThemeRole() takes the C widget, hence gobj() and the GTK_WIDGET cast.
        applyThemeRole(GTK_WIDGET(box->gobj()), role);
        roles->pack_start(*box, false, false);
    }
    grid->attach(section("Colour roles", *roles), 0, 4, 2, 1);

    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    for (const char* role : {"headlineLarge", "headlineSmall", "titleLarge", "bodyLarge", "bodyMedium", "labelSmall"})
        texts->pack_start(label(role, role), false, false);
    // Taking the address is fine here: label() returns a reference to a managed heap widget, which
    // texts owns once it is packed.
    auto* mono = &label("NZD 12,345.60", "bodyMedium");
    mono->get_style_context()->add_class("mono");
    texts->pack_start(*mono, false, false);
    grid->attach(section("Text roles", *texts), 0, 5, 2, 1);
    return *grid;
}

// Returns one row of cards above one row of bare decorations. The theme is passed in because some
// colours are computed from it here rather than taken from style classes.
Gtk::Widget& cards(const AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    const auto card = [&](const char* title, AppCard::Options options) {
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        content->pack_start(label(title, "titleSmall"), false, false);
        content->pack_start(label("Kitchen renovation", "bodySmall"), false, false);
        // Set for every card, so a padding given by the caller is overwritten. Callers pass only
        // the option they want to show.
        options.padding = EdgeInsets::all(16);
        auto* c = Gtk::manage(new AppCard(*content, std::move(options)));
        c->set_size_request(150, -1);
        row->pack_start(*c, false, false);
    };
    card("card", {});
    card("elevated", {.elevated = true});
    card("selected", {.selected = true});
    // Uses the theme's primary colour at 15 percent opacity, so the tint follows the seed.
    card("color", {.color = withOpacity(theme.colorScheme.primary, 0.15)});
    // The callback does nothing; it is there so that the card has a tap handler.
    card("tap me", {.onTap = [] {}});
    auto* plain = Gtk::manage(new ContentCard(label("ContentCard"), {.padding = EdgeInsets::all(16)}));
    row->pack_start(*plain, false, false);
    row->set_margin_start(8);
    row->set_margin_end(8);
    row->set_margin_top(12);
    row->set_margin_bottom(12);
    box->pack_start(*row, false, false);

    // Decorations that are not cards: chips, tinted and solid surfaces, dots.
    auto* decorations = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    decorations->set_margin_start(8);
    decorations->set_margin_bottom(12);
    const auto d = dec(theme);
    // Shows one decoration. With text, width is a minimum and the padding is 10 by 6, so
    // "chipNeutral" is at least 90 wide. With empty text, the surface is a square of width by
    // width with no padding.
    const auto swatch = [&](const BoxDecoration& decoration, const char* text, int width) {
        auto* surface = Gtk::manage(new CardSurface());
        if (*text) {
            surface->pack_start(label(text, "labelMedium"), false, false);
            surface->setDecoration(decoration, EdgeInsets::symmetric(10, 6));
            surface->set_size_request(width, -1);
        } else {
            surface->setDecoration(decoration, std::nullopt);
            surface->set_size_request(width, width);
        }
        // Without this the row would stretch the surface to the height of its tallest child, and a
        // square would not stay square.
        surface->set_valign(Gtk::ALIGN_CENTER);
        decorations->pack_start(*surface, false, false);
    };
    swatch(d->chipNeutral(), "chipNeutral", 90);
    // Colours are written as ARGB, so the leading FF means opaque; the fill and border alphas are
    // given separately as fractions.
    swatch(d->tintedSurface(0xFF10B981u, {.fillAlpha = 0.12, .borderAlpha = 0.4}), "tintedSurface", 100);
    swatch(d->solidSurface(theme.colorScheme.surfaceContainerHigh), "solidSurface", 100);
    swatch(d->accentedCard(0xFFF59E0Bu), "accentedCard", 100);
    swatch(d->imageThumbnailSelected(), "thumbnail", 90);
    swatch(d->coloredDot(semanticColors(theme).statusDone), "", 14);
    swatch(d->circleAccent(), "", 28);
    swatch(d->solidPill(semanticColors(theme).statusReview), "solidPill", 80);
    box->pack_start(*decorations, false, false);
    return *box;
}

}  // namespace

// Flags are read before any GTK object exists, since the theme depends on them. When a flag is
// repeated the last one wins, and unknown arguments are skipped.
int main(int argc, char** argv) {
    AppStyle style = AppStyle::cupertino;
    bool dark = false;
    double factor = 1;
    Argb seed = kDefaultSeedColor;
    for (int i = 1; i < argc; ++i) {
        // Each substr() below skips the flag's own length, for example 8 for "--style=". An
        // unknown style name falls back to cupertino. Numbers are copied into a std::string
        // because atof and strtoul need a terminated string, which a string_view does not promise.
        // The seed is read as hexadecimal, with or without 0x.
        const std::string_view arg = argv[i];
        if (arg == "--dark") dark = true;
        else if (arg.starts_with("--style=")) style = appStyleFromName(arg.substr(8)).value_or(AppStyle::cupertino);
        else if (arg.starts_with("--factor=")) factor = std::atof(std::string(arg.substr(9)).c_str());
        else if (arg.starts_with("--seed=")) seed = static_cast<Argb>(std::strtoul(std::string(arg.substr(7)).c_str(), nullptr, 16));
    }
    // Non-unique, so a second run opens its own window instead of activating one already running.
    // That allows two themes side by side.
    auto app = Gtk::Application::create("app.quillory.themedemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup now rather than inside run(), so it is done
    // before the theme is installed and the widgets are made.
    app->register_application();
    const AppThemeData theme = AppTheme::getTheme(seed, style, dark, factor);
    installAppTheme(theme);

    Gtk::Window window;
    window.set_title(std::string("theme: ") + std::string(appStyleName(style)) + (dark ? " dark" : " light"));
    window.set_default_size(1380, 860);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 16);
    page.set_border_width(16);
    provideAppTheme(page, theme);
    // Reuses the window title as the page heading, so the title must already be set.
    page.pack_start(label(window.get_title(), "headlineSmall"), false, false);
    page.pack_start(controls(), false, false);
    page.pack_start(section("Cards and decorations", cards(theme)), false, false);
    window.add(page);
    window.show_all();

    const char* seconds = std::getenv("DEMO_SECONDS");
    // Hiding the window makes run() return. The timer is a local of main and lives until then.
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] { window.hide(); });
    // Called without argc and argv, so the demo's own flags are not handed to GTK's option
    // parsing.
    return app->run(window);
}
