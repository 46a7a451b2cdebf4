/*
 * Builds two wrapping rows of GTK widgets, cards for damage tags and chips for linked line items,
 * from inputs that each view keeps by value. DamageTags compares old and new inputs before
 * redrawing and builds its cards in batches over idle turns, with built_ and pendingCards_
 * carrying the progress between them. Click handlers look their callback up in inputs_ when
 * pressed, which lets cards outlive a change of callbacks. Parts of a card that take their own
 * presses are overlay children, each placed over an empty box that reserves its room in the card's
 * layout.
 */
#include "app/screens/assessments/widgets/damage_tags.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

Gtk::FlowBox* flowingRow(Gtk::Box& host, int spacing) {
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(spacing);
    flow->set_row_spacing(spacing);
    flow->set_homogeneous(false);
    // GTK's own limit is seven children per line, which would make a wide window wrap early.
    flow->set_max_children_per_line(64);
    flow->set_valign(Gtk::ALIGN_START);
    host.pack_start(*flow, true, true);
    return flow;
}

void addToFlow(Gtk::FlowBox& flow, Gtk::Widget& child) {
    child.set_halign(Gtk::ALIGN_START);
    // The flow wraps an added widget in a FlowBoxChild, so the parent is that wrapper and can be
    // looked up only after this call.
    flow.add(child);
    // The flow's own child keeps the card at its natural width.
    if (auto* holder = child.get_parent()) holder->set_halign(Gtk::ALIGN_START);
}

// css holds bare declarations, such as "font-size: 12px;", and is wrapped here in a label rule.
Gtk::Label* smallText(const std::string& name, const std::string& text, const std::string& css) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    vondi::setSharedStylesheet(*label, "damage-tag-text", "label { " + css + " }");
    return label;
}

// child lies over the card, where the returned stand-in lies inside it: a
// press on child is child's alone, never a tap of the card below.
Gtk::Widget* liftedOver(Gtk::Overlay& card, Gtk::Widget& child) {
    auto* hole = Gtk::manage(new Gtk::Box());
    // Shown before measuring, since a box leaves hidden children out of its size request. The size
    // is taken once, so child must have its final content before it is passed in.
    child.show_all();
    int minimum = 0;
    int natural = 0;
    child.get_preferred_width(minimum, natural);
    int minimumHeight = 0;
    int naturalHeight = 0;
    // Asked for at the natural width, so the reserved height fits the width the box will request.
    child.get_preferred_height_for_width(natural, minimumHeight, naturalHeight);
    hole->set_size_request(natural, naturalHeight);
    card.add_overlay(child);
    // Connected ahead of the default handler, by the false at the end. The default one places
    // children by their alignment and ends the emission, so a handler connected after it would not
    // be reached.
    card.signal_get_child_position().connect(
        [&card, &child, hole](Gtk::Widget* placed, Gdk::Rectangle& where) {
            // A card can have two lifted children, the uid label and the actions, each with its
            // own handler. Returning false passes the question on to the other handler or to the
            // default placement.
            if (placed != &child) return false;
            int x = 0;
            int y = 0;
            // The overlay allocates its main child before the children above it, so the box
            // already has its position in this layout pass and the lifted child follows it.
            hole->translate_coordinates(card, 0, 0, x, y);
            where = Gdk::Rectangle(x, y, hole->get_allocated_width(), hole->get_allocated_height());
            return true;
        },
        false);
    return hole;
}

}  // namespace

// A payout that is set but is not sudden reads GRADUAL.
std::string payoutBadgeText(const std::optional<vondi::PolicyPayoutType>& payout) {
    if (!payout) return "UNKNOWN";
    return *payout == vondi::PolicyPayoutType::sudden ? "SUDDEN" : "GRADUAL";
}

// Branches in the same way as payoutBadgeText(), so a badge's fill and text agree. A new payout
// type has to be handled in both.
vondi::Argb payoutBadgeColor(const std::optional<vondi::PolicyPayoutType>& payout, vondi::Argb error,
                             vondi::Argb amber, vondi::Argb onSurfaceVariant) {
    if (!payout) return onSurfaceVariant;
    return *payout == vondi::PolicyPayoutType::sudden ? error : amber;
}

