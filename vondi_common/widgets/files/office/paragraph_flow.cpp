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

struct ParagraphFlow::Block {
    std::string markup;
    std::string text;
    PangoAttrList* attributes = nullptr;
    int indent = 0;
    int marginTop = 0;
    std::string kind;
    mutable PangoLayout* layout = nullptr;
    mutable int top = 0;
    mutable int height = 0;

    ~Block() {
        if (layout) g_object_unref(layout);
        if (attributes) pango_attr_list_unref(attributes);
    }
};

ParagraphFlow::ParagraphFlow(int width, std::uint32_t selection, std::shared_ptr<ParagraphSelectionOwner> owner)
    : width_(std::max(1, width)), selectionColour_(selection), owner_(std::move(owner)) {
    set_has_window(false);
    set_can_focus(true);
    set_name("docx_text");
}

ParagraphFlow::~ParagraphFlow() {
    if (owner_ && owner_->flow == this) owner_->flow = nullptr;
}

void ParagraphFlow::addBlock(const std::string& markup, int indent, int marginTop, std::string kind) {
    auto block = std::make_unique<Block>();
    block->markup = markup;
    block->indent = std::max(0, indent);
    block->marginTop = std::max(0, marginTop);
    block->kind = std::move(kind);
    char* text = nullptr;
    if (pango_parse_markup(markup.c_str(), -1, 0, &block->attributes, &text, nullptr, nullptr)) {
        block->text = text;
        g_free(text);
    } else {
        // Markup is built from escaped text, so this is a fault of ours: show the markup as text.
        block->text = markup;
    }
    blocks_.push_back(std::move(block));
    laidOutWidth_ = -1;
    queue_resize();
    if (accessible_) nameAccessible();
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

void ParagraphFlow::nameAccessible() const {
    std::string text;
    for (const auto& block : blocks_) {
        if (!text.empty()) text += '\n';
        text += block->text;
    }
    atk_object_set_name(accessible_, text.c_str());
}

const std::string& ParagraphFlow::blockText(std::size_t block) const { return blocks_.at(block)->text; }
const std::string& ParagraphFlow::blockMarkup(std::size_t block) const { return blocks_.at(block)->markup; }
const std::string& ParagraphFlow::blockKind(std::size_t block) const { return blocks_.at(block)->kind; }

PangoLayout* ParagraphFlow::blockLayout(std::size_t block) const {
    const Block& b = *blocks_.at(block);
    if (!b.layout) {
        // The widget's context: its font options and resolution, kept current by GTK; the
        // layout lays itself out again only when they change.
        b.layout = pango_layout_new(gtk_widget_get_pango_context(const_cast<GtkWidget*>(gobj())));
        pango_layout_set_text(b.layout, b.text.data(), static_cast<int>(b.text.size()));
        if (b.attributes) pango_layout_set_attributes(b.layout, b.attributes);
        pango_layout_set_wrap(b.layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(b.layout, std::max(1, width_ - b.indent) * PANGO_SCALE);
        ++layoutsMade_;
    }
    return b.layout;
}

int ParagraphFlow::heightFor(int width) const {
    width = std::max(width, 1);
    int y = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& b = *blocks_[i];
        PangoLayout* layout = blockLayout(i);
        const int wrap = std::max(1, width - b.indent) * PANGO_SCALE;
        if (pango_layout_get_width(layout) != wrap) pango_layout_set_width(layout, wrap);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        y += (i > 0 ? kBlockGap : 0) + b.marginTop;
        b.top = y;
        b.height = logical.height;
        y += logical.height;
    }
    laidOutWidth_ = width;
    laidOutHeight_ = y;
    return y;
}

Gdk::Rectangle ParagraphFlow::blockArea(std::size_t block) const {
    const Block& b = *blocks_.at(block);
    const int width = laidOutWidth_ > 0 ? laidOutWidth_ : width_;
    return Gdk::Rectangle(b.indent, b.top, std::max(1, width - b.indent), b.height);
}

Gtk::SizeRequestMode ParagraphFlow::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// The page's text width, unmeasured: measuring a wrapping text's minimum breaks it at every character.
void ParagraphFlow::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = width_; }

void ParagraphFlow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = width_;
}

void ParagraphFlow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = width == laidOutWidth_ ? laidOutHeight_ : heightFor(width);
}

void ParagraphFlow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    get_preferred_height_for_width_vfunc(width_, minimum, natural);
}

void ParagraphFlow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (allocation.get_width() != laidOutWidth_) heightFor(allocation.get_width());
    if (input_) {
        gdk_window_move_resize(input_, allocation.get_x(), allocation.get_y(), allocation.get_width(),
                               allocation.get_height());
    }
}

