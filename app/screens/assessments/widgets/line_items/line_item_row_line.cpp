#include "app/screens/assessments/widgets/line_items/line_item_row_line.h"

#include "app/screens/assessments/widgets/line_items/line_item_card_frame.h"

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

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

// Set on the accessible of a painted piece that takes the focus: 1, and 2 while it holds it.
const char* const kFocusState = "quillory-painted-focus";

AtkStateSet* painted_pill_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(painted_pill_accessible_parent_class)->ref_state_set(object);
    const auto focus = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(object), kFocusState));
    if (focus > 0) {
        // As a focusable widget on the screen is heard.
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING,
                                   ATK_STATE_FOCUSABLE}) {
            atk_state_set_add_state(states, state);
        }
        if (focus > 1) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    return states;
}

void painted_pill_accessible_class_init(PaintedPillAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = painted_pill_accessible_get_index_in_parent;
    ATK_OBJECT_CLASS(klass)->ref_state_set = painted_pill_accessible_ref_state_set;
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
    frameEvents_.disconnect();
    focusWatch_.disconnect();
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
    const bool withTooltip = !painted->tooltip.empty();
    pills_.push_back(std::move(painted));
    if (withTooltip) followTooltips();
    return static_cast<int>(pills_.size() - 1);
}

void LineItemRowLine::followTooltips() {
    // Only a line with a painted tooltip asks for tooltips, as one built with its pills would.
    const bool wanted = std::any_of(pills_.begin(), pills_.end(), [](const auto& painted) { return !painted->tooltip.empty(); });
    if (wanted && !std::exchange(tooltips_, true)) {
        signal_query_tooltip().connect(sigc::mem_fun(*this, &LineItemRowLine::paintedTooltipAt));
    }
    if (tooltips_ && get_has_tooltip() != wanted) set_has_tooltip(wanted);
}

int LineItemRowLine::paintedIndex(std::string_view key) const {
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        if (pills_[i]->key == key) return static_cast<int>(i);
    }
    return -1;
}

void LineItemRowLine::repaint(int pill, PillSpec look, std::string key, std::string tooltip, std::string accessible) {
    Painted& painted = *pills_[pill];
    const PillSize size = measurePill(look);
    const int width = static_cast<int>(std::ceil(size.width)), height = static_cast<int>(std::ceil(size.height));
    const bool resize = width != painted.width || height != painted.height;
    painted.size = size;
    painted.width = width;
    painted.height = height;
    painted.look = std::move(look);
    painted.texts.clear();
    painted.key = std::move(key);
    const bool tooltipChanged = painted.tooltip != tooltip;
    painted.tooltip = std::move(tooltip);
    painted.accessible = std::move(accessible);
    if (painted.atk) {
        if (painted.accessible.empty()) {
            // Heard no more: the line's accessible children are counted afresh.
            g_object_unref(std::exchange(painted.atk, nullptr));
        } else {
            atk_object_set_name(painted.atk, painted.accessible.c_str());
        }
    }
    if (tooltipChanged) followTooltips();
    if (resize) {
        queue_resize();
    } else {
        queue_draw();
    }
}

bool LineItemRowLine::updatePainted(std::string_view key, PillSpec look, std::string newKey, std::string tooltip,
                                    std::string accessible) {
    const int pill = paintedIndex(key);
    if (pill < 0 || pills_[pill]->control) return false;
    repaint(pill, std::move(look), std::move(newKey), std::move(tooltip), std::move(accessible));
    return true;
}

