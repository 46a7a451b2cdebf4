/*
 * Shows a tree of line items in two places, a side rail and a drop-down menu behind a button. Each
 * holds an OutlineBody, which owns the spec and the set of open ids; its rebuild() passes both to
 * the level controls and to the virtual list of rows. Chevrons and level steps edit that set in
 * place and then call rebuild(), while a tap on a row ends in the spec's onSelect. Rows keep
 * pointers into the spec's nodes, so a spec with new nodes must be followed by a rebuild before
 * rows are updated. The rail skips that rebuild when only the active id moved.
 */
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"

#include "app/core/layout/anchored_popover.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "engine/async/clock.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace quillory {

// --- the outline's views ---

std::string LineItemOutlineSpec::subtitle(const Gtk::Widget& context, const LineItemOutlineNode& node) const {
    // The owner's builder replaces the default text entirely; the currency symbol is looked up
    // only when there is none.
    if (subtitleBuilder) return subtitleBuilder(context, node);
    return defaultOutlineSubtitle(node, vondi::currencySymbol(context));
}

// The result may be null if the owner's builder returns null; OutlineRows::update then leaves the
// slot empty.
Gtk::Widget* LineItemOutlineSpec::leading(const Gtk::Widget& context, const LineItemOutlineNode& node) const {
    if (leadingBuilder) return leadingBuilder(context, node);
    return defaultOutlineLeading(context, node);
}

Gtk::Widget* defaultOutlineLeading(const Gtk::Widget& context, const LineItemOutlineNode& node) {
    // The icon depends only on whether the node has children and on the theme, which is why
    // OutlineRows::update remakes a default icon only when one of these changes.
    return lineItemIcon(node.hasChildren() ? "folder" : "circle", 12, vondi::appThemeOf(context).colorScheme.outline);
}

// --- warning badge ---

OutlineWarningBadge::OutlineWarningBadge(std::size_t count) {
    set_name("outline_warning_badge");
    // With a count of 0 the badge also opts out of show_all, so a parent showing its whole subtree
    // cannot bring an empty badge back.
    set_no_show_all(count == 0);
    set_visible(count > 0);
    if (count == 0) return;
    const auto& colors = vondi::appThemeOf(*this).colorScheme;
    vondi::TextStyle small;
    small.fontSize = 10;
    setLabelLook(*this, "⚠ " + std::to_string(count), {.style = &small, .color = colors.onErrorContainer, .bold = true});
    setLineItemBackground(*this, colors.errorContainer, 10, "padding: 1px 6px;");
    set_valign(Gtk::ALIGN_CENTER);
}

// --- level controls ---

// A press calls onPress; held for longPress, it calls onLongPress instead.
class OutlineLevelControls::PressButton : public Gtk::Button {
public:
    // Press starts the timer, release stops it. If the timer fires first, the long action has
    // already run and the click that follows the release has to be swallowed.
    PressButton(std::function<void()> onPress, std::function<void()> onLongPress)
        : onPress_(std::move(onPress)), onLongPress_(std::move(onLongPress)) {
        set_relief(Gtk::RELIEF_NONE);
        // The closing false of each connect runs the handler ahead of GTK's own button handler,
        // which would otherwise end the event first. Returning false lets the button still react
        // as usual.
        signal_button_press_event().connect(
            [this](GdkEventButton* event) {
                // GDK also sends separate double and triple press events; the type test keeps them
                // from restarting the timer.
                if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
                    // A long press released outside the button produces no click to use up the
                    // flag, so every new press starts from a cleared one.
                    longPressed_ = false;
                    held_.start(longPress, [this] {
                        longPressed_ = true;
                        onLongPress_();
                    });
                }
                return false;
            },
            false);
        signal_button_release_event().connect(
            [this](GdkEventButton*) {
                held_.cancel();
                return false;
            },
            false);
        signal_clicked().connect([this] {
            // The exchange reads and clears the flag together, so one long press swallows one
            // click and no more.
            if (std::exchange(longPressed_, false)) return;
            onPress_();
        });
    }

private:
    std::function<void()> onPress_;
    std::function<void()> onLongPress_;
    engine::Timer held_;
    bool longPressed_ = false;
};

