/*
 * Sets up a window in which a commercial screen runs against canned backend replies, while its
 * detail routes lead to a page that records where the app went. The register route looks at
 * registerBody and registerStatus each time it is asked, so a test can change them after SetUp and
 * the next load gets the new answer. A test sets those fields, hands openRouted a builder for its
 * screen, acts through click, and then reads pushed and lastExtra. Both openRouted and click
 * settle before they return, so checks can follow at once.
 */
#pragma once

// The commercial screens in a routed window with the shell's layers, against
// a loopback backend on the virtual clock: the register, the upload's routes
// (stored objects, files, indexing, invoices, the re-read) and contacts.

#include "app/screens/quotes/tests/comparison_fixture.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/models/assessment.h"

#include <any>
#include <functional>
#include <string>
#include <vector>

namespace quillory::commercial_testing {

using comparison_testing::FakeBackend;
using comparison_testing::Json;
using comparison_testing::LoggedRequest;
using comparison_testing::Reply;

// The path for the id "a/1" from assessment(). Its slash is escaped as %2F, which keeps the id a
// single segment that fits :id.
inline constexpr const char* kRegister = "/go-api/assessments/a%2F1/commercial-documents";

class CommercialTest : public comparison_testing::ComparisonTest {
protected:
    // Null until openRouted runs. It is shared with the RouterView, so a test can pop pages on it.
    std::shared_ptr<engine::Router> router;
    // Every page pushed past the first, as navigated.
    std::vector<std::string> pushed;
    std::any lastExtra;
    Json registerBody = Json::parse(R"({"documents":[]})");
    // Any value but 200 is sent as the reply's status, with an error message in place of
    // registerBody.
    int registerStatus = 200;

    // A skip raised in the base SetUp returns from the base function alone, so it has to be
    // checked again here before the backend is used.
    void SetUp() override {
        ComparisonTest::SetUp();
        if (IsSkipped()) return;
        // The current settings are read, one field is changed and the whole is written back, so
        // the other settings stay as they were.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodBucket = "test-bucket";
        vondi::Config::setDeploymentSettings(settings);
        backend.on("GET", "/go-api/assessments/:id/commercial-documents", [this](const LoggedRequest&) {
            return registerStatus == 200 ? Reply::json(200, registerBody)
                                         : Reply::json(registerStatus, Json::object({{"message", "register down"}}));
        });
        // The views the switcher hosts load their own lists.
        backend.on("GET", "/go-api/assessments/:id/quote-requests",
                   Reply::json(200, Json::object({{"quoteRequests", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/contractor-quotes",
                   Reply::json(200, Json::object({{"contractorQuotes", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/customer-quotes",
                   Reply::json(200, Json::object({{"customerQuotes", Json::array()}})));
    }
    void TearDown() override {
        router.reset();
        ComparisonTest::TearDown();
    }

    // The slash in the id matters: a path built without escaping it would gain a segment and miss
    // the routes below. Each call makes a new object, so two calls give equal ids but different
    // pointers.
    vondi::AssessmentPtr assessment() {
        auto a = std::make_shared<vondi::Assessment>();
        a->id = "a/1";
        a->name = "Harbour Lofts";
        return a;
    }

    Gtk::Widget* recordPage(const engine::PageContext& c) {
        pushed.push_back(c.state.uri);
        lastExtra = c.state.extra;
        auto* label = Gtk::manage(new Gtk::Label("Pushed"));
        label->set_name("pushed-page");
        return label;
    }

    // The page at "/tab" built by make, with the document routes recording their pushes.
    Gtk::Widget* openRouted(std::function<Gtk::Widget*(engine::Ref)> make) {
        engine::RouterConfig config;
        config.initialLocation = "/tab";
        config.routes.push_back(engine::Route{.path = "/tab", .builder = [make](const engine::PageContext& c) {
                                                  return Gtk::manage(make(c.ref));
                                              }});
        auto record = [this](const engine::PageContext& c) { return recordPage(c); };
        // The path is relative because this route is nested under the quote route. Its full form
        // ends in /quotes/:quoteRequestId/comparison.
        engine::Route comparison{.path = "comparison", .builder = record};
        config.routes.push_back(engine::Route{
            .path = "/assessments/:id/quotes/:quoteRequestId", .builder = record, .routes = {std::move(comparison)}});
        config.routes.push_back(engine::Route{.path = "/assessments/:id/customer-quotes/:customerQuoteId", .builder = record});
        config.routes.push_back(engine::Route{.path = "/assessments/:id/supplier-invoices/:invoiceId", .builder = record});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        place(view);
        settle();
        return view;
    }

    // A failed ASSERT leaves this helper but not the test that called it, so later lines of the
    // test still run.
    void click(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->is_sensitive()) << name;
        testing_support::click(*button);
        settle();
    }
    // A missing button yields a marker with its name, so a comparison fails readably instead of
    // following a null pointer.
    std::string buttonLabel(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        return button ? std::string(button->get_label()) : "<none: " + name + ">";
    }
};

}  // namespace quillory::commercial_testing
