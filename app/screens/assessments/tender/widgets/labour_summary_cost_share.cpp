/*
 * Draws a set of shares as one proportional bar with a legend chip per entry, and fades whatever
 * is not selected. Entries, colours and chips are parallel lists that share an index and are
 * filled once, in the constructor. A tap on a segment or chip changes nothing here: it reports the
 * entry's key through onToggle_, and the owner answers with setSelected. That call dims the chips
 * in place but replaces the bar.
 */
#include "app/screens/assessments/tender/widgets/labour_summary_cost_share.h"

#include "app/screens/assessments/tender/widgets/labour_summary_widgets.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

// Applied to a segment's colour, whereas kDimmedChip is the opacity of a chip's whole content,
// swatch and text alike.
constexpr double kFadedSegment = 0.3;
constexpr double kDimmedChip = 0.5;

// Without a selection nothing fades. With "a" selected, "b" fades and "a" does not; a selected key
// that no entry has would fade them all.
bool fades(const std::optional<std::string>& selected, const std::string& key) { return selected && *selected != key; }

}  // namespace

std::string shareTooltip(const ShareEntry& entry) { return entry.label + " · " + labourShareText(entry.share); }

LegendChip::LegendChip(const vondi::AppThemeData& theme, const ShareEntry& entry, vondi::Argb colour, bool dimmed,
                       std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    auto* area = Gtk::manage(new vondi::DocTapArea(std::move(onTap), vondi::AppShape::pill));
    area->set_name("labour_legend_" + shareNameKey(entry.key));
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    labourPad(*content, 8, 4, 8, 4);
    content->pack_start(*Gtk::manage(new PaneSwatch(colour, 8)), false, false);
    auto* label = labourLabel(entry.label + " " + labourShareText(entry.share), "labour_legend_text");
    vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
    content->pack_start(*label, false, false);
    area->add(*content);
    pack_start(*area, false, false);
    // Must be set before setDimmed, which dereferences it.
    content_ = content;
    setDimmed(dimmed);
}

void LegendChip::setDimmed(bool dimmed) { content_->set_opacity(dimmed ? kDimmedChip : 1); }

// The theme is read here and not kept, so the colours stay those of construction and a new theme
// needs a new CostShare.
CostShare::CostShare(const vondi::AppThemeData& theme, std::vector<ShareEntry> entries,
                     std::optional<std::string> selected, std::function<void(const std::string&)> onToggle)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), entries_(std::move(entries)), selected_(std::move(selected)),
      onToggle_(std::move(onToggle)) {
    set_name("labour_cost_share");
    // One colour per entry at the same index; the legend and placeBar both rely on that.
    for (const auto& entry : entries_) {
        colours_.push_back(paneShareColour(theme.colorScheme, vondi::semanticColors(theme), entry.slot));
    }
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    labourPad(*header, 12, 12, 12, 12);
    auto* title = labourLabel("Where the cost goes", "labour_cost_share_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
    header->pack_start(*title, false, false);
    // A box of its own for the bar, so that placeBar can swap the bar and the new one still sits
    // between title and legend.
    barSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    barSlot_->set_margin_top(8);
    header->pack_start(*barSlot_, false, false);
    auto* legend = Gtk::manage(new Gtk::FlowBox());
    legend->set_name("labour_legend");
    legend->set_selection_mode(Gtk::SELECTION_NONE);
    legend->set_column_spacing(12);
    legend->set_row_spacing(4);
    legend->set_homogeneous(false);
    legend->set_max_children_per_line(16);
    legend->set_margin_top(8);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        // Copied so that the tap handler holds its own key and does not depend on the entries_
        // vector.
        const std::string key = entries_[i].key;
        auto* chip = Gtk::manage(new LegendChip(theme, entries_[i], colours_[i], fades(selected_, key),
                                                [this, key] { onToggle_(key); }));
        legend->add(*chip);
        // The flow box wraps each child in a focusable holder; switching that off keeps keyboard
        // focus from stopping on the wrapper.
        if (auto* holder = chip->get_parent()) holder->set_can_focus(false);
        chips_.push_back(chip);
    }
    header->pack_start(*legend, false, false);
    pack_start(*Gtk::manage(new PaneSectionCard({.header = header})), false, false);
    // Needs barSlot_, entries_, colours_ and selected_, all set by now.
    placeBar();
}

// Does not call onToggle_, so the owner can call it from inside its own toggle handler without a
// loop. An unchanged selection returns early and leaves the bar in place.
void CostShare::setSelected(std::optional<std::string> selected) {
    if (selected == selected_) return;
    selected_ = std::move(selected);
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setDimmed(fades(selected_, entries_[i].key));
    placeBar();
}

// Segment colours are handed over when the bar is made, so each change of selection makes a new
// bar. With "a" selected, a's segment keeps its full colour and the others get theirs at
// kFadedSegment opacity.
void CostShare::placeBar() {
    // A tap on the old bar may be what runs this: it goes once back at the loop.
    for (Gtk::Widget* old : barSlot_->get_children()) engine::ui::detail::destroyWhenBackAtTheLoop(*old, [] {});
    std::vector<ProportionSegment> segments;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& entry = entries_[i];
        const std::string key = entry.key;
        segments.push_back({.share = entry.share,
                            .color = fades(selected_, key) ? vondi::withOpacity(colours_[i], kFadedSegment) : colours_[i],
                            .tooltip = shareTooltip(entry),
                            .onTap = [this, key] { onToggle_(key); },
                            .tapKey = "labour_share_" + shareNameKey(key)});
    }
    auto* bar = Gtk::manage(new ProportionBar(std::move(segments), 10));
    bar->set_name("labour_share_bar");
    barSlot_->pack_start(*bar, false, false);
    // The bar may be added after the card is already on screen, and a new GTK 3 widget starts
    // hidden.
    bar->show_all();
}

}  // namespace quillory
