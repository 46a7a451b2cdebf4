/*
 * Shows the leaf items under a line item as wrapped chips, grouped by the direct child that holds
 * them. The constructor of ScopeChips counts the leaves of each group once, and rebuild() then
 * gathers only as many as its budget allows and makes one chip per leaf. A tappable chip starts
 * out painted from a cached Pango layout. When its text holds references, or it sits in a
 * selection area, it switches for good to an inner DocTag, and measuring and drawing fall through
 * to the base class. Both classes look again when their place in the widget tree changes, because
 * theme and references come from the surroundings.
 */
#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_walk.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "engine/ui/scoped_value.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text_spans.h"

#include <atkmm/object.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory {

namespace {

// Appends the leaves under item, depth first, until out holds limit of them.
void leavesUnder(const vondi::LineItem& item, std::vector<vondi::LineItemPtr>& out,
                 std::size_t limit = static_cast<std::size_t>(-1)) {
    // The callback pushes before it compares, so with a limit of 0 or a list that is already full
    // one leaf too many would go in without this test.
    if (out.size() >= limit) return;
    eachLeafUnder(item, [&](const vondi::LineItemPtr& leaf) {
        out.push_back(leaf);
        return out.size() < limit;
    });
}

// Uses the same walk as leavesUnder(), so a group's count agrees with the leaves gathered for it
// later, but it builds no list on the way.
int countLeavesUnder(const vondi::LineItem& item) {
    int count = 0;
    eachLeafUnder(item, [&](const vondi::LineItemPtr&) {
        ++count;
        return true;
    });
    return count;
}

constexpr int kTextInsetX = vondi::kDocTagTextInsetX;
constexpr int kTextInsetY = vondi::kDocTagTextInsetY;

}  // namespace

ScopeChip::ScopeChip(std::string text, const vondi::TextStyle& style, vondi::Argb ink, std::function<void()> onTap)
    : vondi::DocTapArea(std::move(onTap), vondi::AppShape::pill), text_(std::move(text)), style_(style), ink_(ink) {
    // The chip has no parent yet, so this settles only what the text shows on its own.
    // on_hierarchy_changed() asks again once the chip is in a window.
    checkLinks();
}

ScopeChip::~ScopeChip() = default;

// Measured as a label that ellipsizes at its end: its least width holds the
// ellipsis, its natural width the whole text, on one line.
void ScopeChip::ensureLayout() const {
    // layout_ doubles as the valid flag for the three cached text sizes: they mean something only
    // while it is set, and forgetLayout() drops it to have all of them measured again.
    if (layout_) return;
    layout_ = const_cast<ScopeChip*>(this)->create_pango_layout(text_);
    PangoAttrList* attributes = pango_attr_list_new();
    vondi::insertTextStyle(attributes, style_, ink_);
    pango_layout_set_attributes(layout_->gobj(), attributes);
    // The layout keeps its own reference to the list, so the local one is given back here.
    pango_attr_list_unref(attributes);
    layout_->set_alignment(get_direction() == Gtk::TEXT_DIR_RTL ? Pango::ALIGN_RIGHT : Pango::ALIGN_LEFT);
    layout_->set_ellipsize(Pango::ELLIPSIZE_END);
    PangoRectangle logical;
    // Width 0 leaves room for nothing but the ellipsis, and -1 below lifts the limit for the full
    // line. Extents come in Pango units, 1024 to a pixel, and are rounded up: a text 50.2 pixels
    // wide asks for 51, so it is not ellipsized for want of a fraction.
    layout_->set_width(0);
    pango_layout_get_extents(layout_->gobj(), nullptr, &logical);
    textMinimum_ = PANGO_PIXELS_CEIL(logical.width);
    layout_->set_width(-1);
    pango_layout_get_extents(layout_->gobj(), nullptr, &logical);
    textNatural_ = PANGO_PIXELS_CEIL(logical.width);
    textHeight_ = PANGO_PIXELS_CEIL(logical.height);
}

// The layout is dropped rather than patched. The queued resize makes GTK ask for the sizes again,
// and that request builds the new layout.
void ScopeChip::forgetLayout() {
    layout_.reset();
    queue_resize();
}

void ScopeChip::on_style_updated() {
    vondi::DocTapArea::on_style_updated();
    forgetLayout();
}

void ScopeChip::on_direction_changed(Gtk::TextDirection previous) {
    vondi::DocTapArea::on_direction_changed(previous);
    forgetLayout();
}

