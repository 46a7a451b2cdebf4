// A site visit's jobs on the loopback backend: the options menu and its job
// actions (with the chooser, the assessment picker and the citation question),
// the signed-off bar (create, generate, view, download) and sharing. Widgets by
// name, through the input driver; the save dialog and the creation flow are scripted.
#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "app/screens/inspections/jobs/inspection_options_menu.h"
#include "app/screens/inspections/jobs/inspection_share_dialog.h"

#include "app/screens/inspections/inspection_screen.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "app/widgets/shared/assessment_creation_context.h"
#include "engine/embedding/method_channel.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillory {
namespace {

using testing_support::FakeSiteVisits;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::ScriptedFileSelector;
using vondi::Json;

// Makes a signed-off record "r9" on the given assessments, each an id and a name that may be
// empty. It goes through fromJson, so the tests use a parsed record rather than one filled in by
// hand.
vondi::InspectionRecord recordOn(std::vector<std::pair<std::string, std::string>> jobs) {
    Json refs = Json::array();
    for (const auto& [id, name] : jobs) refs.push_back(Json::object({{"id", id}, {"name", name}}));
    return vondi::InspectionRecord::fromJson(
        Json::object({{"id", "r9"}, {"title", "T"}, {"status", "SIGNED_OFF"}, {"assessments", refs}}));
}

TEST(InspectionJobRules, TheActionsFollowTheAssessmentsAndTheCitationTextCounts) {
    using A = InspectionJobAction;
    EXPECT_EQ(inspectionJobActions(recordOn({})), (std::vector<A>{A::share, A::createAssessment, A::attach}));
    // One assessment is enough to add move and detach, even one without a name.
    EXPECT_EQ(inspectionJobActions(recordOn({{"a1", ""}})),
              (std::vector<A>{A::share, A::createAssessment, A::attach, A::move, A::detach}));
    std::vector<std::string> labels;
    for (A action : {A::share, A::createAssessment, A::attach, A::move, A::detach}) {
        labels.emplace_back(inspectionJobActionLabel(action));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Share", "Create assessment", "Attach to existing assessment",
                                                "Move to another assessment", "Detach from assessment"}));
    // The part both texts share, so that only the count and the singular or plural noun can differ
    // below.
    const std::string rest = " on this assessment cite this site visit's observations or photos. The visit's photos "
                             "and their damage leave this assessment with it; the line items stay but lose those "
                             "citations. Other assessments sharing the visit keep theirs.";
    EXPECT_EQ(inspectionCitationText(1), "1 line item" + rest);
    EXPECT_EQ(inspectionCitationText(3), "3 line items" + rest);
}

// Runs the inspection screen in a window against the fake backend. Tests usually prepare visits
// and its replies first and then call open, which loads the visit; a later change to the stored
// visit reaches the screen with the next refresh.
class InspectionJobsTest : public vondi::session_testing::SessionTest {
protected:
    FakeSiteVisits visits{backend, ""};
    ScriptedFileSelector files;
    std::filesystem::path data;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* home = nullptr;
    // Empty until open has run; afterwards it completes with the screen's result when the route
    // closes.
    std::optional<engine::Future<std::optional<InspectionRouteResult>>> opened;
    std::vector<AssessmentCreationContext> created;

