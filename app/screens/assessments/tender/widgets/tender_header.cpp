/*
 * Builds the header of a tender assessment from one options struct and keeps it in step with later
 * options and theme changes. The toolbar controls and the mobile menu are two renderings of the
 * same options: a callback that is set makes its action appear, and running or busy flags disable
 * it. Menu picks come back as string values and are dispatched to those callbacks. An update
 * replaces just the status and actions when the frame is unchanged, and otherwise builds a new
 * chrome. A theme change goes through the same update, deferred to an idle callback.
 */
#include "app/screens/assessments/tender/widgets/tender_header.h"

#include "app/screens/assessments/tender/widgets/tender_status_chip.h"
#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "app/screens/assessments/widgets/export_button.h"
#include "app/screens/assessments/widgets/header_controls.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr char32_t kRunGlyph = 0xE13C;        // play
constexpr char32_t kReportGlyph = 0xE0CC;     // file-text
constexpr char32_t kProjectGlyph = 0xE4C4;    // gantt-chart
constexpr char32_t kEditGlyph = 0xE1F9;       // pencil
constexpr char32_t kSnapshotsGlyph = 0xE1F5;  // history
constexpr char32_t kRefreshGlyph = 0xE145;    // refresh-cw
constexpr char32_t kExportGlyph = 0xE155;     // share
constexpr char32_t kClearChatGlyph = 0xE28F;  // eraser

// One override shared by every header in the process. It is empty until a test sets it, and while
// it is empty the menu starts the real run.
TenderHeader::RunFromMenu& runFromMenuOverride() {
    static TenderHeader::RunFromMenu run;
    return run;
}

// False for a null assessment too, so callers may read the assessment's status once this returns
// true.
bool statusShown(const vondi::AssessmentPtr& assessment) {
    return assessment && !TenderStatusChip::showsNothing(assessment->status);
}

}  // namespace

// The first build comes before the theme follower is created, so builtTheme_ is already set when
// the follower's callback compares against it.
TenderHeader::TenderHeader(engine::Ref ref, TenderHeaderOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("tender_header");
    build();
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // Skips a theme the header is already built with, and lets several changes in a row share
        // the one rebuild already queued.
        if (&theme == builtTheme_ || pendingRebuild_.connected()) return;
        // Not inside the hierarchy change that brought the theme.
        pendingRebuild_ = Glib::signal_idle().connect([this] {
            // The options are unchanged, but builtTheme_ no longer matches the current theme, so
            // this takes the full rebuild path. Should the old theme be back by then, only the
            // status and actions are renewed.
            update(options_);
            // Returning false removes the idle source, so connected() turns false and a later
            // theme change can queue again.
            return false;
        });
    });
}

// The queued callback holds this, so it must not run after the header is gone.
TenderHeader::~TenderHeader() { pendingRebuild_.disconnect(); }

// Passing an empty function brings back the real run.
void TenderHeader::setRunFromMenuForTesting(RunFromMenu run) { runFromMenuOverride() = std::move(run); }

// Takes the options by value, so the idle callback can pass options_ itself without it being
// overwritten while still being read.
void TenderHeader::update(TenderHeaderOptions options) {
    // Has to be worked out before options_ is replaced below, as it compares old with new. The
    // theme is compared by address, not by content.
    const bool sameFrame = chrome_ && builtTheme_ == &vondi::appThemeOf(*this) &&
                           options.tabController == options_.tabController && options.tabs == options_.tabs;
    options_ = std::move(options);
    if (sameFrame) {
        // Only the status and the actions follow the assessment: the tabs stay as they are.
        chrome_->setActions(buildDesktopLeading(), buildDesktopActions());
        return;
    }
    if (chrome_) {
        remove(*chrome_);
        // The old chrome leaves the box at once to make room for the new one, but its destruction
        // waits for the idle loop, as the update may have been started by one of its own controls.
        engine::ui::destroyOnIdle(*chrome_);
        chrome_ = nullptr;
    }
    build();
    // GTK 3 widgets start hidden, so the chrome just built has to be shown.
    show_all();
}

