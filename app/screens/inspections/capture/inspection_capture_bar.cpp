/*
 * Shows the Photo, Talk and Type actions in a capped, centred bar and keeps their look in step
 * with the session, the voice recorder and the composer. Each of these sources copies the current
 * facts, changes its own part and hands the result to apply, which compares it with what was last
 * shown and updates only what differs. Colours are loaded separately by restyle, on a theme change
 * or when apply finds that the recorder or composer changed. Taps pass through a check of the
 * action's enabled state before reaching the host's callbacks or the voice capture.
 */
#include "app/screens/inspections/capture/inspection_capture_bar.h"

#include "app/screens/inspections/capture/inspection_voice_capture.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/ui/cached_shadow.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <fmt/format.h>
#include <gtkmm.h>

namespace quillory {

namespace {

constexpr int kBarMaxWidth = 520;
constexpr int kActionHeight = 64;
constexpr int kTalkDiameter = 44;
constexpr int kSmallDiameter = 36;
// The desktop window has no system inset: a fixed gap keeps the bar off its edge.
constexpr int kBottomGap = 12;

// Keeps the bar at most kBarMaxWidth wide, centred in what it is given.
class CappedWidth : public Gtk::Box {
public:
    CappedWidth() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

protected:
    // The natural width is capped but never falls below the minimum, which GTK requires: a natural
    // 700 with minimum 300 becomes 520, while a minimum of 560 gives 560.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Box::get_preferred_width_vfunc(minimum, natural);
        natural = std::max(minimum, std::min(natural, kBarMaxWidth));
    }
    // A parent may allocate more than the natural width, so the cap is applied here too. Given 800
    // pixels at x = 12, the bar moves by (800 - 520) / 2 = 140 to x = 152 and takes 520. This has
    // to come before the base call, which lays out the children.
    void on_size_allocate(Gtk::Allocation& allocation) override {
        if (allocation.get_width() > kBarMaxWidth) {
            allocation.set_x(allocation.get_x() + (allocation.get_width() - kBarMaxWidth) / 2);
            allocation.set_width(kBarMaxWidth);
        }
        Gtk::Box::on_size_allocate(allocation);
    }
};

// Attaches an empty provider and returns it. Restyling loads new rules into the same provider,
// replacing the old ones, so providers do not pile up on the widget.
Glib::RefPtr<Gtk::CssProvider> styleWith(Gtk::Widget& widget, int priority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10) {
    auto css = Gtk::CssProvider::create();
    widget.get_style_context()->add_provider(css, priority);
    return css;
}

}  // namespace

// Recording for 12 seconds gives "Stop · 12s"; when not recording, the seconds are ignored.
std::string inspectionTalkLabel(const InspectionCaptureBarFacts& facts) {
    return facts.recording ? "Stop · " + std::to_string(facts.seconds) + "s" : "Talk";
}

InspectionCaptureBar::InspectionCaptureBar(engine::Ref ref, InspectionCaptureBarInputs inputs)
    : engine::ui::View<Gtk::Box>(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("inspection_capture_bar");
    // Taken over before the first apply, so a bar made while the composer is open starts with Type
    // highlighted.
    facts_.composerOpen = inputs_.composerOpen;
    set_halign(Gtk::ALIGN_FILL);
    set_margin_bottom(kBottomGap);
    set_margin_top(4);
    set_margin_start(12);
    set_margin_end(12);

    auto* capped = Gtk::make_managed<CappedWidth>();
    capped->set_hexpand(true);
    row_.set_name("inspection_capture_bar_row");
    // All three actions get the same width, so Talk's changing text does not shift its neighbours.
    row_.set_homogeneous(true);
    row_.set_border_width(6);
    // Its blurred shadow ("0 2px 8px", reaching about 25 px) is drawn once per size, not at each
    // repaint of an action inside the bar (a busy flip dims all three); the cache's own rules
    // (one step above the application's) must outrank the bar's.
    rowCss_ = styleWith(row_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    engine::ui::paintShadowFromCache(row_, 25);
    capped->pack_start(row_, false, false);
    pack_start(*capped, false, false);

    photo_ = makeAction("inspection_capture_photo", "Photo", [this] { runPhoto(); });
    talk_ = makeAction("inspection_capture_talk", "Talk", [this] { runTalk(); });
    type_ = makeAction("inspection_capture_type", "Type", [this] { runType(); });
    photo_.control->set_tooltip_text("Photo");
    type_.control->set_tooltip_text("Type an observation");
    setIcon(photo_, "photo_camera", 22);
    setIcon(type_, "keyboard", 22);
    talk_.control->set_size_request(kTalkDiameter, kTalkDiameter);
    photo_.control->set_size_request(kSmallDiameter, kSmallDiameter);
    type_.control->set_size_request(kSmallDiameter, kSmallDiameter);

    // The theme's address is kept because apply restyles later without a theme at hand; the object
    // must therefore stay valid until the next call replaces it. The follower is made after the
    // actions, whose styles restyle loads.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        theme_ = &theme;
        restyle();
    });
    // With nothing recorded as shown, apply takes its first-run path and sets every part, even
    // when the facts equal the defaults.
    shown_.reset();
    apply(facts_);
    show_all_children();
}

