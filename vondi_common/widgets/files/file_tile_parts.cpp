/*
 * Builds the small GTK widgets a tile row or card is made of, each factory reading its colours and
 * text styles from tileTheme at the moment it is called. To keep the widget count low, chips and
 * buttons paint their own background, glyph or text in on_draw instead of holding children, so
 * they also answer GTK's size requests for what they paint. TileWidthSwitch and TileStack are the
 * two containers: one flips its registered widgets between wide and narrow during allocation, the
 * other layers widgets over a base that alone decides the size. Factories return Gtk::manage'd
 * widgets, which belong to the container they are later put in. The concrete chip and button
 * classes are private here, so callers change or read them through tileShowTypeChip,
 * tileGlyphButtonSlot and tileButtonText.
 */
#include "vondi_common/widgets/files/file_tile_parts.h"

#include "engine/async/future.h"
#include "plugins/clipboard/client/clipboard.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/tile_check.h"
#include "vondi_common/widgets/files/tile_text_field.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace vondi {

namespace {

// Both parameters are taken by value because the coroutine frame must own them: the button that
// started the copy may be gone before the clipboard answers.
engine::Future<void> copyId(std::string id, std::function<void(std::string)> onMessage) {
    try {
        co_await clipboard::setText(std::move(id));
    } catch (const std::exception&) {
        // No clipboard (no display): nothing was copied, so nothing is said.
        co_return;
    }
    // Reached only when setText finished without throwing, so the message is never shown for a
    // failed copy.
    if (onMessage) onMessage("UID copied");
}

// A chip that is its label, painting its own rounded tint: no stylesheet of
// its own (a widget with one is styled apart from its siblings) and no box.
class TileChipLabel : public Gtk::Label {
public:
    // The look is set before any text. Horizontal padding of 6 goes through the deprecated GtkMisc
    // call, hence the silenced warnings, and the size request fixes a least height of 18 while
    // leaving the width to the text.
    explicit TileChipLabel(const BoxDecoration& decoration) {
        setDecoration(decoration);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gtk_misc_set_padding(GTK_MISC(gobj()), 6, 0);
        G_GNUC_END_IGNORE_DEPRECATIONS
        set_size_request(-1, 18);
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);
    }

    // Copies what it needs out of the decoration, so a temporary may be passed. A missing fill or
    // border becomes transparent, which on_draw skips, and the top left radius stands for all four
    // corners, 8 if none is given. Only a redraw is queued, since none of these values changes the
    // chip's size.
    void setDecoration(const BoxDecoration& decoration) {
        fill_ = decoration.color.value_or(kTransparent);
        border_ = decoration.border ? decoration.border->color : kTransparent;
        borderWidth_ = decoration.border ? decoration.border->width : 0;
        radius_ = decoration.borderRadius ? decoration.borderRadius->topLeft : 8;
        queue_draw();
    }

protected:
    // Paints back to front: fill, border, then the label's own text. Calling the base first would
    // put the tint over the letters.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        auto path = [&](double inset) {
            // The radius is held to half the shorter side, then reduced by the inset so the border
            // stays parallel to the fill's edge. On a 40 by 18 chip a radius of 8 stays 8, one of
            // 20 becomes 9 (round ends), and a 1 px border at inset 0.5 uses 7.5.
            const double r = std::max(0.0, std::min({radius_, w / 2, h / 2}) - inset);
            // Starts afresh so that cairo draws no line from an earlier point to the first arc.
            // The arcs then run clockwise from the top right, and cairo adds the straight edges
            // between them.
            cr->begin_new_sub_path();
            cr->arc(w - inset - r, inset + r, r, -M_PI / 2, 0);
            cr->arc(w - inset - r, h - inset - r, r, 0, M_PI / 2);
            cr->arc(inset + r, h - inset - r, r, M_PI / 2, M_PI);
            cr->arc(inset + r, inset + r, r, M_PI, 3 * M_PI / 2);
            cr->close_path();
        };
        auto source = [&](Argb c) {
            cr->set_source_rgba(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0);
        };
        if (alphaOf(fill_) > 0) {
            path(0);
            source(fill_);
            cr->fill();
        }
        if (borderWidth_ > 0 && alphaOf(border_) > 0) {
            // A stroke is centred on its path, so moving the path in by half the width keeps the
            // whole border inside the allocation.
            path(borderWidth_ / 2);
            cr->set_line_width(borderWidth_);
            source(border_);
            cr->stroke();
        }
        return Gtk::Label::on_draw(cr);
    }

