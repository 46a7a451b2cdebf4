#include "app/screens/assessments/tender/widgets/guided_running_card.h"

#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillory {

namespace {

constexpr char32_t kRunStatusGlyph = 57400;
constexpr char32_t kRunChatGlyph = 57623;
constexpr char32_t kRunDoneGlyph = 57468;
constexpr char32_t kRunUpcomingGlyph = 57462;
constexpr engine::Duration kRunFramePeriod = engine::milliseconds(16);
// A frame after a pause moves the animations on by no more than this.
constexpr engine::Duration kRunLongestFrame = engine::milliseconds(50);

double runMillis(engine::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double easeOutCubic(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

}  // namespace

const std::vector<std::string>& GuidedRunningCard::phaseLabels(GuidedRunKind kind, bool isBasicAssessment) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> summary = {"Reading the inputs", "Writing the summary"};
    static const std::vector<std::string> assessment = {"Reading the inputs", "Building the scope",
                                                        "Measuring the drawings", "Pricing the work",
                                                        "Writing the summary"};
    if (isBasicAssessment) return none;
    return kind == GuidedRunKind::summary ? summary : assessment;
}

GuidedRunningCard::GuidedRunningCard(engine::Ref ref, GuidedRunningCardOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("guided_running_card");
    chipBox_ = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL));
    chipBox_->set_name("guided_elapsed_chip");
    chip_ = Gtk::manage(new Gtk::Label(guidedElapsedText({})));
    chip_->set_name("guided_elapsed_chip_label");
    chip_->set_margin_start(10);
    chip_->set_margin_end(10);
    chip_->set_margin_top(4);
    chip_->set_margin_bottom(4);
    chipBox_->pack_start(*chip_, false, false);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    column->set_name("guided_running_body");
    bar_ = Gtk::manage(new Gtk::ProgressBar());
    bar_->set_name("guided_run_progress");
    bar_->set_size_request(-1, 6);
    bar_->set_pulse_step(0.02);
    column->pack_start(*bar_, false, false);
    phases_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    phases_->set_name("guided_run_phases");
    column->pack_start(*phases_, false, false);
    statusRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    statusRow_->set_name("guided_run_status_row");
    statusRow_->pack_start(*vondi::docIcon(kRunStatusGlyph, 14), false, false);
    status_ = Gtk::manage(new Gtk::Label());
    status_->set_name("guided_run_status");
    status_->set_xalign(0);
    status_->set_ellipsize(Pango::ELLIPSIZE_END);
    // Tool names and contexts come from the agent: plain text, never markup.
    status_->set_use_markup(false);
    statusRow_->pack_start(*status_, true, true);
    column->pack_start(*statusRow_, false, false);
    auto* follow = Gtk::manage(new Gtk::Button());
    follow->set_name("guided_follow_in_chat");
    follow->set_halign(Gtk::ALIGN_START);
    auto* followContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    followContent->pack_start(*vondi::docIcon(kRunChatGlyph, 16), false, false);
    followContent->pack_start(*Gtk::manage(new Gtk::Label("Follow it in the chat")), false, false);
    follow->add(*followContent);
    follow->signal_clicked().connect([this] {
        // A copy: the screen may hand the card new inputs from inside the callback.
        const auto onFollowInChat = options_.onFollowInChat;
        vondi::runDocCallback(onFollowInChat);
    });
    column->pack_start(*follow, false, false);

    shell_ = Gtk::manage(new GuidedCardShell({"", "", "", chipBox_, column}));
    pack_start(*shell_, true, true);
    build();
    follows_.push_back(std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        restyle(theme);
    }));
    show_all();
}

GuidedRunningCard::~GuidedRunningCard() = default;

void GuidedRunningCard::update(GuidedRunningCardOptions options) {
    options_ = std::move(options);
    build();
}

bool GuidedRunningCard::started() const {
    return options_.runActive || (options_.activity && options_.activity->started);
}

std::vector<GuidedRunningCard::PhaseState> GuidedRunningCard::phaseStates() const {
    const auto& labels = phaseLabels(options_.kind, options_.isBasicAssessment);
    const int count = int(labels.size());
    const int current = count > 0 ? std::clamp(highestPhase_, 0, count - 1) : 0;
    std::vector<PhaseState> states;
    for (int i = 0; i < count; ++i)
        states.push_back(!started()    ? PhaseState::upcoming
                         : i < current ? PhaseState::done
                         : i == current ? PhaseState::current
                                        : PhaseState::upcoming);
    return states;
}

double GuidedRunningCard::statusOpacity() const {
    // 1.0 down to the low point and back, each way one half.
    const double half = runMillis(kFadeHalf);
    const double t = std::fmod(runMillis(fadeTime_), 2 * half) / half;
    const double down = t <= 1 ? t : 2 - t;
    return 1.0 - (1.0 - kFadeLow) * down;
}

