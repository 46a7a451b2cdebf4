#pragma once

// A colour picker drawn with cairo: a hue wheel (angle: hue, distance from
// the centre: saturation) over a picking area 0.8 as high as the picker is
// wide, and a brightness track below it. No alpha, no labels, no hex field;
// the thumbs show the picked colour.

#include <gtkmm/drawingarea.h>

#include <cairomm/surface.h>

#include <cstdint>
#include <functional>

namespace vondi {

class HueWheelPicker : public Gtk::DrawingArea {
public:
    static constexpr int kWidth = 300;
    static constexpr int kAreaHeight = 240;  // 0.8 of the default width
    static constexpr int kTrackGap = 12;
    static constexpr int kTrackHeight = 24;

    // width: the picker's width; its picking area is 0.8 of it high.
    HueWheelPicker(std::uint32_t color, std::function<void(std::uint32_t)> onPicked, int width = kWidth);

    int pickerWidth() const { return width_; }
    int areaHeight() const { return areaHeight_; }

    // The picked colour; the starting colour, unchanged, until something is picked.
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t color);

    // A pick at a point of the picker, as a press there does (tests call it too).
    void pickAt(double x, double y);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;

private:
    enum class Drag { none, wheel, track };
    void pick(double x, double y, Drag part);
    void publish();
    double wheelCenterX() const;

    int width_;
    int areaHeight_;
    double radius_;
    std::uint32_t color_;
    double hue_ = 0;         // degrees
    double saturation_ = 0;  // 0-1
    double value_ = 1;       // 0-1
    Drag drag_ = Drag::none;
    std::function<void(std::uint32_t)> onPicked_;
    Cairo::RefPtr<Cairo::ImageSurface> wheel_;
    double wheelValue_ = -1;
};

}  // namespace vondi