// Both the roots and the expanded set belong to the caller and must outlive the controls. The set
// is edited in place, so the caller sees each step without any copying back.
OutlineLevelControls::OutlineLevelControls(const OutlineNodes* roots, ExpandedIds& expanded,
                                           std::function<void()> onChanged, std::string keyPrefix)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2), roots_(roots), expanded_(expanded), onChanged_(std::move(onChanged)) {
    set_name(keyPrefix + "level_controls");
    collapse_ = Gtk::manage(new PressButton(
        [this] {
            change([this](const auto& levels) {
                for (const std::string& id : levels.idsToCollapseOneLevel(expanded_)) expanded_.erase(id);
            });
        },
        [this] { change([this](const auto&) { expanded_.clear(); }); }));
    collapse_->set_name(keyPrefix + "collapse_level");
    collapse_->set_tooltip_text("Collapse one level\nLong press: collapse all");
    level_ = Gtk::manage(new Gtk::Label());
    level_->set_name(keyPrefix + "level_text");
    level_->set_tooltip_text("Expanded levels");
    expand_ = Gtk::manage(new PressButton(
        [this] {
            change([this](const auto& levels) {
                // The ids are collected before the set is touched, so inserting cannot disturb the
                // search for closed parents; each string is then moved out of that list.
                for (std::string& id : levels.idsToExpandOneLevel(expanded_)) expanded_.insert(std::move(id));
            });
        },
        [this] {
            change([this](const auto& levels) {
                for (std::string& id : levels.allParentIds()) expanded_.insert(std::move(id));
            });
        }));
    expand_->set_name(keyPrefix + "expand_level");
    expand_->set_tooltip_text("Expand one level\nLong press: expand all");
    pack_start(*collapse_, false, false);
    pack_start(*level_, false, false);
    pack_start(*expand_, false, false);
    show_all_children();
    // Set after the children are shown: from here a parent's show_all passes the controls by, and
    // only refresh() decides whether they are visible.
    set_no_show_all(true);
    refresh(roots);
}

OutlineLevelControls::~OutlineLevelControls() = default;

// Takes the roots again each time because a new spec may hold them at another address. Level text,
// button states and visibility are all worked out from these roots and the current expanded set.
void OutlineLevelControls::refresh(const OutlineNodes* roots) {
    roots_ = roots;
    // Null roots are treated as an outline without nodes.
    static const OutlineNodes none;
    const auto levels = outlineTreeLevels(roots_ ? *roots_ : none);
    const int max = levels.maxLevel();
    set_visible(max > 0);
    // With nothing to open, the hidden controls keep their old icons and text; the next refresh
    // with a positive level brings them up to date.
    if (max == 0) return;
    const int current = levels.currentLevel(expanded_);
    const auto& theme = vondi::appThemeOf(*this);
    const vondi::Argb muted = theme.colorScheme.onSurfaceVariant;
    // Icons in the theme's ink, drawn again when the theme around the controls differs.
    if (!iconInk_ || *iconInk_ != muted) {
        iconInk_ = muted;
        for (auto [button, icon] : {std::pair{collapse_, "unfold_less"}, std::pair{expand_, "unfold_more"}}) {
            // A button holds a single child, so the old icon has to go before the new one is
            // added.
            if (Gtk::Widget* old = button->get_child()) delete old;
            button->add(*lineItemIcon(icon, 16, muted));
            button->get_child()->show();
        }
    }
    setLabelLook(*level_, outlineLevelText(current, max), {.style = &theme.textTheme.labelSmall, .color = muted});
    expand_->set_sensitive(current < max);
    // Any open node is enough, even a root at depth 0; only a negative depth, with nothing open,
    // disables the button.
    collapse_->set_sensitive(levels.deepestExpandedDepth(expanded_) >= 0);
}

// Runs one edit on the expanded set and reports it only if the set really differs afterwards. The
// levels are computed afresh from roots_, so the edit works on the current tree.
void OutlineLevelControls::change(const std::function<void(const TreeExpandLevels<LineItemOutlineNode>&)>& edit) {
    static const OutlineNodes none;
    const auto levels = outlineTreeLevels(roots_ ? *roots_ : none);
    const std::size_t before = expanded_.size();
    // A full copy is needed because an edit could remove one id and add another, leaving the size
    // the same.
    const ExpandedIds old = expanded_;
    edit(levels);
    // An empty step changes nothing and rebuilds nothing.
    if (expanded_.size() == before && expanded_ == old) return;
    // The owner's callback is expected to call refresh(), as OutlineBody::rebuild does; nothing
    // here updates the level text or the buttons.
    if (onChanged_) onChanged_();
}

// --- rows shared by the rail and the menu ---

namespace outline_detail {

struct RowsLook {
    int indentBase;
    // The left margin is indentBase + indentStep * depth. On the rail, with 16 and 12, a node at
    // depth 2 starts at 16 + 24 = 40 pixels.
    int indentStep;
    bool rail;  // rail rows: two-line labels, primary active label; menu rows: one line, chevron tooltips
    // Opacity of the primaryContainer colour behind the active row: 0.4 on the rail, 0.3 in the
    // menu.
    double activeTint;
};

// The rows of the visible nodes, built only where they are in view: an
// outline opened at every level can hold a row for each of thousands of
// groups. A refresh hands over a new outline of mostly the same groups, so
// each built row is kept by its node's id and only what changed is redrawn.
class OutlineRows : public engine::ui::VirtualList {
public:
    // The base class receives the row builder before look_ and the callbacks are initialised, so
    // no row may be built until construction is over. The height of 44 or 30 is only an estimate
    // for rows not yet built.
    OutlineRows(engine::Ref ref, RowsLook look, std::function<void(const std::string&)> onTap,
                std::function<void(const std::string&)> onToggle)
        : VirtualList(std::move(ref), [this](std::size_t index) { return buildRow(index); },
                      {.estimatedRowHeight = look.rail ? 44.0 : 30.0}),
          look_(look),
          onTap_(std::move(onTap)),
          onToggle_(std::move(onToggle)) {
        setUpdater([this](Gtk::Widget&, std::size_t index) { updateRow(index); });
        // rows_ holds bare pointers to a row's widgets, so its entry must go when the list drops
        // the row.
        onRowDropped([this](const engine::ui::RowKey& key, Gtk::Widget&) { rows_.erase(key.text()); });
    }