private:
    Argb fill_ = kTransparent;
    Argb border_ = kTransparent;
    double borderWidth_ = 0;
    double radius_ = 8;
};

Gtk::Label* tileChip(const std::string& text, const TextStyle& style, Argb color, const BoxDecoration& decoration,
                     const char* name) {
    auto* label = Gtk::manage(new TileChipLabel(decoration));
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_single_line_mode(true);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // Together with the ellipsis this lets the label shrink to about one character, so a long chip
    // gives up width before the row overflows.
    label->set_width_chars(1);
    label->set_xalign(0);
    setLabelTextStyle(*label, style, color);
    return label;
}

// A flat button that paints its one glyph itself: no icon widget inside it,
// so a page of tiles styles, lays out and draws one widget a button fewer.
class TileGlyphButton : public DocFlatButton {
public:
    // The glyph's label is its code point in hex, "U+E18E" for 0xE18E. Even eight hex digits with
    // the prefix and the terminator take 11 bytes, so the buffer of 16 is enough.
    TileGlyphButton(char32_t glyph, int size, Argb color)
        : glyph_{kLucideFamily, "", "LucideIcons", glyph, size, "lucide-icon"}, color_(color) {
        char label[16];
        std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(glyph));
        glyph_.label = label;
    }

    // Takes width of its row (an action's slot) and draws itself centred in it.
    void setSlotWidth(int width) {
        slotWidth_ = width;
        queue_resize();
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        ownWidth(minimum, natural);
        minimum = std::max(minimum, slotWidth_);
        natural = std::max(natural, slotWidth_);
    }
    // Shrinks a slot-wide allocation back to the button's own width and centres it, so the frame
    // and the click area don't stretch over the slot. With an own width of 24 in a slot of 40, x
    // moves by 8 and the width becomes 24.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        if (slotWidth_ > 0) {
            int minimum = 0;
            int natural = 0;
            ownWidth(minimum, natural);
            const int width = std::min(natural, allocation.get_width());
            allocation.set_x(allocation.get_x() + (allocation.get_width() - width) / 2);
            allocation.set_width(width);
        }
        DocFlatButton::on_size_allocate(allocation);
    }
    // The button has no child, so the base request covers only its frame and padding; the glyph's
    // size has to be added here or it would get no room.
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_height_vfunc(minimum, natural);
        minimum += glyph_.size;
        natural += glyph_.size;
    }
    // The glyph is as tall at any width, so the width is ignored.
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    // The base draws the background and frame first, and the glyph goes over them, placed by the
    // button's full allocated size.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        Gtk::Button::on_draw(cr);
        setSourceArgb(cr->cobj(), color_);
        paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(), glyph_, get_allocated_width(), get_allocated_height());
        return true;
    }

private:
    // Width without the slot. It is kept apart from the preferred width because on_size_allocate
    // needs the real size to centre, not the one widened to the slot.
    void ownWidth(int& minimum, int& natural) const {
        Gtk::Button::get_preferred_width_vfunc(minimum, natural);
        minimum += glyph_.size;
        natural += glyph_.size;
    }

    IconGlyph glyph_;
    Argb color_;
    int slotWidth_ = 0;
};

