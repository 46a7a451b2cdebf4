/*
 * Builds a record card that takes one of three shapes (rich tile, one-line row, stacked card) to
 * suit its width. The constructor makes the lasting parts; arrange() takes them out of the old
 * shape, styles them and hands them as lines to the body, a container that measures and places
 * them and paints the accent bar. A new width that calls for another shape queues arrange() on an
 * idle turn. showRecord() puts another record into the existing parts, or refuses before it has
 * changed anything. Parts are shared through member pointers, so one that is deleted must be
 * cleared there too.
 */
#include "vondi_common/widgets/entity_list/entity_card.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/entity_list/entity_card_dates.h"
#include "vondi_common/utils/date_patterns.h"

#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/lucide_icons.h"

#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace vondi {

namespace {

constexpr int kAccentWidth = 4;

// Margins around a part. start and end follow the text direction, as GTK's own margins do.
struct Space {
    int start = 0, top = 0, end = 0, bottom = 0;
};

// Replaces the top byte and keeps the colour: 0xFF3F51B5 with alpha 160 gives 0xA03F51B5. The
// alpha has to be within 0 to 255.
Argb withAlpha(Argb color, int alpha) { return (color & 0x00FFFFFFu) | (static_cast<Argb>(alpha) << 24); }

// Takes part from wherever it is and packs it into box with exactly this space around it.
void place(Gtk::Widget& part, Gtk::Box& box, Space space, bool expand = false, bool atEnd = false) {
    // The reference keeps the part alive while it has no parent, since leaving the old one may
    // drop the last reference to it.
    part.reference();
    if (auto* parent = part.get_parent()) parent->remove(part);
    part.set_margin_start(space.start);
    part.set_margin_top(space.top);
    part.set_margin_end(space.end);
    part.set_margin_bottom(space.bottom);
    if (atEnd) {
        box.pack_end(part, expand, expand);
    } else {
        box.pack_start(part, expand, expand);
    }
    part.unreference();
}

// part with exactly this space around it, for the card's body to place.
Gtk::Widget& spaced(Gtk::Widget& part, Space space) {
    // All four sides are set, so margins left over from the part's previous shape cannot add up
    // with the new ones.
    part.set_margin_start(space.start);
    part.set_margin_top(space.top);
    part.set_margin_end(space.end);
    part.set_margin_bottom(space.bottom);
    return part;
}

Gtk::Box* newBox(Gtk::Orientation orientation, const char* name) {
    auto* box = Gtk::manage(new Gtk::Box(orientation, 0));
    box->set_name(name);
    return box;
}

// The card's Lucide icon in its accent colour; another record's icon and
// colour are drawn in the same widget.
class EntityCardIcon : public Gtk::DrawingArea {
public:
    EntityCardIcon(char32_t codePoint, int size, Argb color) : size_(size) {
        // Without a window of its own the icon draws straight onto its parent's, so the card's
        // background stays visible behind the glyph.
        set_has_window(false);
        set_size_request(size, size);
        get_style_context()->add_class("lucide-icon");
        setGlyph(codePoint, color);
    }
    void setGlyph(char32_t codePoint, Argb color) {
        // Returning early saves a redraw when a reused card gets a record with the same icon and
        // colour.
        if (codePoint == codePoint_ && color == color_) return;
        codePoint_ = codePoint;
        color_ = color;
        // Sixteen bytes are enough for the longest label: two signs, eight hex digits and the
        // closing zero. 0xE0F5 becomes "U+E0F5".
        char label[16];
        std::snprintf(label, sizeof label, "U+%04X", static_cast<unsigned>(codePoint));
        label_ = label;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        cr->set_source_rgba(redOf(color_) / 255.0, greenOf(color_) / 255.0, blueOf(color_) / 255.0, alphaOf(color_) / 255.0);
        paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(), IconGlyph{kLucideFamily, label_, "LucideIcons", codePoint_, size_, "lucide-icon"},
                       get_allocated_width(), get_allocated_height());
        return true;
    }

private:
    int size_;
    char32_t codePoint_ = 0;
    Argb color_ = 0;
    std::string label_;
};

}  // namespace

// The card's content: draws the accent bar beside its children and lays them
// out itself in lines, one above the other, so a shape needs no boxes of its
// own for its rows (each costs GTK a style and a layout pass in every card).
// A container of our own that owns its children in order, as a box does.
class OwnedChildren : public Gtk::Container {
public:
    OwnedChildren() { set_has_window(false); }
    // Deleted before its children: they go with it, as a box's would.
    ~OwnedChildren() override {
        // The list is emptied before the first child goes, so a walk over the container during the
        // deletions finds nothing instead of a widget already freed.
        const auto children = std::move(children_);
        children_.clear();
        for (auto* child : children) {
            child->unparent();
            delete child;
        }
    }

protected:
    // A child is leaving: drop what else refers to it.
    virtual void forget(Gtk::Widget*) {}

    GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // Walks a copy because the callback may remove the child it is given, which would change
        // the list under the loop.
        for (auto* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
    }
    void on_add(Gtk::Widget* child) override {
        // The new child goes to the end, so the order of adding is the order in which GTK walks
        // the children.
        children_.push_back(child);
        child->set_parent(*this);
        queue_resize();
    }
    // A widget that is not a child is ignored. Visibility is read before the child is unparented,
    // and a hidden one needs no new layout, as it took no room.
    void on_remove(Gtk::Widget* child) override {
        auto at = std::find(children_.begin(), children_.end(), child);
        if (at == children_.end()) return;
        const bool visible = child->get_visible();
        children_.erase(at);
        forget(child);
        child->unparent();
        if (visible) queue_resize();
    }

    std::vector<Gtk::Widget*> children_;
};

// Keeps two views of the same widgets: children_ holds them for GTK, lines_ says where they go.
// Measuring and placing go by lines_, so a widget in it must also be a child, which setLines and
// forget see to.
class EntityCardBody : public OwnedChildren {
public:
    // A widget's part in its line. Items that expand share the room left over after all have been
    // given their natural widths.
    struct Item {
        Gtk::Widget* widget;
        bool expand = false;
        // Placed from the line's right end, as a box's pack_end.
        bool atEnd = false;
    };
    // Items side by side. gapAbove counts for the first line too, on top of the body's padding.
    struct Line {
        std::vector<Item> items;
        int gapAbove = 0;
        // Kept at the bottom when the body is taller than its lines.
        bool atBottom = false;
    };

    EntityCardBody() { set_name("entity-card-body"); }

    // These lines inside pad; their widgets become the body's children.
    void setLines(std::vector<Line> lines, Space pad) {
        // The widgets must not be the body's children yet: removing one from the body would call
        // forget, which erases from the very items this loop walks. arrange() detaches its parts
        // beforehand for that reason.
        lines_ = std::move(lines);
        pad_ = pad;
        for (const Line& line : lines_) {
            for (const Item& item : line.items) {
                item.widget->reference();
                if (auto* parent = item.widget->get_parent()) parent->remove(*item.widget);
                add(*item.widget);
                item.widget->unreference();
            }
        }
        queue_resize();
    }
    // The last widget of the first line (the list row's end).
    Gtk::Widget* lastOfFirstLine() const {
        return lines_.empty() || lines_.front().items.empty() ? nullptr : lines_.front().items.back().widget;
    }

    void setBar(EntityCardForm form, Argb color) {
        // The bar takes no part in the layout, so a new shape or colour needs a redraw and no
        // resize.
        if (form == form_ && color == color_) return;
        form_ = form;
        color_ = color;
        queue_draw();
    }

    // The bar in this widget's allocation: full height in the rich tile, 4 px
    // below the top in the stacked card, 48 px centred in the list row.
    Gdk::Rectangle bar() const {
        const int h = get_allocated_height();
        switch (form_) {
            case EntityCardForm::richGrid: return {0, 0, kAccentWidth, h};
            // The max keeps the height from going below zero in a body less than 4 px tall. In the
            // row below, a body 64 px high puts the bar at (64 - 48) / 2 = 8.
            case EntityCardForm::stacked: return {0, 4, kAccentWidth, std::max(0, h - 4)};
            case EntityCardForm::inlineRow: return {0, (h - 48) / 2, kAccentWidth, 48};
        }
        return {};
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const Gdk::Rectangle r = bar();
        // The clip and the colour set for the bar are undone by the restore, so the children are
        // drawn without them afterwards.
        cr->save();
        cr->set_source_rgba(redOf(color_) / 255.0, greenOf(color_) / 255.0, blueOf(color_) / 255.0,
                            alphaOf(color_) / 255.0);
        if (form_ == EntityCardForm::richGrid) {
            // The card's own outline cut to the bar's strip: its ends follow the
            // rounded corners without clipping the whole card to its shape,
            // which costs a mask for everything drawn inside it.
            cr->rectangle(r.get_x(), r.get_y(), r.get_width(), r.get_height());
            cr->clip();
            roundedOutline(cr, get_allocated_width(), get_allocated_height());
        } else {
            // The radius is held to half the shorter side, so for a bar 4 px wide it is 2 at most
            // and the corner arcs cannot overlap.
            const double radius = std::min<double>(AppShape::xs, std::min(r.get_width(), r.get_height()) / 2.0);
            const double x = r.get_x(), y = r.get_y(), w = r.get_width(), h = r.get_height();
            cr->begin_new_sub_path();
            cr->arc(x + w - radius, y + radius, radius, -M_PI / 2, 0);
            cr->arc(x + w - radius, y + h - radius, radius, 0, M_PI / 2);
            cr->arc(x + radius, y + h - radius, radius, M_PI / 2, M_PI);
            cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
            cr->close_path();
        }
        cr->fill();
        cr->restore();
        // The children are drawn after the bar and so lie over it where they meet.
        return Gtk::Container::on_draw(cr);
    }