    void SetUp() override {
        SessionTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        data = std::filesystem::temp_directory_path() / ("inspection-jobs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // Sends the file selector's channel calls to the script, so no real save dialog opens.
        engine::setDefaultBinaryMessenger(files.messenger());
        endRun();
        engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
        // The list the assessment picker offers: a1 is already on the visit, a3 is not, and a4 has
        // no name. Each one leads to a different attach message.
        options.overrides.push_back(allAssessmentsProvider.overrideWith(
            [](engine::Ref&) -> engine::Future<std::vector<vondi::AssessmentPtr>> {
                co_return std::vector<vondi::AssessmentPtr>{
                    vondi::Assessment::fromJson(Json::object({{"id", "a1"}, {"name", "Elm Street"}})),
                    vondi::Assessment::fromJson(Json::object({{"id", "a3"}, {"name", "Oak Road"}})),
                    vondi::Assessment::fromJson(Json::object({{"id", "a4"}}))};
            }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // The container with the override has to be in place before the user signs in and before
        // the listener scope is made from it.
        engine::initializeGlobalProviderContainer(container);
        knowUser("u1", "ann@example.com");
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The default visit is signed off, so the bar shows; it is on two assessments, so the
        // chooser has to ask; and it has manage access, so its roster can be edited.
        visits.add(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", "SIGNED_OFF"}, {"access", "manage"},
                                 {"assessments", Json::array({Json::object({{"id", "a1"}, {"name", "Elm Street"}}),
                                                              Json::object({{"id", "a2"}, {"name", "Birch Lane"}})})},
                                 {"sections", Json::array()}, {"entries", Json::array()}}));
        visits.assessmentNames = {{"a1", "Elm Street"}, {"a3", "Oak Road"}};
        // Replaces the creation flow: it records the context it was given and puts a new
        // assessment on the stored visit, which is what the screen finds when it loads the visit
        // again.
        setAssessmentCreationScript([this](const AssessmentCreationContext& context) -> engine::Future<void> {
            created.push_back(context);
            // The flow attaches the new assessment to the visit.
            visits.record("r1")["assessments"].push_back(Json::object({{"id", "a-new"}, {"name", "New one"}}));
            return engine::makeReadyFuture();
        });
    }
    void TearDown() override {
        // The script captures this fixture, so it is removed before the fixture goes away.
        setAssessmentCreationScript(nullptr);
        // The window goes first, and what that leaves pending runs while the router and the
        // listener scope still exist.
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        scope.reset();
        engine::setDefaultBinaryMessenger(nullptr);
        SessionTest::TearDown();
        std::error_code ignored;
        // The overload with an error code keeps a failed clean-up from throwing out of the
        // teardown.
        std::filesystem::remove_all(data, ignored);
        ::unsetenv("XDG_DATA_HOME");
    }

    // Starts on a bare home page, opens the visit's screen from there and returns once the spinner
    // has gone and the options button exists.
    void open(InspectionTarget target) {
        engine::RouterConfig config;
        config.initialLocation = "/home";
        config.routes.push_back(engine::Route{.path = "/home", .builder = [this](const engine::PageContext&) {
                                                  home = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                                  home->set_name("home");
                                                  return static_cast<Gtk::Widget*>(home);
                                              }});
        config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
        router = std::make_shared<engine::Router>(std::move(config));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 800);
        // The toast layer holds the overlay layer, which holds the router's pages. Dialogs look
        // for an overlay layer above their context, and without one they would complete at once
        // without showing.
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        overlay->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        // The home route's builder sets home, so it has to have run before home is used in the
        // next statement.
        testing_support::pumpUntilIdle();
        opened = openInspectionScreen(*home, std::move(target));
        ASSERT_TRUE(pumpUntil([&] { return find("InspectionScreen") != nullptr; }));
        ASSERT_TRUE(pumpUntil([&] { return !shown("inspection_spinner") && find("inspection_options"); }));
        testing_support::pumpUntilIdle();
    }

