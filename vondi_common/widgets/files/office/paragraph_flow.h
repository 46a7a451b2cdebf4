#pragma once

// A document page's content drawn by one widget: text blocks, tables whose
// cells hold blocks of their own (nested tables too) and pictures. Each text
// block keeps one Pango layout at the width its place gives it: shaped once,
// then measured and painted from it. Text is selected with the pointer
// (across the blocks of the widget, cells included, in reading order), by
// double and triple clicks, and copied with Ctrl+C or the context menu, as
// from a selectable label.

#include <gtkmm/widget.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;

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
    // selection: the highlight behind selected text, as 0xAARRGGBB; rule: the tables' lines.
    ParagraphFlow(int width, std::uint32_t selection, std::shared_ptr<ParagraphSelectionOwner> owner,
                  std::uint32_t rule = 0xFFC8C8C8);
    ~ParagraphFlow() override;

    // markup: the block's Pango markup; indent from its place's left; marginTop above it, past the gap between
    // blocks. kind names the block for tests and tools ("docx_paragraph", "docx_heading", "docx_list_item").
    // Inside a cell (between beginCell and endCell) the block goes into that cell.
    void addBlock(const std::string& markup, int indent, int marginTop, std::string kind);
    // The same with the text and its attributes made by the caller, nothing parsed; the flow takes
    // the attributes. The text is shown as valid UTF-8.
    void addBlock(std::string text, PangoAttrList* attributes, int indent, int marginTop, std::string kind);

    // A table: beginRow starts each row, beginCell ... endCell each cell of it; cells may hold tables.
    // The columns share the width: each at most as wide as its widest text needs, the rest shared evenly.
    void beginTable(int marginTop, int marginBottom);
    void beginRow();
    void beginCell();
    void endCell();
    void endTable();
    std::size_t tableCount() const { return tables_; }

    // A picture whose place (width x height, narrowed to fit where it stands) is kept from the start;
    // its pixels come later, so nothing moves when they arrive.
    std::size_t addPicture(int width, int height);
    // Takes a reference. The place follows the pixels' size when it differs; none closes the place.
    void setPicture(std::size_t picture, GdkPixbuf* pixbuf);
    std::size_t pictureCount() const { return pictures_.size(); }
    bool pictureShown(std::size_t picture) const;
    // Where the picture lies in the flow, once the flow is allocated.
    Gdk::Rectangle pictureArea(std::size_t picture) const;

    std::size_t blockCount() const { return blocks_.size(); }
    const std::string& blockText(std::size_t block) const;
    const std::string& blockKind(std::size_t block) const;
    // The block's layout, made (and shaped) on first use.
    PangoLayout* blockLayout(std::size_t block) const;
    // Where the block lies in the flow, once the flow is allocated.
    Gdk::Rectangle blockArea(std::size_t block) const;
    // The layouts made so far: one a block unless the fonts or the width changed.
    int layoutsMade() const { return layoutsMade_; }

    // Until shapeAll, the blocks of the flow's own column (a table whole) that start below y are
    // neither shaped nor drawn: they lie past what the first frame shows, and the flow stands at
    // least down to y meanwhile. Asking where a block or picture lies, or a click, shapes them.
    void shapeOnlyAbove(int y);
    void shapeAll();
    // Blocks are left unshaped at the last layout.
    bool shapingDeferred() const;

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
    // Between the blocks of a cell, and around them inside its lines.
    static constexpr int kCellGap = 4;
    static constexpr int kCellPadX = 6;
    static constexpr int kCellPadY = 4;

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
    struct Node;
    struct Box;
    struct Picture;
    struct Point {
        std::size_t block = 0;
        int index = 0;
    };

    // Lays the content out for a width: the layouts' widths, the blocks' places, the tables' columns.
    int heightFor(int width) const;
    void layOutIfStale() const;
    // limit: for the flow's own column, where shaping stops (none below 0).
    int layoutBox(const Box& box, int x, int y, int width, int limit = -1) const;
    void layoutNode(Node& node, int x, int y, int width) const;
    int naturalWidth(const Box& box) const;
    int naturalWidth(const Node& node) const;
    void drawBox(cairo_t* cr, const Box& box, double clipTop, double clipBottom) const;
    void drawText(cairo_t* cr, std::size_t block) const;
    Point pointAt(double x, double y) const;
    Point pointIn(const Box& box, double x, double y) const;
    Point pointIn(const Node& node, double x, double y) const;
    // Where the text before the index-th block ends, or the next block starts.
    Point pointBefore(std::size_t block) const;
    Box& current();
    void changed();
    std::pair<Point, Point> ordered() const;
    void selectWordAt(const Point& point);
    void showMenu(GdkEventButton* event);
    void takeSelection();
    void nameAccessible() const;

    int width_;
    std::uint32_t selectionColour_;
    std::uint32_t ruleColour_;
    std::shared_ptr<ParagraphSelectionOwner> owner_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::unique_ptr<Box> root_;
    // Where content is added: the root, then the cells being filled.
    std::vector<Box*> open_;
    std::vector<Node*> openTables_;
    std::vector<std::unique_ptr<Picture>> pictures_;
    std::size_t tables_ = 0;
    mutable int laidOutWidth_ = -1;
    mutable int laidOutHeight_ = 0;
    mutable int layoutsMade_ = 0;
    int shapeLimit_ = -1;
    // The first of the column's items the last layout left unshaped; none when past the last.
    mutable std::size_t deferredFrom_ = SIZE_MAX;
    GdkWindow* input_ = nullptr;
    bool selecting_ = false;
    Point anchor_;
    Point focus_;
    bool selected_ = false;
    std::unique_ptr<Gtk::Menu> menu_;
    mutable AtkObject* accessible_ = nullptr;
    GdkRGBA ink_{};
};

}  // namespace vondi
