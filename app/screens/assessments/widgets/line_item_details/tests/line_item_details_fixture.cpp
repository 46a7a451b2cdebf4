/*
 * Puts details blocks into a themed test window and reads back what they show. Both context() and
 * place() open the window if it is not there yet, so a test may start with either. The context's
 * onUpdate logs each change and, while holdUpdates is set, leaves its future open until
 * releaseUpdate() completes it. The label readers skip unmapped widgets, so a block has to be
 * placed before its texts can be read.
 */
#include "line_item_details_fixture.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdk/gdkkeysyms.h>

#include <cmath>

namespace quillory::details_testing {

void DetailsBlocksTest::SetUp() {
    // A function static, so the fonts are registered once per process however many tests run.
    static const bool fonts = vondi::registerIconFonts(LINE_ITEM_DETAILS_TEST_FONTS_DIR);
    (void)fonts;
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    theme_ = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    DialogTest::SetUp();
}

LineItemDetailsContext DetailsBlocksTest::context(const LineItemPtr& item) {
    if (!window) openWindow("€");
    LineItemDetailsContext out;
    out.item = item;
    // Captures the fixture, so a context must not be used after its test has ended.
    out.onUpdate = [this](Json changes) -> engine::Future<void> {
        updates.push_back(changes.dump());
        if (!holdUpdates) return engine::makeReadyFuture();
        held_.emplace_back();
        return held_.back().future();
    };
    out.dialogParent = content;
    out.ref = screenRef();
    return out;
}

Gtk::Widget& DetailsBlocksTest::place(Gtk::Widget* block, bool dark) {
    if (!window) openWindow("€");
    // Replaces the stored theme, so theme() and later blocks in the same test stay dark too.
    if (dark) theme_ = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1);
    vondi::provideAppTheme(*toasts, theme_);
    content->pack_start(*block, Gtk::PACK_SHRINK);
    block->show();
    // A block may hide itself when it has nothing to show and would never get a width, so being
    // hidden also ends the wait.
    pumpUntil([&] { return !block->get_visible() || block->get_allocated_width() > 1; });
    settleUi();
    return *block;
}

void DetailsBlocksTest::releaseUpdate() {
    for (auto& completer : held_) completer.complete();
    held_.clear();
    settleUi();
}

bool DetailsBlocksTest::tabTo(const std::string& name) {
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    // Freeing the event drops a reference to its window, so one is taken here for it to drop.
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window->gobj()), focusIn);
    gdk_event_free(focusIn);
    testing_support::InputDriver driver(*window);
    for (int i = 0; i < 100; ++i) {
        Gtk::Widget* focus = window->get_focus();
        if (focus && focus->get_name() == name) return true;
        driver.key(GDK_KEY_Tab);
    }
    return false;
}

std::vector<std::string> DetailsBlocksTest::labels(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        if (label && label->is_visible() && label->get_mapped() && !label->get_text().empty()) {
            out.push_back(label->get_text());
        }
    }
    return out;
}

std::vector<std::string> DetailsBlocksTest::labelsNamed(Gtk::Widget& root, const std::string& name) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : findAllByName(root, name)) {
        if (!widget->get_mapped()) continue;
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out.push_back(label->get_text());
    }
    return out;
}

vondi::Argb DetailsBlocksTest::inkOf(Gtk::Widget& widget) {
    const Gdk::RGBA rgba = widget.get_style_context()->get_color(widget.get_style_context()->get_state());
    // Maps 0..1 to 0..255, so 0.2 becomes 51 (0x33). The alpha of the result is fixed at 0xFF,
    // whatever the style's own alpha is.
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000u | channel(rgba.get_red()) << 16 | channel(rgba.get_green()) << 8 | channel(rgba.get_blue());
}

}  // namespace quillory::details_testing