    // Answers null before open has made the window, so the helpers built on it can be called at
    // any time.
    Gtk::Widget* find(std::string_view name) { return window ? testing_support::findByName(*window, name) : nullptr; }
    // Stricter than find: the widget must also be mapped, so one that exists on a hidden page does
    // not count.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        // The marker tells a missing label from one whose text is empty.
        return label ? std::string(label->get_text()) : "<none>";
    }
    void press(std::string_view name) {
        // Waits for the widget to show first, so a test can press a button that is still on its
        // way.
        ASSERT_TRUE(pumpUntil([&] { return shown(name); })) << name;
        testing_support::tap(*find(name));
        testing_support::pumpUntilIdle();
    }
    // Item names in menu order. The popup is not among the window's own children, so the items are
    // reached through the button.
    std::vector<std::string> menuItems() {
        std::vector<std::string> out;
        auto* button = dynamic_cast<Gtk::MenuButton*>(find("inspection_options"));
        if (!button || !button->get_popup()) return out;
        for (Gtk::Widget* child : button->get_popup()->get_children()) out.push_back(child->get_name());
        return out;
    }
    void choose(const std::string& item) {
        auto* button = dynamic_cast<Gtk::MenuButton*>(find("inspection_options"));
        ASSERT_TRUE(button && button->get_popup());
        for (Gtk::Widget* child : button->get_popup()->get_children()) {
            if (child->get_name() == item) {
                // Activates the item directly, without opening the popup. The cast relies on
                // InspectionOptionsMenu filling its popup with menu items only.
                static_cast<Gtk::MenuItem*>(child)->activate();
                testing_support::pumpUntilIdle();
                return;
            }
        }
        FAIL() << "no item " << item;
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    // Toasts queue and run out on the virtual clock: it moves on until the wanted one shows.
    bool toastSays(const std::string& wanted) {
        // Up to 40 rounds, each moving the virtual clock by 500 ms, give queued toasts 20 virtual
        // seconds to come up. The loop ends as soon as the wanted text is seen.
        for (int i = 0; i < 40; ++i) {
            const bool seen = pumpUntil([&] {
                for (const auto& t : toasts()) if (t == wanted) return true;
                return false;
            }, std::chrono::milliseconds(100));
            if (seen) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return false;
    }
    std::vector<Json> bodies(const std::string& method, const std::string& path) {
        std::vector<Json> out;
        // A request without a body becomes a null value instead of being skipped, so the size
        // still equals the number of requests.
        for (const auto& request : backend.requestsTo(method, path)) out.push_back(request.body.empty() ? Json() : Json::parse(request.body));
        return out;
    }
    // The provider is looked up by target, so a test passes the same target it opened the screen
    // with.
    std::shared_ptr<InspectionController> controller(InspectionTarget target) {
        return container->read(inspectionProvider(target).notifier());
    }
    // False when the session is still busy after pumpUntil gives up, so callers assert on it.
    bool idle(InspectionTarget target) { return pumpUntil([&] { return !controller(target)->state().busy; }); }
};

TEST_F(InspectionJobsTest, PickingAJobAsksOnlyWhenTheVisitIsOnSeveralAndNoneIsTheTarget) {
    // The screen serves only as the context for the chooser; the records come from recordOn.
    open({.record = "r1"});
    struct Case {
        std::vector<std::pair<std::string, std::string>> jobs;
        std::optional<std::string> target;
        std::optional<std::string> tapped;  // the chooser's option, when it asks
        std::optional<std::string> picked;
    };
    // In order: a single assessment is taken without asking, the target wins among two, two
    // without a target need a tap, and a visit on none picks nothing.
    for (const Case& c : std::vector<Case>{{{{"a1", "Elm"}}, std::nullopt, std::nullopt, "a1"},
                                           {{{"a1", "Elm"}, {"a2", "Birch"}}, "a2", std::nullopt, "a2"},
                                           {{{"a1", "Elm"}, {"a2", ""}}, std::nullopt, "a2", "a2"},
                                           {{}, std::nullopt, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.jobs.size());
        auto picking = pickInspectionJob(*find("InspectionScreen"), recordOn(c.jobs), {.record = "r9", .assessment = c.target},
                                         "Move site visit from");
        testing_support::pumpUntilIdle();
        if (c.tapped) {
            // Still pending means the chooser is really waiting for the user and has not fallen
            // back to the first assessment.
            ASSERT_FALSE(picking.isDone());
            EXPECT_EQ(text("inspection_job_chooser_title"), "Move site visit from");
            // The second assessment has an empty name and must still get an option that can be
            // pressed.
            auto* unnamed = dynamic_cast<Gtk::Button*>(find("inspection_job_option_a2"));
            ASSERT_TRUE(unnamed);
            EXPECT_EQ(text("inspection_job_option_a1").empty(), false);
            press("inspection_job_option_" + *c.tapped);
        }
        // Cases without a tap have to finish by themselves; a chooser that opened by mistake would
        // keep the future pending and fail here.
        ASSERT_TRUE(pumpUntil([&] { return picking.isDone(); }));
        EXPECT_EQ(picking.value() ? std::optional<std::string>(picking.value()->id) : std::nullopt, c.picked);
    }
}

TEST_F(InspectionJobsTest, TheMenuOffersImportOnlyBeforeSignOffAndTheJobItemsAlways) {
    open({.record = "r1"});
    const std::vector<std::string> jobs{"inspection_options_share", "inspection_options_create_assessment",
                                        "inspection_options_attach", "inspection_options_move", "inspection_options_detach"};
    // The whole list is compared, so this checks the order and also that the import item is
    // missing on a signed-off visit.
    EXPECT_EQ(menuItems(), jobs);
    EXPECT_EQ(find("inspection_options")->get_tooltip_text(), "Site visit options");
    // Back in progress and on no assessment: the import item appears at the top, while move and
    // detach disappear.
    visits.record("r1")["status"] = "IN_PROGRESS";
    visits.record("r1")["assessments"] = Json::array();
    // The stored visit was changed behind the screen's back, so a refresh is needed before the
    // menu can follow.
    settle(controller({.record = "r1"})->refresh());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"inspection_options_import_audio", "inspection_options_share",
                                                     "inspection_options_create_assessment", "inspection_options_attach"}));
}