DamageTags::DamageTags(engine::Ref ref, DamageTagsInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("damage_tags");
    chips_ = flowingRow(*this, 8);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(8);
    // Comes after chips_ is set, because rebuild() fills that row and builds the first batch
    // before the constructor returns.
    rebuild();
}

// A batch still waiting for an idle turn has captured this, so it must be cancelled before the
// object goes.
DamageTags::~DamageTags() { pendingCards_.disconnect(); }

namespace {

// Everything a card shows or hands its actions.
bool sameCards(const DamageTagsInputs& a, const DamageTagsInputs& b) {
    const auto sameTag = [](const DamageTag& x, const DamageTag& y) {
        return x.key == y.key && x.id == y.id && x.title == y.title && x.type == y.type && x.severity == y.severity &&
               x.description == y.description && x.confidence == y.confidence && x.color == y.color &&
               x.payoutType == y.payoutType;
    };
    // The id is enough here, as buildDamageTag() uses nothing else of the selected tag.
    const auto selectedId = [](const DamageTagsInputs& in) { return in.selectedTag ? in.selectedTag->id : ""; };
    // std::equal with both end iterators also compares lengths, so an added or removed tag counts
    // as a change. std::function has no equality, so the negations compare whether each callback
    // is set, which decides the icons a card gets. onTagSelected is left out because it changes no
    // widget.
    return std::equal(a.tags.begin(), a.tags.end(), b.tags.begin(), b.tags.end(), sameTag) &&
           a.selectedTag.has_value() == b.selectedTag.has_value() && selectedId(a) == selectedId(b) &&
           !a.onTagDetails == !b.onTagDetails && !a.onTagEdit == !b.onTagEdit && !a.onTagDelete == !b.onTagDelete;
}

}  // namespace

void DamageTags::setInputs(DamageTagsInputs inputs) {
    // The host hands its inputs again at each of its own rebuilds: the cards stay when they would
    // be the same, and their actions read the inputs when they run.
    const bool same = sameCards(inputs_, inputs);
    // The comparison has to come before this, while the old tags are still there. The new inputs
    // are stored even when the cards stay, so that existing buttons run the new callbacks.
    inputs_ = std::move(inputs);
    if (!same) rebuild();
}

namespace {

// A card is a widget tree of a dozen parts: a photo's thirty at once were a stall of their own.
constexpr std::size_t kCardsPerTurn = 6;

}  // namespace

void DamageTags::rebuild() {
    // A batch left from the previous inputs would otherwise run as well and add cards to the new
    // row beside this rebuild's own batches.
    pendingCards_.disconnect();
    engine::ui::destroyChildrenOnIdle(*chips_);
    built_ = 0;
    chips_->show();
    buildMore();
}

// Continues from built_ and books a further turn while tags remain. With 14 tags the batches are
// 6, 6 and 2, leaving built_ at 6, 12 and 14; the last one returns without booking. An empty list
// ends on the first call.
void DamageTags::buildMore() {
    const std::size_t end = std::min(inputs_.tags.size(), built_ + kCardsPerTurn);
    for (; built_ < end; ++built_) {
        Gtk::Widget* card = buildDamageTag(inputs_.tags[built_]);
        addToFlow(*chips_, *card);
        // A card from a later turn comes after any show_all() run when the view was added, so it
        // is shown here.
        card->get_parent()->show_all();
    }
    if (built_ == inputs_.tags.size()) return;
    // Below the frame's priority, so each turn's cards are painted before the next are built.
    pendingCards_ = Glib::signal_idle().connect([this] {
        buildMore();
        // buildMore() may just have stored the next connection in pendingCards_; returning false
        // ends this one and leaves the new one in place.
        return false;
    });
}

