// Document texts: ids resolved into words or links, link clicks and keys,
// rebuilds, the reference scope, selection; and the tone scale.
#include "doc_test_support.h"

#include "engine/async/uncaught.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <pango/pango.h>

#include <deque>
#include <map>

using namespace vondi;
using document_test::DocWidgetTest;
using testing_support::InputDriver;

namespace {

// The attribute of type in force at byte index of the label's text.
const PangoAttribute* attributeAt(Gtk::Label& label, unsigned index, PangoAttrType type) {
    PangoAttrList* list = gtk_label_get_attributes(label.gobj());
    if (!list) return nullptr;
    PangoAttrIterator* it = pango_attr_list_get_iterator(list);
    const PangoAttribute* found = nullptr;
    do {
        gint start = 0;
        gint end = 0;
        pango_attr_iterator_range(it, &start, &end);
        if (static_cast<gint>(index) >= start && static_cast<gint>(index) < end) {
            found = pango_attr_iterator_get(it, type);
            break;
        }
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return found;
}

Argb foregroundAt(Gtk::Label& label, unsigned index) {
    const auto* attribute = reinterpret_cast<const PangoAttrColor*>(attributeAt(label, index, PANGO_ATTR_FOREGROUND));
    if (!attribute) return 0;
    return argbOf(255, attribute->color.red >> 8, attribute->color.green >> 8, attribute->color.blue >> 8);
}

bool underlinedAt(Gtk::Label& label, unsigned index) {
    const auto* attribute = reinterpret_cast<const PangoAttrInt*>(attributeAt(label, index, PANGO_ATTR_UNDERLINE));
    return attribute && attribute->value == PANGO_UNDERLINE_SINGLE;
}

// A point over byte index of the text, in the DocText's own coordinates.
testing_support::WindowPoint pointAt(DocText& text, unsigned index) {
    int ox = 0;
    int oy = 0;
    gtk_label_get_layout_offsets(text.label().gobj(), &ox, &oy);
    PangoRectangle pos;
    pango_layout_index_to_pos(text.label().get_layout()->gobj(), static_cast<int>(index), &pos);
    const Gtk::Allocation own = text.get_allocation();
    return {ox - own.get_x() + pos.x / double(PANGO_SCALE) + 2, oy - own.get_y() + pos.y / double(PANGO_SCALE) + pos.height / double(PANGO_SCALE) / 2};
}

void clickAt(DocText& text, unsigned index) {
    auto driver = InputDriver::of(text);
    driver.click(driver.at(text, pointAt(text, index)));
}

GdkCursor* cursorAfterMotion(DocText& text, unsigned index) {
    auto driver = InputDriver::of(text);
    driver.move(driver.at(text, pointAt(text, index)));
    GList* children = gdk_window_get_children(text.get_window()->gobj());
    GdkCursor* cursor = nullptr;
    for (GList* l = children; l; l = l->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
        if (owner == text.gobj() || owner == text.label().gobj()) cursor = cursor ? cursor : gdk_window_get_cursor(GDK_WINDOW(l->data));
    }
    g_list_free(children);
    return cursor;
}

struct Resolver {
    std::map<std::string, DocReference> known;
    std::vector<std::string> asked;
    std::shared_ptr<const DocResolve> function() {
        return std::make_shared<const DocResolve>([this](const std::string& id) -> std::optional<DocReference> {
            asked.push_back(id);
            auto it = known.find(id);
            return it == known.end() ? std::nullopt : std::optional(it->second);
        });
    }
};

}  // namespace

TEST_F(DocWidgetTest, TextsResolveIdsIntoWordsAndLinks) {
    int taps = 0;
    const DocReference wall{"North wall", [&] { ++taps; }};
    const DocReference plainWall{"North wall", nullptr};
    const std::string marker = "\xEE\x80\x80" "7" "\xEE\x80\x81";
    const struct {
        std::string text;
        std::optional<std::map<std::string, DocReference>> resolver;  // none: no scope
        std::string visible;
        std::vector<std::string> links;
        std::vector<std::string> asked;
    } cases[] = {
        {"see {0x1a2b}", std::nullopt, "see measurement", {}, {}},
        {"Wall 0xab12 area", std::map<std::string, DocReference>{{"0xab12", wall}}, "Wall North wall area", {"North wall"}, {"0xab12"}},
        {"Wall 0xab12 area", std::map<std::string, DocReference>{}, "Wall area", {}, {"0xab12"}},
        {"Wall 0xab12, area", std::map<std::string, DocReference>{}, "Wall, area", {}, {"0xab12"}},
        {"10x1234", std::map<std::string, DocReference>{{"0x1234", wall}}, "10x1234", {}, {}},
        {"Wall 0xab12 area", std::map<std::string, DocReference>{{"0xab12", plainWall}}, "Wall North wall area", {}, {"0xab12"}},
        {marker, std::map<std::string, DocReference>{{"0xab12", wall}}, marker, {}, {}},
        {"<b>x</b> & y", std::nullopt, "<b>x</b> & y", {}, {}},
    };
    // They outlive the widgets, which may still ask while going.
    std::deque<Resolver> resolvers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Resolver& resolver = resolvers.emplace_back();
        auto* box = Gtk::manage(new Gtk::Box());
        if (c.resolver) {
            resolver.known = *c.resolver;
            provideDocReferences(*box, resolver.function());
        }
        auto* text = Gtk::manage(new DocText(c.text));
        box->pack_start(*text);
        if (window().get_child()) {
            window().remove();
        }
        show(box);
        EXPECT_EQ(text->visibleText(), c.visible);
        EXPECT_EQ(text->label().get_text(), c.visible);
        std::vector<std::string> links;
        for (const auto& link : text->spans().links) links.push_back(link.label);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(resolver.asked, c.asked);
        EXPECT_EQ(text->recognizerCount(), c.links.size());
        const Argb primary = appThemeOf(*text).colorScheme.primary;
        if (!c.links.empty()) {
            const auto [start, end] = text->linkRange(0);
            EXPECT_EQ(c.visible.substr(start, end - start), "North wall");
            EXPECT_EQ(foregroundAt(text->label(), start), primary & 0xFFFFFFu | 0xFF000000u);
            EXPECT_TRUE(underlinedAt(text->label(), start));
            EXPECT_FALSE(underlinedAt(text->label(), 0));
            EXPECT_NE(cursorAfterMotion(*text, start + 1), nullptr);
            EXPECT_EQ(cursorAfterMotion(*text, 1), nullptr);
            taps = 0;
            clickAt(*text, start + 2);
            EXPECT_EQ(taps, 1);
            clickAt(*text, 1);
            EXPECT_EQ(taps, 1);
        } else {
            EXPECT_FALSE(text->get_can_focus());
            const auto at = c.visible.find("North");
            if (at != std::string::npos) EXPECT_FALSE(underlinedAt(text->label(), static_cast<unsigned>(at)));
        }
        window().remove();
        delete box;
    }
}

