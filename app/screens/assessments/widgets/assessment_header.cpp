#include "app/screens/assessments/widgets/assessment_header.h"

#include "app/screens/assessments/widgets/assessment_header_chrome.h"
#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/export_button.h"
#include "app/screens/assessments/widgets/header_controls.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "engine/ui/tab_controller.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

#include <tuple>

namespace quillory {


AssessmentHeader::AssessmentHeader(engine::Ref ref, AssessmentHeaderOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("assessment-header");
    build();
}

namespace {

// What the built bar shows: equal keys need no new bar, only the new actions.
// A reload brings a new record each time; of it the bar shows only the name.
auto shownKey(const AssessmentHeaderOptions& o) {
    return std::make_tuple(bool(o.onBack), bool(o.onRefresh), o.tabController, o.tabs, o.assessmentId,
                           bool(o.assessment), o.assessment ? o.assessment->name : std::nullopt, o.category, bool(o.onRun), o.useRunMenu, o.isProcessing, o.hasUnanalysedImages,
                           bool(o.onGenerateReport), bool(o.onGenerateProject), o.isGeneratingProject,
                           bool(o.onEditAssessment), bool(o.onShowSnapshots));
}

}  // namespace

std::function<void()> AssessmentHeader::forward(std::function<void()> AssessmentHeaderOptions::*action) {
    if (!(options_.*action)) return {};
    // Reads the action at the press: an update that keeps the bar brings new ones.
    return [this, action] {
        if (auto call = options_.*action) call();
    };
}

std::optional<bool> AssessmentHeader::widthClass() const {
    const Gtk::Widget* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) return std::nullopt;
    return BuildContextExtensions::isMobile(*this);
}

void AssessmentHeader::update(AssessmentHeaderOptions options) {
    if (chrome_ && shownKey(options) == shownKey(options_)) {
        options_ = std::move(options);
        return;
    }
    if (chrome_ && keptChrome_ && keptMobile_ == widthClass() && shownKey(options) == shownKey(keptOptions_)) {
        // The kept bar shows just these: it changes places with the shown one.
        std::swap(chrome_, keptChrome_);
        std::swap(builtMobile_, keptMobile_);
        keptOptions_ = std::move(options_);
        options_ = std::move(options);
        // Neither bar moves: a moved child has its whole tree restyled, and the one out of sight
        // takes no room. The shown one still comes first to a walk over the children. Neither is
        // shown nor hidden: that is a style change, which inside a layout pass runs one more frame.
        keptChrome_->setOutOfSight(true);
        chrome_->setOutOfSight(false);
        shownBar_ = GTK_WIDGET(chrome_->gobj());
        // Hidden, it missed the width's changes: it takes the form of the width now.
        chrome_->updateForm();
        return;
    }
    keptOptions_ = std::move(options_);
    options_ = std::move(options);
    rebuild(builtMobile_ && widthClass() && *builtMobile_ != *widthClass());
}

void AssessmentHeader::onMount() {
    // A bar built before the header had a window takes the form of the width it is first shown at.
    if (!builtMobile_) builtMobile_ = widthClass();
    // The bar's colours are the theme's: a new theme needs a new bar, whatever the record.
    themeWatch_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { rebuild(); });
}

void AssessmentHeader::rebuild(bool keepOutgoing) {
    for (AssessmentHeaderChrome** bar : {&keptChrome_, &chrome_}) {
        if (!*bar) continue;
        if (keepOutgoing && bar == &chrome_) {
            keptChrome_ = chrome_;
            keptMobile_ = builtMobile_;
            keptChrome_->setOutOfSight(true);
        } else {
            remove(**bar);
            engine::ui::destroyOnIdle(**bar);
        }
        *bar = nullptr;
    }
    build();
    reorder_child(*chrome_, 0);
    show();
}

void AssessmentHeader::build() {
    AssessmentHeaderChromeOptions chrome{
        .onBack = forward(&AssessmentHeaderOptions::onBack),
        .tabController = options_.tabController,
        .tabs = options_.tabs,
        .leading = nullptr,
        .actions = buildDesktopActions(),
        .mobileMenuItems = [this, hasId = options_.assessmentId.has_value()] { return mobilePopupItems(hasId); },
        .onMobileMenuSelected = [this](const std::string& value) { onMobilePopupSelected(value); },
        .bottom = nullptr,
        .toolbarHeight = kToolbarHeight,
    };
    chrome_ = Gtk::manage(new AssessmentHeaderChrome(ref(), std::move(chrome)));
    builtMobile_ = widthClass();
    pack_start(*chrome_, false, false);
    shownBar_ = GTK_WIDGET(chrome_->gobj());
    chrome_->show_all();
    // Shown and hidden here alone: a show_all above must not bring a kept bar back.
    chrome_->set_no_show_all(true);
}

void AssessmentHeader::forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) {
    // The bar is only compared with the children in the list now, never read: a teardown walks
    // the children while it destroys them, the bars with them.
    struct Find {
        GtkWidget* shown;
        bool found;
    } find{shownBar_, false};
    if (find.shown) {
        View::forall_vfunc(includeInternals, +[](GtkWidget* child, gpointer find) {
            auto* f = static_cast<Find*>(find);
            if (child == f->shown) f->found = true;
        }, &find);
    }
    if (!find.found) {
        View::forall_vfunc(includeInternals, callback, data);
        return;
    }
    GtkWidget* shown = find.shown;
    struct Rest {
        GtkWidget* shown;
        GtkCallback callback;
        gpointer data;
    } rest{shown, callback, data};
    callback(shown, data);
    View::forall_vfunc(includeInternals, +[](GtkWidget* child, gpointer rest) {
        auto* r = static_cast<Rest*>(rest);
        if (child != r->shown) r->callback(child, r->data);
    }, &rest);
}

