/*
 * Lays out, paints and selects a run of text blocks, tables and pictures as one widget. Callers
 * build a tree of boxes and nodes with the add, begin and end calls, while text blocks also go
 * into one flat list in document order, which selection points refer to. Adding content marks the
 * layout stale; heightFor then walks the tree for a width and stores positions in the nodes, and
 * drawing and hit testing read them back. A limit can put off laying out the lower part until
 * something asks about it. Flows sharing an owner hold one selection between them.
 */
#include "vondi_common/widgets/files/office/paragraph_flow.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <utility>

namespace vondi {

// The mutable members are a cache filled in by const layout methods. The block owns one reference
// to its attribute list and one to its layout, both dropped in the destructor.
struct ParagraphFlow::Block {
    std::string text;
    PangoAttrList* attributes = nullptr;
    int indent = 0;
    int marginTop = 0;
    std::string kind;
    // In a cell, where the column's width follows the text: laid out unwrapped first.
    bool inCell = false;
    mutable PangoLayout* layout = nullptr;
    // Unwrapped text width in pixels without the indent; -1 until it is measured.
    mutable int naturalWidth = -1;
    // Position and size from the last layout, in the widget's own coordinates, since the root box
    // is laid out from 0, 0.
    mutable int x = 0;
    mutable int top = 0;
    mutable int width = 0;
    mutable int height = 0;

    ~Block() {
        if (layout) g_object_unref(layout);
        if (attributes) pango_attr_list_unref(attributes);
    }
};

// The width and height are the place reserved, which becomes the image's own size once one is set.
// The area is where it is painted, possibly scaled down to the room available.
struct ParagraphFlow::Picture {
    int width = 0;
    int height = 0;
    GdkPixbuf* pixbuf = nullptr;
    mutable Gdk::Rectangle area;

    ~Picture() {
        if (pixbuf) g_object_unref(pixbuf);
    }
};

// What a place holds, one under another.
struct ParagraphFlow::Box {
    int gap = 0;
    // The first text block at or after its start.
    std::size_t firstBlock = 0;
    std::vector<std::unique_ptr<Node>> items;
};

// One item of a box. Its block range works because blocks are numbered as they are added, so all
// the text within a table forms one unbroken run.
struct ParagraphFlow::Node {
    enum class Kind { text, table, picture };
    Kind kind = Kind::text;
    int marginTop = 0;
    int marginBottom = 0;
    // A text's block, a picture's index.
    std::size_t index = 0;
    // A table's rows of cells.
    std::vector<std::vector<std::unique_ptr<Box>>> rows;
    // The text blocks it holds, [firstBlock, endBlock).
    std::size_t firstBlock = 0;
    std::size_t endBlock = 0;
    mutable int y = 0;
    mutable int height = 0;
    // columnX is where a column's text starts, inside the padding, and rowTop is the first pixel
    // below the rule above the row. Drawing and hit testing step back from these to find the
    // rules.
    mutable std::vector<int> columnX, columnWidth, rowTop, rowHeight;
};

ParagraphFlow::ParagraphFlow(int width, std::uint32_t selection, std::shared_ptr<ParagraphSelectionOwner> owner,
                             std::uint32_t rule)
    : width_(std::max(1, width)),
      selectionColour_(selection),
      ruleColour_(rule),
      owner_(std::move(owner)),
      root_(std::make_unique<Box>()) {
    root_->gap = kBlockGap;
    // The root stays at the bottom of this stack for the flow's whole life, as endCell does not
    // pop the last entry; current() relies on that.
    open_.push_back(root_.get());
    // The widget paints on its parent's window; on_realize adds an input-only window for events
    // and the cursor.
    set_has_window(false);
    set_can_focus(true);
    set_name("docx_text");
}

ParagraphFlow::~ParagraphFlow() {
    // The owner is shared and may outlive this flow, so its pointer is cleared, but only if
    // another flow has not taken the selection since.
    if (owner_ && owner_->flow == this) owner_->flow = nullptr;
}

// The innermost open cell, or the root when no cell is open.
ParagraphFlow::Box& ParagraphFlow::current() { return *open_.back(); }

void ParagraphFlow::changed() {
    // -1 equals no real width, so the next measure, allocation or draw lays everything out again.
    laidOutWidth_ = -1;
    queue_resize();
}

void ParagraphFlow::addBlock(const std::string& markup, int indent, int marginTop, std::string kind) {
    PangoAttrList* attributes = nullptr;
    char* text = nullptr;
    if (pango_parse_markup(markup.c_str(), -1, 0, &attributes, &text, nullptr, nullptr)) {
        // The parsed text is copied before its GLib buffer is freed; the attribute list is handed
        // on to the other overload, which takes over the reference.
        std::string parsed = text;
        g_free(text);
        addBlock(std::move(parsed), attributes, indent, marginTop, std::move(kind));
    } else {
        // Markup is built from escaped text, so this is a fault of ours: show the markup as text.
        addBlock(markup, nullptr, indent, marginTop, std::move(kind));
    }
}

// Takes over the caller's reference to the attributes, which may be null. Negative indents and
// margins count as 0.
void ParagraphFlow::addBlock(std::string text, PangoAttrList* attributes, int indent, int marginTop, std::string kind) {
    auto block = std::make_unique<Block>();
    block->attributes = attributes;
    block->indent = std::max(0, indent);
    block->marginTop = std::max(0, marginTop);
    block->kind = std::move(kind);
    // Pango needs valid UTF-8, and the selection code steps through this text by character, so
    // invalid bytes are replaced before it is stored.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        block->text = std::move(text);
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        block->text = valid;
        g_free(valid);
    }
    // More than the root on the stack means a cell is open, so beginCell has to come before the
    // cell's text.
    block->inCell = open_.size() > 1;
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::text;
    node->marginTop = block->marginTop;
    // The index is read before the block is appended below, so it is the place the block is about
    // to take.
    node->index = blocks_.size();
    node->firstBlock = blocks_.size();
    node->endBlock = blocks_.size() + 1;
    current().items.push_back(std::move(node));
    blocks_.push_back(std::move(block));
    changed();
    // An accessible object that already exists is renamed to include the new text; otherwise
    // naming waits until one is asked for.
    if (accessible_) nameAccessible();
}