// Expects no chrome in place: update removes the old one first. The theme is recorded here so that
// update and the follower can tell whether the colours are still current.
void TenderHeader::build() {
    builtTheme_ = &vondi::appThemeOf(*this);
    // The callbacks read options_ when they are called, not now. That is why update may keep the
    // chrome when only a callback or the assessment has changed: the back button and the mobile
    // menu still see the newest options.
    AssessmentHeaderChromeOptions chrome{
        .onBack = [this] {
            if (options_.onBack) options_.onBack();
        },
        .tabController = options_.tabController,
        .tabs = options_.tabs,
        .leading = buildDesktopLeading(),
        .actions = buildDesktopActions(),
        .mobileMenuItems = [this] { return mobilePopupItems(); },
        .onMobileMenuSelected = [this](const std::string& value) { onMobilePopupSelected(value); },
        .toolbarHeight = kBarHeight,
    };
    chrome_ = Gtk::manage(new AssessmentHeaderChrome(ref(), std::move(chrome)));
    pack_start(*chrome_, false, false);
}

Gtk::Widget* TenderHeader::buildDesktopLeading() {
    const auto& assessment = options_.assessment;
    // Nothing to show takes no room, not even the frame's spacing.
    if (!statusShown(assessment)) return nullptr;
    auto* leading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    leading->set_name("tender_header_leading");
    leading->set_valign(Gtk::ALIGN_CENTER);
    leading->pack_start(*Gtk::manage(new TenderStatusChip(assessment ? assessment->status : std::nullopt,
                                                          options_.onRetryRun)),
                        false, false);
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_name("tender_header_status_gap");
    // With the frame's 4 between controls, the gap comes to 12.
    gap->set_size_request(kStatusGap - kActionGap, -1);
    leading->pack_start(*gap, false, false);
    return leading;
}

// With an assessment the control opens the run menu for its id and category, and onRun is not
// called. Without one it is a plain button that calls onRun. Both are disabled during a run.
Gtk::Widget* TenderHeader::buildRunControl() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const bool running = options_.isRunning;
    Gtk::Widget* control = nullptr;
    if (const auto& assessment = options_.assessment) {
        auto* trigger = Gtk::manage(new RunMenuTrigger(running));
        control = Gtk::manage(new RunAssessmentMenuButton(ref(), assessment->id, assessment->category, *trigger,
                                                          !running, MenuOffset{0, 45}, false));
    } else {
        const vondi::Argb ink = running ? vondi::withOpacity(scheme.onSurface, 0.4) : scheme.onSurface;
        control = headerIconButton("tender_header_run", "Run", vondi::docIcon(kRunGlyph, 18, ink), options_.onRun, 7,
                                   !running);
    }
    // The dot marks unscoped files and is held back while a run is in progress.
    return headerRunControl("tender_header_run_control", control, options_.hasUnscopedFiles && !running,
                            "tender_header_unscoped_dot", scheme.primary);
}

// The push order is the order of the buttons. Refresh is present even without an assessment, while
// export needs one.
std::vector<Gtk::Widget*> TenderHeader::buildDesktopActions() {
    const vondi::Argb ink = vondi::appThemeOf(*this).colorScheme.onSurface;
    std::vector<Gtk::Widget*> actions;
    // onRun decides whether the run control appears, even where an assessment makes the control
    // open a menu instead.
    if (options_.onRun) actions.push_back(buildRunControl());
    if (options_.onGenerateReport) {
        actions.push_back(headerIconButton("tender_header_report_action", "Generate Report",
                                           vondi::docIcon(kReportGlyph, 18, ink), options_.onGenerateReport, 7));
    }
    if (options_.onGenerateProject) {
        // While a project is being generated the spinner takes the icon's place and the button is
        // disabled, so a second click can't start another.
        const bool busy = options_.isGeneratingProject;
        actions.push_back(headerIconButton("tender_header_project_action", "Generate project",
                                           busy ? headerSpinner("tender_header_project_spinner", 18)
                                                : vondi::docIcon(kProjectGlyph, 18, ink),
                                           options_.onGenerateProject, 7, !busy));
    }
    if (options_.onEditAssessment) {
        actions.push_back(headerIconButton("tender_header_edit_action", "Edit Assessment",
                                           vondi::docIcon(kEditGlyph, 18, ink), options_.onEditAssessment, 7));
    }
    if (options_.onShowSnapshots) {
        actions.push_back(headerIconButton("tender_header_snapshots_action", "Snapshots",
                                           vondi::docIcon(kSnapshotsGlyph, 18, ink), options_.onShowSnapshots, 7));
    }
    actions.push_back(headerIconButton("tender_header_refresh_action", "Refresh",
                                       vondi::docIcon(kRefreshGlyph, 18, ink), options_.onRefresh, 7));
    if (const auto& assessment = options_.assessment) {
        actions.push_back(Gtk::manage(new ExportButton(assessment->id, assessment)));
    }
    return actions;
}