    // Flattens the open part of the tree into visible_ and a parallel list of keys. Both arguments
    // are kept by pointer and read later, when rows scroll into view, so they must outlive this
    // list or be replaced by another build().
    void build(const LineItemOutlineSpec& outlineSpec, const ExpandedIds& expanded) {
        outlineSpec_ = &outlineSpec;
        expanded_ = &expanded;
        // Another theme around the rows (they were made before their window): every row is drawn again.
        const auto& colors = vondi::appThemeOf(*this).colorScheme;
        const std::array<vondi::Argb, 3> ink{colors.primary, colors.onSurfaceVariant, colors.primaryContainer};
        if (ink != ink_) {
            ink_ = ink;
            // This only forgets what the rows show. The drawing itself happens in update(), when
            // the list refreshes them.
            for (auto& [slot, row] : rows_) row = redrawn(row);
        }
        struct Pending {
            const LineItemOutlineNode* node;
            int depth;
        };
        // An explicit stack walks the tree depth first without recursion. Siblings are pushed in
        // reverse so the first comes off first: for an open A with children A1 and A2, followed by
        // B, the order is A, A1, A2, B with depths 0, 1, 1, 0.
        std::vector<Pending> stack;
        const OutlineNodes& roots = outlineSpec.roots();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({&*it, 0});
        std::map<std::string, int> seen;
        visible_.clear();
        std::vector<engine::ui::RowKey> keys;
        while (!stack.empty()) {
            const Pending next = stack.back();
            stack.pop_back();
            const LineItemOutlineNode& node = *next.node;
            // The same id twice (a server's data may repeat one) gets a row of its own.
            const int occurrence = seen[node.id()]++;
            // An id g met three times gives the keys g, g#1 and g#2. The first keeps the bare id,
            // so indexOf(id) finds it.
            keys.emplace_back(occurrence == 0 ? node.id() : node.id() + "#" + std::to_string(occurrence));
            visible_.push_back({&node, next.depth});
            // Open state goes by id, so repeats of an id open and close together. Below a closed
            // node nothing is visited, yet open ids there stay in the set and show again once the
            // node is reopened.
            if (node.hasChildren() && expanded.contains(node.id())) {
                const auto& children = node.children();
                for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&*it, next.depth + 1});
            }
        }
        // Comes last, because building and updating rows look up visible_ by index and it must
        // already match the new keys.
        setRows(std::move(keys));
    }

    // Only the active node moved, over the same nodes and open rows: its old and new rows alone.
    void updateActive(const LineItemOutlineSpec& outlineSpec, const std::optional<std::string>& before) {
        // Kept for rows out of view as well: when they are built later, they read the new active
        // id from here.
        outlineSpec_ = &outlineSpec;
        for (const std::optional<std::string>* id : {&before, &outlineSpec.activeId}) {
            // No active node before or after means there is no row to redraw on that side.
            if (!*id) continue;
            for (int occurrence = 0;; ++occurrence) {
                const auto found = rows_.find(occurrence == 0 ? **id : **id + "#" + std::to_string(occurrence));
                if (found == rows_.end()) {
                    // Not built (out of view) is not the end of its repeats.
                    if (!indexOf(occurrence == 0 ? **id : **id + "#" + std::to_string(occurrence))) break;
                    continue;
                }
                Row& row = found->second;
                // Depth and open state are passed back as the row already has them, so update()
                // finds only the active state changed.
                update(row, outlineSpec, *row.node, row.depth, row.open == 1);
            }
        }
    }