void ParagraphFlow::beginTable(int marginTop, int marginBottom) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::table;
    node->marginTop = std::max(0, marginTop);
    node->marginBottom = std::max(0, marginBottom);
    // The range is empty until endTable closes it, so a table still being built counts as having
    // no text.
    node->firstBlock = node->endBlock = blocks_.size();
    // The raw pointer stays valid as the box grows, because the box holds its nodes by unique_ptr
    // and only the pointers move.
    openTables_.push_back(node.get());
    current().items.push_back(std::move(node));
    ++tables_;
    changed();
}

void ParagraphFlow::beginRow() {
    if (!openTables_.empty()) openTables_.back()->rows.emplace_back();
}

// Until endCell, added content goes into this cell, including further tables. Outside a table the
// call is ignored, and content keeps going to the current place.
void ParagraphFlow::beginCell() {
    if (openTables_.empty()) return;
    Node& table = *openTables_.back();
    // A cell begun without a row opens the table's first row itself.
    if (table.rows.empty()) table.rows.emplace_back();
    auto cell = std::make_unique<Box>();
    cell->gap = kCellGap;
    // Remembered so that a click in a cell without content can still be turned into a text
    // position.
    cell->firstBlock = blocks_.size();
    open_.push_back(cell.get());
    table.rows.back().push_back(std::move(cell));
}

void ParagraphFlow::endCell() {
    if (open_.size() > 1) open_.pop_back();
}

// Closes the innermost table but not a cell still open in it. Call endCell first, or later content
// keeps landing in that cell.
void ParagraphFlow::endTable() {
    if (openTables_.empty()) return;
    openTables_.back()->endBlock = blocks_.size();
    openTables_.pop_back();
    changed();
}

// Returns the index setPicture expects. Pictures are only appended, so it stays good. A size of 0
// means the place takes no room until an image arrives.
std::size_t ParagraphFlow::addPicture(int width, int height) {
    auto picture = std::make_unique<Picture>();
    picture->width = std::max(0, width);
    picture->height = std::max(0, height);
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::picture;
    node->index = pictures_.size();
    node->firstBlock = node->endBlock = blocks_.size();
    current().items.push_back(std::move(node));
    pictures_.push_back(std::move(picture));
    changed();
    return pictures_.size() - 1;
}

void ParagraphFlow::setPicture(std::size_t index, GdkPixbuf* pixbuf) {
    if (index >= pictures_.size()) return;
    Picture& picture = *pictures_[index];
    // The new reference is taken before the old one is dropped, so passing the same pixbuf again
    // cannot free it in between.
    if (pixbuf) g_object_ref(pixbuf);
    if (picture.pixbuf) g_object_unref(picture.pixbuf);
    picture.pixbuf = pixbuf;
    const int width = pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0;
    const int height = pixbuf ? gdk_pixbuf_get_height(pixbuf) : 0;
    if (width == picture.width && height == picture.height) {
        // The place was kept for it: painted again, nothing laid out.
        queue_draw();
        return;
    }
    // A place of 200 by 100 given a 400 by 200 image takes the image's size. A null pixbuf makes
    // it 0 by 0, which closes the place up.
    picture.width = width;
    picture.height = height;
    changed();
}

bool ParagraphFlow::pictureShown(std::size_t picture) const {
    return picture < pictures_.size() && pictures_[picture]->pixbuf != nullptr;
}

Gdk::Rectangle ParagraphFlow::pictureArea(std::size_t picture) const {
    // The picture may lie below the shaping limit, where it has no current position, so the limit
    // is lifted first. The cast is needed because lifting it queues a resize.
    const_cast<ParagraphFlow*>(this)->shapeAll();
    layOutIfStale();
    return pictures_.at(picture)->area;
}

