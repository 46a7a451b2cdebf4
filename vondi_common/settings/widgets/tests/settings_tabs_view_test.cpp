// The settings tabs view in a window: the selector by width, the look of the
// selected label, what taps report, the sheet of the narrow picker, an empty
// list, and a new list that keeps the row and the shown body in place.
#include "vondi_common/settings/widgets/settings_tabs_view.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;
using testing_support::tap;

using Ids = std::vector<std::string>;

// The call inside names vondi:: because this overload, in the inner namespace, hides the outer
// function of the same name from an unqualified call.
Argb argbOf(const GdkRGBA& c) {
    // GDK channels run from 0 to 1. Rounding to nearest matters for tints: 0.12 gives 30.6 and so
    // 31, where a plain cast would give 30.
    auto channel = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    return vondi::argbOf(channel(c.alpha), channel(c.red), channel(c.green), channel(c.blue));
}

// Reads the colour the style sheet gives for the widget's current state, so a selected label
// answers with its selected colour.
Argb textColor(Gtk::Widget& widget) {
    auto context = widget.get_style_context();
    GdkRGBA color;
    gtk_style_context_get_color(context->gobj(), gtk_style_context_get_state(context->gobj()), &color);
    return argbOf(color);
}

// GTK hands back an allocated colour that the caller must free, so it is converted first and freed
// after. The nullptr ends the variadic property list.
Argb backgroundColor(Gtk::Widget& widget) {
    auto context = widget.get_style_context();
    GdkRGBA* color = nullptr;
    gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()), "background-color", &color,
                          nullptr);
    const Argb argb = argbOf(*color);
    gdk_rgba_free(color);
    return argb;
}

// Works as backgroundColor() does: the font description is the caller's to free, and the weight is
// copied out before that.
int fontWeight(Gtk::Widget& widget) {
    auto context = widget.get_style_context();
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()), "font", &font, nullptr);
    const int weight = pango_font_description_get_weight(font);
    pango_font_description_free(font);
    return weight;
}

// The alpha of a tint as CSS rounds it.
Argb tint(Argb color, double opacity) { return withOpacity(color, opacity); }

// The view tells its host about taps through reported and leaves the selection alone; a test plays
// the host by calling update(). The fixture also counts how often each tab's body is built, which
// shows whether a body was kept or made anew.
class SettingsTabsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<Gtk::Window> window;
    SettingsTabsView* view = nullptr;
    // A test that wants another theme assigns this before show(), which hands it to the window.
    AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    Ids reported;
    // Indexing an id that was never built inserts and returns 0, so a test can ask for it
    // directly.
    std::map<std::string, int> built;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        registerIconFonts(std::string(QUILLORY_SOURCE_DATA_DIR) + "/fonts");
    }
    void TearDown() override {
        // The tab builders and the report callback capture the fixture, so the view is destroyed
        // and the loop drained while its members still exist.
        window.reset();
        pumpUntilIdle();
    }

    SettingsTabDescriptor tab(const std::string& id, const std::string& label) {
        // The id is captured by value since the builder may run long after the argument is gone.
        // The body is managed, so the container that takes it owns it.
        return {id, label, "info", [this, id]() -> Gtk::Widget* {
                    ++built[id];
                    auto* body = Gtk::manage(new Gtk::Label("Body of " + id));
                    body->set_name("body-" + id);
                    return body;
                }};
    }
    std::vector<SettingsTabDescriptor> tabs(const Ids& ids) {
        std::vector<SettingsTabDescriptor> list;
        for (const auto& id : ids) list.push_back(tab(id, "Tab " + id));
        return list;
    }

    void show(int width, const Ids& ids, std::optional<std::string> selected) {
        window = std::make_unique<Gtk::Window>();
        provideAppTheme(*window, theme);
        window->set_default_size(width, 480);
        // The default size is only a wish, while the size request sets a lower limit. Together
        // they hold the view at the exact width that the 599 and 600 cases need.
        window->set_size_request(width, 480);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        view = Gtk::manage(new SettingsTabsView(tabs(ids), std::move(selected),
                                                [this](const std::string& id) { reported.push_back(id); }));
        layer->setContent(*view);
        window->add(*layer);
        window->show_all();
        pumpUntilIdle();
    }

    Gtk::Widget* find(const std::string& name) { return findByName(*window, name); }
    bool mapped(const std::string& name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->get_mapped();
    }
    // Text colour and weight are read from the label, while the tint is on the button around it.
    // This relies on the label being the button's direct child.
    Gtk::Label& labelOf(const std::string& id) {
        auto* button = dynamic_cast<Gtk::Button*>(find("settings-tab-" + id));
        EXPECT_TRUE(button) << id;
        return *dynamic_cast<Gtk::Label*>(button->get_child());
    }
    Ids rowIds() {
        Ids ids;
        auto* row = dynamic_cast<Gtk::Box*>(find("settings_tab_row"));
        // "settings-tab-" is 13 characters long, so "settings-tab-b" leaves "b". The order is that
        // of the row's children.
        for (Gtk::Widget* child : row->get_children()) ids.push_back(child->get_name().substr(13));
        return ids;
    }
};

