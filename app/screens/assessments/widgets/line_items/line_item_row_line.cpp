#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/tooltip.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// The line's accessible: its widgets' as a container's, then the painted pills that have a name.
struct RowLineAccessible {
    GtkContainerAccessible parent;
};
struct RowLineAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};
GType row_line_accessible_get_type();
G_DEFINE_TYPE(RowLineAccessible, row_line_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

const LineItemRowLine* rowLineOf(AtkObject* object) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (!widget) return nullptr;
    return dynamic_cast<const LineItemRowLine*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
}

gint row_line_accessible_get_n_children(AtkObject* object) {
    const gint widgets = ATK_OBJECT_CLASS(row_line_accessible_parent_class)->get_n_children(object);
    const LineItemRowLine* line = rowLineOf(object);
    return widgets + (line ? line->paintedAccessibleCount() : 0);
}

AtkObject* row_line_accessible_ref_child(AtkObject* object, gint index) {
    const gint widgets = ATK_OBJECT_CLASS(row_line_accessible_parent_class)->get_n_children(object);
    if (index < widgets) return ATK_OBJECT_CLASS(row_line_accessible_parent_class)->ref_child(object, index);
    const LineItemRowLine* line = rowLineOf(object);
    AtkObject* painted = line ? line->paintedAccessible(index - widgets) : nullptr;
    return painted ? ATK_OBJECT(g_object_ref(painted)) : nullptr;
}

void row_line_accessible_class_init(RowLineAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = row_line_accessible_get_n_children;
    atk->ref_child = row_line_accessible_ref_child;
}

void row_line_accessible_init(RowLineAccessible*) {}

// A painted pill's accessible: a plain object that knows its place among the line's children.
struct PaintedPillAccessible {
    AtkObject parent;
};
struct PaintedPillAccessibleClass {
    AtkObjectClass parent_class;
};
GType painted_pill_accessible_get_type();
G_DEFINE_TYPE(PaintedPillAccessible, painted_pill_accessible, ATK_TYPE_OBJECT)

gint painted_pill_accessible_get_index_in_parent(AtkObject* object) {
    AtkObject* parent = atk_object_get_parent(object);
    if (!parent) return -1;
    const gint count = atk_object_get_n_accessible_children(parent);
    for (gint i = 0; i < count; ++i) {
        AtkObject* child = atk_object_ref_accessible_child(parent, i);
        const bool found = child == object;
        if (child) g_object_unref(child);
        if (found) return i;
    }
    return -1;
}

void painted_pill_accessible_class_init(PaintedPillAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = painted_pill_accessible_get_index_in_parent;
}

void painted_pill_accessible_init(PaintedPillAccessible*) {}

void rowLineClassInit(void* gClass, void*) {
    auto* klass = static_cast<GtkWidgetClass*>(gClass);
    gtk_widget_class_set_css_name(klass, "box");
    gtk_widget_class_set_accessible_type(klass, row_line_accessible_get_type());
    // Heard as the box it stands for.
    gtk_widget_class_set_accessible_role(klass, ATK_ROLE_FILLER);
}

// A container's request mode as GTK's default gives it: from its children's.
Gtk::SizeRequestMode modeOf(int heightForWidth, int widthForHeight) {
    if (heightForWidth == 0 && widthForHeight == 0) return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
    return widthForHeight > heightForWidth ? Gtk::SIZE_REQUEST_WIDTH_FOR_HEIGHT : Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void count(Gtk::SizeRequestMode mode, int& heightForWidth, int& widthForHeight) {
    if (mode == Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) ++heightForWidth;
    if (mode == Gtk::SIZE_REQUEST_WIDTH_FOR_HEIGHT) ++widthForHeight;
}

}  // namespace

LineItemRowLineClassInit::LineItemRowLineClassInit() : Glib::ExtraClassInit(rowLineClassInit) {}

LineItemRowLine::LineItemRowLine(int spacing, int groupSpacing)
    : Glib::ObjectBase("QuilloryLineItemRowLine"), spacing_(spacing), groupSpacing_(groupSpacing) {
    set_has_window(false);
    get_style_context()->add_class("horizontal");
}

LineItemRowLine::~LineItemRowLine() {
    for (const auto& painted : pills_) {
        if (painted->atk) g_object_unref(std::exchange(painted->atk, nullptr));
    }
    // The children go with the container (destroy emptied the lists already).
    for (const GroupPiece& piece : std::exchange(group_, {})) {
        if (piece.widget) piece.widget->unparent();
    }
    for (Gtk::Widget* child : std::exchange(line_, {})) child->unparent();
}