TEST_F(InspectionJobsTest, AttachingToleratesNothingTwiceAndSaysWhereItWent) {
    open({.record = "r1"});
    // Already on it: the info toast, nothing written.
    choose("inspection_options_attach");
    // The visit is already on a1, so choosing it must not send a request.
    press("assessment_picker_a1");
    EXPECT_TRUE(toastSays("Site visit is already on Elm Street"));
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach").empty());
    // A new one: written, then the toast.
    choose("inspection_options_attach");
    press("assessment_picker_a3");
    EXPECT_TRUE(toastSays("Site visit attached to Oak Road"));
    // One request with the visit's id and no moveFrom, which is what separates attaching from
    // moving.
    EXPECT_EQ(bodies("POST", "/go-api/assessments/a3/inspections/attach"),
              (std::vector<Json>{Json::object({{"recordIds", Json::array({"r1"})}})}));
    // One with no name.
    choose("inspection_options_attach");
    press("assessment_picker_a4");
    // Since a4 has no name, the message falls back to "the assessment".
    EXPECT_TRUE(toastSays("Site visit attached to the assessment"));
}

TEST_F(InspectionJobsTest, MovingAndDetachingAskWhenLineItemsCiteTheVisit) {
    // The counts differ so that the question's text shows which action asked: 1 for the move, 3
    // for the detach.
    visits.citedOnMove = 1;
    visits.citedOnDetach = 3;
    // With a1 as the target, move and detach start from it without opening the chooser.
    open({.record = "r1", .assessment = "a1"});
    const InspectionTarget target{.record = "r1", .assessment = "a1"};

    // Moving to the assessment it is moved from does nothing.
    choose("inspection_options_move");
    press("assessment_picker_a1");
    // Waiting for the session to settle first gives an unwanted request the time to show up.
    ASSERT_TRUE(idle(target));
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessments/a1/inspections/attach").empty());

    // Detach, cancelled: one unconfirmed request and nothing more.
    choose("inspection_options_detach");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_citations_text"); }));
    EXPECT_EQ(text("inspection_citations_title"), "Line items cite this site visit");
    EXPECT_EQ(text("inspection_citations_text"), inspectionCitationText(3));
    press("inspection_citations_cancel");
    ASSERT_TRUE(pumpUntil([&] { return !find("inspection_citations"); }));
    // The first request carries no confirmation field; the backend's answer to it is what brings
    // up the question.
    EXPECT_EQ(bodies("POST", "/go-api/inspections/r1/detach"), (std::vector<Json>{Json::object({{"assessmentId", "a1"}})}));
    // Cancelling the question is not a failure, so the error banner stays away.
    EXPECT_FALSE(shown("inspection_error_text"));

    // Detach, continued: the confirmed request, then the toast with the picked name.
    choose("inspection_options_detach");
    press("inspection_citations_continue");
    EXPECT_TRUE(toastSays("Site visit detached from Elm Street"));
    const auto detaches = bodies("POST", "/go-api/inspections/r1/detach");
    // One request from the cancelled attempt and two from the continued one, first unconfirmed and
    // then confirmed, which makes the last the confirmed one.
    ASSERT_EQ(detaches.size(), 3u);
    EXPECT_EQ(detaches[2], Json::object({{"assessmentId", "a1"}, {"confirmCitedLineItems", true}}));

    // Move from the remaining one (no chooser) with one citing line item.
    choose("inspection_options_move");
    press("assessment_picker_a3");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_citations_text"); }));
    EXPECT_EQ(text("inspection_citations_text"), inspectionCitationText(1));
    press("inspection_citations_continue");
    EXPECT_TRUE(toastSays("Site visit moved to Oak Road"));
    // Both requests move from a2 although the target still names a1: the visit has left a1, so the
    // only assessment left is taken. The second repeats the first with the confirmation added.
    EXPECT_EQ(bodies("POST", "/go-api/assessments/a3/inspections/attach"),
              (std::vector<Json>{Json::object({{"recordIds", Json::array({"r1"})}, {"moveFrom", "a2"}}),
                                 Json::object({{"recordIds", Json::array({"r1"})}, {"moveFrom", "a2"},
                                               {"confirmCitedLineItems", true}})}));
}

