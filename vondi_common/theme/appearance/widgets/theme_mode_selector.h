#pragma once

// Three radio tiles "Light", "Dark", "System": in one row, a third each, when
// at least 600 of width is available, else in a column.

#include "vondi_common/theme/appearance/theme_mode.h"

#include <gtkmm/box.h>
#include <gtkmm/radiobutton.h>

#include <functional>

namespace vondi {

class ThemeModeSelector : public Gtk::Box {
public:
    static constexpr int kRowWidth = 600;

    ThemeModeSelector(ThemeMode mode, std::function<void(ThemeMode)> onChanged);

    // Shows mode without calling back.
    void setMode(ThemeMode mode);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Gtk::RadioButton light_;
    Gtk::RadioButton dark_;
    Gtk::RadioButton system_;
    bool updating_ = false;
    std::function<void(ThemeMode)> onChanged_;
};

}  // namespace vondi
