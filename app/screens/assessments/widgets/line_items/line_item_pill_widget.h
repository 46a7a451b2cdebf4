#pragma once

// A pill as a widget: its natural size, a tooltip, an accessible name and,
// when given, a tap action (primary button or Return and Space).

#include "app/screens/assessments/widgets/line_items/line_item_pill.h"

#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class LineItemPill : public Gtk::DrawingArea {
public:
    LineItemPill(PillSpec pillSpec, const std::string& name);

    void setSpec(PillSpec pillSpec);
    const PillSpec& pillSpec() const { return spec_; }
    PillSize pillSize() const { return size_; }
    // role button: announced as a button.
    void setAccessible(const std::string& name, const std::string& description = {}, bool button = false);
    const std::string& accessibleName() const { return accessibleName_; }
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return static_cast<bool>(onTap_); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    void on_realize() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;
    // Pills draw on their parent's window; one that takes pointer events needs its own.
    void needOwnWindow();

private:
    void showCursor();

    PillSpec spec_;
    PillSize size_;
    PillTexts texts_;
    void applyAccessible(AtkObject* atk) const;

    std::string accessibleName_;
    std::string accessibleDescription_;
    bool accessibleButton_ = false;
    bool accessibleGiven_ = false;
    bool accessibleMade_ = false;
    std::function<void()> onTap_;
};

// Pills that take no input, painted by this one widget for the pixels the
// pill widgets would give: a row of such chips costs one widget instead of
// one each. Laid out as a wrap of pills would lay them (runs spacing apart,
// runSpacing between runs, each run at the start or the end; at most maxWidth
// wide when given), or as pills packed side by side in a box, each centred
// in the height given. Each pill keeps its tooltip (over its own area) and
// its key; the strip is heard as the pills' names in order.
class LineItemPillStrip : public Gtk::Widget {
public:
    using Entry = LineItemPillEntry;

    LineItemPillStrip(std::vector<Entry> entries, int spacing, int runSpacing, Gtk::Align align, int maxWidth = 0);
    // Side by side on one line, as a box packs them, spacing apart.
    static LineItemPillStrip* line(std::vector<Entry> entries, int spacing);

    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* find(std::string_view key) const;
    // Where each pill is drawn, in the strip's own coordinates, at its allocation.
    std::vector<Gdk::Rectangle> places() const;
    std::string accessibleName() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Sized {
        int width = 0, height = 0;
        double painted = 0;  // the pill's own height, centred in its place
    };
    // The pills' places at width, and the height they take.
    int arrange(int width, int height, std::vector<Gdk::Rectangle>* places) const;
    int naturalWidth() const;
    // The tooltip of the pill under a point.
    bool tooltipAt(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip) const;

    std::vector<Entry> entries_;
    std::vector<Sized> sizes_;
    std::vector<PillTexts> texts_;
    int spacing_, runSpacing_;
    bool alignEnd_;
    int maxWidth_;
    bool oneLine_ = false;
    bool accessibleMade_ = false;
};

}  // namespace quillory