Glib::RefPtr<Atk::Object> ParagraphFlow::get_accessible_vfunc() {
    Glib::RefPtr<Atk::Object> accessible = Gtk::Widget::get_accessible_vfunc();
    // Made only when assistive tools ask: a long document has many flows.
    if (accessible && !accessible_) {
        accessible_ = accessible->gobj();
        atk_object_set_role(accessible_, ATK_ROLE_PARAGRAPH);
        nameAccessible();
    }
    return accessible;
}

// Joins the text of the blocks, one per line, into the object's name. accessible_ must be set
// already, as both callers make sure.
void ParagraphFlow::nameAccessible() const {
    std::string text;
    for (const auto& block : blocks_) {
        if (!text.empty()) text += '\n';
        text += block->text;
    }
    atk_object_set_name(accessible_, text.c_str());
}

const std::string& ParagraphFlow::blockText(std::size_t block) const { return blocks_.at(block)->text; }
const std::string& ParagraphFlow::blockKind(std::size_t block) const { return blocks_.at(block)->kind; }

// Creates the block's layout on first need, so blocks below the shaping limit cost nothing until
// they are reached. The width set here is a first guess that layoutNode corrects.
PangoLayout* ParagraphFlow::blockLayout(std::size_t block) const {
    const Block& b = *blocks_.at(block);
    if (!b.layout) {
        // The widget's context: its font options and resolution, kept current by GTK; the
        // layout lays itself out again only when they change.
        b.layout = pango_layout_new(gtk_widget_get_pango_context(const_cast<GtkWidget*>(gobj())));
        pango_layout_set_text(b.layout, b.text.data(), static_cast<int>(b.text.size()));
        if (b.attributes) pango_layout_set_attributes(b.layout, b.attributes);
        // Breaks between words, and inside a word only when it does not fit a line by itself.
        pango_layout_set_wrap(b.layout, PANGO_WRAP_WORD_CHAR);
        // A cell's text is measured unwrapped for its column first; a page's wraps at the page.
        if (!b.inCell) pango_layout_set_width(b.layout, std::max(1, width_ - b.indent) * PANGO_SCALE);
        ++layoutsMade_;
    }
    return b.layout;
}

int ParagraphFlow::naturalWidth(const Node& node) const {
    switch (node.kind) {
        case Node::Kind::text: {
            const Block& b = *blocks_[node.index];
            if (b.naturalWidth < 0) {
                PangoLayout* layout = blockLayout(node.index);
                const int wrap = pango_layout_get_width(layout);
                // The wrap width is lifted for the measurement and put back afterwards, so
                // measuring leaves the layout as it was.
                if (wrap != -1) pango_layout_set_width(layout, -1);
                PangoRectangle logical;
                pango_layout_get_pixel_extents(layout, nullptr, &logical);
                b.naturalWidth = logical.width;
                if (wrap != -1) pango_layout_set_width(layout, wrap);
            }
            return b.indent + b.naturalWidth;
        }
        case Node::Kind::picture: return pictures_[node.index]->width;
        case Node::Kind::table: {
            std::vector<int> columns;
            for (const auto& row : node.rows) {
                // Rows may differ in length; the table has as many columns as its longest row.
                if (columns.size() < row.size()) columns.resize(row.size(), 0);
                for (std::size_t c = 0; c < row.size(); ++c) columns[c] = std::max(columns[c], naturalWidth(*row[c]));
            }
            // Counts the left rule, then each column's text, two paddings and right rule. Columns
            // of 30 and 50 give 83 plus four paddings. It has to agree with the sums in
            // layoutNode, or a nested table would be given the wrong room.
            int total = 1;
            for (int width : columns) total += width + 2 * kCellPadX + 1;
            return total;
        }
    }
    return 0;
}

int ParagraphFlow::naturalWidth(const Box& box) const {
    int widest = 0;
    for (const auto& node : box.items) widest = std::max(widest, naturalWidth(*node));
    return widest;
}

// Places the items one under another from y and returns the height used. A limit of 0 or more,
// counted from y, stops before the first item that would start below it; a negative one lays out
// everything.
int ParagraphFlow::layoutBox(const Box& box, int x, int y, int width, int limit) const {
    int at = y;
    bool first = true;
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        const auto& node = box.items[i];
        // A picture without a place (its size unknown, or it did not decode) takes no room, nor a gap.
        if (node->kind == Node::Kind::picture &&
            (pictures_[node->index]->width <= 0 || pictures_[node->index]->height <= 0)) {
            pictures_[node->index]->area = Gdk::Rectangle(x, at, 0, 0);
            node->y = at;
            node->height = 0;
            continue;
        }
        const int top = at + (first ? 0 : box.gap) + node->marginTop;
        // With a limit of 500, if the last item ends at 480 and the next would start at 510, the
        // height is 500; had the last ended at 620, it would be 620. An item that starts above the
        // limit is always laid out whole.
        if (limit >= 0 && top > y + limit) {
            deferredFrom_ = i;
            return std::max(at - y, limit);
        }
        at = top;
        layoutNode(*node, x, at, width);
        at += node->height + node->marginBottom;
        first = false;
    }
    return at - y;
}