InspectionCaptureBar::~InspectionCaptureBar() = default;

// Builds one column of round control over label and returns pointers to its widgets, which their
// containers own. The name is also the stem for the names of the control, label and icon.
InspectionCaptureBar::Action InspectionCaptureBar::makeAction(const std::string& name, const std::string& text,
                                                              std::function<void()> run) {
    Action action;
    // The whole area taps; the control inside runs the same.
    action.area = Gtk::make_managed<vondi::DocTapArea>(run, vondi::AppShape::md);
    action.area->set_name(name);
    action.area->set_size_request(-1, kActionHeight);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    action.control = Gtk::make_managed<vondi::DocFlatButton>();
    action.control->set_name(name + "_button");
    action.control->set_halign(Gtk::ALIGN_CENTER);
    action.control->set_valign(Gtk::ALIGN_CENTER);
    action.control->signal_clicked().connect(run);
    // Each control has a provider of its own, so Talk can be recoloured without touching the
    // others.
    action.css = styleWith(*action.control);
    action.label = Gtk::make_managed<Gtk::Label>();
    action.label->set_name(name + "_label");
    action.label->set_use_markup(false);
    action.label->set_text(text);
    // A text too long for its third of the bar is cut with an ellipsis instead of widening the
    // bar.
    action.label->set_ellipsize(Pango::ELLIPSIZE_END);
    action.label->set_single_line_mode(true);
    action.label->set_max_width_chars(14);
    // Every control sits in a slot as tall as Talk's, so the three labels line up.
    auto* slot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    slot->set_size_request(-1, kTalkDiameter);
    // Expanding without filling centres the control: one of 36 pixels in the 44-pixel slot has 4
    // above and 4 below.
    slot->pack_start(*action.control, true, false);
    column->pack_start(*slot, false, false);
    column->pack_start(*action.label, false, false);
    action.area->add(*column);
    row_.pack_start(*action.area, true, true);
    return action;
}

// A button holds a single child, so the old icon is removed first. The new one is shown explicitly
// because it may arrive after the constructor's show_all_children. It carries no ink yet, so a
// swap has to be followed by restyle, as apply does.
void InspectionCaptureBar::setIcon(Action& action, const std::string& icon, int size) {
    if (Gtk::Widget* old = action.control->get_child()) action.control->remove();
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    glyph->set_name(action.control->get_name() + "_" + icon);
    action.control->add(*glyph);
    glyph->show();
}

// Firing immediately lets a bar mounted during a busy session or a running recording start in that
// state. Each listener starts from facts_, so it keeps what the other one and the composer have
// set.
void InspectionCaptureBar::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        InspectionCaptureBarFacts next = facts_;
        next.busy = session.busy;
        apply(next);
    }, {.fireImmediately = true});
    listen(voiceRecordingProvider, [this](const VoiceRecordingState& voice) {
        InspectionCaptureBarFacts next = facts_;
        next.recording = voice.status == VoiceRecordingStatus::recording;
        // Zero outside a recording, so a duration that changes while idle does not make the facts
        // differ.
        next.seconds = next.recording ? voice.durationSec : 0;
        apply(next);
    }, {.fireImmediately = true});
}

void InspectionCaptureBar::setComposerOpen(bool open) {
    InspectionCaptureBarFacts next = facts_;
    next.composerOpen = open;
    apply(next);
}