void LineItemRowLine::append(Gtk::Widget& widget) { addPiece(widget, false); }

void LineItemRowLine::appendToGroup(Gtk::Widget& widget) { addPiece(widget, true); }

void LineItemRowLine::startGroup() {
    if (hasGroup_) return;
    hasGroup_ = true;
    groupAt_ = line_.size();
    order_.push_back({nullptr, -1, true});
}

void LineItemRowLine::addPiece(Gtk::Widget& widget, bool inGroup) {
    if (inGroup) {
        startGroup();
        group_.push_back({&widget, -1});
    } else {
        line_.push_back(&widget);
        order_.push_back({&widget, -1, false});
    }
    widget.set_parent(*this);
}

void LineItemRowLine::appendPillToGroup(PillSpec look, std::string key, std::string tooltip, std::string accessible) {
    startGroup();
    group_.push_back({nullptr, addPainted(std::move(look), std::move(key), std::move(tooltip), std::move(accessible))});
    queue_resize();
}

void LineItemRowLine::appendPill(PillSpec look, std::string key, std::string tooltip, std::string accessible) {
    order_.push_back({nullptr, addPainted(std::move(look), std::move(key), std::move(tooltip), std::move(accessible)), false});
    queue_resize();
}

int LineItemRowLine::addPainted(PillSpec look, std::string key, std::string tooltip, std::string accessible) {
    auto painted = std::make_unique<Painted>();
    painted->size = measurePill(look);
    // The size a pill widget asks.
    painted->width = static_cast<int>(std::ceil(painted->size.width));
    painted->height = static_cast<int>(std::ceil(painted->size.height));
    painted->look = std::move(look);
    painted->key = std::move(key);
    painted->tooltip = std::move(tooltip);
    painted->accessible = std::move(accessible);
    if (!painted->tooltip.empty() && !std::exchange(tooltips_, true)) {
        set_has_tooltip(true);
        signal_query_tooltip().connect(sigc::mem_fun(*this, &LineItemRowLine::paintedTooltipAt));
    }
    pills_.push_back(std::move(painted));
    return static_cast<int>(pills_.size() - 1);
}

std::optional<Gtk::Allocation> LineItemRowLine::paintedPlace(std::string_view key) const {
    for (const auto& painted : pills_) {
        if (painted->key == key && painted->place.get_width() > 0) return painted->place;
    }
    return std::nullopt;
}

const PillSpec* LineItemRowLine::paintedPill(std::string_view key) const {
    for (const auto& painted : pills_) {
        if (painted->key == key) return &painted->look;
    }
    return nullptr;
}

std::string LineItemRowLine::paintedTooltip(std::string_view key) const {
    for (const auto& painted : pills_) {
        if (painted->key == key) return painted->tooltip;
    }
    return {};
}

int LineItemRowLine::paintedAccessibleCount() const {
    return static_cast<int>(std::count_if(pills_.begin(), pills_.end(),
                                          [](const auto& painted) { return !painted->accessible.empty(); }));
}

AtkObject* LineItemRowLine::paintedAccessible(int index) const {
    for (const auto& painted : pills_) {
        if (painted->accessible.empty() || index-- > 0) continue;
        if (!painted->atk) {
            painted->atk = ATK_OBJECT(g_object_new(painted_pill_accessible_get_type(), nullptr));
            atk_object_set_name(painted->atk, painted->accessible.c_str());
            atk_object_set_role(painted->atk, ATK_ROLE_DRAWING_AREA);
            atk_object_set_parent(painted->atk, gtk_widget_get_accessible(const_cast<GtkWidget*>(GTK_WIDGET(gobj()))));
        }
        return painted->atk;
    }
    return nullptr;
}

bool LineItemRowLine::paintedTooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip) const {
    if (!keyboardTooltip) {
        const Gtk::Allocation own = get_allocation();
        for (const auto& painted : pills_) {
            const Gdk::Rectangle place(painted->place.get_x() - own.get_x(), painted->place.get_y() - own.get_y(),
                                       painted->place.get_width(), painted->place.get_height());
            if (painted->tooltip.empty() || place.get_width() <= 0 || x < place.get_x() || y < place.get_y() ||
                x >= place.get_x() + place.get_width() || y >= place.get_y() + place.get_height()) {
                continue;
            }
            tooltip->set_text(painted->tooltip);
            tooltip->set_tip_area(place);
            return true;
        }
    }
    return false;
}

