// Holding the legacy default style while screen-wide sheets are added: once released it
// and every widget read what they read when the sheets were added one by one.
#include "vondi_common/theme/default_style_hold.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

// Named: the test sources build as one unit.
namespace default_style_hold_test {

bool hasDisplay() { return gdk_display_get_default() != nullptr; }

std::string rgba(const GdkRGBA& c) {
    gchar* text = gdk_rgba_to_string(&c);
    std::string out(text);
    g_free(text);
    return out;
}

std::string colour(const GdkColor& c) { return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue); }

// The default style's colours in every state, its font and thicknesses.
std::string defaultStyleLook() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkStyle* style = gtk_widget_get_default_style();
    std::string out;
    for (int state = 0; state < 5; ++state) {
        out += colour(style->fg[state]) + " " + colour(style->bg[state]) + " " + colour(style->text[state]) + " " +
               colour(style->base[state]) + " " + colour(style->light[state]) + " " + colour(style->dark[state]) +
               "|";
    }
    gchar* font = pango_font_description_to_string(style->font_desc);
    out += std::string(font) + "|" + std::to_string(style->xthickness) + "," + std::to_string(style->ythickness);
    g_free(font);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return out;
}

// A widget's computed colours, font and padding in two states.
std::string widgetLook(GtkWidget* widget) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    std::string out;
    for (GtkStateFlags state : {GTK_STATE_FLAG_NORMAL, GTK_STATE_FLAG_PRELIGHT}) {
        GdkRGBA* fg = nullptr;
        GdkRGBA* bg = nullptr;
        PangoFontDescription* font = nullptr;
        GtkBorder padding;
        gtk_style_context_get(context, state, "color", &fg, "background-color", &bg, "font", &font, nullptr);
        gtk_style_context_get_padding(context, state, &padding);
        gchar* fontText = pango_font_description_to_string(font);
        out += rgba(*fg) + " " + rgba(*bg) + " " + fontText + " " + std::to_string(padding.left) + "," +
               std::to_string(padding.top) + "|";
        g_free(fontText);
        gdk_rgba_free(fg);
        gdk_rgba_free(bg);
        pango_font_description_free(font);
    }
    return out;
}

struct Sheet {
    const char* css;
    guint priority;
};

// Two sheets of one priority disagree, so the order of adding decides, and a later
// higher-priority one overrides both for buttons.
const Sheet kSheets[] = {
    {"* { color: #102030; background-color: #405060; font: 13px Serif; }\n"
     "label { color: #aa0000; }\n",
     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION},
    {"* { color: #203040; background-color: #506070; }\n"
     "button { padding: 7px 9px; background-color: #00aa00; }\n"
     "button:hover { color: #0000aa; }\n",
     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION},
    {"button { background-color: #123456; font: Bold 17px Sans; }\n"
     "entry { padding: 3px 5px; color: #654321; }\n",
     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2},
};

std::vector<GtkCssProvider*> addSheets() {
    std::vector<GtkCssProvider*> added;
    for (const Sheet& sheet : kSheets) {
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, sheet.css, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider), sheet.priority);
        added.push_back(provider);
    }
    return added;
}

void removeSheets(std::vector<GtkCssProvider*>& added) {
    for (GtkCssProvider* provider : added) {
        gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider));
        g_object_unref(provider);
    }
    added.clear();
}

TEST(DefaultStyleHold, SheetsAddedWhileHeldLookAsAddedOneByOne) {
    if (!hasDisplay()) GTEST_SKIP() << "needs a display";
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* label = gtk_label_new("label");
    GtkWidget* button = gtk_button_new_with_label("button");
    GtkWidget* entry = gtk_entry_new();
    for (GtkWidget* child : {label, button, entry}) gtk_container_add(GTK_CONTAINER(box), child);
    gtk_container_add(GTK_CONTAINER(window), box);
    const auto look = [&] {
        return defaultStyleLook() + "\n" + widgetLook(label) + "\n" + widgetLook(button) + "\n" + widgetLook(entry);
    };

    const std::string bare = look();
    auto added = addSheets();
    const std::string oneByOne = look();
    removeSheets(added);
    ASSERT_EQ(look(), bare);
    // The sheets reach the default style itself, so a release that left it as held would show.
    ASSERT_NE(oneByOne.substr(0, oneByOne.find('\n')), bare.substr(0, bare.find('\n')));

    vondi::holdDefaultStyle();
    vondi::holdDefaultStyle();  // nested: only the outer release brings it up to date
    added = addSheets();
    vondi::releaseDefaultStyle();
    vondi::releaseDefaultStyle();
    EXPECT_EQ(look(), oneByOne);

    // A sheet removed after the release is followed again, and a hold with no change leaves all as it is.
    removeSheets(added);
    EXPECT_EQ(look(), bare);
    vondi::holdDefaultStyle();
    vondi::releaseDefaultStyle();
    vondi::releaseDefaultStyle();  // one too many does nothing
    EXPECT_EQ(look(), bare);
    gtk_widget_destroy(window);
}

}  // namespace default_style_hold_test