void GuidedRunningCard::build() {
    const auto& labels = phaseLabels(options_.kind, options_.isBasicAssessment);
    if (!options_.isBasicAssessment && options_.activity) {
        std::optional<std::string_view> tool;
        if (options_.activity->currentTool) tool = *options_.activity->currentTool;
        if (auto phase = guidedPhaseOfTool(options_.kind, tool); phase && *phase > highestPhase_) highestPhase_ = *phase;
    }
    const int count = int(labels.size());
    const int current = count > 0 ? std::clamp(highestPhase_, 0, count - 1) : 0;
    const bool running = started();

    const char* title = options_.kind == GuidedRunKind::summary ? "Writing the assessment summary"
                        : options_.isBasicAssessment            ? "Assessing the work"
                                                                : "Running the full assessment";
    shell_->setTexts(running ? "RUN IN PROGRESS" : "RUN QUEUED", title,
                     running ? "This takes a few minutes. It runs in the chat panel, where every step is readable, and "
                               "this page fills in as results arrive."
                             : "The run is queued behind the current turn and starts on its own. Nothing else is "
                               "needed from you.");

    if (options_.isBasicAssessment) {
        barTarget_ = barShown_ = 0;
        if (!running) bar_->set_fraction(0);
    } else {
        const double target = double(current + 1) / double(count);
        if (!barInitialised_ || target != barTarget_) {
            barInitialised_ = true;
            barFrom_ = barShown_;
            barTarget_ = target;
            barTime_ = {};
        }
        bar_->set_fraction(barShown_);
    }

    // Most new inputs change only the status line: the rows are made again only when a state moves.
    if (phaseStates() != shownPhases_) buildRows(vondi::appThemeOf(*this));
    const std::string status = guidedStatusLine(running, options_.activity);
    if (status_->get_text() != status) status_->set_text(status);
}

void GuidedRunningCard::restyle(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    buildRows(theme);
    vondi::setLabelTextStyle(*status_, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    vondi::setDocInk(*statusRow_->get_children().front(), scheme.primary);
    vondi::setDocInk(*bar_, scheme.primary);
    vondi::setLabelTextStyle(*chip_, theme.textTheme.labelSmall.withWeight(600), scheme.primary);
    chipBox_->setLook({.fill = vondi::withOpacity(scheme.primary, 0.1),
                       .border = vondi::withOpacity(scheme.primary, 0.3),
                       .borderWidth = 1,
                       .radius = vondi::AppShape::sm});
}

void GuidedRunningCard::buildRows(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    for (auto* old : phases_->get_children()) {
        phases_->remove(*old);
        delete old;
    }
    const auto states = phaseStates();
    shownPhases_ = states;
    const auto& labels = phaseLabels(options_.kind, options_.isBasicAssessment);
    const int count = int(labels.size());
    for (int i = 0; i < count; ++i) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        row->set_name("guided_run_phase_" + std::to_string(i));
        auto* mark = Gtk::manage(new Gtk::Box());
        mark->set_size_request(16, 16);
        mark->set_valign(Gtk::ALIGN_CENTER);
        if (states[i] == PhaseState::done) {
            mark->set_center_widget(*vondi::docIcon(kRunDoneGlyph, 14, vondi::semanticColors(theme).success));
        } else if (states[i] == PhaseState::current) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_size_request(14, 14);
            spinner->start();
            vondi::setDocInk(*spinner, scheme.primary);
            mark->set_center_widget(*spinner);
        } else {
            mark->set_center_widget(*vondi::docIcon(kRunUpcomingGlyph, 12, scheme.outlineVariant));
        }
        row->pack_start(*mark, false, false);
        auto* label = Gtk::manage(new Gtk::Label(labels[i]));
        label->set_name("guided_run_phase_label");
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setLabelTextStyle(*label,
                                 theme.textTheme.bodyMedium.withWeight(states[i] == PhaseState::current ? 600 : 400),
                                 states[i] == PhaseState::upcoming ? scheme.onSurfaceVariant : scheme.onSurface);
        row->pack_start(*label, true, true);
        phases_->pack_start(*row, false, false);
    }
    phases_->set_visible(count > 0);
    phases_->show_all();
    phases_->set_no_show_all(count == 0);
}

void GuidedRunningCard::onMount() {
    startedAt_ = engine::Clock::current().monotonicNow();
    // The monotonic clock: a change of the wall clock never shows a negative or jumping time.
    timers_.push_back(every(kTickPeriod, [this] {
        elapsed_ = engine::Clock::current().monotonicNow() - startedAt_;
        chip_->set_text(guidedElapsedText(elapsed_));
    }));
    timers_.push_back(every(kRunFramePeriod, [this] { animate(); }));
}

void GuidedRunningCard::animate() {
    const engine::Duration now = engine::Clock::current().monotonicNow();
    const engine::Duration step = lastFrame_ ? std::min(now - *lastFrame_, kRunLongestFrame) : kRunFramePeriod;
    lastFrame_ = now;
    fadeTime_ += step;
    statusRow_->set_opacity(statusOpacity());
    if (options_.isBasicAssessment) {
        if (started()) bar_->pulse();
        return;
    }
    if (barShown_ != barTarget_) {
        barTime_ += step;
        const double t = runMillis(barTime_) / runMillis(kBarDuration);
        barShown_ = t >= 1 ? barTarget_ : barFrom_ + (barTarget_ - barFrom_) * easeOutCubic(t);
        bar_->set_fraction(barShown_);
    }
}

}  // namespace quillory