void LineItemRowLine::on_add(Gtk::Widget* child) {
    if (child) addPiece(*child, false);
}

void LineItemRowLine::on_remove(Gtk::Widget* child) {
    const bool wasVisible = child->get_visible();
    if (auto it = std::find_if(group_.begin(), group_.end(), [child](const GroupPiece& piece) { return piece.widget == child; });
        it != group_.end()) {
        group_.erase(it);
    } else if (auto at = std::find(line_.begin(), line_.end(), child); at != line_.end()) {
        if (static_cast<std::size_t>(at - line_.begin()) < groupAt_) --groupAt_;
        line_.erase(at);
        order_.erase(std::find_if(order_.begin(), order_.end(), [child](const LineEntry& entry) { return entry.widget == child; }));
    } else {
        return;
    }
    child->unparent();
    if (wasVisible && !in_destruction()) queue_resize();
}

void LineItemRowLine::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // In the order shown: the callback may remove the child it is given.
    std::vector<Gtk::Widget*> all;
    all.reserve(line_.size() + group_.size());
    for (std::size_t i = 0; i < line_.size() || (hasGroup_ && i == groupAt_); ++i) {
        if (hasGroup_ && i == groupAt_) {
            for (const GroupPiece& piece : group_) {
                if (piece.widget) all.push_back(piece.widget);
            }
        }
        if (i < line_.size()) all.push_back(line_[i]);
    }
    for (Gtk::Widget* child : all) callback(child->gobj(), data);
}

GType LineItemRowLine::child_type_vfunc() const { return GTK_TYPE_WIDGET; }

std::vector<LineItemRowLine::Slot> LineItemRowLine::lineSlots() const {
    std::vector<Slot> slots;
    for (const LineEntry& entry : order_) {
        if (entry.group) {
            // The group's box is packed to expand and fill, and is always shown.
            Slot group;
            groupWidth(group.minimum, group.natural);
            group.expand = group.fill = true;
            slots.push_back(group);
            continue;
        }
        Slot slot;
        if (entry.pill >= 0) {
            slot.pill = entry.pill;
            slot.minimum = slot.natural = pills_[entry.pill]->width;
            slots.push_back(slot);
            continue;
        }
        if (!entry.widget->get_visible()) continue;
        slot.widget = entry.widget;
        slot.widget->get_preferred_width(slot.minimum, slot.natural);
        // Packed without expanding or filling: only the widget's own expand asks for room.
        slot.expand = slot.widget->compute_expand(Gtk::ORIENTATION_HORIZONTAL);
        slots.push_back(slot);
    }
    return slots;
}

std::vector<LineItemRowLine::Slot> LineItemRowLine::groupSlots() const {
    std::vector<Slot> slots;
    for (const GroupPiece& piece : group_) {
        Slot slot;
        if (piece.pill >= 0) {
            slot.pill = piece.pill;
            slot.minimum = slot.natural = pills_[piece.pill]->width;
            slots.push_back(slot);
            continue;
        }
        Gtk::Widget* widget = piece.widget;
        if (!widget->get_visible()) continue;
        slot.widget = widget;
        widget->get_preferred_width(slot.minimum, slot.natural);
        slot.expand = widget->compute_expand(Gtk::ORIENTATION_HORIZONTAL);
        slots.push_back(slot);
    }
    return slots;
}

void LineItemRowLine::sumWidths(const std::vector<Slot>& slots, int spacing, int& minimum, int& natural) {
    minimum = natural = 0;
    for (const Slot& slot : slots) {
        minimum += slot.minimum;
        natural += slot.natural;
    }
    if (!slots.empty()) {
        minimum += spacing * static_cast<int>(slots.size() - 1);
        natural += spacing * static_cast<int>(slots.size() - 1);
    }
}

void LineItemRowLine::distribute(std::vector<Slot>& slots, int room, int spacing) {
    if (slots.empty()) return;
    int size = room - spacing * static_cast<int>(slots.size() - 1);
    std::vector<GtkRequestedSize> sizes(slots.size());
    int expanding = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        sizes[i].data = nullptr;
        sizes[i].minimum_size = slots[i].minimum;
        sizes[i].natural_size = slots[i].natural;
        size -= slots[i].minimum;
        if (slots[i].expand) ++expanding;
    }
    // Everything up to its natural width first, then what is left to the expanding.
    size = gtk_distribute_natural_allocation(std::max(0, size), static_cast<guint>(sizes.size()), sizes.data());
    const int extra = expanding > 0 ? size / expanding : 0;
    int oneMore = expanding > 0 ? size % expanding : 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].minimum = sizes[i].minimum_size;
        slots[i].size = sizes[i].minimum_size;
        if (!slots[i].expand) continue;
        slots[i].size += extra;
        if (oneMore > 0) {
            ++slots[i].size;
            --oneMore;
        }
    }
}

