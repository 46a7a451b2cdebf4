// The creation handler: the dialog it opens, where it goes afterwards, how it
// reports, and claim assessments with their photo copies and summary.
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/handlers/claim_summary_prompt.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/company_providers.h"

#include "engine/async/task_scope.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/auth_controller.h"

#include <functional>

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::tap;

namespace {

class HandlerTest : public CreationTest {
protected:
    int successes = 0;
    int cancels = 0;
    std::vector<std::string> errors;

    AssessmentCreationHandler handler() {
        return createAssessmentCreationHandler(named("dashboard_page"), scope->ref());
    }
    AssessmentCreationCallbacks counting(bool withOnError) {
        AssessmentCreationCallbacks callbacks{.onSuccess = [this] { ++successes; },
                                              .onCancelled = [this] { ++cancels; }};
        if (withOnError) callbacks.onError = [this](const std::string& text) { errors.push_back(text); };
        return callbacks;
    }
    AssessmentFrame* assessmentShown() {
        for (const char* name : {"AssessmentScreen", "TenderAssessmentScreen"}) {
            if (auto* frame = dynamic_cast<AssessmentFrame*>(find(name)); frame && frame->get_mapped()) return frame;
        }
        return nullptr;
    }
    std::optional<std::string> companyCountry;
    void serveCompany() {
        backend.on("GET", "/go-api/companies", [this](const LoggedRequest&) {
            Json company = Json::object({{"id", "co-1"}, {"email", "office@example.com"}, {"userType", "COMPANY"}});
            if (companyCountry) company["country"] = *companyCountry;
            return Reply::json(
                200,
                Json::object({{"userRoles", Json::array({Json::object({{"id", "role-1"}, {"entity", company}})})}}));
        });
    }
};

TEST_F(HandlerTest, TheDialogsAnswerLeadsToOneCallbackAndTheAssessmentsScreen) {
    enum class Answer { create, close, barrierThenClose, screenLeaves, successLeaves };
    struct Case {
        const char* what;
        std::optional<std::string> category;
        Answer answer;
        int successes, cancels;
        std::string location;
    };
    const std::vector<Case> cases = {
        {"created", std::nullopt, Answer::create, 1, 0, "/assessments/new%201"},
        {"a tender assessment", "TENDERASSESSMENT", Answer::create, 1, 0, "/assessments/tender/new%201"},
        {"closed", std::nullopt, Answer::close, 0, 1, "/dashboard"},
        {"the barrier leaves it open", std::nullopt, Answer::barrierThenClose, 0, 1, "/dashboard"},
        {"the screen leaves before the answer", std::nullopt, Answer::screenLeaves, 0, 1, "/voice-recording"},
        {"the screen leaves on success", std::nullopt, Answer::successLeaves, 1, 0, "/voice-recording"},
    };
    signInAnn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        successes = cancels = 0;
        createReply = Json::parse(R"({"id":"role-1","assessment":{"id":"new 1","name":"Made"}})");
        if (c.category) createReply["assessment"]["category"] = *c.category;
        showWindow();
        auto callbacks = counting(true);
        if (c.answer == Answer::successLeaves) {
            callbacks.onSuccess = [this] {
                ++successes;
                router->go("/voice-recording");
            };
        }
        auto done = handler().handleAssessmentCreation(AssessmentCreationContext::standalone(), callbacks);
        ASSERT_TRUE(waitForDialog());
        switch (c.answer) {
            case Answer::create:
            case Answer::successLeaves: ASSERT_TRUE(submitDialog()); break;
            case Answer::close: ASSERT_TRUE(closeDialog()); break;
            case Answer::barrierThenClose:
                tap(named("assessment_creation_dialog_overlay-scrim"));
                EXPECT_TRUE(dialogOpen());
                EXPECT_FALSE(done.isDone());
                ASSERT_TRUE(closeDialog());
                break;
            case Answer::screenLeaves:
                router->go("/voice-recording");
                ASSERT_TRUE(pumpUntil([&] { return !dialogOpen(); }));
                break;
        }
        ASSERT_TRUE(pumpUntil([&] { return done.isDone(); }));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(cancels, c.cancels);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(router->location(), c.location);
        if (c.successes && c.location != "/voice-recording") {
            AssessmentFrame* frame = assessmentShown();
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(frame->extra);
            EXPECT_EQ(frame->extra->id, "new 1");
            EXPECT_EQ(frame->argument("id"), "new 1");
        }
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(HandlerTest, AnInvalidContextGoesToTheErrorCallbackElseToAToast) {
    signInAnn();
    showWindow();
    const auto noProperty = AssessmentCreationContext::forProperty(nullptr);
    settle(handler().handleAssessmentCreation(noProperty, counting(true)));
    EXPECT_EQ(errors, std::vector<std::string>{"Property is required for property-based assessment"});
    EXPECT_EQ(toastText(), "");
    EXPECT_FALSE(dialogOpen());

    settle(handler().handleAssessmentCreation(noProperty, counting(false)));
    EXPECT_EQ(toastText(), "Property is required for property-based assessment");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(successes + cancels, 0);
    EXPECT_TRUE(logged("Assessment creation error: Property is required for property-based assessment"));
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(HandlerTest, TheCountryIsTheContextsThenTheCompanysThenTheUsers) {
    knownUsers["ann@example.com"]["country"] = "AU";
    signInAnn();
    showWindow();
    serveCompany();
    struct Case {
        const char* what;
        std::optional<std::string> company;
        std::optional<std::string> preset;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"preset kept against the company", "NZ", "US", "US"},
        {"the company's", "NZ", std::nullopt, "NZ"},
        {"empty company country, the user's", "", std::nullopt, "AU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companyCountry = c.company;
        const std::size_t fetched = requests("GET", "/go-api/companies").size();
        auto loaded = container->listen(companyProvider, [](const auto&) {});
        container->invalidate(companyProvider);
        ASSERT_TRUE(pumpUntil([&] {
            return requests("GET", "/go-api/companies").size() > fetched &&
                   !container->read(companyProvider).isLoading();
        }));
        const auto context =
            handler().withAccountCountry(AssessmentCreationContext::standalone({.userCountry = c.preset}));
        EXPECT_EQ(context.userCountry(), c.expected);
    }
}

// --- claim assessments ---

vondi::EventPtr claim(std::vector<vondi::ClaimPhoto> photos = {}) {
    auto event = std::make_shared<vondi::Event>("e-1");
    event->name = "Storm";
    event->property = std::make_shared<vondi::Property>("prop-1");
    event->property->country = "NZ";
    event->images = std::move(photos);
    return event;
}

vondi::ClaimPhoto photo(std::string id, std::optional<std::string> key, std::optional<std::string> name,
                        std::optional<std::string> description) {
    vondi::ClaimPhoto p(std::move(id));
    if (key) p.s3Object = vondi::S3Object("s3-" + p.id, "bucket", *key);
    p.name = std::move(name);
    p.description = std::move(description);
    return p;
}

class ClaimTest : public HandlerTest {
protected:
    std::vector<Json> imageBodies;
    std::optional<std::string> failingImage;

    void SetUp() override {
        HandlerTest::SetUp();
        backend.on("POST", "/go-api/assessment-images", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            imageBodies.push_back(body);
            if (body["image"]["id"] == failingImage.value_or(""))
                return Reply::json(500, Json::object({{"message", "disk full"}}));
            return Reply::json(200, Json::object({{"id", "img-" + std::to_string(imageBodies.size())}}));
        });
        backend.on("PATCH", "/go-api/assessments/:id", [](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"id", "new 1"}}));
        });
        backend.on("GET", "/go-api/prompts/claim_summary",
                   Reply::json(200, Json::parse(R"({"id":"p1","name":"claim_summary","temperature":0.5,
                       "modelSetting":{"id":"m1","name":"fast","modelName":"","modelType":"chat"}})")));
    }
    // Runs the creation and the background work to their end.
    void create(vondi::EventPtr event, bool destroyScreenAtOnce = false) {
        auto done = handler().handleDirectClaimAssessmentCreation(
            AssessmentCreationContext::forEvent(std::move(event), "DAMAGEASSESSMENT"),
            [this](const std::string& text) { errors.push_back(text); }, [this] { ++successes; });
        settle(done);
        if (destroyScreenAtOnce) window.reset();
        ASSERT_TRUE(pumpUntil([&] { return engine::applicationTasks().activeCount() == 0; }));
    }
    std::vector<std::string> prompts() const {
        std::vector<std::string> out;
        // The prompt is the only message: no earlier ones, no system text.
        for (const Json& request : chat->requests) {
            EXPECT_EQ(request["messages"].size(), 1u);
            EXPECT_EQ(request["messages"].back()["role"], "user");
            out.push_back(request["messages"].back()["content"].get<std::string>());
        }
        return out;
    }
    std::vector<std::string> patchBodies(const std::string& id = "new%201") {
        std::vector<std::string> out;
        for (const auto& request : requests("PATCH", "/go-api/assessments/" + id)) out.push_back(request.body);
        return out;
    }
};

