/*
 * Keeps a fixed app bar over a body whose single child is swapped as loading goes on. The request
 * comes first; once it is loaded, the assessment is taken from the route or from a provider that
 * is listened to once. With both at hand the comparison view is created, and later requests go to
 * that same view. view_ merely points at the body's child, so it is cleared before another widget
 * takes the view's place.
 */
#include "app/screens/quotes/quote_comparison_screen.h"

#include "app/screens/quotes/quote_page_states.h"
#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/assessment_route_resolver.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr const char* kDefaultTitle = "Quote comparison";

}  // namespace

QuoteComparisonScreen::QuoteComparisonScreen(engine::Ref ref, std::string assessmentId, std::string quoteRequestId,
                                             vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessmentId_(std::move(assessmentId)),
      quoteRequestId_(std::move(quoteRequestId)),
      routeAssessment_(std::move(assessment)) {
    set_name("QuoteComparisonScreen");
    set_hexpand(true);
    set_vexpand(true);
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("quote-comparison-app-bar");
    bar->set_border_width(4);
    auto* backButton = Gtk::manage(new Gtk::Button());
    backButton->set_name("quote-comparison-back");
    backButton->set_relief(Gtk::RELIEF_NONE);
    backButton->set_tooltip_text("Back");
    backButton->get_accessible()->set_name("Back");
    backButton->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("arrow_back", 24))));
    backButton->signal_clicked().connect([this] { back(); });
    bar->pack_start(*backButton, false, false);
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("quote-comparison-title");
    title_->set_text(kDefaultTitle);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    bar->pack_start(*title_, true, true);
    pack_start(*bar, false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->set_name("quote-comparison-body");
    pack_start(*body_, true, true);
    show_all();
}

void QuoteComparisonScreen::onMount() {
    // The constructor leaves the title unstyled; its size and colour are read from the theme here,
    // through the mounted widget.
    const auto& theme = vondi::appThemeOf(*this);
    setLabelStyle(*title_, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    listen(
        quoteRequestDetailProvider(quoteRequestId_),
        [this](const engine::AsyncValue<vondi::QuoteRequest>& state) { showRequest(state); },
        {.fireImmediately = true});
}

void QuoteComparisonScreen::showRequest(const engine::AsyncValue<vondi::QuoteRequest>& state) {
    // Tested before the value, so a state that carries both an error and an earlier value shows
    // the error.
    if (state.hasError()) {
        // A retry keeps the error in place until its answer.
        if (state.isLoading() && !view_ && !body_->get_children().empty()) return;
        // With no request held, showAssessment() ignores assessment changes and cannot put a view
        // over this error.
        request_.reset();
        view_ = nullptr;
        title_->set_text(kDefaultTitle);
        setBody(errorView("Failed to load quote request", state.error(), true));
        return;
    }
    // A reload that still carries its earlier value does not stop here, so the view stays up in
    // place of the progress page.
    if (!state.hasValue()) {
        request_.reset();
        view_ = nullptr;
        title_->set_text(kDefaultTitle);
        setBody(progress());
        return;
    }
    request_ = std::make_shared<vondi::QuoteRequest>(state.value());
    title_->set_text(request_->title);
    if (routeAssessment_) {
        showView(routeAssessment_);
        return;
    }
    // The flag keeps later requests from adding a second listener. The first one asks for the
    // current state at once, so nothing more is needed on this path.
    if (!listeningAssessment_) {
        listeningAssessment_ = true;
        assessmentListen_ = listen(
            assessmentByIdProvider(assessmentId_),
            [this](const engine::AsyncValue<vondi::AssessmentPtr>& assessment) { showAssessment(assessment); },
            {.fireImmediately = true});
        return;
    }
    // The assessment may not have changed since, in which case its listener stays silent. Reading
    // it here brings the view back after a request error took its place, or hands the new request
    // to the view.
    showAssessment(ref().read(assessmentByIdProvider(assessmentId_)));
}

void QuoteComparisonScreen::showAssessment(const engine::AsyncValue<vondi::AssessmentPtr>& state) {
    // Nothing is lost by returning: showRequest() reads the assessment again once a request is
    // there.
    if (!request_) return;
    if (state.hasError()) {
        if (state.isLoading() && !view_ && !body_->get_children().empty()) return;
        // Cleared before setBody(), which deletes the old child and would leave this pointer
        // dangling.
        view_ = nullptr;
        setBody(errorView("Failed to load assessment", state.error(), false));
        return;
    }
    if (!state.hasValue()) {
        view_ = nullptr;
        setBody(progress());
        return;
    }
    // Loaded, but the value is a null pointer: this is the not-found case, apart from loading and
    // failure.
    if (!state.value()) {
        view_ = nullptr;
        auto* text = Gtk::manage(new Gtk::Label());
        text->set_name("quote-comparison-assessment-missing");
        text->set_text("Assessment not found.");
        text->set_halign(Gtk::ALIGN_CENTER);
        text->set_valign(Gtk::ALIGN_CENTER);
        text->set_vexpand(true);
        setBody(*text);
        return;
    }
    showView(state.value());
}

void QuoteComparisonScreen::showView(vondi::AssessmentPtr assessment) {
    // The assessment is used only when the view is created; an existing view is given a copy of
    // the new request.
    if (view_) {
        view_->setRequest(*request_);
        return;
    }
    view_ = Gtk::manage(new QuoteComparisonView(ref(), *request_, std::move(assessment)));
    setBody(*view_);
}

void QuoteComparisonScreen::setBody(Gtk::Widget& body) {
    for (Gtk::Widget* child : body_->get_children()) {
        if (child == &body) continue;
        body_->remove(*child);
        // A managed widget taken out of its container has no parent left to delete it, so it is
        // deleted by hand.
        delete child;
    }
    // A body that is already in place is only shown again, since a widget cannot be packed twice.
    if (body.get_parent() != body_) body_->pack_start(body, true, true);
    body.show_all();
}

Gtk::Widget& QuoteComparisonScreen::progress() { return *quotePageLoading("quote-comparison-loading"); }

Gtk::Widget& QuoteComparisonScreen::errorView(const std::string& title, const std::exception_ptr& failure,
                                              bool request) {
    return *quotePageError(*this, "quote-comparison", title, failure, [this, request] {
        // The flag picks which load the retry repeats: the request's or the assessment's. Both
        // providers are listened to by the time their error can show, so the new state comes back
        // through the same handlers.
        if (request) {
            ref().invalidate(quoteRequestDetailProvider(quoteRequestId_));
        } else {
            ref().invalidate(assessmentByIdProvider(assessmentId_));
        }
    });
}

void QuoteComparisonScreen::back() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // A page opened directly has nothing beneath it to return to and goes to the dashboard.
    if (router->canPop()) {
        router->pop();
    } else {
        router->go("/dashboard");
    }
}

}  // namespace quillory
