#include "app/screens/assessments/widgets/damage_tags.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

DamageTags::DamageTags(engine::Ref ref, DamageTagsInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), inputs_(std::move(inputs)) {
    set_name("damage_tags");
    // Chips wrap onto more rows rather than widening the view.
    chips_ = Gtk::manage(new Gtk::FlowBox());
    chips_->set_selection_mode(Gtk::SELECTION_NONE);
    chips_->set_column_spacing(8);
    chips_->set_row_spacing(8);
    chips_->set_homogeneous(false);
    chips_->set_max_children_per_line(64);
    pack_start(*chips_, true, true);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(8);
    rebuild();
}

DamageTags::~DamageTags() = default;

void DamageTags::setInputs(DamageTagsInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void DamageTags::rebuild() {
    engine::ui::destroyChildrenOnIdle(*chips_);
    for (const DamageTag& tag : inputs_.tags) {
        const std::string key = std::to_string(tag.key);
        const bool selected = inputs_.selectedTag && *inputs_.selectedTag == tag;
        auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
        chip->set_name(selected ? "damage_tag_chip_selected" : "damage_tag_chip");
        const vondi::Argb colour = 0xFF000000u | tag.color.rgb();
        vondi::setOwnStylesheet(*chip, "damage-tag",
                                "box { border: " + std::string(selected ? "2px" : "1px") + " solid " +
                                    vondi::cssColor(colour) + "; border-radius: 16px; padding: 0 4px; }");
        auto* select = Gtk::manage(new Gtk::Button(tag.title.empty() ? tag.type : tag.title));
        select->set_name("damage_tag_" + key);
        select->set_relief(Gtk::RELIEF_NONE);
        chip->pack_start(*select, false, false);
        const auto button = [&](const char* label, const std::string& name, const DamageTagAction& action) {
            if (!action) return;
            auto* b = Gtk::manage(new Gtk::Button(label));
            b->set_name(name + key);
            b->set_relief(Gtk::RELIEF_NONE);
            b->signal_clicked().connect([action, tag] { action(tag); });
            chip->pack_start(*b, false, false);
        };
        select->signal_clicked().connect([this, tag] {
            if (inputs_.onTagSelected) inputs_.onTagSelected(tag);
        });
        button("Details", "damage_tag_details_", inputs_.onTagDetails);
        button("Edit", "damage_tag_edit_", inputs_.onTagEdit);
        button("Delete", "damage_tag_delete_", inputs_.onTagDelete);
        chip->set_halign(Gtk::ALIGN_START);
        chips_->add(*chip);
    }
    show_all_children();
}

}  // namespace quillory