TEST_F(ClaimTest, TheCreationFailsBeforeAnythingIsCopied) {
    struct Case {
        const char* what;
        bool signedIn;
        int status;
        std::string reply;
        std::string error;
        std::size_t creates;
    };
    const std::vector<Case> cases = {
        {"signed out", false, 200, "{}", "User not authenticated", 0},
        {"no assessment in the reply", true, 200, R"({"id":"role-1"})", "Assessment was not returned from API", 1},
        {"the server fails", true, 500, R"({"message":"boom"})",
         "Failed to create claim assessment: ServerError: boom (code: SERVER_ERROR)", 1},
    };
    bool signedIn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        const std::size_t createsBefore = requests("POST", "/go-api/assessments/create").size();
        if (c.signedIn && !signedIn) {
            signInAnn();
            signedIn = true;
        }
        createStatus = c.status;
        createReply = Json::parse(c.reply);
        showWindow();
        create(claim({photo("p1", "claims/a.jpg", "Roof", std::nullopt)}));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        EXPECT_EQ(requests("POST", "/go-api/assessments/create").size() - createsBefore, c.creates);
        EXPECT_TRUE(imageBodies.empty());
        EXPECT_TRUE(chat->requests.empty());
        EXPECT_EQ(successes, 0);
        EXPECT_EQ(router->location(), "/dashboard");
        EXPECT_EQ(toastText(), "");
        window.reset();
    }
}