void ParagraphFlow::layoutNode(Node& node, int x, int y, int width) const {
    node.y = y;
    switch (node.kind) {
        case Node::Kind::text: {
            const Block& b = *blocks_[node.index];
            PangoLayout* layout = blockLayout(node.index);
            // naturalWidth is set here because the table measures its cells before laying them
            // out. Text 80 wide in a room of 100 gets -1, Pango's value for no wrapping.
            const int room = std::max(1, width - b.indent);
            // A cell's text that fits stays unwrapped: laid out once, as it was measured.
            const int wrap = b.inCell && b.naturalWidth >= 0 && b.naturalWidth <= room ? -1 : room * PANGO_SCALE;
            if (pango_layout_get_width(layout) != wrap) pango_layout_set_width(layout, wrap);
            PangoRectangle logical;
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            b.x = x + b.indent;
            b.top = y;
            // The whole room after the indent, not the width the text fills.
            b.width = room;
            b.height = logical.height;
            node.height = logical.height;
            break;
        }
        case Node::Kind::picture: {
            const Picture& picture = *pictures_[node.index];
            int w = picture.width, h = picture.height;
            // Wide pictures shrink to the room and small ones are not enlarged: 800 by 600 in a
            // width of 400 becomes 400 by 300. The product is taken as long long so that it cannot
            // overflow int, and the height stays at least 1.
            if (w > width && w > 0) {
                h = std::max(1, static_cast<int>(static_cast<long long>(h) * width / w));
                w = width;
            }
            picture.area = Gdk::Rectangle(x, y, w, h);
            node.height = h;
            break;
        }
        case Node::Kind::table: {
            std::size_t count = 0;
            for (const auto& row : node.rows) count = std::max(count, row.size());
            node.columnX.assign(count, 0);
            node.columnWidth.assign(count, 0);
            node.rowTop.assign(node.rows.size(), 0);
            node.rowHeight.assign(node.rows.size(), 0);
            // A table without cells takes no height, and its empty columnX tells drawBox to paint
            // no rules.
            if (count == 0) {
                node.height = 0;
                break;
            }
            std::vector<int> natural(count, 0);
            for (const auto& row : node.rows) {
                for (std::size_t c = 0; c < row.size(); ++c) natural[c] = std::max(natural[c], naturalWidth(*row[c]));
            }
            // Text room once the lines and paddings are taken: each column up to what its text needs,
            // the narrowest first, the rest shared evenly among the columns.
            const int lines = static_cast<int>(count) + 1;
            // At least one pixel per column, so a very narrow width makes the table overflow
            // rather than give columns no or negative room.
            int room = std::max(static_cast<int>(count), width - lines - static_cast<int>(count) * 2 * kCellPadX);
            std::vector<std::size_t> order(count);
            for (std::size_t c = 0; c < count; ++c) order[c] = c;
            std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return natural[l] < natural[r]; });
            int left = room;
            // With 300 to share and needs of 50, 300 and 100, the 50 is met in full and leaves
            // 250; the 100 is below its share of 125 and leaves 150, which the widest column
            // takes. The widths are 50, 150 and 100.
            for (std::size_t i = 0; i < count; ++i) {
                const int share = left / static_cast<int>(count - i);
                node.columnWidth[order[i]] = std::max(1, std::min(natural[order[i]], share));
                left -= node.columnWidth[order[i]];
            }
            // Runs when the needs are all met with room over. Needs of 20 and 40 in 100 leave 40,
            // so the columns become 40 and 60 and the table fills its width.
            for (std::size_t c = 0; c < count && left > 0; ++c) {
                const int extra = left / static_cast<int>(count - c);
                node.columnWidth[c] += extra;
                left -= extra;
            }
            // Starts just past the left rule; each step then crosses a column's text, both its
            // paddings and the rule on its right.
            int cx = x + 1;
            for (std::size_t c = 0; c < count; ++c) {
                node.columnX[c] = cx + kCellPadX;
                cx += node.columnWidth[c] + 2 * kCellPadX + 1;
            }
            int at = y + 1;
            for (std::size_t r = 0; r < node.rows.size(); ++r) {
                int tallest = 0;
                for (std::size_t c = 0; c < node.rows[r].size(); ++c) {
                    // Cells in a row share the same top, and the tallest one sets the row's
                    // height.
                    tallest = std::max(tallest, layoutBox(*node.rows[r][c], node.columnX[c], at + kCellPadY,
                                                          node.columnWidth[c]));
                }
                node.rowTop[r] = at;
                node.rowHeight[r] = tallest + 2 * kCellPadY;
                at += node.rowHeight[r] + 1;
            }
            // at has passed the last rule by now, so the height includes both outer rules: one row
            // with 20 of text takes 22 plus two paddings.
            node.height = at - y;
            break;
        }
    }
}

// Lays the flow out for this width and records the result. It moves the stored positions even when
// GTK is only asking for a size, so code that uses them first compares laidOutWidth_ with the
// allocated width.
int ParagraphFlow::heightFor(int width) const {
    width = std::max(width, 1);
    // Assumes nothing is put off; layoutBox lowers this if it stops at the limit.
    deferredFrom_ = root_->items.size();
    const int height = layoutBox(*root_, 0, 0, width, shapeLimit_);
    laidOutWidth_ = width;
    laidOutHeight_ = height;
    return height;
}