// A flat button that paints its one line of plain text itself, cut with an
// ellipsis to its width: no label inside it (one widget a tile fewer).
class TileTextButton : public DocFlatButton {
public:
    // The style's own colour is cleared so that ink_, set as the cairo source in on_draw, is what
    // colours the text.
    TileTextButton(std::string text, const TextStyle& style, Argb ink) : text_(std::move(text)), style_(style), ink_(ink) {
        style_.color.reset();
    }
    const std::string& text() const { return text_; }

protected:
    // Asks for the whole text but accepts 24 px of it: a text 200 wide adds 24 to the minimum and
    // 200 to the natural width, while one 15 wide adds 15 to both.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_width_vfunc(minimum, natural);
        // Gives way to the row's fixed columns, as an ellipsised label does.
        minimum += std::min(kLeastWidth, measure().first);
        natural += measure().first;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Button::get_preferred_height_vfunc(minimum, natural);
        minimum += measure().second;
        natural += measure().second;
    }
    // The text stays on one line and is cut, not wrapped, so its height doesn't depend on the
    // width.
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        Gtk::Button::on_draw(cr);
        int frameW = 0;
        int frameNatural = 0;
        int frameH = 0;
        int frameHNatural = 0;
        // With no child inside, the base button's minimum size is its frame and padding alone,
        // which is what must be taken off the allocation to find the room for text.
        Gtk::Button::get_preferred_width_vfunc(frameW, frameNatural);
        Gtk::Button::get_preferred_height_vfunc(frameH, frameHNatural);
        const int room = std::max(1, get_allocated_width() - frameW);
        const auto [width, height] = measure();
        // Pango takes widths in its own units, hence the scale. With 100 allocated and a frame of
        // 16 the room is 84: a text 120 wide is limited to 84 and gets an ellipsis, one 60 wide
        // gets -1, meaning no limit.
        layout_->set_width(width > room ? room * PANGO_SCALE : -1);
        setSourceArgb(cr->cobj(), ink_);
        // Half the frame's width is the left padding, and rounding down keeps the text on a whole
        // pixel vertically so it isn't blurred.
        cr->move_to(frameW / 2, std::floor((get_allocated_height() - height) / 2.0));
        layout_->show_in_cairo_context(cr);
        return true;
    }
    void on_style_updated() override {
        DocFlatButton::on_style_updated();
        // Shaped again with the new font on the next measure.
        layout_.reset();
    }
    // With no label inside, assistive technology would find no text here, so the painted text is
    // given as the accessible name.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override {
        auto accessible = DocFlatButton::get_accessible_vfunc();
        if (accessible) accessible->set_name(text_);
        return accessible;
    }

private:
    static constexpr int kLeastWidth = 24;

    // Shapes the text once and caches both layout and size; an empty layout_ is the sign to do it
    // again. The size is read while the layout has no width limit, so it stays that of the full
    // text even after on_draw narrows the same layout. Otherwise a button once cut short would
    // never ask for its full width again.
    std::pair<int, int> measure() const {
        if (!layout_) {
            layout_ = const_cast<TileTextButton*>(this)->create_pango_layout(text_);
            layout_->set_single_paragraph_mode(true);
            layout_->set_ellipsize(Pango::ELLIPSIZE_END);
            PangoAttrList* attributes = pango_attr_list_new();
            insertTextStyle(attributes, style_, std::nullopt);
            pango_layout_set_attributes(layout_->gobj(), attributes);
            pango_attr_list_unref(attributes);
            layout_->get_pixel_size(size_.first, size_.second);
        }
        return size_;
    }

    std::string text_;
    TextStyle style_;
    Argb ink_;
    mutable Glib::RefPtr<Pango::Layout> layout_;
    mutable std::pair<int, int> size_{0, 0};
};

}  // namespace

TileWidthSwitch::TileWidthSwitch() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

// Only registers the widget; packing it somewhere in the row is up to the caller. The switch keeps
// a bare pointer, so the widget must stay alive for as long as the row can be allocated.
void TileWidthSwitch::addWideOnly(Gtk::Widget& widget) {
    // Keeps a show_all on a parent from revealing widgets that the current layout hides.
    widget.set_no_show_all(true);
    widget.set_visible(!narrow_);
    wideOnly_.push_back(&widget);
}

void TileWidthSwitch::addNarrowOnly(Gtk::Widget& widget) {
    widget.set_no_show_all(true);
    widget.set_visible(narrow_);
    narrowOnly_.push_back(&widget);
}

