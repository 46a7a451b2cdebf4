/*
 * Shows the project linked to an assessment, or offers to create one when there is none. Each
 * state from linkedProjectProvider replaces the whole body through setBody(): an error line, the
 * project with a button to open it, the create view or a spinner. The create button starts the
 * coroutine create(), which waits for the request, reports the result in a toast and opens the
 * project through the router. The body can be rebuilt while that request runs, so creating_ lives
 * in the panel and showCreating() applies it to whichever create button is there.
 */
#include "app/widgets/shared/components/linked_project_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "app/services/providers/project_link_provider.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "engine/async/task_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/container_scope.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <glibmm/uriutils.h>
#include <gtkmm.h>

#include <utility>

namespace quillory {

namespace {


// A compact button: a small icon and its label, filled with fill behind ink.
Gtk::Button* compactButton(const std::string& name, const char* icon, const std::string& text, vondi::Argb ink,
                           vondi::Argb fill) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_halign(Gtk::ALIGN_START);
    // showCreate() casts the button's child back to a Gtk::Box to add its spinner, so this box has
    // to stay the direct child.
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->pack_start(*dialogCardIcon(icon, 14, ink), false, false);
    auto* label = Gtk::manage(new Gtk::Label(text));
    content->pack_start(*label, false, false);
    button->add(*content);
    dialogCardPaint(*button, ink, fill, 16, " padding: 2px 12px; min-height: 28px;");
    dialogCardPaint(*label, ink);
    return button;
}

}  // namespace