// Content changed since the last layout is laid out again when asked about: at the allocated width, or
// the page's before the first allocation.
void ParagraphFlow::layOutIfStale() const {
    if (laidOutWidth_ < 0) heightFor(get_allocated_width() > 1 ? get_allocated_width() : width_);
}

void ParagraphFlow::shapeOnlyAbove(int y) {
    // Clamped to 0 because a negative limit means none.
    shapeLimit_ = std::max(0, y);
    changed();
}

void ParagraphFlow::shapeAll() {
    // Callers use this before each position query, so it must not mark the layout stale when there
    // is no limit to lift.
    if (shapeLimit_ < 0) return;
    shapeLimit_ = -1;
    changed();
}

bool ParagraphFlow::shapingDeferred() const { return shapeLimit_ >= 0 && deferredFrom_ < root_->items.size(); }

Gdk::Rectangle ParagraphFlow::blockArea(std::size_t block) const {
    const Block& b = *blocks_.at(block);
    // Where a block lies is asked of the whole flow.
    const_cast<ParagraphFlow*>(this)->shapeAll();
    layOutIfStale();
    if (laidOutWidth_ < 0) return Gdk::Rectangle(b.indent, 0, std::max(1, width_ - b.indent), 0);
    return Gdk::Rectangle(b.x, b.top, std::max(1, b.width), b.height);
}

Gtk::SizeRequestMode ParagraphFlow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The page's text width, unmeasured: measuring a wrapping text's minimum breaks it at every character.
void ParagraphFlow::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = width_; }

void ParagraphFlow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = width_;
}

void ParagraphFlow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // The cached height is good only for the width it was laid out at; any other width means a new
    // layout.
    minimum = natural = width == laidOutWidth_ ? laidOutHeight_ : heightFor(width);
}

void ParagraphFlow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    get_preferred_height_for_width_vfunc(width_, minimum, natural);
}

void ParagraphFlow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (allocation.get_width() != laidOutWidth_) heightFor(allocation.get_width());
    if (input_) {
        // The input window is a child of the parent's window, as the allocation's coordinates are,
        // so they carry over unchanged. Keeping the two in step makes event positions match block
        // positions.
        gdk_window_move_resize(input_, allocation.get_x(), allocation.get_y(), allocation.get_width(),
                               allocation.get_height());
    }
}

void ParagraphFlow::on_realize() {
    set_realized(true);
    GdkWindow* parent = gtk_widget_get_parent_window(gobj());
    // gtk_widget_set_window takes over a reference, so one is added to the parent's window, which
    // this widget does not own.
    gtk_widget_set_window(gobj(), GDK_WINDOW(g_object_ref(parent)));
    const auto allocation = get_allocation();
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    // Input-only: it receives events and shows the cursor but paints nothing over the text.
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.x = allocation.get_x();
    attributes.y = allocation.get_y();
    attributes.width = allocation.get_width();
    attributes.height = allocation.get_height();
    // Motion is reported only while button 1 is held. The hint mask holds back further motion
    // events until on_motion_notify_event asks for more.
    attributes.event_mask = gtk_widget_get_events(gobj()) | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_BUTTON1_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK;
    attributes.cursor = gdk_cursor_new_from_name(gtk_widget_get_display(gobj()), "text");
    // The cursor can be null if the theme has no "text" cursor, and the flag is then left out. The
    // window keeps its own reference, so ours is dropped next.
    input_ = gdk_window_new(parent, &attributes, GDK_WA_X | GDK_WA_Y | (attributes.cursor ? GDK_WA_CURSOR : 0));
    if (attributes.cursor) g_object_unref(attributes.cursor);
    // Ties events on the input window to this widget; on_unrealize has to undo it before
    // destroying the window.
    gtk_widget_register_window(gobj(), input_);
}

void ParagraphFlow::on_unrealize() {
    if (input_) {
        gtk_widget_unregister_window(gobj(), input_);
        gdk_window_destroy(input_);
        input_ = nullptr;
    }
    Gtk::Widget::on_unrealize();
}

void ParagraphFlow::on_map() {
    Gtk::Widget::on_map();
    // A new GDK window starts hidden, so without this the flow would get no pointer events.
    if (input_) gdk_window_show(input_);
}

void ParagraphFlow::on_unmap() {
    if (input_) gdk_window_hide(input_);
    Gtk::Widget::on_unmap();
}

// The anchor is where the selection began and the focus is the end that moves, so dragging upwards
// puts the focus first. This returns them in document order without changing either.
std::pair<ParagraphFlow::Point, ParagraphFlow::Point> ParagraphFlow::ordered() const {
    const bool forward = anchor_.block < focus_.block || (anchor_.block == focus_.block && anchor_.index <= focus_.index);
    return forward ? std::make_pair(anchor_, focus_) : std::make_pair(focus_, anchor_);
}

