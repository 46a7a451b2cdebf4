// The calibration stage and what it is derived from: the onboarding snooze,
// the board memories and report, the rate and rule counts.
#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/memory_provider.h"
#include "engine/state/scopes.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

using Report = engine::AsyncValue<std::optional<vondi::Memory>>;
using Count = engine::AsyncValue<std::int64_t>;
using Files = engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>;

vondi::Memory memo(std::string name, std::string content) {
    return vondi::Memory{.name = std::move(name), .content = std::move(content)};
}

template <typename V>
V failed() {
    return V::error(std::make_exception_ptr(std::runtime_error("down")));
}

TEST(CalibrationStage, Table) {
    const vondi::Memory report = memo("CALIBRATION_REPORT", "# Rates");
    const Files oneFile = Files::data({std::make_shared<vondi::AssessmentFile>("f1")});
    struct Case {
        const char* name;
        Report report;
        Count rates;
        Count rules;
        Files files;
        CalibrationStage expected;
    } cases[] = {
        {"all loading", Report::loading(), Count::loading(), Count::loading(), Files::loading(),
         CalibrationStage::unknown},
        {"one value, others loading count as 0", Report::loading(), Count::data(0), Count::loading(),
         Files::loading(), CalibrationStage::notStarted},
        {"rates only", Report::data(std::nullopt), Count::data(3), Count::data(0), Files::data({}),
         CalibrationStage::inProgress},
        {"rules only, rates loading", Report::loading(), Count::loading(), Count::data(2), Files::loading(),
         CalibrationStage::inProgress},
        {"a rate-book file", Report::data(std::nullopt), Count::data(0), Count::data(0), oneFile,
         CalibrationStage::inProgress},
        {"nothing", Report::data(std::nullopt), Count::data(0), Count::data(0), Files::data({}),
         CalibrationStage::notStarted},
        {"report whatever the counts", Report::data(report), Count::data(0), Count::data(0), Files::data({}),
         CalibrationStage::calibrated},
        {"report with counts", Report::data(report), Count::data(9), Count::data(4), oneFile,
         CalibrationStage::calibrated},
        {"failures count as missing", failed<Report>(), failed<Count>(), Count::data(1), failed<Files>(),
         CalibrationStage::inProgress},
        {"all failed", failed<Report>(), failed<Count>(), failed<Count>(), failed<Files>(),
         CalibrationStage::notStarted},
        {"reloading keeps its earlier value", Report::data(std::nullopt).asLoading(), Count::data(3).asLoading(),
         Count::loading(), Files::loading(), CalibrationStage::inProgress},
        {"reloading report keeps calibrated", Report::data(report).asLoading(), Count::loading(), Count::loading(),
         Files::loading(), CalibrationStage::calibrated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calibrationStageOf(c.report, c.rates, c.rules, c.files), c.expected);
    }
    EXPECT_STREQ(toString(CalibrationStage::unknown), "CalibrationStage.unknown");
    EXPECT_STREQ(toString(CalibrationStage::inProgress), "CalibrationStage.inProgress");
}

class Calibration : public vondi::session_testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        vondi::Preferences::setInstance(prefs);
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/memories", [this](const LoggedRequest&) { return boardReply; });
        backend.on("GET", "/go-api/user-products", [this](const LoggedRequest&) {
            ++productFetches;
            if (productsFail) return Reply::text(500, "down");
            return Reply::json(200, Json{{"products", Json::array({Json::object()})}, {"total", totalProducts}});
        });
    }
    void TearDown() override {
        keep.clear();
        SessionTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }
    // The session's container again, with the given overrides.
    void restart(std::vector<engine::Override> overrides) {
        keep.clear();
        endRun();
        auto options = vondi::sessionContainerOptions();
        for (auto& o : overrides) options.overrides.push_back(std::move(o));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
    }
    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }
    template <typename P>
    void watch(const P& provider) {
        keep.push_back(container->listen(provider, [](const auto&) {}));
    }
    void expectSnoozedAWeekFromNow() {
        const auto stored = settle(prefs->getString("calibration_onboarding_snoozed_until"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(vondi::DateTime::parse(*stored).microsecondsSinceEpoch(),
                  vondi::DateTime::now().add(std::chrono::seconds(604800)).microsecondsSinceEpoch());
    }
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> out;
        for (const Json& record : records("error")) out.push_back(record.value("message", std::string()));
        return out;
    }

    std::shared_ptr<vondi::Preferences> prefs = vondi::Preferences::inMemory();
    Reply boardReply = Reply::json(200, Json{{"memories", Json::array()}});
    std::int64_t totalProducts = 3;
    int productFetches = 0;
    bool productsFail = false;
    std::vector<engine::Subscription> keep;
};

