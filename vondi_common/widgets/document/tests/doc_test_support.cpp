#include "doc_test_support.h"

#include "engine/ui/frame_wait.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <cmath>

namespace document_test {

Gtk::Widget* block(int width, int height) {
    auto* area = Gtk::manage(new Gtk::DrawingArea());
    area->set_size_request(width, height);
    return area;
}

std::uint32_t styleColor(Gtk::Widget& widget) {
    const Gdk::RGBA rgba = widget.get_style_context()->get_color(widget.get_style_context()->get_state());
    const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000u | channel(rgba.get_red()) << 16 | channel(rgba.get_green()) << 8 | channel(rgba.get_blue());
}

void DocWidgetTest::SetUp() {
    static const bool fonts = vondi::registerIconFonts(DOCUMENT_TEST_FONTS_DIR);
    (void)fonts;
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    window_ = std::make_unique<Gtk::Window>();
}

void DocWidgetTest::TearDown() {
    window_->hide();
    window_.reset();
    testing_support::pumpUntilIdle();
}

void DocWidgetTest::place(Gtk::Widget& widget, int width) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->pack_start(widget, Gtk::PACK_SHRINK);
    window_->add(*box);
    window_->set_default_size(width, 400);
    window_->set_size_request(width, -1);
    window_->show_all();
    testing_support::pumpUntil([&] { return window_->get_mapped() && widget.get_allocated_width() > 1; });
    testing_support::pumpUntilIdle();
}

void DocWidgetTest::settle() {
    bool painted = false;
    window_->queue_draw();
    auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window_->gobj()), [&] { painted = true; });
    testing_support::pumpUntil([&] { return painted; });
    testing_support::pumpUntilIdle();
}

Gtk::Allocation DocWidgetTest::inWindow(Gtk::Widget& widget) {
    int x = 0;
    int y = 0;
    widget.translate_coordinates(*window_->get_child(), 0, 0, x, y);
    return Gtk::Allocation(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

std::vector<std::string> DocWidgetTest::labelTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && label->is_visible() && label->get_mapped()) {
            out.push_back(label->get_text());
        }
    }
    return out;
}

}  // namespace document_test
