#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"

#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"

#include <gtkmm/flowboxchild.h>

#include <map>

namespace quillory {

LineItemSourceChip::LineItemSourceChip(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                                       std::function<void()> onTap)
    : LineItemPill(PillSpec{}, keyForLineItemCitation(citation)) {
    update(theme, citation, std::move(onTap));
}

void LineItemSourceChip::update(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                                std::function<void()> onTap) {
    const std::string label = labelForLineItemCitation(citation);
    const bool active = static_cast<bool>(onTap);
    setSpec(sourceChipPill(theme, citation, label, active));
    set_tooltip_text(tooltipForLineItemCitation(citation, label));
    setAccessible("Line item citation: " + label, active ? "Opens the cited source" : "", active);
    setOnTap(std::move(onTap));
}

LineItemSourceChips::LineItemSourceChips(const vondi::AppThemeData& theme,
                                         std::vector<vondi::LineItemCitation> citations,
                                         CitationTapHandler onCitationTap)
    : theme_(theme), onCitationTap_(std::move(onCitationTap)) {
    set_name("line_item_source_chips");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_homogeneous(false);
    set_column_spacing(12);
    set_row_spacing(2);
    set_valign(Gtk::ALIGN_CENTER);
    set_max_children_per_line(64);
    setCitations(std::move(citations));
}

std::vector<LineItemSourceChip*> LineItemSourceChips::chips() const {
    std::vector<LineItemSourceChip*> found;
    for (Gtk::Widget* child : const_cast<LineItemSourceChips*>(this)->get_children()) {
        auto* box = dynamic_cast<Gtk::FlowBoxChild*>(child);
        if (auto* chip = box ? dynamic_cast<LineItemSourceChip*>(box->get_child()) : nullptr) found.push_back(chip);
    }
    return found;
}

void LineItemSourceChips::setCitations(std::vector<vondi::LineItemCitation> citations) {
    // Chips whose key stays are kept (and updated); the rest go.
    std::map<std::string, LineItemSourceChip*> kept;
    for (LineItemSourceChip* chip : chips()) {
        auto* holder = static_cast<Gtk::Container*>(chip->get_parent());
        holder->remove(*chip);
        kept.emplace(chip->get_name(), chip);
        remove(*holder);
        delete holder;
    }
    for (const vondi::LineItemCitation& citation : citations) {
        std::function<void()> onTap;
        if (onCitationTap_ && citation.isJumpable()) {
            onTap = [handler = onCitationTap_, citation] { handler(citation); };
        }
        LineItemSourceChip* chip = nullptr;
        if (auto found = kept.find(keyForLineItemCitation(citation)); found != kept.end()) {
            chip = found->second;
            kept.erase(found);
            chip->update(theme_, citation, std::move(onTap));
        } else {
            chip = new LineItemSourceChip(theme_, citation, std::move(onTap));
        }
        chip->set_valign(Gtk::ALIGN_CENTER);
        chip->set_halign(Gtk::ALIGN_START);
        auto* holder = Gtk::manage(new Gtk::FlowBoxChild());
        holder->set_can_focus(false);
        holder->add(*Gtk::manage(chip));
        insert(*holder, -1);
        holder->show_all();
    }
    for (auto& [key, chip] : kept) delete chip;
}

}  // namespace quillory