// Returns a managed Overlay without a parent, which the caller must add to a container. Its main
// child is the card button, holding the texts in a column on the left and the icons on the right.
Gtk::Widget* DamageTags::buildDamageTag(const DamageTag& tag) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    const std::string key = std::to_string(tag.key);
    // Matched by id, so tags that share an id are all marked.
    const bool selected = inputs_.selectedTag && inputs_.selectedTag->id == tag.id;

    // The whole card is the tap target; the uid label and the icons with an action lie over it.
    auto* stack = Gtk::manage(new Gtk::Overlay());
    auto* card = Gtk::manage(new Gtk::Button());
    stack->add(*card);
    card->set_name("damage_tag_" + key);
    card->set_relief(Gtk::RELIEF_NONE);
    const auto decorations = vondi::dec(*this);
    vondi::setSharedStylesheet(
        *card, "damage-tag",
        "button { " + vondi::boxDecorationCss(selected ? decorations->cardSelected() : decorations->card()) +
            " padding: 10px 12px; background-image: none; }");
    if (selected) card->get_style_context()->add_class("damage-tag-selected");
    // Copied first: the host's selection rebuilds the cards, inputs_ included.
    card->signal_clicked().connect([this, tag] {
        if (auto onSelected = inputs_.onTagSelected) onSelected(tag);
    });

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // Sets the top byte to FF for full opacity: an rgb() of 0x112233 gives 0xFF112233.
    const vondi::Argb colour = 0xFF000000u | tag.color.rgb();
    auto* dot = Gtk::manage(new Gtk::Box());
    dot->set_size_request(10, 10);
    // Without centring, the box would stretch to the heading's height and the 5px radius would no
    // longer make it a circle.
    dot->set_valign(Gtk::ALIGN_CENTER);
    vondi::setSharedStylesheet(*dot, "damage-tag-dot",
                            "box { background-color: " + vondi::cssColor(colour) + "; border-radius: 5px; }");
    auto* name = smallText("damage_tag_name_" + key, tag.title,
                           "font-size: 14px; font-weight: 600; color: " + vondi::cssColor(scheme.onSurface) + ";");
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_max_width_chars(32);
    auto* badge = smallText("damage_tag_payout_" + key, payoutBadgeText(tag.payoutType),
                            fmt::format("font-size: 10px; font-weight: 600; color: {}; background-color: {};"
                                        " border-radius: 4px; padding: 1px 6px;",
                                        vondi::cssColor(scheme.surface),
                                        vondi::cssColor(payoutBadgeColor(tag.payoutType, scheme.error,
                                                                         semantic.warning, scheme.onSurfaceVariant))));
    badge->set_valign(Gtk::ALIGN_CENTER);
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (Gtk::Widget* part : {static_cast<Gtk::Widget*>(dot), static_cast<Gtk::Widget*>(name),
                              static_cast<Gtk::Widget*>(badge)}) {
        heading->pack_start(*part, false, false);
    }
    column->pack_start(*heading, false, false);
    auto* uid = liftedOver(*stack, *LineItemsComponents::buildUidLabel(ref(), tag.id, theme));
    // uid is the reserved box and not the label, so this aligns the place that the label then
    // follows.
    uid->set_halign(Gtk::ALIGN_START);
    column->pack_start(*uid, false, false);
    const std::string dim = "font-size: 12px; color: " + vondi::cssColor(scheme.onSurfaceVariant) + ";";
    auto* facts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    facts->pack_start(*smallText("damage_tag_type_" + key, "Type: " + tag.type, dim), false, false);
    facts->pack_start(*smallText("damage_tag_severity_" + key, "Severity: " + tag.severity, dim), false, false);
    column->pack_start(*facts, false, false);
    body->pack_start(*column, true, true);

    auto* icons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    icons->set_valign(Gtk::ALIGN_START);
    // Gathers the real buttons so they can be lifted in one piece, while icons stays inside the
    // card.
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
    using Action = DamageTagAction DamageTagsInputs::*;
    // Adds a button to actions if the chosen callback is set, and reports whether it did. which is
    // a member pointer, so a click reads the callback inputs_ holds at that moment; the tag is a
    // copy made when the card was built.
    const auto icon = [&](const std::string& name, const char* glyph, vondi::Argb tint, Action which,
                          const char* tip) {
        if (!(inputs_.*which)) return false;
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(name + key);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text(tip);
        button->add(*tintedMaterialIcon(glyph, 18, tint));
        // Copied first: an action may hand the cards new inputs.
        button->signal_clicked().connect([this, which, tag] {
            if (auto action = inputs_.*which) action(tag);
        });
        actions->pack_start(*button, false, false);
        return true;
    };
    // The fallback glyph keeps the button's widget name but goes into icons, inside the card
    // button, so pressing it selects the card.
    if (!icon("damage_tag_details_", "info_outline", scheme.primary, &DamageTagsInputs::onTagDetails, "Details")) {
        auto* plain = tintedMaterialIcon("info_outline", 18, scheme.primary);
        plain->set_name("damage_tag_details_" + key);
        plain->set_margin_start(6);
        plain->set_margin_end(6);
        icons->pack_start(*plain, false, false);
    }
    icon("damage_tag_edit_", "edit", scheme.primary, &DamageTagsInputs::onTagEdit, "Edit");
    icon("damage_tag_delete_", "delete_outline", scheme.error, &DamageTagsInputs::onTagDelete, "Delete");
    // Lifted only now that the buttons are packed, because liftedOver() measures a single time.
    if (!actions->get_children().empty()) {
        auto* hole = liftedOver(*stack, *actions);
        hole->set_valign(Gtk::ALIGN_START);
        icons->pack_start(*hole, false, false);
    }
    body->pack_start(*icons, false, false);
    card->add(*body);
    return stack;
}