private:
    // A row's parts, and what they show now, so an update touches only what changed.
    struct Row {
        // The frame alone in a box of its own: a change to the frame's look
        // then restyles its own widgets, not every row after it in the list.
        Gtk::Box* holder = nullptr;
        // Carries the row's widget name, its background and the tap handler.
        Gtk::EventBox* frame = nullptr;
        Gtk::Box* line = nullptr;
        Gtk::Box* leadingSlot = nullptr;
        Gtk::Label* label = nullptr;
        Gtk::Label* subtitle = nullptr;
        Gtk::Box* badgeSlot = nullptr;
        Gtk::Button* toggle = nullptr;
        // In the node list of the last build.
        const LineItemOutlineNode* node = nullptr;
        std::string shownLabel;
        std::string shownSubtitle;
        // -1 means never drawn. The flags below hold 0 or 1 once drawn, so a fresh row differs
        // from any real state and its first update() draws all the parts they govern.
        int depth = -1;
        int active = -1;
        int open = -1;
        int parent = -1;
        std::size_t warnings = 0;
    };

    // The same widgets with nothing counted as shown.
    static Row redrawn(const Row& row) {
        // The node pointer is not carried over, since it belongs to the previous build;
        // updateRow() sets it from the new list.
        Row again;
        again.holder = row.holder;
        again.frame = row.frame;
        again.line = row.line;
        again.leadingSlot = row.leadingSlot;
        again.label = row.label;
        again.subtitle = row.subtitle;
        again.badgeSlot = row.badgeSlot;
        again.toggle = row.toggle;
        return again;
    }

    // Makes the widgets and handlers of a row but fills in no content; update() does that.
    // Handlers capture the id and not the node, because a row can outlive the node list it was
    // created from.
    Row create(const LineItemOutlineSpec& outlineSpec, const std::string& id) {
        Row row;
        row.frame = Gtk::manage(new Gtk::EventBox());
        row.frame->set_name(outlineSpec.nodeKey(id));
        row.frame->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        // Events only: no window of its own to move and clip on every scroll of
        // the list, so its background is painted here.
        row.frame->set_visible_window(false);
        // Connected ahead of the default draw handler so the background lies beneath the children;
        // returning false lets them be drawn afterwards.
        row.frame->signal_draw().connect(
            [frame = row.frame](const Cairo::RefPtr<Cairo::Context>& cr) {
                auto style = frame->get_style_context();
                const int width = frame->get_allocated_width();
                const int height = frame->get_allocated_height();
                style->render_background(cr, 0, 0, width, height);
                style->render_frame(cr, 0, 0, width, height);
                return false;
            },
            false);
        // The C widget is needed because GDK stores that pointer, not the C++ wrapper, as the user
        // data of an event's window.
        GtkWidget* frame = GTK_WIDGET(row.frame->gobj());
        row.frame->signal_button_release_event().connect([this, id, frame](GdkEventButton* event) {
            // Not a release that the chevron let through: only one on the row itself.
            gpointer owner = nullptr;
            // The chevron button has an input window of its own, so a release on it names the
            // button as owner and fails the test below.
            if (event->window) gdk_window_get_user_data(event->window, &owner);
            if (event->button != 1 || owner != frame) return false;
            // The tap may rebuild or close what holds this row: only copies are used from here.
            auto tap = onTap_;
            // The captured id lives inside this handler, which may be freed along with the row, so
            // it needs a copy just as the callback does.
            const std::string tapped = id;
            tap(tapped);
            return true;
        });
        row.line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        // Margins, including the depth indent set in update(), sit on the line inside the frame,
        // so the tint and the tap area still cover the full width of the row.
        row.line->set_margin_end(6);
        row.line->set_margin_top(look_.rail ? 6 : 4);
        row.line->set_margin_bottom(look_.rail ? 6 : 4);
        row.frame->add(*row.line);
        row.leadingSlot = Gtk::manage(new Gtk::Box());
        row.leadingSlot->set_valign(Gtk::ALIGN_CENTER);
        row.line->pack_start(*row.leadingSlot, false, false);

        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1));
        row.label = Gtk::manage(new Gtk::Label());
        row.label->set_name(outlineSpec.nodeKey(id) + "_label");
        row.label->set_halign(Gtk::ALIGN_FILL);
        row.label->set_xalign(0);
        row.label->set_ellipsize(Pango::ELLIPSIZE_END);
        if (look_.rail) {
            // GTK applies the two-line limit only to a label that both wraps and ellipsizes, so
            // these settings belong together.
            row.label->set_line_wrap(true);
            row.label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            row.label->set_lines(2);
        }
        // Keeps the label's natural width tiny so long text cannot widen the list; fill and
        // hexpand then give it whatever width is left, and the rest is cut with an ellipsis.
        row.label->set_max_width_chars(1);
        row.label->set_hexpand(true);
        texts->pack_start(*row.label, false, false);
        row.subtitle = Gtk::manage(new Gtk::Label());
        row.subtitle->set_name(outlineSpec.nodeKey(id) + "_subtitle");
        row.subtitle->set_halign(Gtk::ALIGN_FILL);
        row.subtitle->set_xalign(0);
        row.subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        row.subtitle->set_max_width_chars(1);
        texts->pack_start(*row.subtitle, false, false);
        row.line->pack_start(*texts, true, true);
        row.badgeSlot = Gtk::manage(new Gtk::Box());
        row.badgeSlot->set_valign(Gtk::ALIGN_CENTER);
        row.line->pack_start(*row.badgeSlot, false, false);

        row.toggle = Gtk::manage(new Gtk::Button());
        row.toggle->set_name(outlineSpec.nodeKey(id) + "_toggle");
        row.toggle->set_relief(Gtk::RELIEF_NONE);
        row.toggle->set_valign(Gtk::ALIGN_CENTER);
        row.toggle->signal_clicked().connect([this, id] {
            // The toggle leads to a rebuild that may drop this row, so callback and id are copied
            // first, as for the tap.
            auto toggleNode = onToggle_;
            const std::string toggled = id;
            toggleNode(toggled);
        });
        row.line->pack_start(*row.toggle, false, false);
        row.frame->show_all();
        // Set after show_all so the chevron takes part in the first showing but is afterwards
        // governed by update(), which hides it on a node without children.
        row.toggle->set_no_show_all(true);
        row.holder = Gtk::manage(new Gtk::Box());
        row.holder->pack_start(*row.frame, true, true);
        row.holder->show();
        return row;
    }

    // Makes the row for an index coming into view. It is stored under its key rather than its id,
    // so repeated ids have separate entries, and the list receives the holder, the outermost
    // widget.
    Gtk::Widget* buildRow(std::size_t index) {
        const Visible& shown = visible_.at(index);
        const std::string& slot = keys().at(index).text();
        Row row = create(*outlineSpec_, shown.node->id());
        row.node = shown.node;
        update(row, *outlineSpec_, *shown.node, shown.depth, expanded_->contains(shown.node->id()));
        return rows_.insert_or_assign(slot, row).first->second.holder;
    }

    void updateRow(std::size_t index) {
        const Visible& shown = visible_.at(index);
        const auto found = rows_.find(keys().at(index).text());
        // A row that is not built needs no update; buildRow() will draw it from the current data.
        if (found == rows_.end()) return;
        Row& row = found->second;
        // Each build can bring other node objects for the same key, so the pointer is replaced
        // even when nothing visible has changed.
        row.node = shown.node;
        update(row, *outlineSpec_, *shown.node, shown.depth, expanded_->contains(shown.node->id()));
    }

    // Compares what the row shows with what it should show and touches only the parts that differ.
    // Any new input to a part's look must be added to that part's condition, or the row will keep
    // its old look.
    void update(Row& row, const LineItemOutlineSpec& outlineSpec, const LineItemOutlineNode& node, int depth, bool open) {
        const auto& theme = vondi::appThemeOf(*this);
        const auto& colors = theme.colorScheme;
        // Without an active id this comparison is false for every node, so no row is highlighted.
        const bool active = outlineSpec.activeId == node.id();
        const bool parent = node.hasChildren();
        if (row.depth != depth) row.line->set_margin_start(look_.indentBase + look_.indentStep * depth);
        if (row.active != int(active)) {
            auto style = row.frame->get_style_context();
            if (active) {
                style->add_class("outline-row-active");
            } else {
                style->remove_class("outline-row-active");
            }
            // Both states are given the transition, so the tint fades in on the new active row and
            // out on the old one.
            setLineItemBackground(*row.frame,
                                  active ? vondi::withOpacity(colors.primaryContainer, look_.activeTint)
                                         : vondi::kTransparent,
                                  0, "transition: background-color 120ms ease-in-out;");
        }
        // A builder of the owner's may draw anything: its view is made afresh.
        if (outlineSpec.leadingBuilder || row.parent != int(parent)) {
            // get_children() returns a separate list, so deleting the widgets does not upset the
            // loop.
            for (Gtk::Widget* old : row.leadingSlot->get_children()) delete old;
            if (Gtk::Widget* leading = outlineSpec.leading(*this, node)) {
                row.leadingSlot->pack_start(*leading, false, false);
                leading->show_all();
            }
        }
        // Bold depends on active or parent and the colour on active, so a change in either
        // restyles the label even if its text is the same.
        if (row.shownLabel != node.label() || row.active != int(active) || row.parent != int(parent)) {
            setLabelLook(*row.label, node.label(),
                         {.style = look_.rail ? &theme.textTheme.bodySmall : &theme.textTheme.bodyMedium,
                          .color = active && look_.rail ? std::optional<vondi::Argb>(colors.primary) : std::nullopt,
                          .bold = active || parent});
            row.shownLabel = node.label();
        }
        // Worked out on every update, since an owner's builder may use more than the node; the
        // label is touched only if the text came out different.
        std::string subtitle = outlineSpec.subtitle(*this, node);
        if (row.shownSubtitle != subtitle) {
            setLabelLook(*row.subtitle, subtitle, {.style = &theme.textTheme.labelSmall, .color = colors.onSurfaceVariant});
            row.shownSubtitle = std::move(subtitle);
        }
        // A fresh record already counts 0 warnings, so depth below 0 is tested too. It clears a
        // badge left in a row that was reset for a new theme.
        if (row.warnings != node.warningCount() || row.depth < 0) {
            for (Gtk::Widget* old : row.badgeSlot->get_children()) delete old;
            if (node.warningCount() > 0) {
                auto* badge = Gtk::manage(new OutlineWarningBadge(node.warningCount()));
                row.badgeSlot->pack_start(*badge, false, false);
                badge->show();
            }
            row.warnings = node.warningCount();
        }
        if (row.open != int(open) || row.parent != int(parent)) {
            row.toggle->set_visible(parent);
            if (Gtk::Widget* old = row.toggle->get_child()) delete old;
            row.toggle->add(*lineItemIcon(open ? "expand_more" : "chevron_right", 14, colors.onSurfaceVariant));
            row.toggle->get_child()->show();
            if (!look_.rail) row.toggle->set_tooltip_text(open ? "Collapse" : "Expand");
        }
        // Stored last, because the tests above compare against the old values; an earlier write to
        // depth would hide that the row was never drawn.
        row.depth = depth;
        row.active = active;
        row.open = open;
        row.parent = parent;
    }

    struct Visible {
        const LineItemOutlineNode* node;
        int depth;
    };

    RowsLook look_;
    std::function<void(const std::string&)> onTap_;
    std::function<void(const std::string&)> onToggle_;
    // What the rows show, held by the body that owns the list.
    const LineItemOutlineSpec* outlineSpec_ = nullptr;
    const ExpandedIds* expanded_ = nullptr;
    // The visible nodes in order, one per key.
    std::vector<Visible> visible_;
    // The built rows by key (a repeated id by id, "#" and its occurrence).
    std::map<std::string, Row> rows_;
    std::array<vondi::Argb, 3> ink_{};
};