// Font options and resolution come from the screen, so sizes measured for the previous one may no
// longer fit the text.
void ScopeChip::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
    vondi::DocTapArea::on_screen_changed(previous);
    forgetLayout();
}

void ScopeChip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // With a tag inside, the chip is an ordinary container and the base class measures its child.
    // The painted path would measure text that is no longer drawn and bring back the layout that
    // takeTag() dropped.
    if (tag_) return vondi::DocTapArea::get_preferred_width_vfunc(minimum, natural);
    ensureLayout();
    minimum = textMinimum_ + 2 * kTextInsetX;
    natural = textNatural_ + 2 * kTextInsetX;
}

void ScopeChip::get_preferred_height_vfunc(int& minimum, int& natural) const {
    if (tag_) return vondi::DocTapArea::get_preferred_height_vfunc(minimum, natural);
    ensureLayout();
    minimum = natural = textHeight_ + 2 * kTextInsetY;
}

void ScopeChip::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    if (tag_) return vondi::DocTapArea::get_preferred_width_for_height_vfunc(height, minimum, natural);
    // A single line is as wide at one height as at another, so the offered height is ignored. The
    // height for a given width works the same way.
    get_preferred_width_vfunc(minimum, natural);
}

void ScopeChip::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    if (tag_) return vondi::DocTapArea::get_preferred_height_for_width_vfunc(width, minimum, natural);
    get_preferred_height_vfunc(minimum, natural);
}

bool ScopeChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!tag_) {
        ensureLayout();
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        cairo_t* c = cr->cobj();
        cairo_save(c);
        // The radius is capped at half the shorter side: a chip of 80 by 20 gets at most 10, which
        // rounds its ends into half circles.
        vondi::roundedRectPath(c, {0, 0, w, h}, std::min({vondi::AppShape::pill, w / 2, h / 2}));
        vondi::setSourceArgb(c, vondi::withOpacity(ink_, vondi::kDocTagTintOpacity));
        // The path is kept after the fill so that it can also clip the text to the pill. The
        // restore at the end of the block lifts the clip before the base class draws over the
        // chip.
        cairo_fill_preserve(c);
        cairo_clip(c);
        // Placed as a label with its text at the start, in a box that grows it.
        const int width = std::max(0, get_allocated_width() - 2 * kTextInsetX);
        // The text is now ellipsized to the room the chip really got. Pango reads -1 as no limit,
        // so a chip narrower than its insets is held at 0 above. The cached sizes are not touched,
        // so drawing does not affect measuring.
        layout_->set_width(width * PANGO_SCALE);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout_->gobj(), nullptr, &logical);
        const double align = get_direction() == Gtk::TEXT_DIR_RTL ? 1.0 : 0.0;
        // In a box of 100 pixels a text of 60 starts at the inset when align is 0, and 40 further
        // right when it is 1. If Pango has already moved the line in by 40, logical.x is 40 and
        // cancels that shift, so it is not counted twice.
        const double x = kTextInsetX + std::floor(align * (width - logical.width) - logical.x);
        const double y = kTextInsetY + (get_allocated_height() - 2 * kTextInsetY - textHeight_) / 2;
        get_style_context()->render_layout(cr, x, y, layout_);
        cairo_restore(c);
    }
    // The tap feedback and the focus ring over the chip, as for any tap area.
    return vondi::DocTapArea::on_draw(cr);
}

void ScopeChip::on_hierarchy_changed(Gtk::Widget* previous) {
    vondi::DocTapArea::on_hierarchy_changed(previous);
    if (tag_) return;
    const Gtk::Container* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) {
        // Outside a window there are no surroundings to follow, so the listener is dropped.
        // Joining a window again sets up a new one and repeats the check.
        scopeListener_ = {};
        return;
    }
    scopeListener_ = engine::ui::listenScoped<vondi::DocReferences>(
        *this, vondi::docReferencesKey, [this](const vondi::DocReferences&) { checkLinks(); });
    // Text that can be selected is the tag's text to select.
    if (vondi::insideDocSelectionArea(*this)) takeTag();
    else checkLinks();
}

// No child speaks for painted text: the chip's own name does, given when a
// reader first asks.
Glib::RefPtr<Atk::Object> ScopeChip::get_accessible_vfunc() {
    Glib::RefPtr<Atk::Object> accessible = vondi::DocTapArea::get_accessible_vfunc();
    // named_ keeps the name from being set at each request and tells takeTag() that there is one
    // to clear.
    if (!tag_ && !named_ && accessible) {
        atk_object_set_name(accessible->gobj(), text_.c_str());
        named_ = true;
    }
    return accessible;
}

