#include "doc_test_support.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/icons/material_icons.h"

namespace document_test {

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
    window_->set_resizable(false);
    window_->show_all();
    testing_support::pumpUntil([&] { return window_->get_mapped() && widget.get_allocated_width() > 1; });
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