// A plain click sets selected_ with both ends equal. That counts as no selection here, yet keeps
// the anchor for a later shift-click.
bool ParagraphFlow::hasSelection() const {
    if (!selected_) return false;
    const auto [from, to] = ordered();
    return from.block != to.block || from.index != to.index;
}

void ParagraphFlow::drawText(cairo_t* cr, std::size_t i) const {
    const Block& b = *blocks_[i];
    PangoLayout* layout = blockLayout(i);
    if (hasSelection()) {
        const auto [from, to] = ordered();
        if (i >= from.block && i <= to.block) {
            // For a selection from byte 4 of block 1 to byte 2 of block 3, block 1 is marked from
            // 4 to its end, block 2 whole and block 3 up to 2.
            const int start = i == from.block ? from.index : 0;
            const int end = i == to.block ? to.index : static_cast<int>(b.text.size());
            if (end > start) {
                const int ranges[] = {start, end};
                cairo_region_t* region = gdk_pango_layout_get_clip_region(layout, b.x, b.top, ranges, 1);
                // The colour is packed with alpha in the top byte, then red, green and blue. It is
                // painted before the text so that the text stays on top.
                const auto c = selectionColour_;
                cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
                gdk_cairo_region(cr, region);
                cairo_fill(cr);
                cairo_region_destroy(region);
            }
        }
    }
    gdk_cairo_set_source_rgba(cr, &ink_);
    cairo_move_to(cr, b.x, b.top);
    pango_cairo_show_layout(cr, layout);
}

void ParagraphFlow::drawBox(cairo_t* cr, const Box& box, double clipTop, double clipBottom) const {
    // Root items from deferredFrom_ on were not placed by the last layout, so their stored
    // positions may be old or still zero.
    const std::size_t end = &box == root_.get() ? std::min(deferredFrom_, box.items.size()) : box.items.size();
    for (std::size_t i = 0; i < end; ++i) {
        const Node& node = *box.items[i];
        if (node.y > clipBottom || node.y + node.height < clipTop) continue;
        switch (node.kind) {
            case Node::Kind::text: drawText(cr, node.index); break;
            case Node::Kind::picture: {
                const Picture& picture = *pictures_[node.index];
                const auto& area = picture.area;
                if (!picture.pixbuf || area.get_width() <= 0 || area.get_height() <= 0) break;
                cairo_save(cr);
                // Scales the image from its own size to its area, 800 wide into 400 being 0.5. The
                // save and restore around it keep the transform off the items that follow.
                cairo_translate(cr, area.get_x(), area.get_y());
                cairo_scale(cr, static_cast<double>(area.get_width()) / gdk_pixbuf_get_width(picture.pixbuf),
                            static_cast<double>(area.get_height()) / gdk_pixbuf_get_height(picture.pixbuf));
                gdk_cairo_set_source_pixbuf(cr, picture.pixbuf, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            }
            case Node::Kind::table: {
                if (node.columnX.empty()) break;
                const auto c = ruleColour_;
                cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
                // Undoes the steps of the layout: left is the x of the table's left rule and right
                // that of its last one.
                const int left = node.columnX.front() - kCellPadX - 1;
                const int right = node.columnX.back() + node.columnWidth.back() + kCellPadX;
                // One-pixel lines: above each row and below the last, and beside each row's cells.
                cairo_rectangle(cr, left, node.y, right - left + 1, 1);
                for (std::size_t r = 0; r < node.rows.size(); ++r) {
                    const int bottom = node.rowTop[r] + node.rowHeight[r];
                    cairo_rectangle(cr, left, bottom, right - left + 1, 1);
                    cairo_rectangle(cr, left, node.rowTop[r], 1, node.rowHeight[r]);
                    // Runs over the table's columns rather than the row's cells, so a short row
                    // still gets a complete grid.
                    for (std::size_t col = 0; col < node.columnX.size(); ++col) {
                        cairo_rectangle(cr, node.columnX[col] + node.columnWidth[col] + kCellPadX, node.rowTop[r], 1,
                                        node.rowHeight[r]);
                    }
                }
                // The rules are filled in one go before the cells are drawn, because drawing the
                // cells changes the cairo source colour.
                cairo_fill(cr);
                for (const auto& row : node.rows) {
                    for (const auto& cell : row) drawBox(cr, *cell, clipTop, clipBottom);
                }
                break;
            }
        }
    }
}

bool ParagraphFlow::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    // The last layout may have been for a width GTK only asked about, or content may have changed
    // since.
    if (get_allocated_width() != laidOutWidth_) heightFor(get_allocated_width());
    double clipTop = 0, clipBottom = 0, x1 = 0, x2 = 0;
    cairo_clip_extents(cr, &x1, &clipTop, &x2, &clipBottom);
    // Text without a colour of its own takes the widget's, looked up once a frame.
    gtk_style_context_get_color(gtk_widget_get_style_context(gobj()), gtk_widget_get_state_flags(gobj()), &ink_);
    drawBox(cr, *root_, clipTop, clipBottom);
    return false;
}

