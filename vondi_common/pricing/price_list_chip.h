#pragma once

// A price list as a compact chip: its name and priority, then badges for a
// sell basis, required use and its state on a day.

#include "vondi_common/models/price_list.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vondi {

enum class ThemeRole;

class PriceListChip : public Gtk::Box {
public:
    // asOf: the moment validity is judged against (now when absent). Without
    // onRemove there is no delete button; onTap runs when the chip is pressed.
    explicit PriceListChip(PriceList priceList, std::optional<DateTime> asOf = std::nullopt,
                           std::function<void()> onRemove = nullptr, std::function<void()> onTap = nullptr);

private:
    void addBadge(const char* text, ThemeRole role);

    std::function<void()> onRemove_;
    std::function<void()> onTap_;
    Gtk::Button body_;
    Gtk::Box row_;
    Gtk::Label name_;
    Gtk::Label priority_;
    std::vector<std::unique_ptr<Gtk::Label>> badges_;
    std::unique_ptr<Gtk::Button> remove_;
};

}  // namespace vondi