TEST_F(InspectionJobsTest, AFailedDetachIsTheBannersErrorAndNoToast) {
    // Queued before the action, so the detach request gets this failure instead of the fake's
    // usual reply.
    visits.detachReplies.push_back(Reply::json(500, Json::object({{"message", "Detach refused"}})));
    open({.record = "r1", .assessment = "a2"});
    choose("inspection_options_detach");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_error_text"); }));
    EXPECT_NE(text("inspection_error_text").find("Detach refused"), std::string::npos) << text("inspection_error_text");
    // Pumps for 300 ms in the hope of a toast, so one that comes slightly late would still fail
    // the test.
    EXPECT_FALSE(pumpUntil([&] { return !toasts().empty(); }, std::chrono::milliseconds(300)));
}

TEST_F(InspectionJobsTest, CreatingFromASignedOffVisitOnNoAssessmentThenOffersGenerating) {
    // On no assessment the bar offers creation; the empty title is there to test the default title
    // further down.
    visits.record("r1")["assessments"] = Json::array();
    visits.record("r1")["title"] = "";
    open({.record = "r1"});
    EXPECT_FALSE(find("signed_off_generate"));
    press("signed_off_create");
    // The scripted flow has put the visit on an assessment, so the button changes from creating to
    // generating once the session has the new record.
    ASSERT_TRUE(pumpUntil([&] { return shown("signed_off_generate"); }));
    ASSERT_EQ(created.size(), 1u);
    // No title: the flow's own default; the category and the visit as given.
    EXPECT_EQ(created[0].defaultTitle(), AssessmentCreationContext::standalone().defaultTitle());
    EXPECT_EQ(created[0].defaultCategory(), "DAMAGEASSESSMENT");
    EXPECT_EQ(created[0].inspectionRecordIds(), std::vector<std::string>{"r1"});

    // The same action again, this time from the menu and with a title, which the creation flow
    // should now receive as its default.
    visits.record("r1")["title"] = "Unit 4";
    settle(controller({.record = "r1"})->refresh());
    choose("inspection_options_create_assessment");
    ASSERT_TRUE(pumpUntil([&] { return created.size() == 2; }));
    EXPECT_EQ(created[1].defaultTitle(), "Unit 4");
}

TEST_F(InspectionJobsTest, GeneratingKeepsItsRequestIdAcrossAFailureAndThenOpensTheAssessment) {
    // Only the first run fails; the second gets the fake's normal reply.
    visits.runReplies.push_back(Reply::json(500, Json::object({{"message", "Agent busy"}})));
    open({.record = "r1", .assessment = "a2"});
    press("signed_off_generate");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_error_text"); }));
    // The button is disabled while the session is busy, so the second press has to wait until the
    // failed run has ended.
    ASSERT_TRUE(idle({.record = "r1", .assessment = "a2"}));
    press("signed_off_generate");
    EXPECT_TRUE(toastSays("Assessment generation started"));
    ASSERT_TRUE(pumpUntil([&] { return shown("signed_off_view"); }));
    const auto runs = bodies("POST", "/go-api/assessment/a2/run");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].value("kind", ""), "inspection");
    // Two missing ids would also compare as equal, so the first must be shown to be non-empty
    // before the next check means anything.
    EXPECT_FALSE(runs[0].value("request_id", "").empty());
    EXPECT_EQ(runs[0].value("request_id", ""), runs[1].value("request_id", ""));
    // Viewing closes the screen's route, which completes the future kept by open.
    press("signed_off_view");
    ASSERT_TRUE(pumpUntil([&] { return opened->isDone(); }));
    ASSERT_TRUE(opened->value());
    // The result pairs the assessment that was picked with the session id from the run's reply.
    EXPECT_EQ(*opened->value(), (InspectionRouteResult{.assessmentId = "a2", .sessionId = "sess-run-1"}));
}

