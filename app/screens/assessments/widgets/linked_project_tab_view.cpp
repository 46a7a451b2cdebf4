#include "app/screens/assessments/widgets/linked_project_tab_view.h"

#include "engine/ui/widget_signals.h"
#include "app/screens/assessments/widgets/assessment_working_calendar.h"
#include "app/screens/assessments/widgets/project_views_style.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/project_management/widgets/project_workspace.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

namespace quillory {

namespace {

using project_views::colourCss;
using project_views::glyph;
using project_views::plainLabel;
// Server and agent texts are never markup.

constexpr const char* kManagementLabel = "Open detailed project management";

// A button with an icon and a label (or the icon alone), styled by css.
Gtk::Button* iconButton(const char* icon, int size, vondi::Argb colour, const std::string& label, const char* name,
                        const std::string& css) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->pack_start(*glyph(icon, size, colour), Gtk::PACK_SHRINK);
    if (!label.empty()) row->pack_start(*plainLabel(label, "button-label", colourCss(colour)), Gtk::PACK_SHRINK);
    button->add(*row);
    vondi::setOwnStylesheet(*button, "button-style", "button { " + css + " }");
    button->set_valign(Gtk::ALIGN_CENTER);
    return button;
}

vondi::Argb phaseColour(const vondi::ColorScheme& scheme, ProjectProgrammeDisplayPhase phase) {
    switch (phase) {
        case ProjectProgrammeDisplayPhase::generating: return scheme.primary;
        case ProjectProgrammeDisplayPhase::failed: return scheme.error;
        default: return scheme.tertiary;
    }
}

}  // namespace

LinkedProjectTab::LinkedProjectTab(engine::Ref ref, LinkedProjectTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      sections_(inputs_.initialSectionIndex) {
    set_name("linked-project-tab");
    bannerSlot_.set_name("linked-project-banner-slot");
    bodySlot_.set_name("linked-project-body");
    pack_start(bannerSlot_, Gtk::PACK_SHRINK);
    pack_start(bodySlot_, Gtk::PACK_EXPAND_WIDGET);
}

LinkedProjectTab::~LinkedProjectTab() { pendingActions_.disconnect(); }

void LinkedProjectTab::onMount() {
    listen(linkedProjectProvider(inputs_.assessmentId), [this](const auto&) { rebuild(); });
    listen(projectProgrammeGenerationControllerProvider(inputs_.assessmentId), [this](const auto&) { rebuild(); });
    rebuild();
}

void LinkedProjectTab::update(LinkedProjectTabInputs inputs) {
    const bool generateChanged = inputs.canGenerate != inputs_.canGenerate;
    const int counter = inputs.initialSectionIndex;
    inputs_.canGenerate = inputs.canGenerate;
    inputs_.onGenerate = std::move(inputs.onGenerate);
    inputs_.initialSectionIndex = counter;
    if (sections_.counterChanged(counter) && workspace_) workspace_->setCurrentSection(vondi::ProjectSection::schedule());
    if (generateChanged) {
        shownBanner_.reset();
        rebuild();
    }
}

void LinkedProjectTab::followSession(const std::string& projectId) {
    if (projectId == sessionProjectId_) return;
    session_.close();
    sessionProjectId_ = projectId;
    if (!projectId.empty()) {
        session_ = listen(vondi::goAgentSessionControllerProvider(projectId), [this](const auto&) { rebuild(); });
    }
}

void LinkedProjectTab::rebuild() {
    const engine::AsyncValue<std::optional<vondi::LinkedProjectSummary>> linked =
        read(linkedProjectProvider(inputs_.assessmentId));
    const ProjectProgrammeGenerationState generation =
        read(projectProgrammeGenerationControllerProvider(inputs_.assessmentId));
    // The last loaded summary, even while it reloads or after a failed reload;
    // else the project this client's generation has just created.
    std::optional<vondi::LinkedProjectSummary> project = linked.hasValue() ? linked.value() : std::nullopt;
    if (!project) project = generation.project;
    if (!project) {
        followSession("");
        showBanner(std::nullopt, ProjectProgrammeDisplayPhase::ready);
        if (linked.hasError()) {
            if (shown_ != Shown::loadError) showOnly(Shown::loadError, buildLoadError());
        } else if (linked.isLoading() || !linked.hasValue()) {
            if (shown_ != Shown::spinner) {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->set_name("linked-project-spinner");
                spinner->set_size_request(32, 32);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->set_valign(Gtk::ALIGN_CENTER);
                spinner->start();
                showOnly(Shown::spinner, spinner);
            }
        } else if (shown_ != Shown::noProject || shownCanGenerate_ != inputs_.canGenerate) {
            showOnly(Shown::noProject, buildNoProject());
        }
        return;
    }
    followSession(project->id);
    const vondi::GoAgentSessionState& session = read(vondi::goAgentSessionControllerProvider(project->id));
    const ProjectProgrammeDisplayPhase phase = projectProgrammePhase(generation, project, session);
    showBanner(programmeBannerTexts(phase, generation.error, inputs_.canGenerate), phase);
    showWorkspace(*project);
}

void LinkedProjectTab::showOnly(Shown shown, Gtk::Widget* body) {
    shown_ = shown;
    workspace_ = nullptr;
    calendarButton_ = nullptr;
    actionForms_.reset();
    engine::ui::destroyChildrenOnIdle(bodySlot_);
    bodySlot_.pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    body->show_all();
}

Gtk::Widget* LinkedProjectTab::buildNoProject() {
    shownCanGenerate_ = inputs_.canGenerate;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_name("linked-project-none");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_border_width(24);
    column->set_size_request(std::min(520, std::max(280, get_allocated_width() - 48)), -1);
    auto* icon = glyph("account_tree", 48, scheme.onSurfaceVariant);
    icon->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = plainLabel("No project linked", "linked-project-none-title",
                            "font-size: 18px; font-weight: 600; " + colourCss(scheme.onSurface));
    title->set_justify(Gtk::JUSTIFY_CENTER);
    title->set_xalign(0.5);
    column->pack_start(*title, Gtk::PACK_SHRINK);
    const std::string text = inputs_.canGenerate
                                 ? "Generate one project from this assessment. Programme tasks are created in the "
                                   "linked project."
                                 : "No project has been linked to this assessment.";
    auto* body = plainLabel(text, "linked-project-none-text", colourCss(scheme.onSurfaceVariant));
    body->set_justify(Gtk::JUSTIFY_CENTER);
    body->set_xalign(0.5);
    column->pack_start(*body, Gtk::PACK_SHRINK);
    if (inputs_.canGenerate) {
        auto* generate = iconButton("add", 18, scheme.onPrimary, "Generate project", "linked-project-generate",
                                    "background-image: none; background-color: " + vondi::cssColor(scheme.primary) +
                                        "; border-radius: 20px; padding: 8px 20px; border: none;");
        generate->set_halign(Gtk::ALIGN_CENTER);
        generate->signal_clicked().connect([this] {
            if (inputs_.onGenerate) inputs_.onGenerate();
        });
        column->pack_start(*generate, Gtk::PACK_SHRINK);
    }
    auto* card = Gtk::manage(new AssessmentWorkingCalendarCard(ref(), inputs_.assessmentId));
    card->set_margin_top(12);
    column->pack_start(*card, Gtk::PACK_SHRINK);
    scroller->add(*column);
    return scroller;
}

Gtk::Widget* LinkedProjectTab::buildLoadError() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_name("linked-project-load-error");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = glyph("error_outline", 40, scheme.error);
    icon->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = plainLabel("Could not load the linked project.", "linked-project-load-error-text",
                           colourCss(scheme.onSurface));
    text->set_xalign(0.5);
    column->pack_start(*text, Gtk::PACK_SHRINK);
    auto* retry = iconButton("refresh", 18, scheme.primary, "Retry", "linked-project-load-retry",
                             "background-image: none; background-color: transparent; border: 1px solid " +
                                 vondi::cssColor(scheme.outline) + "; border-radius: 20px; padding: 6px 16px;");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { ref().invalidate(linkedProjectProvider(inputs_.assessmentId)); });
    column->pack_start(*retry, Gtk::PACK_SHRINK);
    return column;
}

