#pragma once

// Consecutive text blocks of a document page drawn by one widget. Each block
// keeps one Pango layout at the width the page gives it: shaped once, then
// measured and painted from it. Text is selected with the pointer (across
// the blocks of the widget too), by double and triple clicks, and copied
// with Ctrl+C or the context menu, as from a selectable label.

#include <gtkmm/widget.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Menu;
}

namespace vondi {

class ParagraphFlow;

// The one flow of a document that holds a selection: a selection started in
// another flow of the same document clears the earlier one.
struct ParagraphSelectionOwner {
    ParagraphFlow* flow = nullptr;
};

class ParagraphFlow : public Gtk::Widget {
public:
    // width: the text width the page gives its blocks (a wider allocation widens them).
    // selection: the highlight behind selected text, as 0xAARRGGBB.
    ParagraphFlow(int width, std::uint32_t selection, std::shared_ptr<ParagraphSelectionOwner> owner);
    ~ParagraphFlow() override;

    // markup: the block's Pango markup; indent from the flow's left; marginTop above it, past the gap between blocks.
    // kind names the block for tests and tools ("docx_paragraph", "docx_heading", "docx_list_item").
    void addBlock(const std::string& markup, int indent, int marginTop, std::string kind);

    std::size_t blockCount() const { return blocks_.size(); }
    const std::string& blockText(std::size_t block) const;
    const std::string& blockMarkup(std::size_t block) const;
    const std::string& blockKind(std::size_t block) const;
    // The block's layout, made (and shaped) on first use.
    PangoLayout* blockLayout(std::size_t block) const;
    // Where the block lies in the flow, once the flow is allocated.
    Gdk::Rectangle blockArea(std::size_t block) const;
    // The layouts made so far: one a block unless the fonts or the width changed.
    int layoutsMade() const { return layoutsMade_; }

    // Selection by byte offsets in the blocks' texts; the ends may be given in either order.
    void select(std::size_t fromBlock, int fromIndex, std::size_t toBlock, int toIndex);
    void selectAll();
    void clearSelection();
    bool hasSelection() const;
    // The selected text, blocks joined by line breaks.
    std::string selectedText() const;
    // Copies the selection to the clipboard.
    void copySelection();

    static constexpr int kBlockGap = 8;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    // Screen readers read the blocks' text, as they read the labels a page once had.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Block;
    struct Point {
        std::size_t block = 0;
        int index = 0;
    };

    // Lays the blocks out for a width: their layouts' widths and their tops.
    int heightFor(int width) const;
    Point pointAt(double x, double y) const;
    std::pair<Point, Point> ordered() const;
    void selectWordAt(const Point& point);
    void showMenu(GdkEventButton* event);
    void takeSelection();
    void nameAccessible() const;

    int width_;
    std::uint32_t selectionColour_;
    std::shared_ptr<ParagraphSelectionOwner> owner_;
    std::vector<std::unique_ptr<Block>> blocks_;
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
    mutable int layoutsMade_ = 0;
    GdkWindow* input_ = nullptr;
    bool selecting_ = false;
    Point anchor_;
    Point focus_;
    bool selected_ = false;
    std::unique_ptr<Gtk::Menu> menu_;
    mutable AtkObject* accessible_ = nullptr;
};

}  // namespace vondi