TEST_F(InspectionJobsTest, AScheduledGenerationSaysItIsQueuedAfterTheChooser) {
    // A reply with a trigger id counts as scheduled, which changes the toast from started to
    // queued.
    visits.runReplies.push_back(Reply::json(200, Json::object({{"session_id", "s-7"}, {"trigger_id", "t-1"}})));
    // Two assessments and no target, so generating has to ask first.
    open({.record = "r1"});
    press("signed_off_generate");
    EXPECT_EQ(text("inspection_job_chooser_title"), "Generate assessment for");
    press("inspection_job_option_a1");
    EXPECT_TRUE(toastSays("Assessment generation queued"));
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessment/a1/run").size(), 1u);
}

TEST_F(InspectionJobsTest, DownloadingSavesTheRecordsPdfOrSaysNothingWhenCancelled) {
    // The length is given because the bytes include a zero, where a plain literal would end. The 8
    // characters of "%PDF-1.7" and the 2 bytes after them make 10.
    visits.reportPdf = std::string("%PDF-1.7\0\x01", 10);
    // The leading "../" must not reach the save dialog; the name suggested further down is only
    // "Unit 4 record.pdf".
    visits.reportPdfName = "../Unit 4 record.pdf";
    const std::filesystem::path target = data / "saved.pdf";
    files.script({engine::Value::map({{"result", "selected"}, {"path", target.string()}})});
    open({.record = "r1"});
    press("signed_off_download");
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(target); }));
    ASSERT_TRUE(idle({.record = "r1"}));
    std::ifstream in(target, std::ios::binary);
    // Read in binary and compared in full, so a file cut off at the zero byte would not match.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), visits.reportPdf);
    EXPECT_EQ(visits.actionTexts("export_record").size(), 1u);
    // The report id in this path comes from the export's reply, which ties the two requests
    // together.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/reports/rep-r1/pdf").size(), 1u);
    ASSERT_EQ(files.calls().size(), 1u);
    EXPECT_EQ(files.calls()[0].args.lookup("suggestedName")->asString(), "Unit 4 record.pdf");

    // Cancelling the save ends the download quietly: the dialog was opened a second time, yet
    // neither an error nor a toast follows.
    files.script(ScriptedFileSelector::cancelled());
    press("signed_off_download");
    ASSERT_TRUE(pumpUntil([&] { return files.calls().size() == 2; }));
    ASSERT_TRUE(idle({.record = "r1"}));
    EXPECT_FALSE(shown("inspection_error_text"));
    EXPECT_TRUE(toasts().empty());

    // This export reply has an empty PDF path, which has to end in an error before a download or a
    // dialog is tried.
    visits.actionReplies.push_back(Reply::json(200, Json::object({{"reportId", "rep-1"}, {"recordId", "r1"}, {"pdfPath", ""}})));
    press("signed_off_download");
    ASSERT_TRUE(pumpUntil([&] { return shown("inspection_error_text"); }));
    EXPECT_NE(text("inspection_error_text").find("Site visit report identifiers are missing"), std::string::npos)
        << text("inspection_error_text");
    // Still the two earlier dialogs, so the failed export did not open a third.
    EXPECT_EQ(files.calls().size(), 2u);
}

TEST_F(InspectionJobsTest, AReadOnlyVisitHasNoDownloadAndSharesReadOnly) {
    // Write access is enough for the download; only read access takes it away, as the refresh
    // below shows.
    visits.record("r1")["access"] = "write";
    visits.record("r1")["title"] = "";
    visits.userRoles["r1"] = Json::array({FakeSiteVisits::userRole("ur-1", "u-bo", "Bo Marsh", "EDITOR")});
    open({.record = "r1"});
    EXPECT_TRUE(shown("signed_off_download"));
    visits.record("r1")["access"] = "read";
    settle(controller({.record = "r1"})->refresh());
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(find("signed_off_download"));
    // Losing the download leaves the main button as it was.
    EXPECT_TRUE(shown("signed_off_generate"));

    choose("inspection_options_share");
    ASSERT_TRUE(pumpUntil([&] { return shown("share-dialog-title"); }));
    // The visit has no title, so the dialog uses "Site visit" instead.
    EXPECT_EQ(text("share-dialog-title"), "Share \"Site visit\"");
    EXPECT_EQ(text("user-role-team-panel-title"), "Shared users");
    EXPECT_EQ(text("user-role-team-panel-subtitle"),
              "View shared users. Only the inspector and company owners or admins can change access.");
    // Without manage access the panel lists the members but has no field for adding people.
    EXPECT_TRUE(shown("user-role-team-panel-read-only"));
    EXPECT_FALSE(find("user-role-team-panel-add"));
    EXPECT_EQ(text("user-role-team-panel-member-name"), "Bo Marsh");
}