TEST_F(Calibration, SnoozeReadsTheStoredTimeAndTheSnoozeStoresAWeek) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool snoozed;
    } cases[] = {
        {"nothing stored", std::nullopt, false},
        {"not a date", "next tuesday", false},
        {"a minute ahead", vondi::DateTime::now().add(std::chrono::minutes(1)).toIso8601String(), true},
        {"a minute ago", vondi::DateTime::now().add(-std::chrono::minutes(1)).toIso8601String(), false},
        {"far future", "9999-12-31T23:59:59", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            settle(prefs->setString("calibration_onboarding_snoozed_until", *c.stored));
        } else {
            settle(prefs->remove("calibration_onboarding_snoozed_until"));
        }
        EXPECT_EQ(settle(container->refresh(calibrationOnboardingSnoozedProvider.future())), c.snoozed);
    }

    settle(prefs->remove("calibration_onboarding_snoozed_until"));
    watch(calibrationOnboardingSnoozedProvider);
    EXPECT_FALSE(settle(container->refresh(calibrationOnboardingSnoozedProvider.future())));
    engine::ListenerScope scope{*container};
    snoozeCalibrationOnboardingCard(scope.ref());
    EXPECT_TRUE(settle(container->read(calibrationOnboardingSnoozedProvider.future())));
    expectSnoozedAWeekFromNow();
}

TEST_F(Calibration, ASecondSnoozeEndsAWeekAfterItAndAFailedStoreKeepsTheCard) {
    watch(calibrationOnboardingSnoozedProvider);
    engine::ListenerScope scope{*container};
    snoozeCalibrationOnboardingCard(scope.ref());
    EXPECT_TRUE(settle(container->read(calibrationOnboardingSnoozedProvider.future())));
    clock->advance(std::chrono::hours(30));
    snoozeCalibrationOnboardingCard(scope.ref());
    EXPECT_TRUE(settle(container->read(calibrationOnboardingSnoozedProvider.future())));
    expectSnoozedAWeekFromNow();

    settle(prefs->remove("calibration_onboarding_snoozed_until"));
    EXPECT_FALSE(settle(container->refresh(calibrationOnboardingSnoozedProvider.future())));
    // A directory where the store's file should be: the write fails, and so
    // would the read of a refetch, so the card's state stays as it was.
    const auto dir = std::filesystem::temp_directory_path() / ("snooze-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir));
    snoozeCalibrationOnboardingCard(scope.ref());
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(settle(container->read(calibrationOnboardingSnoozedProvider.future())));
    const auto errors = errorMessages();
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.back().starts_with("snoozeCalibrationOnboardingCard: failed to persist snooze: ")) << errors.back();
    vondi::Preferences::setInstance(prefs);
    std::filesystem::remove_all(dir);
}

TEST_F(Calibration, BoardMemoriesAndTheReport) {
    signInAnn();
    boardReply = Reply::json(200, Json{{"memories", Json::array({Json{{"name", "CALIBRATION_REPORT"},
                                                                      {"content", "  \n \n"}},
                                                                 7,
                                                                 Json{{"name", "CALIBRATION_REPORT"},
                                                                      {"content", "# Rates"}}})}});
    watch(calibrationReportProvider);
    const auto memories = settle(container->read(calibrationBoardMemoriesProvider.future()));
    EXPECT_EQ(memories.size(), 2u);
    const auto report = settle(container->read(calibrationReportProvider.future()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->content, "# Rates");
    const auto sent = requests("GET", "/go-api/memories");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().queryValue("scope"), "board");
    EXPECT_EQ(sent.back().queryValue("category"), "rate-extraction");
    EXPECT_TRUE(errorMessages().empty());
}