    void forget(Gtk::Widget* child) override {
        // Without this the next measure would use a pointer to a widget that has left, and may be
        // deleted. A line that loses its last item stays, but takes no room unless it is the
        // bottom one.
        for (Line& line : lines_) {
            std::erase_if(line.items, [child](const Item& item) { return item.widget == child; });
        }
    }
    // Texts and rows of facts wrap, so GTK has to settle the width first and then ask for the
    // height.
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // Items in a line add up, while lines compete: with lines needing 180 and 240 px and padding
    // of 20 and 16, the body asks for 276. Margins count, as GTK includes them in a widget's
    // preferred width.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        for (const Line& line : lines_) {
            int m = 0, n = 0;
            for (const Item& item : line.items) {
                if (!item.widget->get_visible()) continue;
                int im = 0, in = 0;
                item.widget->get_preferred_width(im, in);
                m += im;
                n += in;
            }
            minimum = std::max(minimum, m);
            natural = std::max(natural, n);
        }
        minimum += pad_.start + pad_.end;
        natural += pad_.start + pad_.end;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        // Asked for a height without a width, the body answers for its natural width.
        int m = 0, n = 0;
        get_preferred_width_vfunc(m, n);
        get_preferred_height_for_width_vfunc(n, minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        const int inner = std::max(0, width - pad_.start - pad_.end);
        int height = pad_.top + pad_.bottom;
        std::vector<int> widths;
        for (const Line& line : lines_) {
            // A bottom line counts even with nothing visible in it, so its gap is kept.
            // on_size_allocate uses the same test; if the two differed, the lines would not fit
            // the height asked for.
            if (!shows(line) && !line.atBottom) continue;
            widthsIn(line, inner, widths);
            height += line.gapAbove + heightOf(line, widths);
        }
        minimum = natural = height;
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const int inner = std::max(0, allocation.get_width() - pad_.start - pad_.end);
        // Widths and heights are worked out for all lines first, because the start of the bottom
        // line depends on the height of what stands at the bottom.
        std::vector<std::vector<int>> widths(lines_.size());
        std::vector<int> heights(lines_.size(), 0);
        int bottomHeight = 0, y = pad_.top;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!shows(lines_[i]) && !lines_[i].atBottom) continue;
            widthsIn(lines_[i], inner, widths[i]);
            heights[i] = heightOf(lines_[i], widths[i]);
            if (lines_[i].atBottom) bottomHeight += lines_[i].gapAbove + heights[i];
        }
        // One line (the list row) takes the whole height, its parts aligned in it as in a box.
        if (lines_.size() == 1) heights[0] = std::max(heights[0], allocation.get_height() - pad_.top - pad_.bottom);
        bool atBottom = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            if (!shows(line) && !line.atBottom) continue;
            if (line.atBottom && !atBottom) {
                atBottom = true;
                y = std::max(y, allocation.get_height() - pad_.bottom - bottomHeight);
            }
            y += line.gapAbove;
            // The body has no window, so its children are placed in the coordinates of its
            // parent's window and the allocation's own origin is added.
            place(line, widths[i], allocation.get_x() + pad_.start, allocation.get_y() + y, inner, heights[i]);
            y += heights[i];
        }
    }

private:
    static bool shows(const Line& line) {
        return std::any_of(line.items.begin(), line.items.end(), [](const Item& item) { return item.widget->get_visible(); });
    }
    // Each item's width in a line of this width, as a box shares it: every
    // item its minimum, then towards its natural width, then what is left to
    // the expanding ones.
    static void widthsIn(const Line& line, int width, std::vector<int>& widths) {
        // With 300 px for an icon (26), an expanding title (minimum 40, natural 200) and a menu
        // (30), the minimums leave 204. The title grows by 160 to its natural width, and the 44
        // left go to it as well, which makes 244.
        std::vector<GtkRequestedSize> sizes;
        int expanding = 0, left = width;
        for (const Item& item : line.items) {
            if (!item.widget->get_visible()) continue;
            GtkRequestedSize size{item.widget->gobj(), 0, 0};
            item.widget->get_preferred_width(size.minimum_size, size.natural_size);
            left -= size.minimum_size;
            sizes.push_back(size);
            if (item.expand) ++expanding;
        }
        // GTK raises each minimum_size in place and returns what it could not use. It is skipped
        // when nothing is left, so in a line that is too narrow the items keep their minimums and
        // run over.
        if (left > 0) left = gtk_distribute_natural_allocation(left, static_cast<guint>(sizes.size()), sizes.data());
        widths.clear();
        std::size_t i = 0;
        for (const Item& item : line.items) {
            if (!item.widget->get_visible()) continue;
            int w = sizes[i++].minimum_size;
            if (item.expand && left > 0 && expanding > 0) {
                // Dividing by the number still waiting leaves no pixel over: 10 px among three
                // items go as 3, 3 and 4.
                const int share = left / expanding;
                w += share;
                left -= share;
                --expanding;
            }
            widths.push_back(w);
        }
    }
    // Takes the tallest natural height at the widths already shared out. The widths hold an entry
    // for each visible item, so hidden ones are skipped here just as in widthsIn.
    static int heightOf(const Line& line, const std::vector<int>& widths) {
        int height = 0;
        std::size_t i = 0;
        for (const Item& item : line.items) {
            if (!item.widget->get_visible()) continue;
            int m = 0, n = 0;
            item.widget->get_preferred_height_for_width(widths[i++], m, n);
            height = std::max(height, n);
        }
        return height;
    }
    // Items from the start move one edge inwards and atEnd items the other, so the first atEnd
    // item stands furthest right. Each gets the full line height, and its own valign settles where
    // it sits in it.
    static void place(const Line& line, const std::vector<int>& widths, int x, int y, int width, int height) {
        int from = x, to = x + width;
        std::size_t i = 0;
        for (const Item& item : line.items) {
            if (!item.widget->get_visible()) continue;
            const int w = widths[i++];
            Gtk::Allocation at(item.atEnd ? to - w : from, y, w, height);
            if (item.atEnd) {
                to -= w;
            } else {
                from += w;
            }
            item.widget->size_allocate(at);
        }
    }

    std::vector<Line> lines_;
    Space pad_;