void LinkedProjectTab::showBanner(const std::optional<ProgrammeBannerTexts>& banner, ProjectProgrammeDisplayPhase phase) {
    // Rebuilt only when what it says changes, so a running spinner is not restarted.
    std::optional<std::string> key;
    if (banner) key = std::to_string(int(phase)) + "\n" + banner->title + "\n" + banner->text + (banner->retry ? "\nr" : "");
    if (key == shownBanner_) return;
    shownBanner_ = key;
    engine::ui::destroyChildrenOnIdle(bannerSlot_);
    if (!banner) return;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const vondi::Argb colour = phaseColour(scheme, phase);
    auto* strip = Gtk::manage(new Gtk::EventBox());
    strip->set_name("linked-project-banner");
    vondi::setOwnStylesheet(*strip, "banner-tint",
                            "* { background-color: " + vondi::cssColor(vondi::withOpacity(colour, 0.08)) + "; }");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->set_border_width(12);
    if (phase == ProjectProgrammeDisplayPhase::generating) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("linked-project-banner-spinner");
        spinner->set_size_request(18, 18);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        row->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else {
        auto* icon = glyph(phase == ProjectProgrammeDisplayPhase::failed ? "error_outline" : "info_outline", 20, colour);
        icon->set_name(phase == ProjectProgrammeDisplayPhase::failed ? "linked-project-banner-alert"
                                                                     : "linked-project-banner-neutral");
        row->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->pack_start(*plainLabel(banner->title, "linked-project-banner-title", "font-weight: bold; " + colourCss(colour)),
                      Gtk::PACK_SHRINK);
    texts->pack_start(*plainLabel(banner->text, "linked-project-banner-text",
                                 "font-size: 12px; " + colourCss(scheme.onSurfaceVariant)),
                      Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* refresh = iconButton("refresh", 20, scheme.onSurfaceVariant, "", "linked-project-banner-refresh",
                               "background-image: none; background-color: transparent; border: none;");
    refresh->set_relief(Gtk::RELIEF_NONE);
    refresh->set_tooltip_text("Refresh project status");
    refresh->signal_clicked().connect([this] { ref().invalidate(linkedProjectProvider(inputs_.assessmentId)); });
    row->pack_start(*refresh, Gtk::PACK_SHRINK);
    if (banner->retry && phase != ProjectProgrammeDisplayPhase::generating) {
        auto* retry = Gtk::manage(new Gtk::Button("Retry"));
        retry->set_name("linked-project-banner-retry");
        retry->set_relief(Gtk::RELIEF_NONE);
        retry->set_valign(Gtk::ALIGN_CENTER);
        retry->signal_clicked().connect([this] {
            if (inputs_.onGenerate) inputs_.onGenerate();
        });
        row->pack_start(*retry, Gtk::PACK_SHRINK);
    }
    strip->add(*row);
    bannerSlot_.pack_start(*strip, Gtk::PACK_SHRINK);
    strip->show_all();
}

void LinkedProjectTab::showWorkspace(const vondi::LinkedProjectSummary& project) {
    // Keyed by the project: another project gets a fresh workspace.
    if (shown_ == Shown::workspace && workspace_ && workspace_->projectId() == project.id) return;
    const std::string projectId = project.id;
    const auto section = [this] {
        return sections_.current() == kScheduleSection ? vondi::ProjectSection::schedule()
                                                       : vondi::ProjectSection::flow();
    };
    vondi::ProjectWorkspaceInputs inputs{
        .projectId = projectId,
        .currentSection = section(),
        .onSectionChanged = [this](const vondi::ProjectSection& picked) { pickSection(picked.id); },
        .sections = {vondi::ProjectSection::flow(), vondi::ProjectSection::schedule()},
        .showSectionNavigation = true,
        .onOpenIssue = [this](const std::string& issueId, const std::string& ofProject) {
            push(linkedProjectIssueLocation(ofProject, issueId));
        },
        .onOpenSettings = [this, projectId] { push(linkedProjectSettingsLocation(projectId)); },
        .onOpenFile = [this](const vondi::FilePreviewItem& item) { push("/ovrin/file-preview", item); },
        .dayRailScope = vondi::DayRailScope::mine,
    };
    auto* workspace = Gtk::manage(new vondi::ProjectWorkspace(ref(), std::move(inputs)));
    showOnly(Shown::workspace, workspace);
    workspace_ = workspace;
    placeActions();
}

void LinkedProjectTab::pickSection(const std::string& id) {
    sections_.pick(id);
    if (workspace_) workspace_->setCurrentSection(id == kScheduleSection ? vondi::ProjectSection::schedule()
                                                                         : vondi::ProjectSection::flow());
}

void LinkedProjectTab::placeActions() {
    if (!workspace_) return;
    const int width = get_allocated_width();
    const std::pair<bool, bool> forms{width < kFullCalendarButtonWidth, width < kFullManagementButtonWidth};
    if (actionForms_ == forms) return;
    actionForms_ = forms;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string projectId = workspace_->projectId();
    // The calendar button only changes its form: settings opened from it stay open.
    if (calendarButton_) {
        calendarButton_->setCompact(forms.first);
    } else {
        calendarButton_ =
            Gtk::manage(new AssessmentWorkingCalendarButton(ref(), inputs_.assessmentId, projectId, forms.first));
    }
    const std::string tonal = "background-image: none; background-color: " +
                              vondi::cssColor(scheme.secondaryContainer) + "; border: none; border-radius: 20px; " +
                              (forms.second ? "padding: 6px;" : "padding: 6px 14px;");
    auto* manage = iconButton("open_in_new", 18, scheme.onSecondaryContainer, forms.second ? "" : kManagementLabel,
                              forms.second ? "linked-project-open-management-icon" : "linked-project-open-management",
                              tonal);
    if (forms.second) manage->set_tooltip_text(kManagementLabel);
    manage->signal_clicked().connect([this, projectId] { push(linkedProjectLocation(projectId)); });
    workspace_->setExtraActions({calendarButton_, manage});
}

void LinkedProjectTab::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    if (!workspace_ || pendingActions_.connected()) return;
    const int width = allocation.get_width();
    const std::pair<bool, bool> forms{width < kFullCalendarButtonWidth, width < kFullManagementButtonWidth};
    if (actionForms_ == forms) return;
    // Children are not replaced inside an allocation: the swap waits for the idle turn.
    pendingActions_ = Glib::signal_idle().connect([this] {
        placeActions();
        return false;
    });
}

void LinkedProjectTab::push(const std::string& location, std::any extra) {
    // Pushed, so that back returns to the assessment.
    if (auto router = engine::routerOf(*this)) engine::unawaited(router->push(location, std::move(extra)));
}

}  // namespace quillory