void TileWidthSwitch::addSwitched(TileTextField& field) {
    // The field is brought to the current layout at once, because apply runs only when the layout
    // changes.
    field.setNarrow(narrow_);
    switched_.push_back(&field);
}

void TileWidthSwitch::apply(bool narrow) {
    narrow_ = narrow;
    for (auto* widget : wideOnly_) widget->set_visible(!narrow);
    for (auto* widget : narrowOnly_) widget->set_visible(narrow);
    for (auto* field : switched_) field->setNarrow(narrow);
}

// The row flips at its own width, not the window's: 659 is narrow and 660 is wide. The change is
// made before the base allocates, so Box places the widgets that belong to the new layout, and it
// is skipped when nothing flips so that visibility isn't touched on every allocation.
void TileWidthSwitch::on_size_allocate(Gtk::Allocation& allocation) {
    const bool narrow = allocation.get_width() < kTileNarrowBelow;
    if (narrow != narrow_) apply(narrow);
    Gtk::Box::on_size_allocate(allocation);
}

TileStack::TileStack() {
    // The stack draws nothing of its own and shares its parent's window, so a new allocation
    // needn't repaint all of it.
    set_has_window(false);
    set_redraw_on_allocate(false);
}

TileStack::~TileStack() = default;

// The base goes to the front whenever it is set, even after widgets were laid over, since the size
// requests read the front child and later children lie above it. Until a base is set, the first
// widget added by addOver holds that place.
void TileStack::setBase(Gtk::Widget& base) {
    base.set_parent(*this);
    children_.insert(children_.begin(), &base);
}

void TileStack::addOver(Gtk::Widget& widget) {
    widget.set_parent(*this);
    children_.push_back(&widget);
}

Gtk::SizeRequestMode TileStack::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// This and the other three requests ask the front child alone, so a badge larger than the base
// doesn't make the stack grow. An empty stack or a hidden base asks for 0.
void TileStack::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (!children_.empty() && children_.front()->get_visible()) children_.front()->get_preferred_width(minimum, natural);
}

void TileStack::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    if (!children_.empty() && children_.front()->get_visible()) children_.front()->get_preferred_height(minimum, natural);
}

void TileStack::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (!children_.empty() && children_.front()->get_visible())
        children_.front()->get_preferred_height_for_width(width, minimum, natural);
}

void TileStack::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    minimum = natural = 0;
    if (!children_.empty() && children_.front()->get_visible())
        children_.front()->get_preferred_width_for_height(height, minimum, natural);
}

void TileStack::on_size_allocate(Gtk::Allocation& allocation) {
    // Having no window, the stack hands its children the same coordinates it was given, without
    // starting again from 0, 0.
    set_allocation(allocation);
    // Each child is given the whole stack: GTK places it inside by its own
    // alignment and margins (the base fills it).
    for (auto* child : children_) {
        if (!child->get_visible()) continue;
        int minimum = 0;
        int natural = 0;
        // The results are dropped on purpose: GTK expects a widget's size to be asked for before
        // it is allocated, and warns otherwise.
        child->get_preferred_width(minimum, natural);
        child->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
        Gtk::Allocation whole = allocation;
        child->size_allocate(whole);
    }
}

// GTK reaches the children through this, for drawing as well as for destroying them, so the order
// of children_ is also the order in which they are layered. There are no internal children, so the
// flag is ignored.
void TileStack::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // A copy: the callback may remove the child it is given.
    const auto children = children_;
    for (auto* child : children) callback(GTK_WIDGET(child->gobj()), data);
}

void TileStack::on_add(Gtk::Widget* widget) { addOver(*widget); }

void TileStack::on_remove(Gtk::Widget* widget) {
    auto at = std::find(children_.begin(), children_.end(), widget);
    if (at == children_.end()) return;
    // Read before unparent, which may drop the last reference and delete the widget; after that
    // only its place in the vector is used.
    const bool visible = widget->get_visible();
    widget->unparent();
    children_.erase(at);
    if (visible) queue_resize();
}

// Accepts a widget of any type however many are already there, unlike a container that is full
// after one child.
GType TileStack::child_type_vfunc() const { return Gtk::Widget::get_type(); }