void ScopeChip::checkLinks() {
    // The switch to a tag is never undone, and a second one would add a second child.
    if (tag_) return;
    const std::shared_ptr<const vondi::DocResolve> resolve = vondi::docReferencesOf(*this);
    // An id, answered (as words or a link) or dropped: the tag's text shows and handles it.
    const vondi::DocSpanList spans = vondi::docTextSpans({{.text = text_}}, style_, resolve.get());
    // Both tests are needed: a link can leave the words as they are, and an id can turn into other
    // words without becoming a link.
    if (spans.links.empty() && spans.text() == text_) return;
    takeTag();
}

void ScopeChip::takeTag() {
    scopeListener_ = {};
    // tag_ is set before the child is added, so a size request from here on already takes the base
    // class path.
    tag_ = Gtk::manage(new vondi::DocTag({.label = text_, .icon = std::nullopt, .color = ink_}));
    add(*tag_);
    tag_->show();
    // The tag's text speaks now, with its ids shown as words.
    if (named_) atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(gobj())), "");
    layout_.reset();
    queue_resize();
}

// Goes over the children twice to put the loose leaves first. With children A, B (holding C and D)
// and E, the result is {A, E} without a parent, then {C, D} under B. Null children are skipped,
// and the loose group is left out when it would be empty.
std::vector<ScopeGroup> ScopeChips::groupsOf(const vondi::LineItem& item) {
    std::vector<ScopeGroup> out;
    ScopeGroup loose;
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (child && child->childLineItems.empty()) loose.leaves.push_back(child);
    }
    if (!loose.leaves.empty()) out.push_back(std::move(loose));
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (!child || child->childLineItems.empty()) continue;
        ScopeGroup group{.leaves = {}, .parent = child};
        leavesUnder(*child, group.leaves);
        out.push_back(std::move(group));
    }
    return out;
}

// The groups as counts only: a folded view of a large group takes a handful
// of leaves and gathers no more.
std::vector<ScopeChips::ChipGroup> ScopeChips::chipGroupsOf(const vondi::LineItem& item) {
    // Keeps the order and the tests of groupsOf(), so both describe the same groups.
    std::vector<ChipGroup> out;
    int loose = 0;
    for (const vondi::LineItemPtr& child : item.childLineItems) loose += child && child->childLineItems.empty() ? 1 : 0;
    if (loose > 0) out.push_back({.parent = nullptr, .leafCount = loose});
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (!child || child->childLineItems.empty()) continue;
        out.push_back({.parent = child, .leafCount = countLeavesUnder(*child)});
    }
    return out;
}

// Gathers at most limit leaves of one group. Without a parent it reads the loose children of
// group_ by the same test that counted them; group_ is set then, since a null one yields no
// groups. limit must not be negative because it is cast to an unsigned size, and rebuild() passes
// at least 1.
std::vector<vondi::LineItemPtr> ScopeChips::leavesOf(const ChipGroup& part, int limit) const {
    std::vector<vondi::LineItemPtr> out;
    out.reserve(static_cast<std::size_t>(std::min(limit, part.leafCount)));
    const auto cap = static_cast<std::size_t>(limit);
    if (part.parent) {
        leavesUnder(*part.parent, out, cap);
    } else {
        for (const vondi::LineItemPtr& child : group_->childLineItems) {
            if (out.size() >= cap) break;
            if (child && child->childLineItems.empty()) out.push_back(child);
        }
    }
    return out;
}

std::string ScopeChips::chipLabel(const vondi::LineItem& leaf) {
    std::string label = leaf.name.value_or(leaf.id);
    if (const std::optional<double> cost = leaf.cost()) label += " · " + QsFormat().total(*cost);
    return label;
}

ScopeChips::ScopeChips(vondi::LineItemPtr group, std::function<void(const std::string& lineItemId)> onOpenItem,
                       bool expanded, std::function<void()> onExpanded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      group_(std::move(group)),
      onOpenItem_(std::move(onOpenItem)),
      expanded_(expanded),
      onExpanded_(std::move(onExpanded)) {
    set_name("scope_chips");
    // A null group leaves the list empty, and rebuild() then stops at its total of zero. The
    // counts are taken only here, so unfolding and theme changes work from the same numbers.
    if (group_) chipGroups_ = chipGroupsOf(*group_);
    // Builds now, and again in the theme of the window it joins.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // Taken out of its window the chips show nowhere: what was built waits
        // for the next window, which rebuilds only in another theme.
        if (builtOnce_ && !anchored()) return;
        builtOnce_ = true;
        // changed() remembers the theme as it compares, so whichever of the two handlers sees a
        // new theme first builds, and the other finds it equal. For the same reason it is not
        // asked while the chips are outside a window.
        if (built_.changed(theme)) rebuild();
    });
    // The follower keeps the theme it skipped above as seen: a window in that
    // theme would not be told apart without this look.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (anchored() && built_.changed(vondi::appThemeOf(*this))) rebuild();
    });
}