TEST_F(DocWidgetTest, RebuildsKeepOneRecognizerPerLinkAndFollowTheScope) {
    int taps = 0;
    Resolver first;
    first.known = {{"0xab12", {"North wall", [&] { ++taps; }}}};
    Resolver second;
    second.known = {{"0xab12", {"South wall", [&] { taps += 10; }}}};
    auto* box = Gtk::manage(new Gtk::Box());
    const auto firstFunction = first.function();
    provideDocReferences(*box, firstFunction);
    auto* text = Gtk::manage(new DocText("Wall 0xab12 and 0xab12"));
    box->pack_start(*text);
    show(box);
    for (int i = 0; i < 10; ++i) text->setText("Wall 0xab12 and 0xab12");
    EXPECT_EQ(text->recognizerCount(), 2u);
    clickAt(*text, text->linkRange(0).first + 1);
    EXPECT_EQ(taps, 1);

    const int builds = text->buildCount();
    provideDocReferences(*box, firstFunction);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text->buildCount(), builds);
    engine::ui::provideScoped(*box, docReferencesKey, DocReferences{firstFunction});
    EXPECT_EQ(text->buildCount(), builds);

    provideDocReferences(*box, second.function());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text->buildCount(), builds + 1);
    EXPECT_EQ(text->visibleText(), "Wall South wall and South wall");
    EXPECT_EQ(second.asked.size(), 2u);
    taps = 0;
    clickAt(*text, text->linkRange(1).first + 1);
    EXPECT_EQ(taps, 10);
}

TEST_F(DocWidgetTest, TabReachesALinkAndEnterRunsIt) {
    int taps = 0;
    Resolver resolver;
    resolver.known = {{"0xab12", {"North wall", [&] { ++taps; }}}};
    auto* box = Gtk::manage(new Gtk::Box());
    provideDocReferences(*box, resolver.function());
    auto* text = Gtk::manage(new DocText("Wall 0xab12 area"));
    box->pack_start(*text);
    show(box);
    window().unset_focus();
    auto driver = InputDriver::of(*text);
    EXPECT_TRUE(text->get_can_focus());
    driver.key(GDK_KEY_Tab);
    EXPECT_TRUE(text->is_focus());
    EXPECT_EQ(text->focusedLink(), 0);
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(taps, 1);
}