TEST_F(ClaimTest, PhotosWithAStoredObjectAreCopiedAndAFailedCopyLeavesTheOthers) {
    signInAnn();
    showWindow();
    failingImage = "s3-p2";
    auto event = claim({photo("p1", "claims/roof.jpg", std::nullopt, "Ceiling"),
                        photo("p2", "claims/b.jpg", "Hall", std::nullopt),
                        photo("p3", std::nullopt, "Nothing stored", std::nullopt)});
    event->description = "Roof leak";
    create(event);
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(router->location(), "/assessments/new%201");
    const auto creates = requests("POST", "/go-api/assessments/create");
    ASSERT_EQ(creates.size(), 1u);
    const Json body = Json::parse(creates[0].body);
    EXPECT_EQ(body["event"].dump(), R"({"id":"e-1"})");
    EXPECT_EQ(body["category"], "DAMAGEASSESSMENT");

    ASSERT_EQ(imageBodies.size(), 2u);
    EXPECT_EQ(
        imageBodies[0].dump(),
        R"({"assessment":{"id":"new 1"},"image":{"id":"s3-p1"},"name":"roof.jpg","description":"Ceiling","status":"SUCCEEDED","isChecked":true})");
    EXPECT_EQ(
        imageBodies[1].dump(),
        R"({"assessment":{"id":"new 1"},"image":{"id":"s3-p2"},"name":"Hall","status":"SUCCEEDED","isChecked":true})");
    EXPECT_TRUE(logged("Copying 2 event images to assessment new 1"));
    EXPECT_TRUE(loggedStartingWith("Failed to copy claim photo p2: "));
    EXPECT_TRUE(logged("Finished copying event images to assessment new 1"));
    EXPECT_EQ(patchBodies(), std::vector<std::string>{R"({"summary":"Summary"})"});
    EXPECT_TRUE(logged("Assessment summary generated for new 1"));
}