private:
    // The card's shape inside its border, in this body's place (it fills the card's surface).
    void roundedOutline(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) const {
        CornerRadius corners;
        double border = 0;
        // The body stands in the card's surface box and that in the card, so the decoration is
        // found two parents up. Without such a card the default corners and no border are used.
        const Gtk::Widget* surface = get_parent();
        if (const auto* card = dynamic_cast<const AppCard*>(surface ? surface->get_parent() : nullptr)) {
            const BoxDecoration& decoration = card->decoration();
            border = decoration.border ? decoration.border->width : 0;
            corners = decoration.circle ? CornerRadius::all(std::min(w, h) / 2 + border)
                                        : decoration.borderRadius.value_or(CornerRadius{});
        }
        const double limit = std::min(w, h) / 2;
        // The inner edge of a border has a smaller radius: 12 with a border of 1 gives 11. For a
        // circle the border was added beforehand, so taking it off leaves exactly half the shorter
        // side.
        const auto fit = [limit, border](double v) { return std::clamp(v - border, 0.0, limit); };
        const double tl = fit(corners.topLeft), tr = fit(corners.topRight), br = fit(corners.bottomRight),
                     bl = fit(corners.bottomLeft);
        cr->begin_new_sub_path();
        cr->arc(w - tr, tr, tr, -M_PI / 2, 0);
        cr->arc(w - br, h - br, br, 0, M_PI / 2);
        cr->arc(bl, h - bl, bl, M_PI / 2, M_PI);
        cr->arc(tl, tl, tl, M_PI, 3 * M_PI / 2);
        cr->close_path();
    }

    EntityCardForm form_ = EntityCardForm::richGrid;
    Argb color_ = 0;
};