TEST_F(Calibration, ABlankReportIsNoReport) {
    signInAnn();
    // ASCII white space, then the no-break and ideographic spaces and a line separator.
    for (const char* blank : {" \n\t ", "\u00a0 \u3000\u2028"}) {
        SCOPED_TRACE(blank);
        boardReply = Reply::json(200, Json{{"memories", Json::array({Json{{"name", "CALIBRATION_REPORT"},
                                                                          {"content", blank}}})}});
        container->invalidate(calibrationBoardMemoriesProvider);
        EXPECT_EQ(settle(container->read(calibrationReportProvider.future())), std::nullopt);
    }
}

TEST_F(Calibration, FailingBoardMemoriesAreLoggedAndPassedOn) {
    signInAnn();
    boardReply = Reply::text(500, "x");
    const std::string failure = failureOf(container->read(calibrationBoardMemoriesProvider.future()));
    EXPECT_NE(failure.find("Failed to fetch calibration board memories: 500 x"), std::string::npos) << failure;
    bool logged = false;
    for (const auto& message : errorMessages()) {
        logged = logged || message.starts_with("calibrationBoardMemories: error fetching board memories: ");
    }
    EXPECT_TRUE(logged);
}

TEST_F(Calibration, BoardMemoriesOfTheWrongShapeFailInsteadOfReadingAsNone) {
    signInAnn();
    for (const char* body : {"[]", R"({"memories": "x"})"}) {
        SCOPED_TRACE(body);
        boardReply = Reply::json(200, Json::parse(body));
        container->invalidate(calibrationBoardMemoriesProvider);
        auto logged = [this] {
            const auto errors = errorMessages();
            return std::count_if(errors.begin(), errors.end(), [](const std::string& message) {
                return message.starts_with("calibrationBoardMemories: error fetching board memories: ");
            });
        };
        const auto before = logged();
        (void)failureOf(container->read(calibrationBoardMemoriesProvider.future()));
        EXPECT_EQ(logged(), before + 1);
    }
}

TEST_F(Calibration, RateCountAsksForOneProductAndFollowsTheCounter) {
    EXPECT_EQ(settle(container->read(calibrationRateCountProvider.future())), 0);
    EXPECT_EQ(productFetches, 0);

    signInAnn();
    watch(calibrationRateCountProvider);
    EXPECT_EQ(settle(container->read(calibrationRateCountProvider.future())), 3);
    const auto sent = requests("GET", "/go-api/user-products");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("offset"), "0");
    EXPECT_EQ(sent[0].queryValue("limit"), "1");
    EXPECT_EQ(sent[0].queryValue("sort_by"), "name");
    EXPECT_EQ(sent[0].queryValue("sort_dir"), "asc");

    totalProducts = 5;
    container->read(userProductsVersionProvider.notifier())->increment();
    EXPECT_EQ(settle(container->read(calibrationRateCountProvider.future())), 5);
    EXPECT_EQ(productFetches, 2);
}

TEST_F(Calibration, RateCountFailsSignedInAndGivesZeroSignedOut) {
    signInAnn();
    productsFail = true;
    watch(calibrationRateCountProvider);
    (void)failureOf(container->read(calibrationRateCountProvider.future()));
    auto rateLogs = [this] {
        int n = 0;
        for (const auto& message : errorMessages()) n += message.starts_with("calibrationRateCount: error counting user products: ");
        return n;
    };
    EXPECT_EQ(rateLogs(), 1);
    const int fetches = productFetches;
    settle(auth()->signOut());
    EXPECT_EQ(settle(container->read(calibrationRateCountProvider.future())), 0);
    EXPECT_EQ(productFetches, fetches);
    EXPECT_EQ(rateLogs(), 1);
}

