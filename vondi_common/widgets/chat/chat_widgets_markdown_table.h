#pragma once

// A chat answer's table in one widget: each cell is a drawn text, the header
// rule is drawn, and the links, selection and copy the cells' labels gave are
// the widget's. A grid of labels costs eleven widgets for a 3x3 table, and
// answers hold several.

#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Atk {
class Object;
}

namespace vondi {

class ChatMarkdownTable : public Gtk::Widget {
public:
    // Cells holding formulas or images are for the grid of labels.
    static bool drawable(const MarkdownBlock& table);

    ChatMarkdownTable(const MarkdownBlock& table, std::function<void(const MarkdownLink&)> onTapLink);
    ~ChatMarkdownTable() override;

    // The cells' texts, row by row.
    std::vector<std::string> cellTexts() const;
    // Where a cell's text is laid out, in the widget's coordinates (after a size allocation).
    Gdk::Rectangle cellArea(std::size_t row, std::size_t column) const;
    // What a copy takes: the selection, cells apart by a tab and rows by a line break.
    std::string selectedText() const;
    void selectAll();
    // The link under a point, in the widget's coordinates; null off a link.
    const MarkdownLink* linkAt(int x, int y) const;
    void setSelectionFill(std::optional<GdkRGBA> fill) { cells_.setSelectionFill(fill); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    void on_unrealize() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    ChatTextCells cells_;
    bool accessible_ = false;
};

}  // namespace vondi