// One box is created on the first call and kept for the life of the process, so GTK must be
// initialised by then. It is never put into a parent and therefore stays outside every scope.
const AppThemeData& tileTheme() {
    // A widget outside every provided scope reads the new-widget theme.
    static Gtk::Box* probe = new Gtk::Box();
    return appThemeOf(*probe);
}

namespace {

TileCheck* makeTileCheck(bool selected, std::optional<Argb> backdrop, std::function<void(bool)> onSelectedChanged) {
    auto* box = Gtk::manage(new TileCheck(selected, backdrop));
    box->set_name("tile_checkbox");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_START);
    // Connected after construction, so the initial value isn't reported. The box may be captured
    // as a bare pointer because the handler belongs to the box's own signal and goes with it.
    box->signal_toggled().connect([box, onSelectedChanged = std::move(onSelectedChanged)] {
        if (onSelectedChanged) onSelectedChanged(box->get_active() && !box->get_inconsistent());
    });
    return box;
}

}  // namespace

TileCheck* tileCheckbox(bool selected, std::function<void(bool)> onSelectedChanged) {
    return makeTileCheck(selected, std::nullopt, std::move(onSelectedChanged));
}

// Alignment and margins do the placing, so the check needs a parent that offers its whole area and
// honours them, as TileStack does. The start alignment replaces the centred one from
// makeTileCheck.
TileCheck* tileCardCheckbox(bool selected, std::function<void(bool)> onSelectedChanged) {
    auto* check = makeTileCheck(selected, withOpacity(tileTheme().colorScheme.surface, 0.86), std::move(onSelectedChanged));
    check->set_valign(Gtk::ALIGN_START);
    check->set_margin_top(4);
    check->set_margin_start(4);
    return check;
}

Gtk::Label* tileText(const std::string& text, const TextStyle& style, Argb color, int lines, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // The line limit works only with both wrapping and an ellipsis on. Breaking inside words as
    // well lets a long file name without spaces fill the second line. Any count below 2 gives a
    // single line.
    if (lines > 1) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label->set_lines(lines);
    } else {
        label->set_single_line_mode(true);
    }
    // Ellipsised texts give way to the row's fixed columns.
    label->set_width_chars(1);
    setLabelTextStyle(*label, style, color);
    return label;
}

Gtk::Label* tileSecondaryText(const std::string& text, const char* name) {
    const AppThemeData& theme = tileTheme();
    return tileText(text, theme.textTheme.bodySmall, withOpacity(theme.colorScheme.onSurface, 0.55), 1, name);
}

// Callers must check the result for null before packing it.
Gtk::Widget* tileOwnerChip(const std::string& label, bool ownerIsTask) {
    if (label.empty()) return nullptr;
    const AppThemeData& theme = tileTheme();
    const AppSemanticColors colors = semanticColors(theme);
    const Argb color = ownerIsTask ? colors.info : colors.statusReview;
    return tileChip(label, theme.textTheme.labelSmall.withWeight(600), color, dec(theme)->tintedSurface(color),
                    "tile_owner_chip");
}

TileText tileSecondaryPart(const std::string& text, const char* name) {
    const AppThemeData& theme = tileTheme();
    return {.name = name,
            .text = text,
            .style = theme.textTheme.bodySmall,
            .ink = withOpacity(theme.colorScheme.onSurface, 0.55)};
}

// Takes the chip's look apart into plain values with the same fallbacks as
// TileChipLabel::setDecoration, so a change there belongs here too. An empty label isn't turned
// away as in tileOwnerChip; it gives a part with empty text.
TileText tileOwnerChipPart(const std::string& label, bool ownerIsTask) {
    const AppThemeData& theme = tileTheme();
    const AppSemanticColors colors = semanticColors(theme);
    const Argb color = ownerIsTask ? colors.info : colors.statusReview;
    const BoxDecoration decoration = dec(theme)->tintedSurface(color);
    TileText chip{.name = "tile_owner_chip",
                  .text = label,
                  .style = theme.textTheme.labelSmall.withWeight(600),
                  .ink = color,
                  .fill = decoration.color.value_or(kTransparent)};
    if (decoration.border) {
        chip.border = decoration.border->color;
        chip.borderWidth = decoration.border->width;
    }
    chip.radius = decoration.borderRadius ? decoration.borderRadius->topLeft : 8;
    return chip;
}