TEST_F(Calibration, RuleCountTakesTheScopeOfTheCompanyRole) {
    auto asked = std::make_shared<std::vector<vondi::MemoryScope>>();
    auto memories = [asked](engine::Ref&, const MemoryKey& query) -> engine::Future<std::vector<vondi::Memory>> {
        asked->push_back(query.scope);
        EXPECT_EQ(query.assessmentId, std::nullopt);
        return engine::makeReadyFuture(std::vector<vondi::Memory>{memo("QUILLORY", "ctx"),
                                                                  memo("CALIBRATION_REPORT", "r"),
                                                                  memo("memory-fingerprints", ""),
                                                                  memo("rate-calibration", ""),
                                                                  memo("Labour uplift", "10%"),
                                                                  memo("quillory", "lower case is a rule")});
    };
    struct Case {
        const char* name;
        vondi::UserRolePtr role;
        vondi::MemoryScope scope;
    } cases[] = {
        {"no company", nullptr, vondi::MemoryScope::user},
        {"company role", vondi::UserRole::fromJson(Json{{"id", "r1"}}), vondi::MemoryScope::company},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked->clear();
        restart({companyRoleProvider.overrideWithValue(c.role), memoriesProvider.overrideWith(memories)});
        signInAnn();
        EXPECT_EQ(settle(container->read(calibrationRuleCountProvider.future())), 2);
        EXPECT_EQ(*asked, std::vector<vondi::MemoryScope>{c.scope});
    }

    restart({companyRoleProvider.overrideWithValue(vondi::UserRolePtr()),
             memoriesProvider.overrideWith([](engine::Ref&, const MemoryKey&) {
                 return engine::makeReadyFuture(
                     std::vector<vondi::Memory>{memo("QUILLORY", ""), memo("CALIBRATION_REPORT", "r")});
             })});
    signInAnn();
    EXPECT_EQ(settle(container->read(calibrationRuleCountProvider.future())), 0);
}

TEST_F(Calibration, TheStageFollowsItsInputs) {
    restart({companyRoleProvider.overrideWithValue(vondi::UserRolePtr()),
             memoriesProvider.overrideWith([](engine::Ref&, const MemoryKey&) {
                 return engine::makeReadyFuture(std::vector<vondi::Memory>{});
             })});
    // Signed out: nothing to count, and nothing thrown at the shell.
    EXPECT_NO_THROW((void)container->read(calibrationStageProvider));
    signInAnn();
    watch(calibrationStageProvider);
    EXPECT_TRUE(testing_support::pumpUntil([&] {
        return container->read(calibrationStageProvider) == CalibrationStage::inProgress &&
               !container->read(calibrationRateCountProvider).isLoading();
    }));
    // A refetch keeps the stage while it runs.
    totalProducts = 0;
    container->read(userProductsVersionProvider.notifier())->increment();
    EXPECT_EQ(container->read(calibrationStageProvider), CalibrationStage::inProgress);
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return container->read(calibrationStageProvider) == CalibrationStage::notStarted; }));
}

}  // namespace

namespace {

TEST_F(Calibration, CountsWatchedWhileSignedOutAreTakenOnceSomeoneSignsIn) {
    totalProducts = 0;
    restart({companyRoleProvider.overrideWithValue(vondi::UserRolePtr()),
             memoriesProvider.overrideWith([](engine::Ref&, const MemoryKey&) {
                 return engine::makeReadyFuture(std::vector<vondi::Memory>{memo("Labour uplift", "10%")});
             })});
    watch(calibrationStageProvider);
    watch(calibrationRuleCountProvider);
    testing_support::pumpUntilIdle();
    signInAnn();
    EXPECT_TRUE(testing_support::pumpUntil([&] {
        const auto& rules = container->read(calibrationRuleCountProvider);
        return rules.hasValue() && rules.value() == 1;
    }));
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return container->read(calibrationStageProvider) == CalibrationStage::inProgress; }));
}

}  // namespace