TEST_F(InspectionJobsTest, TheRosterChangesAKnownUsersRoleAndKeepsItsListOnAFailure) {
    visits.userRoles["r1"] = Json::array({FakeSiteVisits::userRole("ur-1", "u-bo", "Bo Marsh", "VIEWER")});
    open({.record = "r1"});
    auto api = settle(container->read(inspectionApiProvider.future()));
    // Built directly on the fake's API without a dialog, so the test can await each change and
    // catch its failure.
    auto roster = std::make_shared<InspectionRoster>(api, "r1", settle(api->shares("r1")));
    ASSERT_EQ(roster->roles().size(), 1u);
    // An id is all the user needs here, because the roster compares ids only. Bo is on it as
    // "ur-1", so this becomes a role change, while the unknown "u-cy" below becomes a new share.
    settle(roster->add(vondi::User::fromJson(Json::object({{"id", "u-bo"}})), vondi::Role::editor));
    settle(roster->add(vondi::User::fromJson(Json::object({{"id", "u-cy"}})), vondi::Role::manager));
    // Each kind of request was sent exactly once, so adding a known user did not also create a
    // second share.
    EXPECT_EQ(bodies("PATCH", "/go-api/inspections/r1/user-roles/ur-1"), (std::vector<Json>{Json::object({{"role", "EDITOR"}})}));
    EXPECT_EQ(bodies("POST", "/go-api/inspections/r1/user-roles"),
              (std::vector<Json>{Json::object({{"userId", "u-cy"}, {"role", "MANAGER"}})}));
    ASSERT_EQ(roster->roles().size(), 2u);
    // The entry is the one the server returned for the new user, so its id comes from the reply
    // and not from the test.
    settle(roster->remove(roster->roles()[1]));
    ASSERT_EQ(roster->roles().size(), 1u);
    visits.userRoleReplies.push_back(Reply::json(403, Json::object({{"message", "Roles unavailable"}})));
    EXPECT_ANY_THROW(settle(roster->update(roster->roles()[0], vondi::Role::viewer)));
    EXPECT_EQ(roster->roles().size(), 1u);
    // Bo is still an editor, the role set by the earlier change; the refused switch to viewer has
    // left no trace.
    EXPECT_EQ(roster->roles()[0]->role, vondi::Role(vondi::Role::editor));
}

TEST_F(InspectionJobsTest, AManagedVisitSharesWithItsTitleAndAFailedLoadOpensNoDialog) {
    open({.record = "r1"});
    // Queued after the screen has opened, so it answers the next request for user roles.
    visits.userRoleReplies.push_back(Reply::json(403, Json::object({{"message", "Roles unavailable"}})));
    const vondi::InspectionRecord record = *controller({.record = "r1"})->state().record;
    // Called directly instead of through the menu, so the failure reaches this test and does not
    // become the session's error.
    auto failing = showInspectionShareDialog(*find("InspectionScreen"), scope->ref(), record);
    EXPECT_ANY_THROW(settle(failing));
    EXPECT_FALSE(find("share-dialog-title"));

    // The queued failure has been used up, so this attempt loads the roles and the dialog opens.
    choose("inspection_options_share");
    ASSERT_TRUE(pumpUntil([&] { return shown("share-dialog-title"); }));
    EXPECT_EQ(text("share-dialog-title"), "Share \"Unit 4\"");
    EXPECT_EQ(text("user-role-team-panel-subtitle"),
              "Your company can already view this site visit. Share it with anyone else, or let a teammate edit it.");
    // No user roles were set for this visit, so the panel shows its empty text.
    EXPECT_EQ(text("user-role-team-panel-empty"), "Not shared with anyone else yet");
    EXPECT_TRUE(shown("user-role-team-panel-add"));
}

}  // namespace
}  // namespace quillory
