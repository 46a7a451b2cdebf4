#pragma once

// The small views the takeoff panes are made of: stat strip, tone pill,
// swatch, proportion bar, section card, message, banner, dialog and field.
// None keeps state of its own beyond the theme it paints with: callers build
// them again from their data.

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "engine/async/future.h"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct PaneStat {
    std::string label;
    // Formatted by the caller.
    std::string value;
    std::string detail;
    PaneTone tone = PaneTone::neutral;
    // A Lucide code point; 0 for none.
    char32_t icon = 0;
    // The figure's name, for code that looks it up.
    std::optional<std::string> valueKey{};
};

// Stat tiles in rows; the column count follows the width the strip is given.
class PaneStatStrip : public Gtk::Box {
public:
    static constexpr int kGap = 8;

    explicit PaneStatStrip(std::vector<PaneStat> stats);
    ~PaneStatStrip() override;

    // Columns for a strip of width holding count stats.
    static int columnsFor(double width, std::size_t count);
    int columns() const { return columns_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void layOut(int columns);

    std::vector<Gtk::Widget*> tiles_;
    int columns_ = 0;
    sigc::connection pending_;
};

class TonePill : public Gtk::Box {
public:
    TonePill(std::string label, PaneTone tone, char32_t icon = 0, std::optional<std::string> tooltip = std::nullopt,
             bool outlined = false);
    ~TonePill() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class PaneSwatch : public Gtk::DrawingArea {
public:
    PaneSwatch(vondi::Argb color, double size);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    vondi::Argb color_;
    double size_;
};

struct ProportionSegment {
    // Of the bar's width; drawn clamped to 0..1.
    double share = 0;
    vondi::Argb color = 0;
    std::optional<std::string> tooltip{};
    std::function<void()> onTap{};
    // The tap target's name; used only with onTap.
    std::optional<std::string> tapKey{};
};

class ProportionBar : public Gtk::Overlay {
public:
    ProportionBar(std::vector<ProportionSegment> segments, double height);
    ~ProportionBar() override;

    // [start, end) of each segment in a bar of width, cut at the bar's end.
    static std::vector<std::pair<double, double>> spans(const std::vector<ProportionSegment>& segments, double width);

private:
    bool placeTarget(Gtk::Widget* target, Gdk::Rectangle& allocation);
    bool paint(const Cairo::RefPtr<Cairo::Context>& cr);

    std::vector<ProportionSegment> segments_;
    double height_;
    Gtk::DrawingArea* canvas_ = nullptr;
    std::vector<std::pair<Gtk::Widget*, std::size_t>> targets_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
    vondi::Argb track_ = 0;
};

struct PaneSectionCardOptions {
    // Managed views.
    Gtk::Widget* header = nullptr;
    std::vector<Gtk::Widget*> children{};
    bool highlighted = false;
    std::optional<vondi::Argb> accent{};
};

class PaneSectionCard : public Gtk::Box {
public:
    explicit PaneSectionCard(PaneSectionCardOptions options);
    ~PaneSectionCard() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

struct PaneMessageOptions {
    char32_t icon = 0;
    std::string title;
    std::optional<std::string> detail{};
    // A managed button.
    Gtk::Widget* action = nullptr;
    PaneTone tone = PaneTone::neutral;
};

// The empty and error state of a pane.
class PaneMessage : public Gtk::Box {
public:
    explicit PaneMessage(PaneMessageOptions options);
    ~PaneMessage() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// Parts on one line, spread apart (or at the end) while they fit, else one
// under another; the orientation follows the width it is given.
class PaneWrapLine : public Gtk::Box {
public:
    PaneWrapLine(std::vector<Gtk::Widget*> parts, bool endAligned);
    ~PaneWrapLine() override;

    bool wrapped() const { return get_orientation() == Gtk::ORIENTATION_VERTICAL; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

private:
    void arrange(bool wrap);

    std::vector<Gtk::Widget*> parts_;
    bool endAligned_;
    sigc::connection pending_;
};

struct PaneBannerOptions {
    char32_t icon = 0;
    std::string message;
    PaneTone tone = PaneTone::neutral;
    std::vector<Gtk::Widget*> actions{};
};

class PaneBanner : public Gtk::Box {
public:
    explicit PaneBanner(PaneBannerOptions options);
    ~PaneBanner() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

struct PaneDialogOptions {
    std::string title;
    // Managed.
    Gtk::Widget* body = nullptr;
    char32_t icon = 0;
    std::optional<std::string> eyebrow{};
    PaneTone tone = PaneTone::neutral;
    std::vector<Gtk::Widget*> chips{};
    std::vector<Gtk::Widget*> actions{};
    double maxWidth = 560;
    bool scrollBody = false;
};

// A pane's dialog: full screen below 768 wide, else a floating card.
class PaneDialog : public Gtk::Box {
public:
    static constexpr double kFullScreenBelow = 768;
    static constexpr double kHeightShare = 0.85;

    // screen is the window's size; close is run by the close button.
    PaneDialog(PaneDialogOptions options, double screenWidth, double screenHeight, std::function<void()> close);
    ~PaneDialog() override;

    bool fullScreen() const { return fullScreen_; }

    // Opens the dialog in the dialog layer above context; completes when it closes.
    static engine::Future<void> show(Gtk::Widget& context, PaneDialogOptions options);

protected:
    // Never wider than its width nor taller than its cap, whatever the content asks.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;

private:
    bool fullScreen_;
    int width_ = 0;
    int cap_ = 0;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

class PaneField : public Gtk::Box {
public:
    // child is managed.
    PaneField(std::string label, char32_t icon, Gtk::Widget* child);
    ~PaneField() override;

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