void ParagraphFlow::on_realize() {
    set_realized(true);
    GdkWindow* parent = gtk_widget_get_parent_window(gobj());
    gtk_widget_set_window(gobj(), GDK_WINDOW(g_object_ref(parent)));
    const auto allocation = get_allocation();
    GdkWindowAttr attributes{};
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_ONLY;
    attributes.x = allocation.get_x();
    attributes.y = allocation.get_y();
    attributes.width = allocation.get_width();
    attributes.height = allocation.get_height();
    attributes.event_mask = gtk_widget_get_events(gobj()) | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_BUTTON1_MOTION_MASK | GDK_POINTER_MOTION_HINT_MASK;
    attributes.cursor = gdk_cursor_new_from_name(gtk_widget_get_display(gobj()), "text");
    input_ = gdk_window_new(parent, &attributes, GDK_WA_X | GDK_WA_Y | (attributes.cursor ? GDK_WA_CURSOR : 0));
    if (attributes.cursor) g_object_unref(attributes.cursor);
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
    if (input_) gdk_window_show(input_);
}

void ParagraphFlow::on_unmap() {
    if (input_) gdk_window_hide(input_);
    Gtk::Widget::on_unmap();
}

std::pair<ParagraphFlow::Point, ParagraphFlow::Point> ParagraphFlow::ordered() const {
    const bool forward = anchor_.block < focus_.block || (anchor_.block == focus_.block && anchor_.index <= focus_.index);
    return forward ? std::make_pair(anchor_, focus_) : std::make_pair(focus_, anchor_);
}

bool ParagraphFlow::hasSelection() const {
    if (!selected_) return false;
    const auto [from, to] = ordered();
    return from.block != to.block || from.index != to.index;
}

bool ParagraphFlow::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    cairo_t* cr = context->cobj();
    if (get_allocated_width() != laidOutWidth_) heightFor(get_allocated_width());
    double clipTop = 0, clipBottom = 0, x1 = 0, x2 = 0;
    cairo_clip_extents(cr, &x1, &clipTop, &x2, &clipBottom);
    GdkRGBA ink;
    gtk_style_context_get_color(gtk_widget_get_style_context(gobj()), gtk_widget_get_state_flags(gobj()), &ink);
    const bool selection = hasSelection();
    const auto [from, to] = ordered();
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& b = *blocks_[i];
        if (b.top > clipBottom || b.top + b.height < clipTop) continue;
        PangoLayout* layout = blockLayout(i);
        if (selection && i >= from.block && i <= to.block) {
            const int start = i == from.block ? from.index : 0;
            const int end = i == to.block ? to.index : static_cast<int>(b.text.size());
            if (end > start) {
                const int ranges[] = {start, end};
                cairo_region_t* region = gdk_pango_layout_get_clip_region(layout, b.indent, b.top, ranges, 1);
                const auto c = selectionColour_;
                cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
                gdk_cairo_region(cr, region);
                cairo_fill(cr);
                cairo_region_destroy(region);
            }
        }
        gdk_cairo_set_source_rgba(cr, &ink);
        cairo_move_to(cr, b.indent, b.top);
        pango_cairo_show_layout(cr, layout);
    }
    return false;
}

ParagraphFlow::Point ParagraphFlow::pointAt(double x, double y) const {
    if (blocks_.empty()) return {};
    if (get_allocated_width() != laidOutWidth_) heightFor(get_allocated_width());
    // Above a block's top (in the gap before it) is its start; past the last block its end.
    std::size_t block = 0;
    while (block + 1 < blocks_.size() && y >= blocks_[block + 1]->top) ++block;
    const Block& b = *blocks_[block];
    if (y < b.top) return {block, 0};
    if (y >= b.top + b.height) return {block, static_cast<int>(b.text.size())};
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(blockLayout(block), static_cast<int>((x - b.indent) * PANGO_SCALE),
                             static_cast<int>((y - b.top) * PANGO_SCALE), &index, &trailing);
    const char* text = b.text.c_str();
    const char* at = g_utf8_offset_to_pointer(text + index, trailing);
    return {block, static_cast<int>(std::min<std::ptrdiff_t>(at - text, static_cast<std::ptrdiff_t>(b.text.size())))};
}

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
    selected_ = false;
    queue_draw();
}

// A selection here clears the one another flow of the document held.
void ParagraphFlow::takeSelection() {
    if (!owner_) return;
    if (owner_->flow && owner_->flow != this) owner_->flow->clearSelection();
    owner_->flow = this;
}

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
    if (!hasSelection()) return;
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(selectedText());
}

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
    if (gdk_event_triggers_context_menu(reinterpret_cast<GdkEvent*>(event))) {
        showMenu(event);
        return true;
    }
    if (event->button != GDK_BUTTON_PRIMARY) return false;
    const Point point = pointAt(event->x, event->y);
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
    menu_ = std::make_unique<Gtk::Menu>();
    menu_->set_name("docx_text_menu");
    auto* copy = Gtk::manage(new Gtk::MenuItem("_Copy", true));
    copy->set_name("docx_text_copy");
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