bool LineItemRowLine::updateControl(std::string_view key, PillSpec look, std::string newKey, std::string accessible,
                                    std::unique_ptr<LineItemPaintedControl> control) {
    const int pill = paintedIndex(key);
    if (pill < 0 || !pills_[pill]->control || !control) return false;
    // The control before lets go of what it showed; the new one starts as a new line's.
    if (focused_ == pill) paintedFocusLeft();
    if (lastFocused_ == pill) lastFocused_ = -1;
    if (pointerOn_ == pill) setPointerOver(-1);
    pills_[pill]->control->lineHidden();
    pills_[pill]->control = std::move(control);
    repaint(pill, std::move(look), std::move(newKey), {}, std::move(accessible));
    return true;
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
            if (painted->control) {
                const bool focused = focused_ >= 0 && pills_[focused_].get() == painted.get();
                g_object_set_data(G_OBJECT(painted->atk), kFocusState, GINT_TO_POINTER(focused ? 2 : 1));
            }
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

// ---- painted controls ----

namespace {

// A point of one window in another's coordinates, through the windows between; false when to is not above from.
bool pointIn(GdkWindow* from, double x, double y, GdkWindow* to, double& outX, double& outY) {
    while (from && from != to) {
        gdk_window_coords_to_parent(from, x, y, &x, &y);
        from = gdk_window_get_effective_parent(from);
    }
    outX = x;
    outY = y;
    return from == to;
}

}  // namespace

void LineItemRowLine::appendControlToGroup(PillSpec look, std::string key, std::string accessible,
                                           std::unique_ptr<LineItemPaintedControl> control) {
    startGroup();
    const int index = addPainted(std::move(look), std::move(key), {}, std::move(accessible));
    pills_[index]->control = std::move(control);
    group_.push_back({nullptr, index});
    hasControls_ = true;
    // The line holds the window's focus for its painted stops (see on_focus for the way Tab comes in).
    set_can_focus(true);
    queue_resize();
}

std::string LineItemRowLine::focusedPainted() const { return focused_ >= 0 ? pills_[focused_]->key : std::string(); }

Gdk::Rectangle LineItemRowLine::controlArea(int pill) const {
    const Gtk::Allocation own = get_allocation();
    const Gtk::Allocation& place = pills_[pill]->place;
    return {place.get_x() - own.get_x(), place.get_y() - own.get_y(), place.get_width(), place.get_height()};
}

void LineItemRowLine::on_realize() {
    Gtk::Container::on_realize();
    frameEvents_.disconnect();
    if (!hasControls_) return;
    // The row frame's input window takes the pointer over the whole row: its events say what is under it.
    for (Gtk::Widget* up = get_parent(); up; up = up->get_parent()) {
        if (dynamic_cast<LineItemCardFrame*>(up)) {
            frameEvents_ = up->signal_event().connect(sigc::mem_fun(*this, &LineItemRowLine::framePointerEvent), false);
            break;
        }
    }
}

void LineItemRowLine::on_unrealize() {
    frameEvents_.disconnect();
    focusWatch_.disconnect();
    focused_ = -1;
    Gtk::Container::on_unrealize();
}

void LineItemRowLine::on_unmap() {
    pointerOn_ = -1;
    heldElsewhere_ = false;
    if (focused_ >= 0) paintedFocusLeft();
    for (const auto& painted : pills_) {
        if (painted->control) painted->control->lineHidden();
    }
    Gtk::Container::on_unmap();
}

bool LineItemRowLine::framePointerEvent(GdkEvent* event) {
    auto at = [this](GdkWindow* window, double x, double y) {
        double lineX = 0, lineY = 0;
        const Glib::RefPtr<Gdk::Window> own = get_window();
        if (!get_mapped() || !own || !pointIn(window, x, y, own->gobj(), lineX, lineY)) return -1;
        const int px = static_cast<int>(std::floor(lineX)), py = static_cast<int>(std::floor(lineY));
        for (std::size_t i = 0; i < pills_.size(); ++i) {
            const Painted& painted = *pills_[i];
            const Gtk::Allocation& place = painted.place;
            if (painted.control && place.get_width() > 0 && px >= place.get_x() && py >= place.get_y() &&
                px < place.get_x() + place.get_width() && py < place.get_y() + place.get_height()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    switch (event->type) {
    case GDK_MOTION_NOTIFY: {
        const int over = at(event->motion.window, event->motion.x, event->motion.y);
        // A press held from elsewhere lights nothing, as a held press lights only what it began on.
        setPointerOver(heldElsewhere_ ? -1 : over);
        break;
    }
    case GDK_ENTER_NOTIFY:
        if (!(event->crossing.state & GDK_BUTTON1_MASK)) heldElsewhere_ = false;
        setPointerOver(heldElsewhere_ ? -1 : at(event->crossing.window, event->crossing.x, event->crossing.y));
        break;
    case GDK_LEAVE_NOTIFY:
        // Out of the row, or into a window of a control over it: nothing painted is under the pointer.
        if (event->crossing.mode == GDK_CROSSING_NORMAL || event->crossing.mode == GDK_CROSSING_UNGRAB) setPointerOver(-1);
        break;
    case GDK_BUTTON_PRESS:
        if (event->button.button == 1) {
            // A press on a control is the row's; the control stays lit while the press is held on it.
            const int on = at(event->button.window, event->button.x, event->button.y);
            heldElsewhere_ = on < 0;
            setPointerOver(on);
        }
        break;
    case GDK_BUTTON_RELEASE:
        if (event->button.button == 1 && std::exchange(heldElsewhere_, false)) {
            setPointerOver(at(event->button.window, event->button.x, event->button.y));
        }
        break;
    case GDK_GRAB_BROKEN:
        heldElsewhere_ = false;
        break;
    default:
        break;
    }
    return false;
}

void LineItemRowLine::setPointerOver(int pill) {
    if (pill == pointerOn_) return;
    const int before = std::exchange(pointerOn_, pill);
    if (before >= 0) pills_[before]->control->pointerOver(*this, controlArea(before), false);
    if (pill >= 0) pills_[pill]->control->pointerOver(*this, controlArea(pill), true);
}

bool LineItemRowLine::on_focus(Gtk::DirectionType direction) {
    if (!hasControls_) return Gtk::Container::on_focus(direction);
    if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) {
        // Arrows move among the widgets by their places, as a box's do: the painted pieces are Tab stops.
        if (focused_ >= 0) return false;
        // A focusable container would take the focus itself.
        set_can_focus(false);
        const bool moved = Gtk::Container::on_focus(direction);
        set_can_focus(true);
        return moved;
    }
    // The stops as a box orders them for Tab: by their middles, down, then along the line.
    struct Stop {
        Gtk::Widget* widget = nullptr;
        int pill = -1;
        Gdk::Rectangle at;
    };
    std::vector<Stop> stops;
    auto addWidget = [&](Gtk::Widget* widget) {
        if (widget && gtk_widget_is_drawable(widget->gobj())) stops.push_back({widget, -1, widget->get_allocation()});
    };
    for (std::size_t i = 0; i < line_.size() || (hasGroup_ && i == groupAt_); ++i) {
        if (hasGroup_ && i == groupAt_) {
            for (const GroupPiece& piece : group_) {
                if (piece.widget) {
                    addWidget(piece.widget);
                } else if (pills_[piece.pill]->control && get_mapped() && pills_[piece.pill]->place.get_width() > 0) {
                    stops.push_back({nullptr, piece.pill, pills_[piece.pill]->place});
                }
            }
        }
        if (i < line_.size()) addWidget(line_[i]);
    }
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    std::stable_sort(stops.begin(), stops.end(), [rtl](const Stop& a, const Stop& b) {
        const int ya = a.at.get_y() + a.at.get_height() / 2, yb = b.at.get_y() + b.at.get_height() / 2;
        if (ya != yb) return ya < yb;
        const int xa = a.at.get_x() + a.at.get_width() / 2, xb = b.at.get_x() + b.at.get_width() / 2;
        return rtl ? xa > xb : xa < xb;
    });
    if (direction == Gtk::DIR_TAB_BACKWARD) std::reverse(stops.begin(), stops.end());
    std::size_t next = 0;
    if (focused_ >= 0 || get_focus_child()) {
        Gtk::Widget* child = get_focus_child();
        auto current = std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) {
            return focused_ >= 0 ? stop.pill == focused_ : stop.widget == child;
        });
        if (current == stops.end()) return false;
        if (current->widget && current->widget->child_focus(direction)) return true;
        next = static_cast<std::size_t>(current - stops.begin()) + 1;
    }
    for (; next < stops.size(); ++next) {
        if (stops[next].widget) {
            if (stops[next].widget->child_focus(direction)) return true;
            continue;
        }
        focusPainted(stops[next].pill);
        return true;
    }
    return false;
}

void LineItemRowLine::focusPainted(int pill) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!window) return;
    if (focused_ >= 0 && focused_ != pill) paintedFocusLeft();
    focused_ = lastFocused_ = pill;
    if (!focusWatch_) {
        // The window's focus, whether or not the window is active, as a focusable widget's own would be.
        // Focus given back to the line (a popover closing) goes to the stop that had it.
        focusWatch_ = window->signal_set_focus().connect([this, window](Gtk::Widget* focus) {
            if (focus != this) {
                if (focused_ >= 0) paintedFocusLeft();
                return;
            }
            if (focused_ < 0) focused_ = lastFocused_;
            if (focused_ < 0) return;
            Painted& painted = *pills_[focused_];
            if (painted.atk) {
                g_object_set_data(G_OBJECT(painted.atk), kFocusState, GINT_TO_POINTER(2));
                atk_object_notify_state_change(painted.atk, ATK_STATE_FOCUSED, TRUE);
            }
            painted.control->focusChanged(*this, controlArea(focused_), true, window->get_focus_visible());
        });
    }
    grab_focus();
}

void LineItemRowLine::paintedFocusLeft() {
    const int was = std::exchange(focused_, -1);
    if (was < 0) return;
    Painted& painted = *pills_[was];
    if (painted.atk) {
        g_object_set_data(G_OBJECT(painted.atk), kFocusState, GINT_TO_POINTER(1));
        atk_object_notify_state_change(painted.atk, ATK_STATE_FOCUSED, FALSE);
    }
    painted.control->focusChanged(*this, controlArea(was), false, false);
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