// The menu's counterpart of the leading status and the actions, read from the current options at
// each call. Icons are given as functions that make a new widget when called, so an entry itself
// owns no widget.
std::vector<HeaderMenuEntry> TenderHeader::mobilePopupItems() const {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Colour and code point are captured by value, since the returned functions are called after
    // this method has ended.
    auto glyph = [ink = scheme.onSurface](char32_t code) {
        return [ink, code] { return vondi::docIcon(code, 16, ink); };
    };
    const auto& assessment = options_.assessment;
    std::vector<HeaderMenuEntry> entries;
    if (statusShown(assessment)) {
        // A disabled entry that only displays the status chip. Unlike the toolbar's chip it gets
        // no retry callback.
        entries.push_back({.value = "status",
                           .label = "",
                           .icon = [status = assessment->status] { return Gtk::manage(new TenderStatusChip(status)); },
                           .enabled = false});
        entries.push_back({.value = "status_divider", .isDivider = true});
    }
    if (options_.onRun) {
        const bool running = options_.isRunning;
        // Running wins over unscoped files: the icon is dimmed during a run, and otherwise takes
        // the primary colour where the toolbar would show its dot.
        const vondi::Argb ink = running                    ? vondi::withOpacity(scheme.onSurface, 0.4)
                                : options_.hasUnscopedFiles ? scheme.primary
                                                            : scheme.onSurface;
        entries.push_back({.value = "run",
                           .label = "Run",
                           .icon = [ink] { return vondi::docIcon(kRunGlyph, 16, ink); },
                           .enabled = !running});
    }
    if (options_.onShowSnapshots) entries.push_back({"snapshots", "Snapshots", glyph(kSnapshotsGlyph)});
    if (options_.onGenerateProject) {
        const bool busy = options_.isGeneratingProject;
        entries.push_back({.value = "project_programme",
                           .label = "Generate project",
                           .icon = busy ? std::function<Gtk::Widget*()>(
                                              [] { return headerSpinner("tender_header_menu_project_spinner", 16); })
                                        : glyph(kProjectGlyph),
                           .enabled = !busy,
                           .height = 56,
                           .maxLines = 2});
    }
    entries.push_back({"refresh", "Refresh", glyph(kRefreshGlyph)});
    if (assessment) entries.push_back({"export", "Export", glyph(kExportGlyph)});
    if (options_.onGenerateReport) entries.push_back({"report", "Generate Report", glyph(kReportGlyph)});
    if (options_.onEditAssessment) entries.push_back({"edit", "Edit Assessment", glyph(kEditGlyph)});
    // Clearing the chat is offered in this menu but not among the toolbar actions. canClearChat
    // greys the entry out rather than hiding it.
    if (options_.onClearChat) {
        entries.push_back({"clear_chat", "Clear chat", glyph(kClearChatGlyph), options_.canClearChat});
    }
    return entries;
}

// The values compared here must match those given in mobilePopupItems; an unknown value does
// nothing. The status entry and its divider have no branch.
void TenderHeader::onMobilePopupSelected(const std::string& value) {
    auto call = [](const std::function<void()>& action) {
        if (action) action();
    };
    const auto& assessment = options_.assessment;
    if (value == "run") {
        // Follows the toolbar's split: onRun without an assessment, the menu run for its id and
        // category with one. The test override is tried before the real run is spawned.
        if (!assessment) {
            call(options_.onRun);
        } else if (auto& run = runFromMenuOverride()) {
            run(assessment->id, assessment->category, std::nullopt);
        } else {
            spawn(runAssessmentFromMenu(ref(), WidgetHandle::ofView(*this, scopes()), assessment->id,
                                        assessment->category, std::nullopt));
        }
    } else if (value == "snapshots") {
        call(options_.onShowSnapshots);
    } else if (value == "project_programme") {
        call(options_.onGenerateProject);
    } else if (value == "report") {
        call(options_.onGenerateReport);
    } else if (value == "edit") {
        call(options_.onEditAssessment);
    } else if (value == "clear_chat") {
        call(options_.onClearChat);
    } else if (value == "refresh") {
        call(options_.onRefresh);
    } else if (value == "export") {
        // Checked again because the options may have changed between building the entry and
        // picking it.
        if (assessment) engine::unawaited(ExportButton::showExportDialog(*this, assessment->id, assessment));
    }
}

}  // namespace quillory