void toggleExpanded(ExpandedIds& expanded, const std::string& id) {
    // erase() returns 0 when the id was not open, and only then is it inserted.
    if (!expanded.erase(id)) expanded.insert(id);
}

// What the rail and the menu share: the outline outlineSpec, the expanded set, and a
// column of a header (title, level controls), a divider and the rows.
struct OutlineBody {
    // Builds the column but puts no text or rows in it; the owner must call rebuild() once. The
    // controls and callbacks hold addresses of this object's members, so it must not be moved or
    // copied.
    OutlineBody(engine::Ref ref, Gtk::Box& column, LineItemOutlineSpec given, RowsLook look, const std::string& keyPrefix,
                std::function<void(const std::string&)> onTap)
        : column(column),
          look(look),
          outlineSpec(std::move(given)),
          expanded(outlineStartExpanded(outlineSpec.roots(), outlineSpec.activeId, outlineSpec.expandAllInitially)) {
        header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        header->set_margin_start(12);
        header->set_margin_end(4);
        header->set_margin_top(6);
        header->set_margin_bottom(6);
        title = Gtk::manage(new Gtk::Label());
        title->set_halign(Gtk::ALIGN_FILL);
        title->set_xalign(0);
        title->set_ellipsize(Pango::ELLIPSIZE_END);
        title->set_max_width_chars(1);
        // The controls refresh themselves while being constructed but do not call the callback, so
        // rebuild() cannot run before rows is set.
        controls = Gtk::manage(new OutlineLevelControls(&outlineSpec.roots(), expanded, [this] { rebuild(); }, keyPrefix));
        header->pack_start(*title, true, true);
        header->pack_start(*controls, false, false);
        column.pack_start(*header, false, false);
        column.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
        scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name(keyPrefix + "list");
        // Without horizontal scrolling the rows are held to the width of the column, which is what
        // makes their labels ellipsize.
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        rows = Gtk::manage(new OutlineRows(std::move(ref), look, std::move(onTap), [this](const std::string& id) {
            toggleExpanded(expanded, id);
            rebuild();
        }));
        scroller->add(*rows);
        column.pack_start(*scroller, true, true);
    }