// Works in steps of rising cost: equal facts stop at once, a tick changes only Talk's text, a busy
// flip also sets sensitivity and opacity, and a change of recorder or composer reloads the styles.
void InspectionCaptureBar::apply(InspectionCaptureBarFacts next) {
    // Stored before anything else, since restyle reads facts_ rather than an argument.
    facts_ = next;
    const bool first = !shown_;
    const InspectionCaptureBarFacts before = shown_.value_or(InspectionCaptureBarFacts{});
    if (shown_ == next) return;
    shown_ = next;
    // The tick: only Talk's text moves.
    const std::string talk = inspectionTalkLabel(next);
    if (talk_.label->get_text() != talk) talk_.label->set_text(talk);
    // Going from 12 to 13 seconds ends here: the label already reads "Stop · 13s" and nothing else
    // depends on the seconds.
    if (!first && before.busy == next.busy && before.recording == next.recording &&
        before.composerOpen == next.composerOpen) {
        return;
    }
    // Busy blocks all three actions. Recording blocks Photo and Type but leaves Talk enabled, as
    // it is the way to stop.
    photo_.enabled = !next.busy && !next.recording;
    talk_.enabled = !next.busy;
    type_.enabled = !next.busy && !next.recording;
    for (Action* action : {&photo_, &talk_, &type_}) {
        action->area->set_sensitive(action->enabled);
        // The controls' ink is set outright, so the toolkit's own greying does not show.
        action->area->set_opacity(action->enabled ? 1.0 : 0.38);
    }
    // The icon is swapped before restyle runs below, because restyle colours whichever glyph the
    // button holds at that moment.
    if (first || before.recording != next.recording) {
        setIcon(talk_, next.recording ? "stop" : "mic", 24);
        talk_.control->set_tooltip_text(next.recording ? "Stop voice observation" : "Record voice observation");
    }
    // The looks follow the recorder and the composer; a busy flip only dims, as styles
    // loaded again would lay the bar out again.
    if (first || before.recording != next.recording || before.composerOpen != next.composerOpen) restyle();
}

// Does nothing until a theme has arrived; the follower's callback runs it again once one has.
void InspectionCaptureBar::restyle() {
    if (!theme_) return;
    const auto& s = theme_->colorScheme;
    vondi::BoxDecoration bar{.color = s.surfaceContainerLow,
                             .borderRadius = vondi::CornerRadius::all(vondi::AppShape::lg),
                             .shadows = {{vondi::withOpacity(s.shadow, 0.18), 0, 2, 8, 0},
                                         {vondi::withOpacity(s.shadow, 0.10), 0, 1, 3, 0}}};
    rowCss_->load_from_data("box { " + vondi::boxDecorationCss(bar) + " }");
    // Talk takes the error colours while it acts as Stop and the primary ones otherwise.
    const vondi::Argb talkFill = facts_.recording ? s.error : s.primary;
    const vondi::Argb talkInk = facts_.recording ? s.onError : s.onPrimary;
    // The doubled braces are fmt's escape for literal ones; the single pairs take the two colours.
    talk_.css->load_from_data(fmt::format("button {{ background-image: none; background-color: {}; color: {}; "
                                          "border: none; box-shadow: none; border-radius: 999px; padding: 0; }}",
                                          vondi::cssColor(talkFill), vondi::cssColor(talkInk)));
    if (Gtk::Widget* glyph = talk_.control->get_child()) vondi::setDocInk(*glyph, talkInk);
    // Styles Photo and Type: filled marks an active action, otherwise the background is
    // transparent. Only Type is ever filled, while the composer is open.
    auto plain = [&](Action& action, bool filled) {
        const vondi::Argb fill = filled ? s.secondaryContainer : vondi::kTransparent;
        const vondi::Argb ink = filled ? s.onSecondaryContainer : s.onSurfaceVariant;
        action.css->load_from_data(fmt::format("button {{ background-image: none; background-color: {}; "
                                               "border: none; box-shadow: none; border-radius: 999px; padding: 0; }}",
                                               vondi::cssColor(fill)));
        if (Gtk::Widget* glyph = action.control->get_child()) vondi::setDocInk(*glyph, ink);
    };
    plain(photo_, false);
    plain(type_, facts_.composerOpen);
    for (Action* action : {&photo_, &talk_, &type_}) {
        vondi::setLabelTextStyle(*action->label, theme_->textTheme.labelMedium, s.onSurfaceVariant);
        // Its own ink: a label whose colour follows the disabled state lays itself out again.
        vondi::setDocInk(*action->label, s.onSurfaceVariant);
    }
}

// Both the area and the control inside it end up here, so the enabled check covers either way of
// tapping. An unset callback is ignored.
void InspectionCaptureBar::runPhoto() {
    if (photo_.enabled && inputs_.onPhoto) inputs_.onPhoto();
}

// The toggle's future is not waited for, and the bar does not change here: icon, label and colours
// follow once the recording provider reports the new status.
void InspectionCaptureBar::runTalk() {
    if (!talk_.enabled || !inputs_.capture) return;
    engine::unawaited(inputs_.capture->toggle());
}

// Leaves composerOpen alone; the highlight changes only when setComposerOpen is called.
void InspectionCaptureBar::runType() {
    if (type_.enabled && inputs_.onType) inputs_.onType();
}

}  // namespace quillory
