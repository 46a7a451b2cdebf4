/*
 * Shows a small bar with the state and length of a voice recording while the user is away from the
 * recorder screen, and goes to that screen on a click. Two listeners, one on the recording state
 * and one on the route, each store their part and call rebuild, which picks a mode from both and
 * sets visibility, icon and texts. Colours come from the theme of the widget's surroundings, so
 * they are applied when the bar is mapped and again on theme changes. The elapsed text and the
 * dot's opacity are plain functions of a number.
 */
#include "app/widgets/mini_recorder_bar/mini_recorder_bar.h"

#include "app/services/providers/route_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/clock.h"
#include "engine/async/timer.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <chrono>
#include <cmath>

namespace quillory {

namespace {

constexpr const char* kRecorderLocation = "/voice-recording";
constexpr int kDotSize = 8;
// The dot brightens for this long and then dims for as long, so a full blink takes 1800 ms.
constexpr long long kBlinkHalfMs = 900;
// Divides the 900 ms half-period, so the dot reaches its ends exactly.
constexpr auto kBlinkTick = std::chrono::milliseconds(30);

struct BarFacts {
    VoiceRecordingStatus status = VoiceRecordingStatus::idle;
    int durationSec = 0;
    bool canSave = false;
    bool operator==(const BarFacts&) const = default;
};

// An idle recorder shows up only if there is something to keep: idle with 12 seconds and canSave
// gives readyToSave, idle with 0 seconds gives hidden. A status not listed here is hidden too.
MiniRecorderBarMode modeOf(const BarFacts& facts) {
    switch (facts.status) {
        case VoiceRecordingStatus::recording: return MiniRecorderBarMode::recording;
        case VoiceRecordingStatus::paused: return MiniRecorderBarMode::paused;
        case VoiceRecordingStatus::idle:
            return facts.durationSec > 0 && facts.canSave ? MiniRecorderBarMode::readyToSave
                                                          : MiniRecorderBarMode::hidden;
        default: return MiniRecorderBarMode::hidden;
    }
}

// "/voice-recording?a=1" becomes "/voice-recording". Without the cut, a query or fragment would
// make the comparison with kRecorderLocation fail, and the bar would show on the recorder's own
// screen.
std::string pathOf(const std::string& location) {
    const auto cut = location.find_first_of("?#");
    return cut == std::string::npos ? location : location.substr(0, cut);
}

Gdk::RGBA rgba(vondi::Argb color) { return Gdk::RGBA(vondi::cssColor(color)); }

struct BarColors {
    vondi::Argb background;
    vondi::Argb foreground;
};

// Looked up from the widget at each call and not stored, so drawing picks up a new theme at the
// next redraw.
BarColors barColors(const Gtk::Widget& widget) {
    const auto& scheme = vondi::appThemeOf(widget).colorScheme;
    return {scheme.errorContainer, scheme.onErrorContainer};
}

// The theme kit's coloured dot in the bar's foreground colour.
class BlinkingDot : public Gtk::DrawingArea {
public:
    // The timer is tied to being mapped: unmapping cancels it, and mapping again starts a new
    // blink from the dim end.
    BlinkingDot() {
        set_name("mini_recorder_bar_dot");
        set_size_request(kDotSize, kDotSize);
        set_valign(Gtk::ALIGN_CENTER);
        signal_map().connect([this] { startBlinking(); });
        signal_unmap().connect([this] { timer_.cancel(); });
    }

private:
    void startBlinking() {
        startedAt_ = engine::Clock::current().monotonicNow();
        set_opacity(miniRecorderDotOpacity(0));
        // Opacity comes from the time elapsed and not from a count of ticks, so late ticks make
        // the blink coarser but not slower.
        timer_ = engine::PeriodicTimer(kBlinkTick, [this](int) {
            const auto elapsed = engine::Clock::current().monotonicNow() - startedAt_;
            set_opacity(miniRecorderDotOpacity(
                std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        });
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const vondi::Argb color = barColors(*this).foreground;
        const vondi::BoxDecoration dot = vondi::dec(*this)->coloredDot(color);
        const double radius = kDotSize / 2.0;
        vondi::setSourceArgb(cr->cobj(), dot.color.value_or(color));
        cr->arc(get_allocated_width() / 2.0, get_allocated_height() / 2.0, radius, 0, 2 * M_PI);
        cr->fill();
        return true;
    }

    engine::Duration startedAt_{};
    engine::PeriodicTimer timer_;
};

class MiniRecorderBar : public engine::ui::View<Gtk::EventBox> {
public:
    explicit MiniRecorderBar(engine::Ref ref) : View(std::move(ref)) {
        set_name("mini_recorder_bar");
        set_visible_window(true);
        add_events(Gdk::BUTTON_RELEASE_MASK);
        row_.set_name("mini_recorder_bar_row");
        row_.set_margin_start(12);
        row_.set_margin_end(12);
        row_.set_margin_top(4);
        row_.set_margin_bottom(4);
        add(row_);
        label_.set_name("mini_recorder_bar_label");
        time_.set_name("mini_recorder_bar_time");
        row_.pack_start(iconSlot_, false, false);
        row_.pack_start(label_, false, false);
        row_.pack_start(time_, false, false);
        auto* chevron = Glib::wrap(vondi::materialIcon("chevron_right", 18));
        chevron->set_name("mini_recorder_bar_chevron");
        row_.pack_end(*chevron, false, false);
        row_.show_all();
        // Keeps a show_all on a parent from revealing the bar, which leaves showing it to rebuild.
        // The row's children were shown above, so a plain show() is enough later.
        set_no_show_all(true);
        hide();
        signal_button_release_event().connect([this](GdkEventButton* event) {
            if (event->button != 1) return false;
            openRecorder();
            return true;
        });
        // The theme is known once the bar sits in the window.
        signal_map().connect([this] {
            // Map fires again whenever the hidden bar comes back, so the flag keeps the theme
            // listener to one.
            if (!themeListening_) {
                themeListening_ = true;
                themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { applyColors(); });
            }
            applyColors();
        });
        // A hidden widget is never realized: listen from the start, not from the first realize.
        mount();
    }

private:
    // Both callbacks go straight into rebuild, which uses the row, label and icon slot, so mount()
    // comes at the end of the constructor, when these are set up.
    void onMount() override {
        listen(
            voiceRecordingProvider.select([](const VoiceRecordingState& state) {
                return BarFacts{state.status, state.durationSec, state.canSave()};
            }),
            [this](const BarFacts& facts) {
                facts_ = facts;
                rebuild();
            },
            {.fireImmediately = true});
        listen(
            activeRouteLocationProvider,
            [this](const std::string& location) {
                onRecorderScreen_ = pathOf(location) == kRecorderLocation;
                rebuild();
            },
            {.fireImmediately = true});
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        vondi::setSourceArgb(cr->cobj(), barColors(*this).background);
        // Only the bar's own rectangle: the context may reach beyond it.
        cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
        cr->fill();
        // The children are drawn after the background; the other way round it would cover them.
        return Gtk::EventBox::on_draw(cr);
    }

    void applyColors() {
        const Gdk::RGBA foreground = rgba(barColors(*this).foreground);
        label_.override_color(foreground);
        time_.override_color(foreground);
        for (Gtk::Widget* child : row_.get_children()) child->override_color(foreground);
        queue_draw();
    }

    // Being on the recorder screen wins over the recording state. Icon and texts are set before
    // show(), so the bar does not appear with old content.
    void rebuild() {
        const MiniRecorderBarMode mode = onRecorderScreen_ ? MiniRecorderBarMode::hidden : modeOf(facts_);
        if (mode == MiniRecorderBarMode::hidden) {
            hide();
            setIcon(MiniRecorderBarMode::hidden);
            return;
        }
        setIcon(mode);
        label_.set_text(mode == MiniRecorderBarMode::recording ? "Recording"
                        : mode == MiniRecorderBarMode::paused  ? "Paused"
                                                               : "Ready to save");
        time_.set_text(miniRecorderElapsedText(facts_.durationSec));
        show();
    }

    // The dot exists only while recording, so its animation goes with it.
    void setIcon(MiniRecorderBarMode mode) {
        // Each change of the duration runs rebuild. Without this return the dot would be replaced
        // each time and its blink would start over.
        if (mode == iconMode_) return;
        iconMode_ = mode;
        for (Gtk::Widget* child : iconSlot_.get_children()) {
            iconSlot_.remove(*child);
            delete child;
        }
        Gtk::Widget* icon = nullptr;
        if (mode == MiniRecorderBarMode::recording) {
            icon = new BlinkingDot();
        } else if (mode == MiniRecorderBarMode::readyToSave || mode == MiniRecorderBarMode::paused) {
            icon = Glib::wrap(vondi::materialIcon(mode == MiniRecorderBarMode::paused ? "pause" : "save", 16));
            icon->set_name("mini_recorder_bar_icon");
            // An icon made after the last applyColors has to get its colour here. The dot needs
            // none, since it reads the theme when it draws.
            icon->override_color(rgba(barColors(*this).foreground));
        }
        if (!icon) return;
        iconSlot_.pack_start(*icon, false, false);
        icon->show();
    }

    void openRecorder() {
        if (auto router = engine::routerOf(*this)) router->go(kRecorderLocation);
    }

    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box iconSlot_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::Label label_;
    Gtk::Label time_;
    BarFacts facts_;
    bool onRecorderScreen_ = false;
    // Starts as hidden to match the empty icon slot, so the first visible mode counts as a change
    // and creates an icon.
    MiniRecorderBarMode iconMode_ = MiniRecorderBarMode::hidden;
    engine::Subscription themeListener_;
    bool themeListening_ = false;
};

}  // namespace

// The widget is managed, so the container it is added to takes ownership.
Gtk::Widget* makeMiniRecorderBar(const engine::Ref& ref) { return Gtk::manage(new MiniRecorderBar(ref)); }

// Minutes do not roll over into hours: 75 gives "01:15" and 3725 gives "62:05". A negative
// duration counts as 0.
std::string miniRecorderElapsedText(int durationSec) {
    const int seconds = durationSec < 0 ? 0 : durationSec;
    return fmt::format("{:02d}:{:02d}", seconds / 60, seconds % 60);
}

// Rises and falls in a straight line between 0.3 and 1.0. At 0 ms it gives 0.3 and at 900 ms 1.0;
// at 1350 ms the falling side gives t = 450 / 900 = 0.5 and so 0.65; at 1800 ms the phase wraps to
// 0. Negative times count as 0.
double miniRecorderDotOpacity(long long elapsedMs) {
    const long long phase = (elapsedMs < 0 ? 0 : elapsedMs) % (2 * kBlinkHalfMs);
    const double t = phase <= kBlinkHalfMs ? double(phase) / kBlinkHalfMs
                                           : double(2 * kBlinkHalfMs - phase) / kBlinkHalfMs;
    return 0.3 + 0.7 * t;
}

}  // namespace quillory