    // Brings title, controls and rows in line with the current spec, expanded set and theme. It is
    // called after any change to them and can be repeated freely, since unchanged rows are kept.
    void rebuild() {
        const auto& theme = vondi::appThemeOf(column);
        setLabelLook(*title, outlineSpec.title,
                     look.rail ? LabelLook{.style = &theme.textTheme.labelMedium,
                                           .color = theme.colorScheme.onSurfaceVariant,
                                           .bold = true}
                               : LabelLook{.style = &theme.textTheme.titleSmall, .bold = true});
        // The roots are passed again because replacing outlineSpec may have left the controls with
        // an old address.
        controls->refresh(&outlineSpec.roots());
        rows->build(outlineSpec, expanded);
    }

    Gtk::Box& column;
    RowsLook look;
    // Declared before expanded, whose initial value is worked out from this spec's roots and
    // active id.
    LineItemOutlineSpec outlineSpec;
    ExpandedIds expanded;
    Gtk::Box* header = nullptr;
    Gtk::Label* title = nullptr;
    OutlineLevelControls* controls = nullptr;
    Gtk::ScrolledWindow* scroller = nullptr;
    OutlineRows* rows = nullptr;
};

// The drop-down's content: lives only while the menu is open.
class OutlineMenuContent : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int width = 340;
    // The list takes the height of its rows up to this many pixels and scrolls beyond that.
    static constexpr int maxListHeight = 420;

    OutlineMenuContent(engine::Ref ref, LineItemOutlineSpec outlineSpec, std::function<void()> onClose)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
          onClose_(std::move(onClose)),
          body_(this->ref(), *this, std::move(outlineSpec), {.indentBase = 12, .indentStep = 14, .rail = false, .activeTint = 0.3},
                "outline_menu_", [this](const std::string& id) {
                    // Both callbacks are copied because closing may destroy this content, after
                    // which no member may be read.
                    auto select = body_.outlineSpec.onSelect;
                    auto close = onClose_;
                    // Closed first, so the owner's jump lands on a list without the menu over it.
                    if (close) close();
                    if (select) select(id);
                }) {
        set_name("outline_menu");
        // Set explicitly so that the expanding row labels do not make the whole menu expand.
        set_hexpand(false);
        set_size_request(width, -1);
        body_.scroller->set_propagate_natural_height(true);
        body_.scroller->set_max_content_height(maxListHeight);
        body_.rebuild();
        show_all_children();
    }

    // New nodes and active id; the expanded set stays as the user left it.
    void setSpec(LineItemOutlineSpec outlineSpec) {
        // From this assignment until the rebuild, the rows may still point at nodes of the old
        // spec, so nothing may come between the two steps.
        body_.outlineSpec = std::move(outlineSpec);
        body_.rebuild();
    }