LinkedLineItemChips::LinkedLineItemChips(engine::Ref ref, LinkedLineItemChipsInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("linked_line_item_chips");
    chips_ = flowingRow(*this, 6);
    rebuild();
}

LinkedLineItemChips::~LinkedLineItemChips() = default;

// Unlike DamageTags::setInputs(), this redraws on each call, even for equal inputs, and builds the
// whole row in one go.
void LinkedLineItemChips::setInputs(LinkedLineItemChipsInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void LinkedLineItemChips::rebuild() {
    engine::ui::destroyChildrenOnIdle(*chips_);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    for (const auto& item : inputs_.lineItems) {
        // Null entries get no chip.
        if (!item) continue;
        auto* chip = Gtk::manage(new Gtk::Button());
        chip->set_name("linked_line_item_" + item->id);
        chip->set_tooltip_text("Open this line item");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        row->pack_start(*tintedMaterialIcon("link", 14, scheme.primary), false, false);
        // A missing or empty name falls back to the id.
        const std::string shown = item->name && !item->name->empty() ? *item->name : item->id;
        auto* label = Gtk::manage(new Gtk::Label(shown));
        label->set_name("linked_line_item_text_" + item->id);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(28);
        row->pack_start(*label, false, false);
        chip->add(*row);
        // {0} puts the primary colour in both places, and doubled braces come out as single CSS
        // braces. min-height: 0 lifts the theme's minimum button height, so the chip can be as low
        // as its text and padding.
        vondi::setSharedStylesheet(*chip, "linked-line-item",
                                fmt::format("button {{ background-image: none; background-color: alpha({0}, 0.08);"
                                            " border: 1px solid alpha({0}, 0.3); border-radius: 12px;"
                                            " padding: 2px 8px; min-height: 0; }} label {{ font-size: 12px; }}",
                                            vondi::cssColor(scheme.primary)));
        // The handler keeps its own copy of the item pointer and copies onOpen before calling it,
        // so a callback that leads to setInputs() does not replace the function while it runs.
        chip->signal_clicked().connect([this, item] {
            if (auto onOpen = inputs_.onOpen) onOpen(item);
        });
        addToFlow(*chips_, *chip);
    }
    // New GTK 3 widgets start hidden, so the chips have to be shown after each rebuild.
    show_all_children();
}

}  // namespace quillory
