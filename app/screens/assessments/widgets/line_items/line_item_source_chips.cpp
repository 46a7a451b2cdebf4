#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"

#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"


#include <map>

namespace quillory {

LineItemSourceChip::LineItemSourceChip(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                                       std::function<void()> onTap)
    : LineItemPill(PillSpec{}, keyForLineItemCitation(citation)) {
    // Hovered and pressed even while inactive.
    needOwnWindow();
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
    : DocTagWrap(12, 2, Gtk::ALIGN_START), theme_(theme), onCitationTap_(std::move(onCitationTap)) {
    set_name("line_item_source_chips");
    set_valign(Gtk::ALIGN_CENTER);
    setCitations(std::move(citations));
}

std::vector<LineItemSourceChip*> LineItemSourceChips::chips() const {
    std::vector<LineItemSourceChip*> found;
    for (Gtk::Widget* child : children()) {
        if (auto* chip = dynamic_cast<LineItemSourceChip*>(child)) found.push_back(chip);
    }
    return found;
}

void LineItemSourceChips::setCitations(std::vector<vondi::LineItemCitation> citations) {
    // Chips whose key stays are kept (and updated); the rest go.
    // Id-less citations of one file and page share a key: each is kept once.
    std::multimap<std::string, LineItemSourceChip*> kept;
    for (LineItemSourceChip* chip : chips()) {
        remove(*chip);
        kept.emplace(chip->get_name(), chip);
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
        append(*Gtk::manage(chip));
    }
    for (auto& [key, chip] : kept) delete chip;
}

}  // namespace quillory
