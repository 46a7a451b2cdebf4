#pragma once

// The damage items of a photo as cards that flow and wrap: one per tag, the
// selected one (by the item's id) marked. A card selects its item; its icons
// open the details, the edit form (only when an edit action is given) and
// the delete question. Also the chips naming the line items linked to a mark.

#include "app/screens/assessments/handlers/data_converter.h"
#include "engine/ui/view.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class FlowBox;
}

namespace quillory {

using DamageTagAction = std::function<void(const DamageTag&)>;

struct DamageTagsInputs {
    std::vector<DamageTag> tags;
    std::optional<DamageTag> selectedTag;
    DamageTagAction onTagSelected;
    // None: the details icon is a plain part of the card.
    DamageTagAction onTagDetails;
    // None in a snapshot: no edit icon.
    DamageTagAction onTagEdit;
    DamageTagAction onTagDelete;
};

// The payout badge's text and fill.
std::string payoutBadgeText(const std::optional<vondi::PolicyPayoutType>& payout);
vondi::Argb payoutBadgeColor(const std::optional<vondi::PolicyPayoutType>& payout, vondi::Argb error,
                             vondi::Argb amber, vondi::Argb onSurfaceVariant);

class DamageTags : public engine::ui::View<Gtk::Box> {
public:
    DamageTags(engine::Ref ref, DamageTagsInputs inputs);
    ~DamageTags() override;

    void setInputs(DamageTagsInputs inputs);
    const DamageTagsInputs& inputs() const { return inputs_; }

private:
    void rebuild();
    // The next few cards; the rest on a later idle turn.
    void buildMore();
    Gtk::Widget* buildDamageTag(const DamageTag& tag);

    DamageTagsInputs inputs_;
    Gtk::FlowBox* chips_ = nullptr;
    std::size_t built_ = 0;
    sigc::connection pendingCards_;
};

struct LinkedLineItemChipsInputs {
    std::vector<vondi::LineItemPtr> lineItems;
    std::function<void(const vondi::LineItemPtr&)> onOpen;
};

class LinkedLineItemChips : public engine::ui::View<Gtk::Box> {
public:
    LinkedLineItemChips(engine::Ref ref, LinkedLineItemChipsInputs inputs);
    ~LinkedLineItemChips() override;

    void setInputs(LinkedLineItemChipsInputs inputs);

private:
    void rebuild();

    LinkedLineItemChipsInputs inputs_;
    Gtk::FlowBox* chips_ = nullptr;
};

}  // namespace quillory
