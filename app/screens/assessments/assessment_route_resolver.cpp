#include "app/screens/assessments/assessment_route_resolver.h"


#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/assessment_display.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

namespace quillory {

namespace {

engine::Future<vondi::AssessmentPtr> loadAssessment(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client,
                                                    std::string id) {
    co_return co_await vondi::AssessmentsApi(co_await client).getAssessment(std::move(id));
}

}  // namespace

const engine::FutureProviderFamily<vondi::AssessmentPtr, std::string> assessmentByIdProvider =
    engine::futureProviderFamily<std::string>(
        "assessmentByIdProvider",
        [](engine::Ref& ref, const std::string& id) -> engine::Future<vondi::AssessmentPtr> {
            return loadAssessment(ref.watch(vondi::httpClientProvider.future()), id);
        })
        .autoDispose()
        .userScoped();

AssessmentRouteResolver::AssessmentRouteResolver(engine::Ref ref, std::string id, bool isSnapshot,
                                                 std::optional<AssessmentChatIntent> chatIntent)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      id_(std::move(id)),
      isSnapshot_(isSnapshot),
      chatIntent_(std::move(chatIntent)) {
    set_name("AssessmentRouteResolver");
    set_hexpand(true);
    set_vexpand(true);
}

void AssessmentRouteResolver::onMount() {
    listen(
        assessmentByIdProvider(id_),
        [this](const engine::AsyncValue<vondi::AssessmentPtr>& state) { showState(state); },
        {.fireImmediately = true});
}

void AssessmentRouteResolver::showState(const engine::AsyncValue<vondi::AssessmentPtr>& state) {
    // A retry keeps the error page until its answer.
    if (state.hasError()) {
        if (state.isLoading() && !get_children().empty()) return;
        vondi::logError("[AssessmentRouteResolver] failed to load " + id_ + ": " + vondi::errorText(state.error()));
        replaceContent(scaffold(errorBody("Could not open this assessment.", true)));
        return;
    }
    if (!state.hasValue()) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("assessment-route-loading");
        spinner->set_size_request(36, 36);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        replaceContent(scaffold(*spinner));
        return;
    }
    // A reload keeps what is shown; a page that shows nothing yet takes the last value.
    if (state.isLoading() && !get_children().empty()) return;
    const vondi::AssessmentPtr& assessment = state.value();
    if (!assessment) {
        vondi::logWarning("[AssessmentRouteResolver] assessment " + id_ + " not found");
        replaceContent(scaffold(errorBody("Assessment not found.", false)));
        return;
    }
    if (opensTenderScreen(assessment->category)) {
        if (tenderScreenBuilder()) {
            replaceContent(*Gtk::manage(tenderScreenBuilder()(ref(), assessment, isSnapshot_, chatIntent_)));
        } else {
            vondi::logWarning("[AssessmentRouteResolver] no tender page to open " + id_);
            replaceContent(scaffold(errorBody("Assessment not found.", false)));
        }
    } else {
        replaceContent(*Gtk::manage(new AssessmentDetailScreen(ref(), assessment, isSnapshot_, chatIntent_)));
    }
}

AssessmentRouteResolver::TenderScreenBuilder& AssessmentRouteResolver::tenderScreenBuilder() {
    static TenderScreenBuilder builder;
    return builder;
}

void AssessmentRouteResolver::setTenderScreenBuilder(TenderScreenBuilder builder) {
    tenderScreenBuilder() = std::move(builder);
}

void AssessmentRouteResolver::replaceContent(Gtk::Widget& content) {
    for (Gtk::Widget* child : get_children()) {
        remove(*child);
        delete child;
    }
    pack_start(content, true, true);
    content.show_all();
}

Gtk::Widget& AssessmentRouteResolver::scaffold(Gtk::Widget& body) {
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page->set_name("assessment-route-scaffold");
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    bar->set_name("assessment-route-app-bar");
    bar->set_border_width(4);
    auto* backButton = Gtk::manage(new Gtk::Button());
    backButton->set_name("assessment-route-back");
    backButton->set_relief(Gtk::RELIEF_NONE);
    backButton->set_tooltip_text("Back");
    backButton->get_accessible()->set_name("Back");
    backButton->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("arrow_back", 24))));
    backButton->signal_clicked().connect([this] { back(); });
    bar->pack_start(*backButton, false, false);
    page->pack_start(*bar, false, false);
    body.set_hexpand(true);
    body.set_vexpand(true);
    page->pack_start(body, true, true);
    return *page;
}

Gtk::Widget& AssessmentRouteResolver::errorBody(const std::string& message, bool retry) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_name("assessment-route-error");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
    icon->set_name("assessment-route-error-icon");
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::error);
    column->pack_start(*icon, false, false);
    auto* text = Gtk::manage(new Gtk::Label());
    text->set_text(message);
    text->set_name("assessment-route-error-message");
    const auto& theme = vondi::appThemeOf(*this);
    setLabelStyle(*text, theme.textTheme.bodyLarge.fontSize.value_or(16), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    column->pack_start(*text, false, false);
    if (retry) {
        auto* button = Gtk::manage(new Gtk::Button("Retry"));
        button->set_name("assessment-route-retry");
        button->set_halign(Gtk::ALIGN_CENTER);
        button->signal_clicked().connect([this] { ref().invalidate(assessmentByIdProvider(id_)); });
        column->pack_start(*button, false, false);
    }
    return *column;
}

void AssessmentRouteResolver::back() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go("/dashboard");
    }
}

}  // namespace quillory