void LineItemRowLine::groupWidth(int& minimum, int& natural) const { sumWidths(groupSlots(), groupSpacing_, minimum, natural); }

Gtk::SizeRequestMode LineItemRowLine::groupMode() const {
    int heightForWidth = 0, widthForHeight = 0;
    for (const GroupPiece& piece : group_) {
        if (piece.widget) count(piece.widget->get_request_mode(), heightForWidth, widthForHeight);
    }
    return modeOf(heightForWidth, widthForHeight);
}

void LineItemRowLine::groupHeight(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (const Slot& slot : groupSlots()) {
        int childMinimum = 0, childNatural = 0;
        if (slot.pill >= 0) {
            childMinimum = childNatural = pills_[slot.pill]->height;
        } else {
            slot.widget->get_preferred_height(childMinimum, childNatural);
        }
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    }
}

void LineItemRowLine::groupHeightForWidth(int width, int& minimum, int& natural) const {
    // As the group's box is asked: a width no smaller than its least, and none at all when its mode takes none.
    if (groupMode() != Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
        groupHeight(minimum, natural);
        return;
    }
    std::vector<Slot> slots = groupSlots();
    int least = 0, ignored = 0;
    sumWidths(slots, groupSpacing_, least, ignored);
    distribute(slots, std::max(width, least), groupSpacing_);
    minimum = natural = 0;
    for (const Slot& slot : slots) {
        int childMinimum = 0, childNatural = 0;
        if (slot.pill >= 0) {
            childMinimum = childNatural = pills_[slot.pill]->height;
        } else {
            slot.widget->get_preferred_height_for_width(slot.fill ? std::max(1, slot.size) : slot.minimum, childMinimum,
                                                        childNatural);
        }
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    }
}

Gtk::SizeRequestMode LineItemRowLine::get_request_mode_vfunc() const {
    int heightForWidth = 0, widthForHeight = 0;
    for (Gtk::Widget* widget : line_) count(widget->get_request_mode(), heightForWidth, widthForHeight);
    if (hasGroup_) count(groupMode(), heightForWidth, widthForHeight);
    return modeOf(heightForWidth, widthForHeight);
}

void LineItemRowLine::get_preferred_width_vfunc(int& minimum, int& natural) const {
    sumWidths(lineSlots(), spacing_, minimum, natural);
}

void LineItemRowLine::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    for (const Slot& slot : lineSlots()) {
        int childMinimum = 0, childNatural = 0;
        if (slot.widget) {
            slot.widget->get_preferred_height(childMinimum, childNatural);
        } else if (slot.pill >= 0) {
            childMinimum = childNatural = pills_[slot.pill]->height;
        } else {
            groupHeight(childMinimum, childNatural);
        }
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    }
}

void LineItemRowLine::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    std::vector<Slot> slots = lineSlots();
    distribute(slots, width, spacing_);
    minimum = natural = 0;
    for (const Slot& slot : slots) {
        int childMinimum = 0, childNatural = 0;
        // A box asks a filling child at all it gives it, another at its width without the expansion.
        const int forWidth = slot.fill ? std::max(1, slot.size) : slot.minimum;
        if (slot.widget) {
            slot.widget->get_preferred_height_for_width(forWidth, childMinimum, childNatural);
        } else if (slot.pill >= 0) {
            childMinimum = childNatural = pills_[slot.pill]->height;
        } else {
            groupHeightForWidth(forWidth, childMinimum, childNatural);
        }
        minimum = std::max(minimum, childMinimum);
        natural = std::max(natural, childNatural);
    }
}