Gtk::Widget* AssessmentHeader::buildRunControl() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    Gtk::Widget* control = nullptr;
    if (options_.useRunMenu && options_.assessmentId) {
        auto* trigger = Gtk::manage(new RunMenuTrigger(options_.isProcessing));
        // The menu starts the run itself; onRun is for the plain button only.
        control = Gtk::manage(new RunAssessmentMenuButton(ref(), *options_.assessmentId, options_.category, *trigger,
                                                          !options_.isProcessing, MenuOffset{0, 45}, false));
    } else {
        const vondi::Argb ink = options_.isProcessing ? vondi::withOpacity(scheme.onSurface, 0.4) : scheme.onSurface;
        auto* run = headerIconButton("header-run-button", "Run", tintedMaterialIcon("play_arrow", 24, ink),
                                     forward(&AssessmentHeaderOptions::onRun), 8);
        run->set_sensitive(!options_.isProcessing);
        control = run;
    }
    return headerRunControl("header-run-control", control, options_.hasUnanalysedImages && !options_.isProcessing,
                            "header-run-dot", scheme.primary);
}

std::vector<Gtk::Widget*> AssessmentHeader::buildDesktopActions() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    std::vector<Gtk::Widget*> actions;
    if (options_.onRun) actions.push_back(buildRunControl());
    if (options_.onGenerateReport) {
        actions.push_back(headerIconButton("header-generate-report", "Generate Report",
                                     tintedMaterialIcon("description", 24, scheme.onSurface),
                                           forward(&AssessmentHeaderOptions::onGenerateReport), 8));
    }
    if (options_.onGenerateProject) {
        const bool busy = options_.isGeneratingProject;
        auto* face = busy ? headerSpinner("header-generate-project-spinner", 18)
                          : tintedMaterialIcon("account_tree", 24, scheme.onSurface);
        auto* button = headerIconButton("header-generate-project", "Generate project", face,
                                  busy ? std::function<void()>() : forward(&AssessmentHeaderOptions::onGenerateProject), 8);
        button->set_sensitive(!busy);
        actions.push_back(button);
    }
    if (options_.onEditAssessment) {
        actions.push_back(headerIconButton("header-edit-assessment", "Edit Assessment",
                                     tintedMaterialIcon("edit", 24, scheme.onSurface),
                                           forward(&AssessmentHeaderOptions::onEditAssessment), 8));
    }
    if (options_.onShowSnapshots) {
        actions.push_back(headerIconButton("header-snapshots", "Snapshots", tintedMaterialIcon("history", 24, scheme.onSurface),
                                     forward(&AssessmentHeaderOptions::onShowSnapshots), 8));
    }
    actions.push_back(
        headerIconButton("header-refresh", "Refresh", tintedMaterialIcon("refresh", 24, scheme.onSurface),
                         forward(&AssessmentHeaderOptions::onRefresh), 8));
    if (options_.assessmentId) actions.push_back(Gtk::manage(new ExportButton(*options_.assessmentId, options_.assessment)));
    return actions;
}

std::vector<HeaderMenuEntry> AssessmentHeader::mobilePopupItems(bool hasAssessmentId) const {
    const vondi::Argb ink = vondi::appThemeOf(*this).colorScheme.onSurface;
    auto glyph = [ink](const char* name) { return [ink, name] { return tintedMaterialIcon(name, 20, ink); }; };
    std::vector<HeaderMenuEntry> entries;
    entries.push_back({"refresh", "Refresh", glyph("refresh")});
    if (options_.onShowSnapshots) entries.push_back({"snapshots", "Snapshots", glyph("history")});
    if (options_.onGenerateProject) {
        const bool busy = options_.isGeneratingProject;
        entries.push_back({"project_programme", "Generate project",
                           busy ? std::function<Gtk::Widget*()>([] { return headerSpinner("header-menu-project-spinner", 16); })
                                : glyph("account_tree"),
                           !busy});
    }
    if (hasAssessmentId) entries.push_back({"export", "Export", glyph("ios_share")});
    if (options_.onEditAssessment) entries.push_back({"edit", "Edit Assessment", glyph("edit")});
    if (options_.onClearChat) {
        entries.push_back({"clear_chat", "Clear chat", glyph("delete_sweep"), options_.canClearChat});
    }
    return entries;
}

void AssessmentHeader::onMobilePopupSelected(const std::string& value) {
    // A copy runs: the action may bring an update that replaces options_.
    auto call = [](std::function<void()> action) {
        if (action) action();
    };
    if (value == "refresh") {
        call(options_.onRefresh);
    } else if (value == "snapshots") {
        call(options_.onShowSnapshots);
    } else if (value == "project_programme") {
        call(options_.onGenerateProject);
    } else if (value == "export") {
        if (options_.assessmentId) {
            engine::unawaited(ExportButton::showExportDialog(*this, *options_.assessmentId, options_.assessment));
        }
    } else if (value == "edit") {
        call(options_.onEditAssessment);
    } else if (value == "clear_chat") {
        call(options_.onClearChat);
    }
}

}  // namespace quillory