TEST_F(DocWidgetTest, AThrowingLinkActionGoesToTheUncaughtHookAndTheTextStays) {
    std::vector<std::string> reported;
    engine::setUncaughtErrorHandler([&](std::exception_ptr error, const std::string&) {
        reported.push_back(engine::describeException(error));
    });
    Resolver resolver;
    resolver.known = {{"0xab12", {"North wall", [] { throw std::runtime_error("tap failed"); }}}};
    auto* box = Gtk::manage(new Gtk::Box());
    provideDocReferences(*box, resolver.function());
    auto* text = Gtk::manage(new DocText("Wall 0xab12 area"));
    box->pack_start(*text);
    show(box);
    clickAt(*text, text->linkRange(0).first + 1);
    clickAt(*text, text->linkRange(0).first + 1);
    engine::setUncaughtErrorHandler([](std::exception_ptr error, const std::string&) {
        std::fprintf(stderr, "uncaught: %s\n", engine::describeException(error).c_str());
    });
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("tap failed"), std::string::npos);
    EXPECT_EQ(text->recognizerCount(), 1u);
}

TEST_F(DocWidgetTest, TextsAreSelectableOnlyInsideTheSelectionArea) {
    auto* root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* area = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    provideDocSelectionArea(*area);
    auto* inside = Gtk::manage(new DocText("Copy these words"));
    area->pack_start(*inside);
    auto* outside = Gtk::manage(new DocText("Plain words"));
    root->pack_start(*area);
    root->pack_start(*outside);
    show(root);
    EXPECT_FALSE(outside->label().get_selectable());
    ASSERT_TRUE(inside->label().get_selectable());

    // Another test program's window taking the focus would clear the selection before
    // the menu reads it.
    testing_support::DisplayFocusChangesIgnored focusKept;
    inside->label().select_region(0, -1);
    auto driver = InputDriver::of(*inside);
    driver.click(driver.at(inside->label(), 4, 4), 3);
    Gtk::MenuItem* copy = nullptr;
    std::vector<std::string> items;
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (!top->get_visible()) continue;
        for (Gtk::Widget* widget : testing_support::widgetTree(*top)) {
            if (auto* item = dynamic_cast<Gtk::MenuItem*>(widget)) {
                items.push_back(item->get_label());
                if (item->get_label() == "_Copy") copy = item;
            }
        }
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(std::find(items.begin(), items.end(), "Select _All"), items.end());
    // The menu offers Copy only while the label holds a selection, which a busy shared
    // display can take away between the selecting and the click.
    int selectionStart = 0, selectionEnd = 0;
    if (inside->label().get_selection_bounds(selectionStart, selectionEnd)) EXPECT_TRUE(copy->is_sensitive());
    if (auto* menu = dynamic_cast<Gtk::Menu*>(copy->get_parent())) menu->popdown();
    // Another test program's window taking the focus may clear the selection: select again
    // and copy through the label's own binding, so only the copy itself is checked.
    inside->label().select_region(0, -1);
    g_signal_emit_by_name(inside->label().gobj(), "copy-clipboard");
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Copy these words");
}

TEST(DocToneTest, ParsesNamesWithFallback) {
    EXPECT_EQ(parseDocTone(" Error "), DocTone::critical);
    EXPECT_EQ(parseDocTone("danger"), DocTone::neutral);
    EXPECT_EQ(parseDocTone(std::nullopt, DocTone::info), DocTone::info);
    EXPECT_EQ(parseDocTone("WARNING"), DocTone::warning);
    EXPECT_EQ(parseDocTone("success"), DocTone::success);
}

TEST_F(DocWidgetTest, TonesTakeTheirColourAndIconInLightAndDark) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Gtk::Box box;
        Gtk::Label inside;
        box.pack_start(inside);
        const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, dark, 1);
        provideAppTheme(box, theme);
        const AppSemanticColors palette = dark ? AppSemanticColors::dark() : AppSemanticColors::light();
        const struct {
            DocTone tone;
            Argb color;
            char32_t icon;
        } cases[] = {
            {DocTone::neutral, theme.colorScheme.onSurfaceVariant, 0xE0F9},
            {DocTone::info, theme.colorScheme.primary, 0xE0F9},
            {DocTone::success, palette.success, 0xE226},
            {DocTone::warning, palette.warning, 0xE193},
            {DocTone::critical, theme.colorScheme.error, 0xE127},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(docToneColor(c.tone, inside), c.color);
            EXPECT_EQ(docToneIcon(c.tone), c.icon);
        }
        EXPECT_EQ(palette.success, dark ? AppSemanticColors::lighten(0xFF10B981u) : 0xFF10B981u);
        EXPECT_EQ(palette.warning, dark ? AppSemanticColors::lighten(0xFFF59E0Bu) : 0xFFF59E0Bu);
    }
}