TEST_F(SettingsTabsViewTest, RowFromSixHundredPickerBelow) {
    struct Case {
        int width;
        bool wide;
    };
    // 600 and 599 stand on the two sides of the limit. Every case gets a new window, so none
    // inherits a selector from the one before.
    for (const Case& c : {Case{600, true}, Case{599, false}, Case{1280, true}, Case{360, false}}) {
        SCOPED_TRACE(c.width);
        show(c.width, {"a", "b"}, "b");
        // Checked first, because the choice of selector is only meaningful if the view really got
        // this width.
        ASSERT_EQ(view->get_allocated_width(), c.width);
        EXPECT_EQ(view->wide(), std::optional<bool>(c.wide));
        EXPECT_EQ(mapped("settings-tab-a"), c.wide);
        EXPECT_EQ(mapped("settings-tab-picker"), !c.wide);
        EXPECT_TRUE(mapped("body-b"));
        if (!c.wide) {
            EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("settings_tab_picker_label"))->get_text(), "Tab b");
        }
    }
}

TEST_F(SettingsTabsViewTest, SelectedLabelIsMarkedAndAnUnknownIdShowsTheFirstUnreported) {
    const ColorScheme& s = theme.colorScheme;
    show(900, {"a", "b", "c"}, "b");
    Gtk::Label& selected = labelOf("b");
    Gtk::Label& other = labelOf("c");
    EXPECT_EQ(textColor(selected), s.primary);
    EXPECT_EQ(fontWeight(selected), 600);
    EXPECT_EQ(backgroundColor(*find("settings-tab-b")), tint(s.primary, 0.12));
    EXPECT_EQ(textColor(other), s.onSurfaceVariant);
    EXPECT_EQ(fontWeight(other), 500);
    // Only the alpha counts: the other channels of a fully transparent colour do not show.
    EXPECT_EQ(alphaOf(backgroundColor(*find("settings-tab-c"))), 0);

    // An id the list lacks: the first tab is shown and marked, and the host hears nothing of it.
    view->update(tabs({"a", "b", "c"}), std::string("gone"));
    pumpUntilIdle();
    EXPECT_EQ(view->selectedTab()->id, "a");
    EXPECT_TRUE(mapped("body-a"));
    EXPECT_EQ(textColor(labelOf("a")), s.primary);
    // Tab b was the selected one until this update, so it has to lose its mark as a gains it.
    EXPECT_EQ(textColor(labelOf("b")), s.onSurfaceVariant);
    EXPECT_TRUE(reported.empty());
}

TEST_F(SettingsTabsViewTest, EveryTapReportsItsIdAndTheHostDecides) {
    show(900, {"a", "b", "c"}, "a");
    tap(*find("settings-tab-c"));
    tap(*find("settings-tab-a"));  // already selected: still reported
    EXPECT_EQ(reported, (Ids{"c", "a"}));
    // Nothing changes until the host passes the selection back.
    EXPECT_TRUE(mapped("body-a"));
    // The tap builds nothing; the body of c is made only once the host has selected it.
    EXPECT_EQ(built["c"], 0);
    view->update(tabs({"a", "b", "c"}), std::string("c"));
    pumpUntilIdle();
    EXPECT_TRUE(mapped("body-c"));
    // The former body is taken out of the window altogether and not merely hidden, since find()
    // would still return an unmapped widget.
    EXPECT_FALSE(find("body-a"));
}