Gtk::Widget* tileTypeChip(const std::string& label, Argb color, const char* name) {
    const AppThemeData& theme = tileTheme();
    auto* chip = tileChip(label, theme.textTheme.labelSmall.withWeight(600), color, dec(theme)->tintedSurface(color), name);
    // Undoes the ellipsis tileChip sets, so a type label asks for its full width and is never cut.
    chip->set_ellipsize(Pango::ELLIPSIZE_NONE);
    return chip;
}

// Lets a tile be reused for another file without building a new chip. Any TileChipLabel passes the
// cast, so a chip from tileOwnerChip is restyled as well.
bool tileShowTypeChip(Gtk::Widget& chip, const std::string& label, Argb color) {
    auto* drawn = dynamic_cast<TileChipLabel*>(&chip);
    if (!drawn) return false;
    const AppThemeData& theme = tileTheme();
    // Setting the same text again would cost a new layout for nothing.
    if (drawn->get_text() != label) drawn->set_text(label);
    setLabelTextStyle(*drawn, theme.textTheme.labelSmall.withWeight(600), color);
    drawn->setDecoration(dec(theme)->tintedSurface(color));
    return true;
}

Gtk::Widget* tileUidLine(const std::string& id, std::function<void(std::string)> onMessage) {
    const AppThemeData& theme = tileTheme();
    TextStyle style = theme.textTheme.bodySmall;
    style.fontFamily = "monospace";
    auto* button = Gtk::manage(new TileTextButton("UID: " + id, style, withOpacity(theme.colorScheme.onSurface, 0.55)));
    button->set_name("tile_uid");
    button->set_halign(Gtk::ALIGN_START);
    // The handler keeps its own id and callback and copies them into each call, so the line can be
    // clicked repeatedly.
    button->signal_clicked().connect([id, onMessage = std::move(onMessage)] { engine::unawaited(copyId(id, onMessage)); });
    return button;
}

// The text is painted, so it is found neither in a label child nor in the button's label property;
// this is the way to read it.
std::optional<std::string> tileButtonText(const Gtk::Widget& button) {
    if (const auto* drawn = dynamic_cast<const TileTextButton*>(&button)) return drawn->text();
    return std::nullopt;
}

Gtk::Button* tileGlyphButton(char32_t glyph, int size, Argb color, const std::string& tooltip, const char* name,
                             std::function<void()> onClick) {
    auto* button = Gtk::manage(new TileGlyphButton(glyph, size, color));
    button->set_name(name);
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_valign(Gtk::ALIGN_CENTER);
    if (!tooltip.empty()) button->set_tooltip_text(tooltip);
    button->signal_clicked().connect([onClick = std::move(onClick)] { runDocCallback(onClick); });
    return button;
}

// A button of another kind is left as it is, without a sign to the caller.
void tileGlyphButtonSlot(Gtk::Button& button, int width) {
    if (auto* glyph = dynamic_cast<TileGlyphButton*>(&button)) glyph->setSlotWidth(width);
}

Gtk::Widget* tileGlyphSurface(char32_t glyph, int size, Argb glyphColor, Argb fill, const char* name) {
    auto* surface = Gtk::manage(new DocBox(Gtk::ORIENTATION_VERTICAL));
    surface->set_name(name);
    surface->setLook({.fill = fill});
    auto* icon = docIcon(glyph, size, glyphColor);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    // Expand and fill give the icon the whole surface, inside which its own centring can take
    // effect.
    surface->pack_start(*icon, true, true);
    return surface;
}

Gtk::Box* tileSlot(int width, const char* name) {
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    slot->set_name(name);
    // The width is a minimum that holds while the slot is empty; wider content would still stretch
    // it. The height is left to the content.
    slot->set_size_request(width, -1);
    return slot;
}

}  // namespace vondi