void LineItemRowLine::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    // As a box sums its children's widths at a height.
    auto sum = [height](const std::vector<Gtk::Widget*>& widgets, int spacing, int& shown, int& least, int& most) {
        for (Gtk::Widget* widget : widgets) {
            if (!widget->get_visible()) continue;
            int childMinimum = 0, childNatural = 0;
            widget->get_preferred_width_for_height(height, childMinimum, childNatural);
            least += childMinimum + (shown > 0 ? spacing : 0);
            most += childNatural + (shown > 0 ? spacing : 0);
            ++shown;
        }
    };
    int shown = 0;
    minimum = natural = 0;
    sum(line_, spacing_, shown, minimum, natural);
    for (const LineEntry& entry : order_) {
        if (entry.pill < 0) continue;
        minimum += pills_[entry.pill]->width + (shown > 0 ? spacing_ : 0);
        natural += pills_[entry.pill]->width + (shown > 0 ? spacing_ : 0);
        ++shown;
    }
    if (hasGroup_) {
        int pieces = 0, least = 0, most = 0;
        std::vector<Gtk::Widget*> widgets;
        for (const GroupPiece& piece : group_) {
            if (piece.widget) widgets.push_back(piece.widget);
        }
        sum(widgets, groupSpacing_, pieces, least, most);
        for (const GroupPiece& piece : group_) {
            if (piece.pill < 0) continue;
            least += pills_[piece.pill]->width + (pieces > 0 ? groupSpacing_ : 0);
            most += pills_[piece.pill]->width + (pieces > 0 ? groupSpacing_ : 0);
            ++pieces;
        }
        minimum += least + (shown > 0 ? spacing_ : 0);
        natural += most + (shown > 0 ? spacing_ : 0);
    }
}

void LineItemRowLine::place(std::vector<Slot>& slots, const Gtk::Allocation& area, int spacing) {
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    int x = area.get_x();
    for (Slot& slot : slots) {
        // A filling slot takes all it is given; another its width, centred in it.
        const int width = slot.fill ? std::max(1, slot.size) : slot.minimum;
        int childX = slot.fill ? x : x + (slot.size - width) / 2;
        x += slot.size + spacing;
        if (rtl) childX = area.get_x() + area.get_width() - (childX - area.get_x()) - width;
        Gtk::Allocation child(childX, area.get_y(), width, std::max(1, area.get_height()));
        if (slot.widget) {
            slot.widget->size_allocate(child);
        } else if (slot.pill >= 0) {
            // Centred at its own height, as a pill widget's centred allocation is.
            Painted& painted = *pills_[slot.pill];
            if (child.get_height() > painted.height) {
                child.set_y(child.get_y() + (child.get_height() - painted.height) / 2);
                child.set_height(painted.height);
            }
            painted.place = child;
        } else {
            placeGroup(child);
        }
    }
}

void LineItemRowLine::placeGroup(Gtk::Allocation area) {
    // Centred across the line at its natural height, as the group's box was.
    int minimum = 0, natural = 0;
    if (groupMode() == Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH) {
        groupHeightForWidth(area.get_width(), minimum, natural);
    } else {
        groupHeight(minimum, natural);
    }
    if (area.get_height() > natural) {
        area.set_y(area.get_y() + (area.get_height() - natural) / 2);
        area.set_height(natural);
    }
    std::vector<Slot> slots = groupSlots();
    distribute(slots, area.get_width(), groupSpacing_);
    place(slots, area, groupSpacing_);
}

void LineItemRowLine::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    std::vector<Slot> slots = lineSlots();
    distribute(slots, allocation.get_width(), spacing_);
    place(slots, allocation, spacing_);
    // What the children paint outside their allocations is ours to redraw, as a box's.
    GdkRectangle clip = *allocation.gobj();
    auto widen = [&](Gtk::Widget* widget) {
        if (!widget->get_visible()) return;
        GdkRectangle childClip;
        gtk_widget_get_clip(widget->gobj(), &childClip);
        gdk_rectangle_union(&clip, &childClip, &clip);
    };
    for (Gtk::Widget* widget : line_) widen(widget);
    for (const GroupPiece& piece : group_) {
        if (piece.widget) widen(piece.widget);
    }
    gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
}

}  // namespace quillory

namespace quillory {

bool LineItemRowLine::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Gtk::Allocation own = get_allocation();
    for (const auto& painted : pills_) {
        // As the pill widget paints in its allocation.
        const int x = painted->place.get_x() - own.get_x();
        const int y = painted->place.get_y() - own.get_y();
        cr->save();
        cr->rectangle(x, y, painted->place.get_width(), painted->place.get_height());
        cr->clip();
        cr->translate(x, y);
        paintPill(cr->cobj(), painted->look, 0, std::max(0.0, (painted->place.get_height() - painted->size.height) / 2),
                  &painted->texts);
        cr->restore();
    }
    return Gtk::Container::on_draw(cr);
}

}  // namespace quillory
