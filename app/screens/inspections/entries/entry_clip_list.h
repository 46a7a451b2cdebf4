#pragma once

// An observation's voice clips painted in one focusable widget: each clip's
// row (the play icon, its name over its transcript's state) and, under an
// errored clip, "Retry transcript". Built as a button each with its own
// input window, the clips cost the card more to realize and style than to
// draw. Each row and each retry is still its own stop: Tab and the side
// arrows step through those that are enabled, Enter or Space runs the one
// with the focus ring, a click runs the one under the pointer, and assistive
// tools read the focused one's name.

#include "engine/ui/painted_stops.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/wrapped_text.h"

#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Atk {
class Object;
}

namespace quillory {

struct EntryClip {
    // Names the clip's row for tests, as a widget's name would.
    std::string name;
    std::string title;
    std::string subtitle;
    std::function<void()> play;
    // Without a name the clip offers no retry.
    std::string retryName;
    std::function<void()> retry;
};

class EntryClipList : public Gtk::Button {
public:
    EntryClipList();
    ~EntryClipList() override;

    // Drops the clips shown before.
    void setClips(std::vector<EntryClip> clips);
    // The theme's text roles and inks; only a new font shapes again.
    void setTheme(const vondi::AppThemeData& theme);
    // Whether the retries can be pressed (not while the visit is busy); only repaints.
    void setRetryEnabled(bool enabled);

    // Runs the named row or retry as Enter on it would; false when it is disabled or not there.
    bool activateButton(std::string_view name);
    std::vector<std::string> buttonNames() const;
    bool buttonEnabled(std::string_view name) const;
    // Where the row or retry is painted, in the widget's own coordinates.
    std::optional<Gdk::Rectangle> buttonArea(std::string_view name) const;
    // The stop Enter or Space runs; none before the widget ever had the focus.
    std::optional<std::string> focusedButton() const;
    // What assistive tools call the stop: the clip's name, or "Retry transcript".
    std::string accessibleName(std::string_view name) const;
    // The first clip's "entry-clip-name" or "entry-clip-subtitle"; none for another part.
    std::optional<std::string> shownText(std::string_view part) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_clicked() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Line : vondi::WrappedText {
        std::string text;
    };
    struct Row {
        EntryClip clip;
        Line title, subtitle;
    };
    // A row, or the retry under it: the order Tab steps in.
    struct Stop {
        std::size_t row = 0;
        bool retry = false;
        // Its place at the allocated width.
        int x = 0, y = 0, width = 0, height = 0;
    };
    void shape(Line& line, const std::optional<vondi::TextStyle>& style) const;
    int heightIn(Line& line, const std::optional<vondi::TextStyle>& style, int room) const;
    int rowHeight(Row& row, int width) const;
    int retryWidth() const;
    int pillHeight() const;
    // Places the stops at width; the height they take.
    int arrange(int width, bool place) const;
    int stopAt(double x, double y) const;
    bool usable(int index) const;
    const std::string& stopName(const Stop& stop) const;
    int stopNamed(std::string_view name) const;
    void dropShapes();

    mutable std::vector<Row> rows_;
    mutable std::vector<Stop> stops_;
    bool retryEnabled_ = true;
    std::optional<vondi::TextStyle> titleStyle_, subtitleStyle_;
    vondi::Argb titleInk_ = 0, subtitleInk_ = 0;
    bool themed_ = false;
    mutable Glib::RefPtr<Pango::Layout> retryText_;
    mutable int retryWidth_ = -1, retryHeight_ = 0;
    mutable int pillHeight_ = -1;
    mutable int placedAt_ = -1;
    engine::ui::PaintedStops focus_;
    std::string font_;
};

}  // namespace quillory
