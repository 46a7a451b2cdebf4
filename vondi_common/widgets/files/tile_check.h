#pragma once

// A tile's checkbox painted by one widget: the box, its tick or dash and, on a
// card, the rounded backdrop under it. A check button (and its backdrop box)
// cost a page of forty tiles two styled, measured and mapped widgets a tile.
// It toggles on a click or Space (Enter too), takes focus as a check button
// does and reads as a check box to assistive tools.

#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/widget.h>

#include <optional>

namespace vondi {

class TileCheck : public Gtk::Widget {
public:
    // backdrop: the card's look, the box 2 px inside a rounded fill of this colour.
    explicit TileCheck(bool active, std::optional<Argb> backdrop = std::nullopt);
    ~TileCheck() override;

    bool get_active() const { return active_; }
    // Emits toggled when the value changes, as a check button does.
    void set_active(bool active);
    // Undetermined: drawn as a dash; a toggle leaves it to the owner to clear.
    bool get_inconsistent() const { return inconsistent_; }
    void set_inconsistent(bool inconsistent);
    sigc::signal<void()>& signal_toggled() { return toggled_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_realize() override;
    void on_unrealize() override;
    void on_map() override;
    void on_unmap() override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    int side() const;
    void notifyState(int state, bool value);

    bool active_;
    bool inconsistent_ = false;
    bool pressed_ = false;
    bool accessibleMade_ = false;
    std::optional<Argb> backdrop_;
    GdkWindow* input_ = nullptr;
    sigc::signal<void()> toggled_;
};

}  // namespace vondi