// Only the empty boxes are made here; their content needs the theme, which onMount() looks up
// through the widget.
LinkedProjectPanel::LinkedProjectPanel(engine::Ref ref, std::string assessmentId)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), assessmentId_(std::move(assessmentId)) {
    set_name("LinkedProjectPanel");
    header_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    pack_start(*header_, false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    body_->set_name("linked-project-body");
    pack_start(*body_, false, false);
}

void LinkedProjectPanel::onMount() {
    const auto& theme = vondi::appThemeOf(*this);
    // Tertiary is the panel's accent; every scheme here has one.
    const vondi::Argb accent = theme.colorScheme.tertiary;
    // The header is filled only while empty, so mounting again does not add a second icon and
    // title.
    if (header_->get_children().empty()) {
        header_->pack_start(*dialogCardIcon("account_tree", 16, accent), false, false);
        header_->pack_start(*styledTextLabel("Linked project", "linked-project-header", 12, PANGO_WEIGHT_BOLD, accent),
                            false, false);
        header_->show_all();
    }
    listen(
        linkedProjectProvider(assessmentId_),
        [this](const engine::AsyncValue<std::optional<vondi::LinkedProjectSummary>>& state) {
            // Looked up again for each state, so a rebuilt body takes the theme in force at that
            // moment.
            const auto& t = vondi::appThemeOf(*this);
            // An error counts only when nothing is loading. During a reload the later branches
            // decide: a value still held is shown, otherwise the spinner.
            if (state.hasError() && !state.isLoading()) {
                setBody(styledTextLabel("Could not load project info.", "linked-project-error",
                                   t.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                   t.colorScheme.error));
            } else if (state.hasValue() && state.value()) {
                const vondi::LinkedProjectSummary project = *state.value();
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
                row->set_name("linked-project-view");
                auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
                column->set_valign(Gtk::ALIGN_CENTER);
                row->pack_start(*column, true, true);
                column->pack_start(*styledTextLabel(project.name, "linked-project-name",
                                               t.textTheme.bodyLarge.fontSize.value_or(15), PANGO_WEIGHT_SEMIBOLD,
                                               t.colorScheme.onSurface),
                                   false, false);
                // A missing and an empty description are treated alike: no label is added, so the
                // column's spacing leaves no gap below the name.
                if (project.description && !project.description->empty()) {
                    auto* description = styledTextLabel(*project.description, "linked-project-description",
                                                   t.textTheme.bodySmall.fontSize.value_or(12), PANGO_WEIGHT_NORMAL,
                                                   t.colorScheme.onSurfaceVariant);
                    description->set_line_wrap(true);
                    // The limit of two lines works only with both wrapping and ellipsizing on.
                    description->set_lines(2);
                    description->set_ellipsize(Pango::ELLIPSIZE_END);
                    // Keeps the natural width tiny, so a long description does not widen the
                    // panel; the label still fills the width the column gets.
                    description->set_max_width_chars(1);
                    column->pack_start(*description, false, false);
                }
                auto* view = compactButton("linked-project-view-button", "open_in_new", "View project",
                                           t.colorScheme.onSecondaryContainer, t.colorScheme.secondaryContainer);
                view->get_style_context()->add_class("tonal");
                view->set_valign(Gtk::ALIGN_CENTER);
                // The id is captured by value, because the local project is gone by the time of a
                // click.
                view->signal_clicked().connect([this, id = project.id] { openProject(id); });
                row->pack_end(*view, false, false);
                setBody(row);
            } else if (state.hasValue()) {
                // The value is there but holds no project, which differs from having no value yet,
                // the spinner's case below.
                showCreate();
            } else {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->set_name("linked-project-loading");
                spinner->set_size_request(20, 20);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->start();
                setBody(spinner);
            }
        },
        {.fireImmediately = true});
}

// Takes over the given widget as the only content of the body. Whatever stood there before is
// deleted, so no pointer to an earlier body may be used after this call.
void LinkedProjectPanel::setBody(Gtk::Widget* body) {
    // The loop walks a copy of the child list, so children can be removed on the way. Removing
    // only detaches a child; the delete frees it.
    for (Gtk::Widget* child : body_->get_children()) {
        body_->remove(*child);
        delete child;
    }
    // These pointed into the body just deleted. showCreating() tests createButton_ for null, so it
    // can be called while another view is up.
    createButton_ = nullptr;
    createSpinner_ = nullptr;
    createIcon_ = nullptr;
    body_->pack_start(*body, false, false);
    body->show_all();
}

// Builds the view for an assessment without a project and brings its button in line with a create
// that may already be running.
void LinkedProjectPanel::showCreate() {
    const auto& t = vondi::appThemeOf(*this);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_name("linked-project-none");
    auto* text = styledTextLabel("No project linked yet. Create one to turn this scope into a programme.",
                            "linked-project-none-text", t.textTheme.bodySmall.fontSize.value_or(12),
                            PANGO_WEIGHT_NORMAL, t.colorScheme.onSurfaceVariant);
    text->set_line_wrap(true);
    column->pack_start(*text, false, false);
    auto* button = compactButton("linked-project-create", "add", "Create project", t.colorScheme.onPrimary,
                                 t.colorScheme.primary);
    // The cast relies on compactButton() making a Gtk::Box the button's child.
    auto* content = static_cast<Gtk::Box*>(button->get_child());
    // While creating, the spinner stands where the icon is.
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("linked-project-create-progress");
    spinner->set_size_request(14, 14);
    // setBody() calls show_all(), which would otherwise reveal the spinner while nothing is being
    // created.
    spinner->set_no_show_all(true);
    content->pack_start(*spinner, false, false);
    content->reorder_child(*spinner, 0);
    createIcon_ = content->get_children()[1];
    button->signal_clicked().connect([this] {
        // A click during a running create is dropped, so the panel has at most one request under
        // way.
        if (!creating_) spawn(create());
    });
    column->pack_start(*button, false, false);
    setBody(column);
    // Set after setBody(), which clears the button and spinner pointers along with the old body.
    createButton_ = button;
    createSpinner_ = spinner;
    // After a rebuild in the middle of a create, creating_ is still set, so the new button starts
    // insensitive with its spinner turning.
    showCreating();
}

engine::Future<void> LinkedProjectPanel::create() {
    // Set before the await, so clicks and rebuilds during the request see it.
    creating_ = true;
    showCreating();
    std::optional<ProjectLinkOutcome> outcome;
    std::exception_ptr failure;
    try {
        // The create finishes even when the page is left; what follows runs only while shown.
        outcome = co_await engine::outlivingTheCaller(
            engine::onContainerScope(containerRef(), &createOrOpenProject, assessmentId_));
    } catch (...) {
        // The exception is only kept here, so that success and failure share the reset of the flag
        // and button below before any toast is shown.
        failure = std::current_exception();
    }
    creating_ = false;
    showCreating();
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, vondi::withoutExceptionPrefix(vondi::errorText(failure)));
        co_return;
    }
    // With no failure caught, outcome has been assigned, so it can be read without a check. Both
    // cases carry a project and end by opening it; only the toast differs.
    if (outcome->alreadyLinked) {
        BuildContextExtensions::showSuccessToast(*this, "Opening the project already linked to this job");
    } else {
        BuildContextExtensions::showSuccessToast(*this, "Project created: " + outcome->project.name);
    }
    openProject(outcome->project.id);
}

// Does nothing unless the create view is up. create() calls this after its await, when the body
// may have been replaced by another view.
void LinkedProjectPanel::showCreating() {
    if (!createButton_) return;
    createButton_->set_sensitive(!creating_);
    createSpinner_->set_visible(creating_);
    if (createIcon_) createIcon_->set_visible(!creating_);
    if (creating_) {
        createSpinner_->start();
    } else {
        createSpinner_->stop();
    }
}

void LinkedProjectPanel::openProject(const std::string& projectId) {
    auto router = engine::routerOf(*this);
    // Without a router around the panel the request to open is dropped silently.
    if (!router) return;
    // Escaping keeps the id within one path segment: a/b becomes a%2Fb. The push is started and
    // its result not waited for.
    engine::unawaited(router->push("/ovrin/projects/" + Glib::uri_escape_string(projectId)));
}

}  // namespace quillory
