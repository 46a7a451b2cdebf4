#pragma once

// Chat texts laid out and drawn from Pango layouts by the widget that shows
// them: a table's cells, or one cell for a run of prose or a code block. The
// links, the selection and its copy, the keyboard focus on links and the text
// for assistive tools are kept here once for every such widget. A label per
// block costs a Pango context, two parses of its markup and a selection
// machinery of its own, and an answer holds many.

#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gdkmm/rectangle.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Menu;
}

namespace vondi {

class ChatTextCells {
public:
    ChatTextCells(Gtk::Widget& owner, std::function<void(const MarkdownLink&)> onTapLink);
    ~ChatTextCells();
    ChatTextCells(const ChatTextCells&) = delete;
    ChatTextCells& operator=(const ChatTextCells&) = delete;

    // A text block's markup as the cell at row and column (rows and cells in reading order).
    void add(const MarkdownBlock& block, std::size_t row, std::size_t column, PangoAlignment alignment);
    // A table's cells, each aligned as its column.
    void addTable(const MarkdownBlock& table);
    // One column as wide as the room it is given, as a filling label wraps; else columns share the room as a grid's.
    void setFills(bool fills) { fills_ = fills; }
    bool hasLinks() const { return !links_.empty(); }
    // In place of the theme's selection fill (a bubble whose fill is the theme's selection colour).
    void setSelectionFill(std::optional<GdkRGBA> fill) { selectionFill_ = fill; }
    // Where the text starts in the owner's window, for an owner that draws more than the text.
    void setOrigin(int x, int y) {
        originX_ = x;
        originY_ = y;
        sharesWindow_ = true;
    }
    // Whether an owner's point is over the text.
    bool covers(int x, int y) const;

    std::vector<std::string> texts() const;
    // The cells' texts, cells apart by a tab and rows by a line break.
    std::string wholeText() const;
    Gdk::Rectangle area(std::size_t row, std::size_t column) const;
    std::string selectedText() const;
    void selectAll();
    // At an owner's point.
    const MarkdownLink* linkAt(int x, int y) const;

    // For the owner's size requests, allocation and drawing.
    void widths(int& minimum, int& natural) const;
    int heightAt(int width) const;
    void place(int width);
    void draw(cairo_t* cr);
    void styleChanged();
    void unrealized();
    // For the owner's events: true when handled.
    bool press(GdkEventButton* event);
    bool release(GdkEventButton* event);
    bool motion(GdkEventMotion* event);
    bool key(GdkEventKey* event);
    bool focus(Gtk::DirectionType direction);
    void windowMade();
    // For an owner drawing several: the owner's focus comes in at the first link (or the last),
    // or leaves this text's links; the pointer's shape was set by another.
    void enterFocus(bool forward);
    void dropLinkFocus();
    void forgetPointer() { pointer_ = Pointer::unset; }

private:
    struct Cell;
    // A place in the text: the cell (in reading order) and a byte in it.
    struct Mark {
        std::size_t cell = 0;
        int index = 0;
        bool operator<(const Mark& other) const {
            return cell != other.cell ? cell < other.cell : index < other.index;
        }
    };
    void shape() const;
    std::vector<int> columnWidths(int width) const;
    int heightAt(int width, bool place) const;
    bool hit(int x, int y, Mark& mark, bool nearest) const;
    const MarkdownLink* linkAt(const Mark& mark) const;
    void selectWord(const Mark& mark);
    enum class Pointer { unset, text, hand, none };
    void setPointer(Pointer pointer);
    void popup(GdkEventButton* event, const MarkdownLink* link);
    void drawAtOrigin(cairo_t* cr);
    void copySelection() const;
    void offerSelection() const;
    GdkRGBA selectionFill() const;

    Gtk::Widget& owner_;
    std::vector<std::unique_ptr<Cell>> cells_;
    std::size_t rows_ = 0, columns_ = 0;
    std::vector<MarkdownLink> links_;
    std::function<void(const MarkdownLink&)> onTapLink_;
    bool fills_ = false;
    mutable bool shaped_ = false;
    mutable std::vector<int> minimum_, natural_;
    mutable int cachedWidth_ = -1, cachedHeight_ = 0;
    int placedWidth_ = -1;
    int ruleY_ = -1;
    Mark anchor_, cursor_;
    bool selecting_ = false, dragged_ = false;
    Pointer pointer_ = Pointer::unset;
    int originX_ = 0, originY_ = 0;
    bool sharesWindow_ = false;
    const MarkdownLink* pressedLink_ = nullptr;
    // The link that holds the keyboard focus, or -1.
    int focusLink_ = -1;
    std::unique_ptr<Gtk::Menu> menu_;
    std::optional<GdkRGBA> selectionFill_;
};

// A run of prose or a code block drawn as one cell that fills its width. It is
// a label to readers of its text (its text, its accessible text, a link's
// activation by its markup's address), but lays out and draws the text itself.
class ChatMarkdownText : public Gtk::Label {
public:
    // Text blocks whose text needs no widget of its own: no formula or image, code without markup inside.
    static bool drawable(const MarkdownBlock& block);

    ChatMarkdownText(const MarkdownBlock& block, std::function<void(const MarkdownLink&)> onTapLink);
    ~ChatMarkdownText() override;

    std::string selectedText() const { return cells_.selectedText(); }
    void selectAll() { cells_.selectAll(); }
    const MarkdownLink* linkAt(int x, int y) const { return cells_.linkAt(x, y); }
    void setSelectionFill(std::optional<GdkRGBA> fill) { cells_.setSelectionFill(fill); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;

private:
    ChatTextCells cells_;
    // The block's links by their index in its markup.
    std::vector<MarkdownLink> links_;
};

}  // namespace vondi