private:
    // Drawn again in the theme of the layer it opened in.
    void onMount() override { body_.rebuild(); }

    std::function<void()> onClose_;
    OutlineBody body_;
};

}  // namespace outline_detail

// --- the rail ---

LineItemOutlineRail::LineItemOutlineRail(engine::Ref ref, LineItemOutlineSpec outlineSpec, std::function<void()> onClose)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), onClose_(std::move(onClose)) {
    set_name("outline_rail");
    // Its rows' labels expand within it and are cut to fit; the rail keeps its width.
    set_hexpand(false);
    set_size_request(width, -1);
    body_ = std::make_unique<outline_detail::OutlineBody>(
        this->ref(), *this, std::move(outlineSpec), outline_detail::RowsLook{.indentBase = 16, .indentStep = 12, .rail = true, .activeTint = 0.4},
        "outline_rail_", [this](const std::string& id) {
            // Copied before the call, because the owner may answer a selection with setSpec(),
            // which would replace the function while it runs.
            auto select = body_->outlineSpec.onSelect;
            if (select) select(id);
        });
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("outline_rail_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Hide outline");
    close_ = close;
    close->signal_clicked().connect([this] {
        auto hide = onClose_;
        if (hide) hide();
    });
    body_->header->pack_start(*close, false, false);
    // A first build with whatever theme can be found outside a window; onMount() repeats it with
    // the real one and adds the icon of the close button.
    body_->rebuild();
    show_all_children();
    // The scroll timer calls into the list, so it must stop when GTK destroys the widgets, which
    // may be before this object's destructor runs.
    destroyWatch_ = engine::ui::onWidgetDestroy(*this, [this] { scrolling_.cancel(); });
}

LineItemOutlineRail::~LineItemOutlineRail() = default;

void LineItemOutlineRail::onMount() {
    // The theme is known once the rail is in its window.
    const auto& colors = vondi::appThemeOf(*this).colorScheme;
    setLineItemBackground(*this, colors.surfaceContainerLow);
    // Mounting can happen more than once, and the button has room for one icon.
    if (Gtk::Widget* old = close_->get_child()) delete old;
    close_->add(*lineItemIcon("close", 16, colors.onSurfaceVariant));
    close_->get_child()->show();
    body_->rebuild();
}

// Gives the live set, not a snapshot: it changes with each toggle, level step or setSpec().
const ExpandedIds& LineItemOutlineRail::expandedIds() const { return body_->expanded; }

Gtk::ScrolledWindow& LineItemOutlineRail::list() { return *body_->scroller; }

void LineItemOutlineRail::setSpec(LineItemOutlineSpec outlineSpec) {
    // The old spec is kept to the end of the method: the expanded set is updated from both, and
    // rows may point into its nodes until the rebuild is done.
    LineItemOutlineSpec before = std::exchange(body_->outlineSpec, std::move(outlineSpec));
    const std::size_t openBefore = body_->expanded.size();
    // Updates the expanded set for the new spec and returns whether the active row should be
    // scrolled into view.
    const bool reveal = outlineUpdateExpanded(body_->expanded, before, body_->outlineSpec);
    const LineItemOutlineSpec& after = body_->outlineSpec;
    // The list scrolling moves the active node on every few frames: not a reason to visit every row.
    const bool onlyActiveMoved = before.nodes == after.nodes && body_->expanded.size() == openBefore &&
                                 before.title == after.title && !after.leadingBuilder && !after.subtitleBuilder;
    // An owner's builder rules out this short path, since its views could differ in rows other
    // than the old and new active one.
    if (onlyActiveMoved) body_->rows->updateActive(after, before.activeId);
    else body_->rebuild();
    // Comes after the rows are updated, so the active node's row is in the list if its parents are
    // open.
    if (reveal) revealActive();
}

void LineItemOutlineRail::revealActive() {
    if (!body_->outlineSpec.activeId) return;
    // Waits for a frame so that the new rows have been laid out before offsets are measured. The
    // id is captured by value, as the spec may change meanwhile.
    revealAfterFrame_ = afterFrame([this, id = *body_->outlineSpec.activeId] {
        const outline_detail::OutlineRows& rows = *body_->rows;
        // GTK gives a widget that has not been laid out a size of 1, from which no middle can be
        // computed.
        if (!rows.get_mapped() || rows.viewportHeight() <= 1) return;
        const std::optional<double> target = centredOffset(id);
        // Targets are whole pixels, so a difference under half a pixel means the list is already
        // there and no animation is started.
        if (!target || std::fabs(*target - rows.offset()) < 0.5) return;
        scrollTo(id);
    });
}

