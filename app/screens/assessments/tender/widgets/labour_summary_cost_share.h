#pragma once

// "Where the cost goes": the labour cost split by trade in one bar, the five
// largest trades a segment each and the rest as Other, with a chip per entry
// below. A tap selects an entry (or clears it); the view holds the selection.

#include "app/screens/assessments/tender/widgets/labour_summary_text.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class LegendChip : public Gtk::Box {
public:
    LegendChip(const vondi::AppThemeData& theme, const ShareEntry& entry, vondi::Argb colour, bool dimmed,
               std::function<void()> onTap);
    void setDimmed(bool dimmed);

private:
    Gtk::Widget* content_ = nullptr;
};

class CostShare : public Gtk::Box {
public:
    CostShare(const vondi::AppThemeData& theme, std::vector<ShareEntry> entries, std::optional<std::string> selected,
              std::function<void(const std::string& key)> onToggle);

    // Fades what is not selected; nothing else is built again.
    void setSelected(std::optional<std::string> selected);

private:
    void placeBar();

    std::vector<ShareEntry> entries_;
    std::optional<std::string> selected_;
    std::function<void(const std::string&)> onToggle_;
    std::vector<vondi::Argb> colours_;
    std::vector<LegendChip*> chips_;
    Gtk::Box* barSlot_ = nullptr;
};

// An entry's tooltip: "Plumber · 12.3%".
std::string shareTooltip(const ShareEntry& entry);

}  // namespace quillory