// The start of the given block. When a picture or empty cell comes after the last text, the index
// equals the block count and the end of the last block is used.
ParagraphFlow::Point ParagraphFlow::pointBefore(std::size_t block) const {
    if (block < blocks_.size()) return {block, 0};
    if (blocks_.empty()) return {};
    return {blocks_.size() - 1, static_cast<int>(blocks_.back()->text.size())};
}

ParagraphFlow::Point ParagraphFlow::pointIn(const Node& node, double x, double y) const {
    switch (node.kind) {
        case Node::Kind::picture: return pointBefore(node.firstBlock);
        case Node::Kind::text: {
            const std::size_t block = node.index;
            const Block& b = *blocks_[block];
            if (y < b.top) return {block, 0};
            if (y >= b.top + b.height) return {block, static_cast<int>(b.text.size())};
            int index = 0, trailing = 0;
            // Pango gives the byte where the character starts and how many characters to step past
            // it. A click on the right half of a two-byte character at byte 3 gives 3 and 1, so
            // the position becomes byte 5.
            pango_layout_xy_to_index(blockLayout(block), static_cast<int>((x - b.x) * PANGO_SCALE),
                                     static_cast<int>((y - b.top) * PANGO_SCALE), &index, &trailing);
            const char* text = b.text.c_str();
            const char* at = g_utf8_offset_to_pointer(text + index, trailing);
            return {block,
                    static_cast<int>(std::min<std::ptrdiff_t>(at - text, static_cast<std::ptrdiff_t>(b.text.size())))};
        }
        case Node::Kind::table: {
            // A table without text, or a point above it, gives the start of the first text at or
            // after the table's start.
            if (node.firstBlock == node.endBlock || y < node.y) return pointBefore(node.firstBlock);
            if (y >= node.y + node.height) {
                return {node.endBlock - 1, static_cast<int>(blocks_[node.endBlock - 1]->text.size())};
            }
            std::size_t r = 0;
            while (r + 1 < node.rows.size() && y >= node.rowTop[r + 1]) ++r;
            // The row search above stops at the last row starting at or above the point, so the
            // rule under a row belongs to that row. Columns work the same way, and the space right
            // of a short row goes to its last cell.
            const auto& row = node.rows[r];
            if (row.empty()) return pointBefore(node.firstBlock);
            std::size_t c = 0;
            while (c + 1 < row.size() && x >= node.columnX[c + 1] - kCellPadX) ++c;
            return pointIn(*row[c], x, y);
        }
    }
    return {};
}

ParagraphFlow::Point ParagraphFlow::pointIn(const Box& box, double x, double y) const {
    if (box.items.empty()) return pointBefore(box.firstBlock);
    // The last item whose top is above the point; above the first, the first.
    std::size_t i = 0;
    while (i + 1 < box.items.size() && y >= box.items[i + 1]->y) ++i;
    return pointIn(*box.items[i], x, y);
}

ParagraphFlow::Point ParagraphFlow::pointAt(double x, double y) const {
    if (blocks_.empty()) return {};
    // The point may lie below the shaping limit, where items have no current positions.
    const_cast<ParagraphFlow*>(this)->shapeAll();
    if (get_allocated_width() != laidOutWidth_) heightFor(get_allocated_width());
    // Above a block's top (in the gap before it) is its start; past the last block its end.
    return pointIn(*root_, x, y);
}

// Blocks and byte indexes out of range are clamped to the text, and the ends may come in either
// order. An index must fall on a character boundary, because it is used to cut the text.
void ParagraphFlow::select(std::size_t fromBlock, int fromIndex, std::size_t toBlock, int toIndex) {
    if (blocks_.empty()) return;
    const auto clampPoint = [this](std::size_t block, int index) {
        block = std::min(block, blocks_.size() - 1);
        return Point{block, std::clamp(index, 0, static_cast<int>(blocks_[block]->text.size()))};
    };
    anchor_ = clampPoint(fromBlock, fromIndex);
    focus_ = clampPoint(toBlock, toIndex);
    selected_ = true;
    takeSelection();
    queue_draw();
}

void ParagraphFlow::selectAll() {
    if (blocks_.empty()) return;
    select(0, 0, blocks_.size() - 1, static_cast<int>(blocks_.back()->text.size()));
}

void ParagraphFlow::clearSelection() {
    if (!selected_) return;
    // The two ends keep their values, but shift-click and hasSelection ignore them while this is
    // false.
    selected_ = false;
    queue_draw();
}

// A selection here clears the one another flow of the document held.
void ParagraphFlow::takeSelection() {
    // Without an owner the flow keeps its selection independent of other flows.
    if (!owner_) return;
    if (owner_->flow && owner_->flow != this) owner_->flow->clearSelection();
    owner_->flow = this;
}

