// Run with the display at double scale (GDK_SCALE=2, set by the test's entry).
#include <gtkmm.h>

#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillory {
namespace {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// At double scale the row's check draws its marks as sharp as the stock one, in every tick state.
TEST(LineItemCheckboxDoubleScale, DrawsAsAStockCheck) {
    const auto paint = [](Gtk::CheckButton& check) {
        Gtk::OffscreenWindow window;
        window.add(check);
        window.show_all();
        pumpUntil([&] { return check.get_mapped() && check.get_allocated_width() > 0; });
        pumpUntilIdle();
        EXPECT_EQ(check.get_scale_factor(), 2);
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 48, 48);
        cairo_surface_set_device_scale(surface->cobj(), 2, 2);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(GTK_WIDGET(check.gobj()), cr->cobj());
        surface->flush();
        window.remove();
        return std::string(reinterpret_cast<const char*>(surface->get_data()),
                           static_cast<std::size_t>(surface->get_stride() * surface->get_height()));
    };
    for (const std::optional<bool> value : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(!value ? "partly ticked" : *value ? "ticked" : "unticked");
        LineItemCheckbox row("line_item_checkbox", value, true, false, [](bool) {});
        Gtk::CheckButton stock;
        stock.set_size_request(24, 24);
        stock.set_valign(Gtk::ALIGN_START);
        stock.set_inconsistent(!value);
        stock.set_active(value.value_or(false));
        const std::string drawn = paint(row);
        EXPECT_NE(drawn.find_first_not_of('\0'), std::string::npos);
        EXPECT_TRUE(drawn == paint(stock));
    }
}

}  // namespace
}  // namespace quillory
