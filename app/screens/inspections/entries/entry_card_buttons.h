#pragma once

// The buttons of an observation card that paint their own faces. A status
// change moves a card's capture buttons between the filled, tonal and text
// looks; done with style classes, each change restyled and laid the buttons
// out again, so the look is painted and only a new label measures again. A
// voice clip's row paints its play icon, name and transcript state, where a
// text widget inside each row cost its styling and layout on every card.

#include "vondi_common/theme/app_theme.h"

#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Atk {
class Object;
}

namespace quillory {

// The font the widget's style gives it now, as text: a change of it shapes painted texts again.
std::string widgetFontText(Gtk::Widget& widget);

enum class CaptureButtonLook { filled, tonal, text, stop };

class CaptureButton : public Gtk::Button {
public:
    CaptureButton();
    ~CaptureButton() override;

    // Another icon, label or look; only a new label outside the reserved ones asks for a new size.
    void setFace(const std::string& icon, const std::string& text, CaptureButtonLook look);
    // Sized once for the widest of these labels ("Type" and "Edit"), so turning from one to
    // another only repaints.
    void reserveTexts(std::vector<std::string> texts);

    const std::string& text() const { return text_; }
    const std::string& icon() const { return icon_; }
    CaptureButtonLook look() const { return look_; }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    // Named as its label once assistive tools ask for it.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    const Glib::RefPtr<Pango::Layout>& layout() const;
    // The widest of the label and the reserved labels, shaped once per font.
    int textWidth() const;
    bool reserved(const std::string& text) const;
    bool accessible_ = false;
    std::vector<std::string> reserved_;
    mutable int reservedWidth_ = -1;

    std::string icon_;
    std::string text_;
    CaptureButtonLook look_ = CaptureButtonLook::text;
    mutable Glib::RefPtr<Pango::Layout> layout_;
    std::string font_;
};

// A clip's row: the play icon, the clip's name over its transcript's state.
class ClipButton : public Gtk::Button {
public:
    ClipButton(std::string name, std::string subtitle);
    ~ClipButton() override;

    // The theme's text roles and inks; only a new font shapes again.
    void setTheme(const vondi::AppThemeData& theme);
    // "entry-clip-name" or "entry-clip-subtitle"; none for another part.
    std::optional<std::string> shownText(std::string_view part) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    // Named as the clip once assistive tools ask for it.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Line {
        std::string text;
        std::optional<vondi::TextStyle> style;
        vondi::Argb ink = 0;
        Glib::RefPtr<Pango::Layout> whole;
        int width = 0, height = 0;
        // Broken into lines at wrappedAt, made only for a room narrower than the whole line.
        Glib::RefPtr<Pango::Layout> wrapped;
        int wrappedAt = -1, wrappedHeight = 0;
    };
    void shape(Line& line) const;
    int heightIn(Line& line, int room) const;
    // Padding and border of the button's box, across and down.
    std::pair<int, int> frame() const;

    mutable Line name_;
    mutable Line subtitle_;
    std::string font_;
};

}  // namespace quillory