// Children in rows: as many to a row as fit, spacing between them, rowSpacing
// between rows, each centred in its row's height.
class EntityCardFlow : public OwnedChildren {
public:
    EntityCardFlow(const char* name, int spacing, int rowSpacing) : spacing_(spacing), rowSpacing_(rowSpacing) {
        set_name(name);
    }
    bool empty() const { return children_.empty(); }
    void append(Gtk::Widget& child) {
        // The extra reference keeps the child alive between its old parent and this one.
        child.reference();
        if (auto* parent = child.get_parent()) parent->remove(child);
        add(child);
        child.unreference();
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // The minimum is the widest child, since the rest can wrap below it; the natural width has all
    // of them in one row with the spacing between.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        int shown = 0;
        for (auto* child : children_) {
            if (!child->get_visible()) continue;
            int m = 0, n = 0;
            child->get_preferred_width(m, n);
            minimum = std::max(minimum, m);
            natural += n + (shown++ ? spacing_ : 0);
        }
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        int m = 0, n = 0;
        get_preferred_width_vfunc(m, n);
        get_preferred_height_for_width_vfunc(n, minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = layOut(width, nullptr);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        std::vector<Gtk::Allocation> places;
        // layOut returns a place for each visible child from the flow's own corner. The loop has
        // to skip the same hidden children, or each following one would get its neighbour's place.
        layOut(allocation.get_width(), &places);
        std::size_t i = 0;
        for (auto* child : children_) {
            if (!child->get_visible()) continue;
            Gtk::Allocation place = places[i++];
            place.set_x(place.get_x() + allocation.get_x());
            place.set_y(place.get_y() + allocation.get_y());
            child->size_allocate(place);
        }
    }

private:
    // The height at width; with places, each visible child's place from the origin.
    int layOut(int width, std::vector<Gtk::Allocation>* places) const {
        struct Item {
            int width, height;
        };
        std::vector<Item> row;
        int y = 0, x = 0, lineHeight = 0, lines = 0;
        // A row can be placed only when it is complete, since centring needs the height of its
        // tallest child: one 18 high in a row of 24 moves down by 3.
        const auto finish = [&] {
            if (row.empty()) return;
            if (places) {
                int at = 0;
                for (const Item& item : row) {
                    places->emplace_back(at, y + (lineHeight - item.height) / 2, item.width, item.height);
                    at += item.width + spacing_;
                }
            }
            y += lineHeight;
            ++lines;
            row.clear();
            x = lineHeight = 0;
        };
        for (auto* child : children_) {
            if (!child->get_visible()) continue;
            int m = 0, n = 0;
            child->get_preferred_width(m, n);
            // A child gets its natural width, cut to the width of the flow but never below its own
            // minimum, so one that cannot shrink runs over the edge.
            const int w = std::max(m, std::min(n, width));
            // The first child of a row is taken whatever its width, so a child that is too wide
            // cannot leave an empty row above it. Row spacing is added here and so never follows
            // the last row.
            if (!row.empty() && x + spacing_ + w > width) {
                finish();
                y += rowSpacing_;
            }
            int hm = 0, hn = 0;
            child->get_preferred_height_for_width(w, hm, hn);
            x += (row.empty() ? 0 : spacing_) + w;
            row.push_back({w, hn});
            lineHeight = std::max(lineHeight, hn);
        }
        finish();
        return y;
    }

    int spacing_;
    int rowSpacing_;
};

// A width equal to the breakpoint already gets the wide shape. The stacked shape serves both
// layouts, the row only the list and the rich tile only the grid.
EntityCardForm EntityCard::formFor(EntityCardLayout layout, int width) {
    if (layout == EntityCardLayout::list) return width >= kInlineWidth ? EntityCardForm::inlineRow : EntityCardForm::stacked;
    return width >= kRichGridWidth ? EntityCardForm::richGrid : EntityCardForm::stacked;
}

std::string EntityCard::timestampText(const std::string& label, const std::optional<DateTime>& when) {
    if (!when) return {};
    // The day is taken in local time, so a moment near midnight UTC can show as the day before or
    // after.
    const auto day = when->toLocal().calendarDay();
    std::string text = std::to_string(day.day) + " " + englishMonthAbbreviation(day.month) + " " + std::to_string(day.year);
    return label.empty() ? text : label + " " + text;
}

namespace {

AppCard::Options cardOptions(const EntityCardOptions& options, const EntityCardOptions& current) {
    AppCard::Options card;
    // The tap of the record shown now, which showRecord may change; a copy
    // runs, as the tap may show another record in this card.
    if (options.onTap) {
        // A handler is set only when the first record has one. showRecord refuses a record that
        // differs in this, so a card that cannot be tapped never turns into one that should be.
        card.onTap = [&current] {
            const auto tap = current.onTap;
            if (tap) tap();
        };
    }
    card.selected = options.selected;
    // Nothing of a card's content reaches its corners but the tile's accent
    // bar, which is drawn to their shape itself.
    card.clip = CardClip::none;
    return card;
}

}  // namespace

// The base is built first, while the options parameter is still whole; cardOptions keeps no more
// than a reference to options_, which does not exist yet. form_ is read from options_, so options_
// has to be declared before it in the class.
EntityCard::EntityCard(EntityCardOptions options)
    : AppCard(*Gtk::manage(new EntityCardBody()), cardOptions(options, options_)),
      options_(std::move(options)),
      form_(options_.layout == EntityCardLayout::list ? EntityCardForm::inlineRow : EntityCardForm::richGrid) {
    set_name(options_.layout == EntityCardLayout::list ? options_.listKey : options_.gridKey);
    // The body was created in the base's initialiser, where no pointer to it could be kept, so it
    // is looked up again as the first child of the card's surface box.
    auto* surface = dynamic_cast<Gtk::Box*>(get_child());
    body_ = surface ? dynamic_cast<EntityCardBody*>(surface->get_children().front()) : nullptr;
    body_->set_opacity(options_.dimmed ? 0.55 : 1.0);

    // Drawn texts: a card's wrapping labels were shaped again at every measure.
    title_ = Gtk::manage(new EntityCardText(options_.title));
    title_->set_name("entity-card-title");

    // A description of blanks counts as none: no widget is made, and the later code goes by the
    // null pointer.
    const std::string description(trimWhitespace(options_.description.value_or("")));
    if (!description.empty()) {
        description_ = Gtk::manage(new EntityCardText(description));
        description_->set_name("entity-card-description");
    }
    if (!options_.facts.empty()) {
        facts_ = Gtk::manage(new EntityCardFlow("entity-card-facts", 8, 4));
        for (auto* fact : options_.facts) facts_->append(*fact);
    }
    for (auto* pill : options_.pills) pill->set_valign(Gtk::ALIGN_CENTER);
    if (options_.status) options_.status->set_valign(Gtk::ALIGN_CENTER);
    if (options_.leading) options_.leading->set_valign(Gtk::ALIGN_START);
    if (options_.trailing) options_.trailing->set_valign(Gtk::ALIGN_START);
    // The first shape is a guess from the layout alone, as there is no width yet. The title,
    // description and facts have to exist by now, because arrange() puts them in place but does
    // not make them.
    arrange(form_);
    // A card is often built before it has a window, so the check waits until it joins one.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { shapeForTheWindow(); });
}

void EntityCard::shapeForTheWindow() {
    // Only before the first layout: from then on the allocation decides.
    if (allocated_) return;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    const int windowWidth = window ? window->get_allocated_width() : 0;
    // A card is no wider than a window already up, so one narrower than the
    // breakpoint makes a stacked card: built so now, it is not laid out and
    // drawn in the wider shape first.
    if (windowWidth <= 1 || formFor(options_.layout, windowWidth) != EntityCardForm::stacked) return;
    if (form_ != EntityCardForm::stacked) arrange(EntityCardForm::stacked);
}

// The idle callback uses this card and must not run once it is gone.
EntityCard::~EntityCard() { pendingArrange_.disconnect(); }

namespace {

void setTooltipIfChanged(Gtk::Widget& widget, const std::string& text) {
    if (widget.get_tooltip_text() != text) widget.set_tooltip_text(text);
}

}  // namespace

// Returns false with nothing changed when the next record needs parts this card lacks, or has
// parts it would not use. The timestamp, for one, must be there in both or in neither, since its
// widget is made by arrange() and not here.
bool EntityCard::showRecord(const EntityCardOptions& next) {
    const std::string description(trimWhitespace(next.description.value_or("")));
    // A leading view takes the icon's place, so only without one does the card draw its icon. The
    // test below makes sure that next then has an icon too, which is why reading it afterwards
    // needs no further check.
    const bool drawsIcon = !options_.leading && options_.icon;
    if (next.layout != options_.layout || next.selected != options_.selected ||
        static_cast<bool>(next.onTap) != static_cast<bool>(options_.onTap) ||
        description.empty() != (description_ == nullptr) ||
        next.timestamp.has_value() != options_.timestamp.has_value() ||
        (!options_.leading && next.icon.has_value() != options_.icon.has_value())) {
        return false;
    }
    // Both are worked out before options_ takes the new values; afterwards there would be nothing
    // left to compare with.
    const bool recolour = next.accentColor != options_.accentColor;
    const bool reglyph = drawsIcon && (recolour || *next.icon != *options_.icon);
    options_.listKey = next.listKey;
    options_.gridKey = next.gridKey;
    options_.title = next.title;
    options_.accentColor = next.accentColor;
    options_.onTap = next.onTap;
    options_.icon = next.icon;
    options_.leadingTooltip = next.leadingTooltip;
    options_.dimmed = next.dimmed;
    options_.description = next.description;
    options_.timestamp = next.timestamp;
    options_.timestampLabel = next.timestampLabel;

    const std::string& name = options_.layout == EntityCardLayout::list ? options_.listKey : options_.gridKey;
    if (get_name() != name) set_name(name);
    body_->set_opacity(options_.dimmed ? 0.55 : 1.0);
    body_->setBar(form_, options_.accentColor);
    // An unchanged text keeps its measure.
    title_->setText(options_.title);
    if (description_) description_->setText(description);
    // The cast holds because arrange() creates nothing but an EntityCardIcon for this pointer.
    if (reglyph && icon_) static_cast<EntityCardIcon*>(icon_)->setGlyph(*options_.icon, options_.accentColor);
    Gtk::Widget* leading = options_.leading ? options_.leading : icon_;
    if (leading && !options_.leadingTooltip.empty()) setTooltipIfChanged(*leading, options_.leadingTooltip);
    // The date belongs to the wide shapes and the age to the stacked one, so whichever exists is
    // updated. The other is made later from options_, which already holds the new record.
    if (options_.timestamp) {
        const std::string tip = options_.timestampLabel + " " + formatEntityCardDate(*options_.timestamp);
        if (date_) date_->setText(formatEntityCardDate(*options_.timestamp), tip);
        if (auto* age = dynamic_cast<EntityCardAge*>(age_)) age->setTimestamp(*options_.timestamp, options_.timestampLabel);
    }
    return true;
}

Gdk::Rectangle EntityCard::accentBar() const {
    Gdk::Rectangle bar = body_->bar();
    int x = 0, y = 0;
    // When the two cannot be related, for instance before they are realized, the bar is returned
    // in the body's own coordinates.
    if (body_->translate_coordinates(const_cast<EntityCard&>(*this), bar.get_x(), bar.get_y(), x, y)) {
        bar.set_x(x);
        bar.set_y(y);
    }
    return bar;
}

void EntityCard::on_size_allocate(Gtk::Allocation& allocation) {
    AppCard::on_size_allocate(allocation);
    allocated_ = true;
    const auto wanted = formFor(options_.layout, allocation.get_width());
    // The first wrong width queues the change, and further allocations until then add no second
    // one.
    if (wanted == form_ || pendingArrange_.connected()) return;
    // Parts change parents outside the allocation: on the idle turn after it.
    pendingArrange_ = Glib::signal_idle().connect([this] {
        // The width is read again because it may have changed while the callback waited; the card
        // may even be back in its old shape. Returning false makes the callback run once.
        const auto form = formFor(options_.layout, get_allocated_width());
        if (form != form_) arrange(form);
        return false;
    });
}

// Takes the shape as an argument and expects the date to have been made already, so arrange()
// calls it after making or dropping that part.
void EntityCard::styleTexts(EntityCardForm form) {
    const auto& theme = appThemeOf(*this);
    const auto& text = theme.textTheme;
    const Argb onSurface = theme.colorScheme.onSurface;
    const bool rich = form == EntityCardForm::richGrid;
    const bool row = form == EntityCardForm::inlineRow;
    if (rich) {
        title_->setLook(text.titleMedium, 700, onSurface, 1.25);
    } else {
        title_->setLook(text.titleSmall, 600, onSurface);
    }
    // The row's title is one cut line.
    title_->setLines(row ? 0 : 2);
    if (description_) {
        if (rich) {
            description_->setLook(text.bodySmall, text.bodySmall.fontWeight.value_or(400), withAlpha(onSurface, 160), 1.4);
        } else {
            description_->setLook(text.bodySmall, text.bodySmall.fontWeight.value_or(400), withAlpha(onSurface, 140));
        }
        // Three lines in the rich tile, two in the row. A stacked card shows one in the list
        // layout, where cards are meant to stay low, and two in the grid.
        const int lines = rich ? 3 : row ? 2 : options_.layout == EntityCardLayout::list ? 1 : 2;
        description_->setLines(lines);
    }
    if (date_) {
        // The list row's date is its 110 px time slot, led by a clock.
        date_->setLook(text.labelSmall, withAlpha(onSurface, 120), row ? 110 : 0);
    }
}

void EntityCard::arrange(EntityCardForm form) {
    form_ = form;
    const bool rich = form == EntityCardForm::richGrid;
    const bool row = form == EntityCardForm::inlineRow;
    // Own parts of one shape only are made for it and go with it.
    const auto drop = [](auto*& part) {
        if (!part) return;
        if (auto* parent = part->get_parent()) parent->remove(*part);
        delete part;
        part = nullptr;
    };
    if (rich || row) {
        drop(age_);
        // A record without a timestamp gets no date widget. One kept from another wide shape is
        // used again and gets its new look in styleTexts.
        if (!date_ && options_.timestamp) {
            date_ = Gtk::manage(new EntityCardDate(formatEntityCardDate(*options_.timestamp),
                                                   options_.timestampLabel + " " +
                                                       formatEntityCardDate(*options_.timestamp)));
        }
    } else {
        drop(date_);
    }
    const int iconSize = rich ? 20 : row ? 18 : 16;
    // The icon's size is fixed when it is made, so going from the tile's 20 px to the row's 18 or
    // the stacked 16 needs a new one.
    if (icon_ && iconSize_ != iconSize) drop(icon_);
    styleTexts(form);

    // The parts stay; the boxes that held them go with the old shape.
    std::vector<Gtk::Widget*> parts{title_};
    for (Gtk::Widget* part : {options_.leading, options_.trailing, options_.status, static_cast<Gtk::Widget*>(description_),
                              static_cast<Gtk::Widget*>(facts_), static_cast<Gtk::Widget*>(date_), age_, icon_}) {
        if (part) parts.push_back(part);
    }
    for (auto* pill : options_.pills) parts.push_back(pill);
    // A removed part lives on (the card deletes the ones it made and no shape uses).
    for (auto* part : parts) {
        if (auto* parent = part->get_parent()) parent->remove(*part);
    }
    // With the parts gone, what is left in the body are the boxes made for the old shape: the
    // row's text column or the stacked card's footer.
    for (Gtk::Widget* old : body_->get_children()) {
        body_->remove(*old);
        delete old;
    }

    // The icon is drawn at the shape's size; a leading view replaces it.
    Gtk::Widget* leading = options_.leading;
    if (!leading && options_.icon) {
        if (!icon_) {
            icon_ = Gtk::manage(new EntityCardIcon(*options_.icon, iconSize, options_.accentColor));
            icon_->set_name("entity-card-icon");
            icon_->set_valign(Gtk::ALIGN_START);
            iconSize_ = iconSize;
        }
        leading = icon_;
    }
    if (leading && !options_.leadingTooltip.empty()) leading->set_tooltip_text(options_.leadingTooltip);
    // The head line is aligned at the top; the list row centres its one line.
    const Gtk::Align headAlign = row ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START;
    if (leading) leading->set_valign(headAlign);
    if (options_.trailing) options_.trailing->set_valign(headAlign);

    body_->setBar(form, options_.accentColor);
    // The rich tile has no margins, so that its bar can reach the card's edges; its padding is
    // inside the body instead. The stacked card keeps 4 px at the end, leaving room for a menu
    // near the edge, and the description adds 12 of its own to stand 16 px away.
    body_->set_margin_start(rich ? 0 : row ? 16 : 12);
    body_->set_margin_end(rich ? 0 : row ? 16 : 4);
    body_->set_margin_top(rich ? 0 : row ? 12 : options_.trailing ? 8 : 12);
    body_->set_margin_bottom(rich ? 0 : 12);

    using Line = EntityCardBody::Line;
    std::vector<Line> lines;
    if (rich || !row) {
        // The head: the leading view, the title, the tile's date, the menu.
        Line head;
        // The title is the item that expands, so whatever follows it is pushed to the right end.
        if (leading) head.items.push_back({&spaced(*leading, {.end = 8})});
        title_->set_valign(Gtk::ALIGN_START);
        head.items.push_back({&spaced(*title_, {}), true});
        if (rich && date_) {
            date_->set_valign(Gtk::ALIGN_START);
            head.items.push_back({&spaced(*date_, {.start = 8})});
        }
        if (options_.trailing) head.items.push_back({&spaced(*options_.trailing, {})});
        lines.push_back(std::move(head));
    }
    if (rich) {
        if (description_) lines.push_back({{{&spaced(*description_, {.top = 8}), true}}});
        if (facts_) lines.push_back({{{&spaced(*facts_, {.top = 8}), true}}});
        // A tile taller than its content keeps this line at the bottom.
        Line bottom{.gapAbove = 12, .atBottom = true};
        for (auto* pill : options_.pills) bottom.items.push_back({&spaced(*pill, {.end = 4})});
        if (options_.status) bottom.items.push_back({&spaced(*options_.status, {}), false, true});
        lines.push_back(std::move(bottom));
        // The content starts 20 px in: 4 for the bar and 16 beside it.
        body_->setLines(std::move(lines), {.start = kAccentWidth + 16, .top = 16, .end = 16, .bottom = 16});
    } else if (row) {
        body_->set_valign(Gtk::ALIGN_FILL);
        Line line;
        if (leading) line.items.push_back({&spaced(*leading, {.start = kAccentWidth + 12, .end = 8})});
        auto* column = newBox(Gtk::ORIENTATION_VERTICAL, "entity-card-inline");
        column->set_valign(Gtk::ALIGN_CENTER);
        // With or without a leading view the content starts 16 px from the body's edge: 4 for the
        // bar and 12 beside it.
        column->set_margin_start(leading ? 0 : kAccentWidth + 12);
        title_->set_valign(Gtk::ALIGN_START);
        place(*title_, *column, {});
        if (description_) place(*description_, *column, {.top = 2});
        if (facts_) place(*facts_, *column, {.top = 4});
        column->set_margin_end(12);
        line.items.push_back({column, true});
        if (date_) {
            date_->set_valign(Gtk::ALIGN_CENTER);
            line.items.push_back({&spaced(*date_, {.end = 12})});
        }
        for (auto* pill : options_.pills) line.items.push_back({&spaced(*pill, {.end = 4})});
        if (options_.status) line.items.push_back({&spaced(*options_.status, {})});
        if (options_.trailing) {
            line.items.push_back({&spaced(*options_.trailing, {})});
        } else {
            // Without a menu the last part gets 8 px more at its end: a pill goes from 4 to 12, a
            // status from 0 to 8. The margins are set afresh at each arrange(), so the addition
            // does not build up.
            Gtk::Widget* last = line.items.back().widget;
            last->set_margin_end(last->get_margin_end() + 8);
        }
        lines.push_back(std::move(line));
        body_->setLines(std::move(lines), {});
    } else {
        if (description_) lines.push_back({{{&spaced(*description_, {.end = 12}), true}}});
        if (facts_) lines.push_back({{{&spaced(*facts_, {.top = 4}), true}}});
        // Pills, status and age wrap together in one flow here, as a narrow card may not hold them
        // side by side.
        auto* footer = Gtk::manage(new EntityCardFlow("entity-card-footer", 4, 4));
        footer->set_margin_top(8);
        for (auto* pill : options_.pills) footer->append(*pill);
        if (options_.status) footer->append(*options_.status);
        if (options_.timestamp) {
            if (!age_) {
                age_ = Gtk::manage(new EntityCardAge(*options_.timestamp, options_.timestampLabel));
            }
            footer->append(*age_);
        }
        // The flow puts its own 4 px between children, so margins left from a wide shape, such as
        // a pill's 4 px at its end, would widen the gaps.
        for (auto* part : footer->get_children()) {
            part->set_margin_start(0);
            part->set_margin_end(0);
            part->set_margin_top(0);
            part->set_margin_bottom(0);
        }
        lines.push_back({{{footer, true}}});
        body_->setLines(std::move(lines), {.start = kAccentWidth + 12});
    }
    // Boxes, icons and dates made for this shape are hidden until shown, and the body leaves
    // hidden widgets out of its layout.
    body_->show_all();
}

}  // namespace vondi
