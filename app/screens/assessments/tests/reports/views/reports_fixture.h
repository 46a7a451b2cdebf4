#pragma once

// The report views on a routed page of the views' window: the backend lists,
// creates and renders reports, lists saved templates, and the company
// record arrives when the test says.

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/providers/company_providers.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace assessment_reports_testing {

using namespace assessment_views_testing;

// The company record; loading until arrive() or fail().
class ScriptedCompany : public quillory::CompanyNotifier {
public:
    engine::Future<vondi::UserPtr> build() override { return completer_.future(); }
    void arrive(vondi::UserPtr company) { completer_.complete(std::move(company)); }
    void fail(const std::string& text) {
        completer_.completeError(std::make_exception_ptr(std::runtime_error(text)));
    }

private:
    engine::Completer<vondi::UserPtr> completer_;
};

inline Json reportJson(const std::string& id, const std::string& assessmentId, const char* updatedAt,
                       const std::string& name = "") {
    Json report = Json::object({{"id", id}, {"assessment", Json::object({{"id", assessmentId}})}});
    if (!name.empty()) report["name"] = name;
    if (updatedAt != nullptr) report["updatedAt"] = updatedAt;
    return report;
}

class ReportsViewsTest : public ViewsTest {
protected:
    std::shared_ptr<ScriptedCompany> company = std::make_shared<ScriptedCompany>();
    // The reports the server lists, by assessment.
    std::map<std::string, std::vector<Json>> reportsOf;
    // The reply to a listing; the listing itself when none.
    std::optional<Reply> listReply;
    std::optional<Reply> createReply;
    int created = 0;
    Reply templatesReply = Reply::json(200, Json::object({{"templates", Json::array()}}));
    std::map<std::string, Reply> payloadReplies;

    std::shared_ptr<engine::Router> router;
    Gtk::Box* host = nullptr;
    // The report pages opened: their location and the report they were given.
    std::vector<std::pair<std::string, vondi::ReportPtr>> opened;

    void SetUp() override {
        ViewsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (listReply) return *listReply;
            Json list = Json::array();
            for (const auto& report : reportsOf[request.params.at("id")]) list.push_back(report);
            return Reply::json(200, Json::object({{"reports", list}}));
        });
        backend.on("POST", "/go-api/assessments/:id/reports", [this](const LoggedRequest& request) {
            if (createReply) return *createReply;
            const std::string id = "new-" + std::to_string(++created);
            const Json report = reportJson(id, request.params.at("id"), "2027-01-01T00:00:00Z");
            reportsOf[request.params.at("id")].push_back(report);
            return Reply::json(201, report);
        });
        backend.on("GET", "/go-api/report-templates", [this](const LoggedRequest&) { return templatesReply; });
        backend.on("GET", "/go-api/reports/:id/render-payload", [this](const LoggedRequest& request) {
            auto found = payloadReplies.find(request.params.at("id"));
            if (found == payloadReplies.end()) return Reply::json(404, Json::object({{"error", "no such report"}}));
            return found->second;
        });
        extraOverrides.push_back(quillory::companyProvider.overrideWith([this] { return company; }));
    }

    // The views' window with a router inside the screen: "/" holds the host.
    void startRouted(int width = 1280, int height = 800) {
        start(width, height);
        signIn();
        auto reportPage = [this](const engine::PageContext& context) -> Gtk::Widget* {
            opened.emplace_back(context.state.uri, std::any_cast<vondi::ReportPtr>(context.state.extra));
            auto* label = Gtk::manage(new Gtk::Label("report page"));
            label->show();
            return label;
        };
        router = std::make_shared<engine::Router>(engine::RouterConfig{
            .routes = {engine::Route{.path = "/",
                                     .builder = [this](const engine::PageContext&) -> Gtk::Widget* {
                                         host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                                         host->set_name("host");
                                         host->show();
                                         return host;
                                     }},
                       engine::Route{.path = "/assessments/:id/reports/:reportId", .builder = reportPage}}});
        auto* view = Gtk::manage(new engine::RouterView(router));
        screen->pack_start(*view, true, true);
        view->show_all();
        settle();
    }

    void TearDown() override {
        if (window) window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        ViewsTest::TearDown();
    }

    template <typename W>
    W* onHost(W* widget) {
        host->pack_start(*widget, true, true);
        widget->show_all();
        settle();
        return widget;
    }

    std::vector<LoggedRequest> listings(const std::string& id = "a1") const {
        return backend.requestsTo("GET", "/go-api/assessments/" + id + "/reports");
    }
    std::vector<LoggedRequest> creations(const std::string& id = "a1") const {
        return backend.requestsTo("POST", "/go-api/assessments/" + id + "/reports");
    }
};

inline vondi::AssessmentPtr assessment(const std::string& id = "a1") { return std::make_shared<vondi::Assessment>(id); }

}  // namespace assessment_reports_testing
