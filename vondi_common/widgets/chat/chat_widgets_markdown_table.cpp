#include "vondi_common/widgets/chat/chat_widgets_markdown_table.h"

#include "engine/ui/own_window.h"

#include <atkmm/object.h>
#include <gtk/gtk.h>

namespace vondi {

bool ChatMarkdownTable::drawable(const MarkdownBlock& table) {
    if (table.kind != MarkdownBlockKind::table || table.rows.empty()) return false;
    for (const auto& row : table.rows) {
        for (const MarkdownBlock& cell : row) {
            if (!cell.maths.empty() || !cell.images.empty()) return false;
        }
    }
    return true;
}

ChatMarkdownTable::ChatMarkdownTable(const MarkdownBlock& table, std::function<void(const MarkdownLink&)> onTapLink)
    : cells_(*this, std::move(onTapLink)) {
    set_has_window(true);
    set_name("chat_markdown_table");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
    cells_.addTable(table);
    if (cells_.hasLinks()) set_can_focus(true);
}

ChatMarkdownTable::~ChatMarkdownTable() = default;

std::vector<std::string> ChatMarkdownTable::cellTexts() const { return cells_.texts(); }

Gdk::Rectangle ChatMarkdownTable::cellArea(std::size_t row, std::size_t column) const { return cells_.area(row, column); }

std::string ChatMarkdownTable::selectedText() const { return cells_.selectedText(); }

void ChatMarkdownTable::selectAll() { cells_.selectAll(); }

const MarkdownLink* ChatMarkdownTable::linkAt(int x, int y) const { return cells_.linkAt(x, y); }

Gtk::SizeRequestMode ChatMarkdownTable::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void ChatMarkdownTable::get_preferred_width_vfunc(int& minimum, int& natural) const { cells_.widths(minimum, natural); }

void ChatMarkdownTable::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minimumWidth = 0, naturalWidth = 0;
    cells_.widths(minimumWidth, naturalWidth);
    minimum = natural = cells_.heightAt(naturalWidth);
}

void ChatMarkdownTable::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = cells_.heightAt(width);
}

void ChatMarkdownTable::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    cells_.widths(minimum, natural);
}

void ChatMarkdownTable::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (get_realized()) {
        get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                                  allocation.get_height());
    }
    cells_.place(allocation.get_width());
}

void ChatMarkdownTable::on_realize() {
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(GTK_WIDGET(gobj())), "text");
    engine::ui::realizeOwnWindow(GTK_WIDGET(gobj()), GDK_EXPOSURE_MASK, cursor);
    if (cursor) g_object_unref(cursor);
    cells_.windowMade();
}

void ChatMarkdownTable::on_unrealize() {
    cells_.unrealized();
    Gtk::Widget::on_unrealize();
}

bool ChatMarkdownTable::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cells_.draw(cr->cobj());
    return false;
}

void ChatMarkdownTable::on_style_updated() {
    Gtk::Widget::on_style_updated();
    cells_.styleChanged();
    queue_resize();
}

bool ChatMarkdownTable::on_button_press_event(GdkEventButton* event) { return cells_.press(event); }

bool ChatMarkdownTable::on_button_release_event(GdkEventButton* event) { return cells_.release(event); }

bool ChatMarkdownTable::on_motion_notify_event(GdkEventMotion* event) { return cells_.motion(event); }

bool ChatMarkdownTable::on_key_press_event(GdkEventKey* event) {
    return cells_.key(event) || Gtk::Widget::on_key_press_event(event);
}

bool ChatMarkdownTable::on_focus(Gtk::DirectionType direction) { return cells_.focus(direction); }

// Made only when assistive tools ask: the table is read as its text, row by row.
Glib::RefPtr<Atk::Object> ChatMarkdownTable::get_accessible_vfunc() {
    auto accessible = Gtk::Widget::get_accessible_vfunc();
    if (accessible && !accessible_) {
        accessible_ = true;
        accessible->set_name(cells_.wholeText());
    }
    return accessible;
}

}  // namespace vondi