TEST_F(SettingsTabsViewTest, PickerSheetClosesWithoutReportingOrReportsTheChoice) {
    show(500, {"a", "b", "c"}, "b");
    tap(*find("settings-tab-picker"));
    ASSERT_TRUE(mapped("settings-tab-sheet"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Select Tab"));
    for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(mapped(std::string("settings-tab-choice-") + id)) << id;
    // The selected entry is tinted and ends in the check mark.
    Gtk::Widget& chosen = *find("settings-tab-choice-b");
    EXPECT_EQ(backgroundColor(chosen), tint(theme.colorScheme.primary, 0.10));
    EXPECT_TRUE(findByName(chosen, "settings_tab_choice_check"));
    EXPECT_FALSE(findByName(*find("settings-tab-choice-a"), "settings_tab_choice_check"));
    auto* sheet = find("settings-tab-sheet");
    EXPECT_TRUE(sheet->get_style_context()->has_class("settings-tab-sheet"));

    tap(*find("settings-tab-sheet-close"));
    pumpUntilIdle();
    EXPECT_FALSE(mapped("settings-tab-sheet"));
    // Closing the sheet is not a choice, so the host must hear nothing, not even the id already
    // selected.
    EXPECT_TRUE(reported.empty());

    tap(*find("settings-tab-picker"));
    ASSERT_TRUE(mapped("settings-tab-sheet"));
    tap(*find("settings-tab-choice-c"));
    pumpUntilIdle();
    EXPECT_EQ(reported, (Ids{"c"}));
    EXPECT_FALSE(mapped("settings-tab-sheet"));
}

TEST_F(SettingsTabsViewTest, AnEmptyListDrawsNothing) {
    show(900, {}, std::nullopt);
    EXPECT_EQ(view->selectedTab(), nullptr);
    EXPECT_EQ(view->body(), nullptr);
    // mapped() is false both for a missing widget and for a hidden one, so the view may do either.
    EXPECT_FALSE(mapped("settings_tab_selectors"));
    EXPECT_FALSE(mapped("settings_tab_body"));
    view->showSelection();
    pumpUntilIdle();
    // Asks for the widget itself and not whether it is mapped: with no tabs, not even a hidden
    // sheet may be made.
    EXPECT_FALSE(find("settings-tab-sheet"));
}

TEST_F(SettingsTabsViewTest, ANewListUpdatesTheRowInPlaceAndKeepsTheShownBody) {
    // The selected tab d moves from index 2 to 3 and then to 1 in the updates below, so a view
    // that kept its selection by position would fail.
    show(900, {"a", "c", "d"}, "d");
    for (const char* id : {"a", "c", "d"}) testing_support::markWidget(*find(std::string("settings-tab-") + id), "kept");
    Gtk::Widget* body = view->body();
    testing_support::markWidget(*body, "kept");

    // tabs() makes new descriptors with new builders each time, so the view cannot count on
    // getting the same objects back for tabs it already shows.
    view->update(tabs({"a", "b", "c", "d"}), std::string("d"));
    pumpUntilIdle();
    EXPECT_EQ(rowIds(), (Ids{"a", "b", "c", "d"}));
    EXPECT_FALSE(testing_support::hasMark(*find("settings-tab-b"), "kept"));
    view->update(tabs({"a", "d"}), std::string("d"));
    pumpUntilIdle();
    EXPECT_EQ(rowIds(), (Ids{"a", "d"}));
    for (const char* id : {"a", "d"}) {
        EXPECT_TRUE(testing_support::hasMark(*find(std::string("settings-tab-") + id), "kept")) << id;
    }
    EXPECT_EQ(view->body(), body);
    EXPECT_TRUE(testing_support::hasMark(*view->body(), "kept"));
    // One build over both updates: the body was neither replaced nor built again and thrown away.
    EXPECT_EQ(built["d"], 1);
    EXPECT_EQ(textColor(labelOf("d")), theme.colorScheme.primary);
}

TEST_F(SettingsTabsViewTest, TheCardsAndLabelsFollowTheWindowsTheme) {
    // Made before it is in the window, as a routed page is.
    theme = AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    show(900, {"a", "b"}, "a");
    // Reads the fill from the card's own decoration, not from a style sheet. It also works for the
    // picker, which exists in this wide window though it is not the selector in use.
    auto fill = [&](const char* card) { return dynamic_cast<AppCard*>(find(card))->decoration().color; };
    EXPECT_EQ(fill("settings_tab_strip"), theme.colorScheme.surfaceContainerLowest);
    EXPECT_EQ(fill("settings-tab-picker"), theme.colorScheme.surfaceContainerLowest);
    EXPECT_EQ(textColor(labelOf("a")), theme.colorScheme.primary);

    const AppThemeData light = AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    provideAppTheme(*window, light);
    pumpUntilIdle();
    EXPECT_EQ(fill("settings_tab_strip"), light.colorScheme.surfaceContainerLowest);
    EXPECT_EQ(textColor(labelOf("b")), light.colorScheme.onSurfaceVariant);
    EXPECT_TRUE(mapped("settings-tab-b"));
    EXPECT_TRUE(mapped("body-a"));
    // A change of theme recolours what is there and does not build the body again.
    EXPECT_EQ(built["a"], 1);
}

}  // namespace
}  // namespace vondi