ScopeChips::~ScopeChips() = default;

bool ScopeChips::anchored() const {
    // GTK returns the topmost ancestor even when it is not a window, and the widget itself when it
    // has no parent, so a result that is not null proves nothing yet.
    const Gtk::Container* top = get_toplevel();
    return top && top->get_is_toplevel();
}

void ScopeChips::rebuild() {
    // The old children are destroyed on idle because the "more" button among them calls rebuild()
    // from its own click handler, and its signal is still being emitted.
    engine::ui::destroyChildrenOnIdle(*this);
    int total = 0;
    for (const ChipGroup& part : chipGroups_) total += part.leafCount;
    if (total == 0) return;
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    // Folded groups of 3, 4 and 6 leaves use the budget of 8 as 3, 4 and 1, and the button then
    // reads "+5 more". A group reached with no budget left gets no header either.
    int budget = expanded_ ? total : kFolded;
    for (const ChipGroup& part : chipGroups_) {
        if (budget < 1) break;
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        column->set_halign(Gtk::ALIGN_FILL);
        if (part.parent) {
            const vondi::LineItem& parent = *part.parent;
            auto* header = Gtk::manage(new Gtk::Label(parent.name.value_or(parent.id)));
            header->set_xalign(0);
            vondi::setLabelTextStyle(*header, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
            Gtk::Widget* head = header;
            const std::string name = "scope_group_" + parent.id;
            if (onOpenItem_) {
                const std::string id = parent.id;
                auto* tap = Gtk::manage(new vondi::DocTapArea([this, id] { onOpenItem_(id); }, 4));
                tap->add(*header);
                head = tap;
            }
            head->set_name(name);
            head->set_halign(Gtk::ALIGN_START);
            column->pack_start(*head, Gtk::PACK_SHRINK);
        }
        const std::vector<vondi::LineItemPtr> leaves = leavesOf(part, budget);
        const int taken = static_cast<int>(leaves.size());
        auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
        for (const vondi::LineItemPtr& leaf : leaves) wrap->append(*chip(*leaf));
        column->pack_start(*wrap, Gtk::PACK_SHRINK);
        pack_start(*column, Gtk::PACK_SHRINK);
        budget -= taken;
    }
    // Negative when there are fewer than eight leaves, which the test below treats like zero.
    const int remaining = expanded_ ? 0 : total - kFolded;
    if (remaining > 0) {
        // The label goes in as a child: a button given its text looks its
        // style up at once, before it has a window to take it from.
        auto* more = Gtk::manage(new Gtk::Button());
        more->get_style_context()->add_class("text-button");
        auto* text = Gtk::manage(new Gtk::Label("+" + std::to_string(remaining) + " more"));
        text->show();
        more->add(*text);
        more->set_relief(Gtk::RELIEF_NONE);
        more->set_halign(Gtk::ALIGN_START);
        more->set_name("scope_chips_more");
        more->signal_clicked().connect([this] {
            // Set before rebuild(), which reads it for the budget and for the button. The listener
            // hears last, when all chips are in place.
            expanded_ = true;
            rebuild();
            if (onExpanded_) onExpanded_();
        });
        pack_start(*more, Gtk::PACK_SHRINK);
    }
    show_all();
}

// Makes the painted, tappable chip when there is a handler to call and a plain tag otherwise. The
// result is managed, so it must be packed into a container, which then owns it.
Gtk::Widget* ScopeChips::chip(const vondi::LineItem& leaf) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    if (onOpenItem_) {
        const std::string id = leaf.id;
        auto* chip = Gtk::manage(new ScopeChip(chipLabel(leaf), theme.textTheme.labelSmall.withWeight(600),
                                               theme.colorScheme.primary, [this, id] { onOpenItem_(id); }));
        chip->set_name("scope_chip_" + id);
        return chip;
    }
    auto* tag = Gtk::manage(new vondi::DocTag(
        {.label = chipLabel(leaf),
         .icon = std::nullopt,
         .color = std::nullopt}));
    return tag;
}

}  // namespace quillory