// The offset that puts the node's row in the middle, in whole pixels as the list scrolls;
// rows not built yet count by their estimate, so it is asked again on the way.
std::optional<double> LineItemOutlineRail::centredOffset(const std::string& id) const {
    const outline_detail::OutlineRows& rows = *body_->rows;
    // Finds the first row of a repeated id; the result is empty while the node sits under a closed
    // parent.
    const auto index = rows.indexOf(id);
    if (!index) return std::nullopt;
    // With a viewport of 300, a row top at 500 gives 500 - 150 = 350, while one at 100 gives -50
    // and is held at 0. Rows near the end are held at maxOffset.
    return std::clamp(std::round(rows.rowTop(*index) - rows.viewportHeight() / 2.0), 0.0, rows.maxOffset());
}

void LineItemOutlineRail::scrollTo(const std::string& id) {
    // The adjustment is held: a rail destroyed by GTK (its list freed) while its C++
    // owner keeps it stops here, as its destroy cancels the timer.
    Glib::RefPtr<Gtk::Adjustment> adjustment = list().get_vadjustment();
    // The starting point stays fixed for the whole animation; only the target is asked for again.
    const double from = adjustment->get_value();
    const engine::Duration start = engine::Clock::current().monotonicNow();
    // Progress is measured by the clock and not by counting ticks, so late ticks make larger steps
    // and the duration stays the same.
    scrolling_ = engine::PeriodicTimer(std::chrono::milliseconds(16), [this, adjustment, from, id, start](int) {
        const double t = std::min(
            1.0, static_cast<double>((engine::Clock::current().monotonicNow() - start).count()) / revealDuration.count());
        const std::optional<double> target = centredOffset(id);
        // The row can vanish midway, for example when its parent is collapsed; the list then stays
        // where it is.
        if (!target) {
            scrolling_.cancel();
            return;
        }
        // Ease in and out.
        const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        // From 100 to 500, a quarter of the time gives 4 * 0.25^3 = 0.0625 and offset 125, half
        // gives 300, and three quarters gives 0.9375 and 475. At t = 1 the factor is exactly 1, so
        // the list lands on the target.
        adjustment->set_value(from + (*target - from) * eased);
        // Cancelled only after the last value is set, so the final step is not lost.
        if (t >= 1) scrolling_.cancel();
    });
}

// --- the menu button ---

LineItemOutlineMenuButton::LineItemOutlineMenuButton(engine::Ref ref, LineItemOutlineSpec outlineSpec)
    : View(std::move(ref)), spec_(std::move(outlineSpec)) {
    set_name("outline_menu_button");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    icon_ = Gtk::manage(new Gtk::Box());
    label_ = Gtk::manage(new Gtk::Label());
    label_->set_ellipsize(Pango::ELLIPSIZE_END);
    label_->set_single_line_mode(true);
    content->pack_start(*icon_, false, false);
    content->pack_start(*label_, false, false);
    add(*content);
    show_all_children();
    signal_clicked().connect([this] {
        if (isOpen()) {
            close();
        } else {
            open();
        }
    });
}

LineItemOutlineMenuButton::~LineItemOutlineMenuButton() {
    // The watch goes first, so its callback cannot write to this object while it is being
    // destroyed.
    contentGone_ = {};
    close();
}

// Applies the same spec again, passed as a copy, because the icon takes its colour from the theme,
// which is known only inside the window.
void LineItemOutlineMenuButton::onMount() { setSpec(spec_); }

void LineItemOutlineMenuButton::setSpec(LineItemOutlineSpec outlineSpec) {
    spec_ = std::move(outlineSpec);
    label_->set_text(spec_.buttonLabel);
    for (Gtk::Widget* old : icon_->get_children()) delete old;
    icon_->pack_start(*lineItemIcon(spec_.buttonIcon, 16, vondi::appThemeOf(*this).colorScheme.primary), false, false);
    icon_->show_all();
    // An open menu follows along and keeps the nodes the user has opened.
    if (content_) content_->setSpec(spec_);
}

void LineItemOutlineMenuButton::close() {
    // Makes a second close harmless, for instance from the destructor when no menu is open.
    if (!content_) return;
    // Closed from here on, though the panel goes on the layer's next turn.
    auto* content = std::exchange(content_, nullptr);
    // The old panel is destroyed later, when a new menu may already be open; its watch would then
    // wrongly clear the new content_.
    contentGone_ = {};
    closeAnchoredPopover(*content);
}

// Every opening creates new content from a copy of the spec, so the open nodes start afresh and
// are not remembered from the last time.
void LineItemOutlineMenuButton::open() {
    content_ = Gtk::manage(new outline_detail::OutlineMenuContent(ref(), spec_, [this] { close(); }));
    // If the popover goes away without close(), this keeps content_ from pointing at a destroyed
    // widget.
    contentGone_ = engine::ui::onWidgetDestroy(*content_, [this] { content_ = nullptr; });
    // Nothing waits for the popover to finish, because a selection is reported through onSelect.
    engine::unawaited(showAnchoredPopover(*this, lineItemPopoverCard(*content_, "outline_menu_card")));
}

}  // namespace quillory