// Selecting from byte 3 of "Hello" to byte 2 of a following "World" gives "lo", a newline and
// "Wo". Table cells are separate blocks, so each one's text starts a new line.
std::string ParagraphFlow::selectedText() const {
    if (!hasSelection()) return "";
    const auto [from, to] = ordered();
    std::string out;
    for (std::size_t i = from.block; i <= to.block; ++i) {
        const std::string& text = blocks_[i]->text;
        const int start = i == from.block ? from.index : 0;
        const int end = i == to.block ? to.index : static_cast<int>(text.size());
        if (i > from.block) out += '\n';
        if (end > start) out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    return out;
}

void ParagraphFlow::copySelection() {
    // Returns early so that copying nothing leaves the clipboard's contents in place.
    if (!hasSelection()) return;
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(selectedText());
}

// Pango's word marks are counted in characters and points in bytes, so the position is converted
// both ways. In "big cat" a point at byte 5 moves back to 4 and forward to 7, selecting "cat".
void ParagraphFlow::selectWordAt(const Point& point) {
    const Block& b = *blocks_[point.block];
    PangoLayout* layout = blockLayout(point.block);
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
    const char* text = b.text.c_str();
    const long chars = g_utf8_strlen(text, static_cast<gssize>(b.text.size()));
    long at = g_utf8_pointer_to_offset(text, text + point.index);
    long start = at, end = at;
    while (start > 0 && start < count && !attrs[start].is_word_start) --start;
    while (end < chars && end < count && !attrs[end].is_word_end) ++end;
    select(point.block, static_cast<int>(g_utf8_offset_to_pointer(text, start) - text), point.block,
           static_cast<int>(g_utf8_offset_to_pointer(text, end) - text));
}

bool ParagraphFlow::on_button_press_event(GdkEventButton* event) {
    if (blocks_.empty()) return false;
    if (!has_focus()) grab_focus();
    // Checked before the button number, because what opens a context menu depends on the platform
    // and may be a primary click with a modifier.
    if (gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event))) {
        showMenu(event);
        return true;
    }
    if (event->button != GDK_BUTTON_PRIMARY) return false;
    const Point point = pointAt(event->x, event->y);
    // GTK sends the ordinary presses first and then this event, so the word replaces the empty
    // selection they made. Clearing selecting_ keeps a small movement from dragging the word's end
    // away.
    if (event->type == GDK_2BUTTON_PRESS) {
        selectWordAt(point);
        selecting_ = false;
        return true;
    }
    if (event->type == GDK_3BUTTON_PRESS) {
        select(point.block, 0, point.block, static_cast<int>(blocks_[point.block]->text.size()));
        selecting_ = false;
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) return false;
    // Shift moves only the focus, extending from the existing anchor; any other press starts again
    // with both ends at the point.
    if (event->state & GDK_SHIFT_MASK && selected_) {
        focus_ = point;
    } else {
        anchor_ = focus_ = point;
    }
    selected_ = true;
    selecting_ = true;
    takeSelection();
    queue_draw();
    return true;
}

bool ParagraphFlow::on_motion_notify_event(GdkEventMotion* event) {
    if (!selecting_) return false;
    const Point point = pointAt(event->x, event->y);
    // Redraws only when the pointer has reached another text position, not on each motion event.
    if (point.block != focus_.block || point.index != focus_.index) {
        focus_ = point;
        queue_draw();
    }
    gdk_event_request_motions(event);
    return true;
}

bool ParagraphFlow::on_button_release_event(GdkEventButton* event) {
    if (event->button != GDK_BUTTON_PRIMARY || !selecting_) return false;
    selecting_ = false;
    // As a selectable label does: the selection is offered as the primary selection.
    if (hasSelection()) Gtk::Clipboard::get(GDK_SELECTION_PRIMARY)->set_text(selectedText());
    return true;
}

bool ParagraphFlow::on_key_press_event(GdkEventKey* event) {
    // Masked to the standard modifiers, so Caps Lock and Num Lock do not matter while Ctrl with
    // Shift does not match. Caps Lock can still change the key value, hence both letter cases
    // below.
    const bool control = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
    if (control && (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C || event->keyval == GDK_KEY_Insert)) {
        copySelection();
        return true;
    }
    if (control && (event->keyval == GDK_KEY_a || event->keyval == GDK_KEY_A)) {
        selectAll();
        return true;
    }
    return Gtk::Widget::on_key_press_event(event);
}

void ParagraphFlow::showMenu(GdkEventButton* event) {
    // Held as a member because the menu stays open after this method returns; opening another
    // replaces it.
    menu_ = std::make_unique<Gtk::Menu>();
    menu_->set_name("docx_text_menu");
    auto* copy = Gtk::manage(new Gtk::MenuItem("_Copy", true));
    copy->set_name("docx_text_copy");
    // Decided when the menu opens. Opening it does not move the selection, so Copy acts on what
    // was selected before.
    copy->set_sensitive(hasSelection());
    copy->signal_activate().connect([this] { copySelection(); });
    auto* all = Gtk::manage(new Gtk::MenuItem("Select _All", true));
    all->set_name("docx_text_select_all");
    all->signal_activate().connect([this] { selectAll(); });
    menu_->append(*copy);
    menu_->append(*all);
    menu_->attach_to_widget(*this);
    menu_->show_all();
    menu_->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

}  // namespace vondi