TEST_F(ClaimTest, TheSummaryPromptHoldsOnlySectionsWithContent) {
    signInAnn();
    // A session of the claim with a conversation: creates for it answer with it.
    agent.setReuseSessionsOnCreate(true);
    auto& talked = agent.addSession("talked");
    talked.createBody = Json::object({{"agent_type", "build"}, {"event_uid", "e-2"}});
    agent.appendMessage("talked", Json::object({{"role", "user"}, {"content", "Water came through"}}));
    agent.appendMessage("talked", Json::object({{"role", "assistant"}, {"content", ""}}));
    agent.appendMessage("talked", Json::object({{"role", "assistant"}, {"content", "Noted"}}));

    auto quiet = claim();
    quiet->description = "Roof leak";
    quiet->extractedDetails = R"({"count":42,"empty":"","none":null,"where":"attic"})";
    auto talkative = claim();
    talkative->id = "e-2";
    talkative->claimSummary = "Storm damage";
    for (const auto& event : {quiet, talkative}) {
        showWindow();
        create(event);
        window.reset();
    }
    EXPECT_EQ(
        prompts(),
        (std::vector<std::string>{
            "## Incident Description\nRoof leak\n\n## Extracted Details\n- **count**: 42\n- **where**: attic",
            "## Claim Summary\nStorm damage\n\n## Conversation History\nuser: Water came through\nassistant: Noted"}));
    EXPECT_EQ(agent.requestsFor("talked", "/messages").size(), 1u);
    // The first claim's session had no messages, so none were asked for.
    for (const std::string& id : agent.sessionIds()) {
        if (id != "talked") EXPECT_TRUE(agent.requestsFor(id, "/messages").empty());
    }
    for (const Json& record : logs->bufferedRecords()) {
        EXPECT_EQ(record.dump().find("Roof leak"), std::string::npos) << record.dump();
    }
}

TEST_F(ClaimTest, SummaryFailuresAreLoggedAndStoreNothing) {
    signInAnn();
    struct Case {
        const char* what;
        std::function<void(vondi::Event&)> change;
        std::string reply;
        bool transport;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"an empty claim", [](vondi::Event& e) { e.extractedDetails = "[1, 2]"; }, "Summary", true,
         "No event data available for summary generation"},
        {"an empty reply", [](vondi::Event& e) { e.description = "Roof leak"; }, "", true, ""},
        {"no transport", [](vondi::Event& e) { e.description = "Roof leak"; }, "Summary", false,
         "Failed to generate assessment summary: "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "claim-" + std::to_string(++n);
        createReply["assessment"]["id"] = id;
        chat->reply = c.reply;
        vondi::ChatTransport::setInstance(c.transport ? chat : nullptr);
        auto event = claim();
        c.change(*event);
        showWindow();
        create(event);
        EXPECT_TRUE(patchBodies(id).empty());
        if (!c.logged.empty()) EXPECT_TRUE(loggedStartingWith(c.logged));
        EXPECT_FALSE(logged("Assessment summary generated for " + id));
        EXPECT_EQ(successes, n);
        window.reset();
    }
}

TEST_F(ClaimTest, TheBackgroundWorkFinishesAfterTheScreenHasGone) {
    signInAnn();
    showWindow();
    auto event = claim({photo("p1", "claims/a.jpg", "Roof", std::nullopt)});
    event->description = "Roof leak";
    create(event, true);
    EXPECT_EQ(imageBodies.size(), 1u);
    EXPECT_EQ(patchBodies(), std::vector<std::string>{R"({"summary":"Summary"})"});
}

}  // namespace
