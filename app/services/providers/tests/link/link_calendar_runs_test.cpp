// The working calendar, integration import runs, the followed-runs map, the
// enabled instances and the import defaults.
#include "app/services/providers/integration_import_run_provider.h"
#include "app/services/providers/working_calendar_provider.h"

#include "app/services/providers/company_providers.h"
#include "app/services/providers/tests/files/files_fixture.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/utils/money.h"

#include <gtest/gtest.h>

namespace quillory::link_calendar_tests {
namespace {

using namespace quillory::files_testing;

using ImportRun = vondi::IntegrationImportRun;

Json runReply(const std::string& id, std::optional<std::string> status) {
    Json run = Json::object({{"id", id}, {"total", 4}, {"done", 1}});
    if (status) run["status"] = *status;
    return run;
}

class WorkingCalendar : public SignedInTest {
protected:
    AssessmentWorkingCalendar load(const std::string& id) {
        return settle(container->read(assessmentWorkingCalendarProvider(id).future()));
    }
};

TEST_F(WorkingCalendar, ReadsTheReplyAndListsUpcomingHolidaysInDateOrder) {
    signInAnn();
    Json reply = Json::object(
        {{"linkedProjectId", "p1"}, {"country", "NZ"}, {"subdivision", "AUK"}, {"timezone", "Pacific/Auckland"},
         {"holidayStatus", "OK"}, {"workingDays", Json::array({1, 2, 3, 4, 5})}, {"source", "nager"},
         {"publicHolidays",
          Json::array({Json::object({{"date", "2026-01-01"}, {"name", "New Year"}, {"observed", true}}),
                       Json::object({{"date", "2025-12-25T00:00:00"}, {"name", "Christmas"}, {"observed", "yes"}}),
                       Json::object({{"date", "2025-12-24"}, {"localName", "Eve"}}),
                       Json::object({{"date", "someday"}, {"name", "Odd"}})})}});
    // The id is one path segment, "/" included.
    backend.on("GET", "/go-api/assessments/a%2Fb/working-calendar", Reply::json(200, reply));
    auto calendar = load("a/b");
    EXPECT_EQ(calendar.linkedProjectId, "p1");
    EXPECT_EQ(calendar.timezone, "Pacific/Auckland");
    EXPECT_EQ(calendar.holidayStatus, HolidayStatus::notConfigured);
    ASSERT_EQ(calendar.publicHolidays.size(), 4u);
    EXPECT_TRUE(calendar.publicHolidays[0].observed);
    EXPECT_FALSE(calendar.publicHolidays[1].observed);
    EXPECT_EQ(calendar.publicHolidays[2].localName, "Eve");

    std::vector<std::string> upcoming;
    for (const auto& holiday : calendar.upcomingHolidays(vondi::DateTime::local(2025, 12, 25, 18))) {
        upcoming.push_back(holiday.date);
    }
    // An unreadable date keeps its text and compares as text.
    EXPECT_EQ(upcoming, (std::vector<std::string>{"2025-12-25", "2026-01-01", "someday"}));
    EXPECT_EQ(requests("GET", "/go-api/assessments/a%2Fb/working-calendar").size(), 1u);

    EXPECT_EQ(holidayStatusFromText("ok"), HolidayStatus::ok);
    EXPECT_EQ(holidayStatusFromText("stale"), HolidayStatus::stale);
    EXPECT_EQ(holidayStatusFromText("unavailable"), HolidayStatus::unavailable);
    EXPECT_EQ(AssessmentWorkingCalendar::fromJson(Json::object()).holidayStatus, HolidayStatus::notConfigured);
}

TEST_F(WorkingCalendar, MalformedRepliesPutTheProviderInError) {
    signInAnn();
    struct Case {
        const char* id;
        Reply reply;
    };
    const std::vector<Case> cases = {
        {"empty", Reply::empty(200)},
        {"list", Reply::json(200, Json::array())},
        {"holiday", Reply::json(200, Json::object({{"publicHolidays", Json::array({"2025-12-25"})}}))},
        {"days", Reply::json(200, Json::object({{"workingDays", Json::array({"Mon"})}}))},
        {"source", Reply::json(200, Json::object({{"source", 3}}))},
        {"refused", Reply::json(403, Json::object({{"error", "no"}}))},
    };
    for (const auto& c : cases) {
        backend.on("GET", std::string("/go-api/assessments/") + c.id + "/working-calendar", c.reply);
        EXPECT_NE(failureOf(container->read(assessmentWorkingCalendarProvider(c.id).future())), "<no failure>")
            << c.id;
    }
}

class ImportRuns : public SignedInTest {
protected:
    const IntegrationImportRunKey key{"fergus", "r1"};
    const std::string path = "/go-api/integrations/fergus/import/r1";
    // Each value the provider delivered: status (or the error) and when.
    std::vector<std::pair<std::string, engine::Duration>> seen;

    void follow() {
        keep.push_back(container->listen(integrationImportRunProvider(key), [this](const engine::AsyncValue<ImportRun>& v) {
            if (v.isLoading()) return;
            seen.emplace_back(v.hasError() ? "error" : v.value().status, clock->monotonicNow());
        }));
    }
    std::shared_ptr<IntegrationImportRunNotifier> notifier() {
        return container->read(integrationImportRunProvider(key).notifier());
    }
    void advance(int seconds) {
        clock->advance(engine::seconds(seconds));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(ImportRuns, AnActiveRunIsReadEveryTwoSecondsUntilItEnds) {
    signInAnn();
    backend.onSequence("GET", path,
                       {Reply::json(200, runReply("r1", "QUEUED")), Reply::json(200, runReply("r1", std::nullopt)),
                        Reply::json(200, runReply("r1", "RUNNING")), Reply::json(200, runReply("r1", "FAILED"))});
    follow();
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    const auto start = clock->monotonicNow();
    for (int i = 0; i < 3; ++i) {
        advance(1);
        EXPECT_EQ(seen.size(), std::size_t(i + 1));
        advance(1);
        ASSERT_TRUE(pumpUntil([&] { return seen.size() == std::size_t(i + 2); })) << i;
    }
    std::vector<std::string> statuses;
    for (const auto& [status, at] : seen) statuses.push_back(status);
    // A snapshot without a status counts as queued and keeps the reads going.
    EXPECT_EQ(statuses, (std::vector<std::string>{"QUEUED", "QUEUED", "RUNNING", "FAILED"}));
    EXPECT_EQ(seen.back().second - start, engine::seconds(6));
    EXPECT_TRUE(notifier()->ended());
    advance(30);
    EXPECT_EQ(requests("GET", path).size(), 4u);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(ImportRuns, AnEndedRunIsReadOnce) {
    signInAnn();
    backend.on("GET", path, Reply::json(200, runReply("r1", "COMPLETED")));
    follow();
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(notifier()->ended());
    advance(30);
    EXPECT_EQ(requests("GET", path).size(), 1u);
    EXPECT_EQ(seen.front().first, "COMPLETED");
}

TEST_F(ImportRuns, AFailedReadEndsTheRunKeepingTheLastSnapshot) {
    signInAnn();
    backend.onSequence("GET", path, {Reply::json(200, runReply("r1", "RUNNING")), Reply::json(400, Json::object())});
    follow();
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    advance(2);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back().first, "error");
    const auto& state = container->read(integrationImportRunProvider(key));
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(state.value().status, "RUNNING");
    advance(30);
    EXPECT_EQ(requests("GET", path).size(), 2u);
}

TEST_F(ImportRuns, DisposalDuringARequestEmitsNothingMore) {
    signInAnn();
    backend.onSequence("GET", path, {Reply::json(200, runReply("r1", "RUNNING")), Reply::never()});
    follow();
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    advance(2);
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    keep.clear();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(container->exists(integrationImportRunProvider(key)));
    backend.releasePending(Reply::json(200, runReply("r1", "RUNNING")));
    advance(30);
    EXPECT_EQ(requests("GET", path).size(), 2u);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ImportRuns, TheServiceFailsOnAnEmptyBody) {
    signInAnn();
    backend.on("GET", "/go-api/integrations/xero/import/r%2F2", Reply::empty(200));
    auto service = settle(container->read(vondi::integrationsServiceProvider.future()));
    EXPECT_NE(failureOf(service->integrationImportRun("xero", "r/2")), "<no failure>");
    EXPECT_EQ(requests("GET", "/go-api/integrations/xero/import/r%2F2").size(), 1u);

    auto run = ImportRun::fromJson(Json::object({{"id", "r"}, {"lastError", ""}, {"cancelRequested", true},
                                           {"results", Json::array({Json::object({{"itemId", "j1"}})})}}));
    EXPECT_EQ(run.status, "QUEUED");
    EXPECT_TRUE(run.isActive());
    EXPECT_FALSE(run.lastError);
    EXPECT_TRUE(run.cancelRequested);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].outcome, "skipped");
    EXPECT_THROW(ImportRun::fromJson(Json::object({{"id", "r"}, {"total", 1.5}})), vondi::TypeError);
    EXPECT_THROW(ImportRun::fromJson(Json::object({{"status", "RUNNING"}})), vondi::TypeError);
}

TEST_F(ImportRuns, FollowedRunsAndEnabledInstances) {
    // The integrations belong to the signed-in user.
    signInAnn();
    auto runs = container->read(activeIntegrationImportRunsProvider.notifier());
    int changes = 0;
    keep.push_back(container->listen(activeIntegrationImportRunsProvider, [&](const auto&) { ++changes; }));
    runs->follow("fergus", "r1");
    runs->follow("fergus", "r2");
    runs->follow("primeeco", "r3");
    runs->clear("xero");
    EXPECT_EQ(runs->state(), (std::map<std::string, std::string>{{"fergus", "r2"}, {"primeeco", "r3"}}));
    EXPECT_EQ(changes, 4);
    runs->clear("primeeco");
    EXPECT_EQ(runs->state().size(), 1u);

    auto instance = [](std::string instanceId, bool enabled) {
        return vondi::IntegrationPtr(vondi::FergusIntegration::fromSettings(vondi::integrationSettingsFromJson(
            vondi::Json::object({{"instanceId", instanceId}, {"isEnabled", enabled}}), "fergus")));
    };
    std::vector<std::string> seenIds;
    keep.push_back(container->listen(
        enabledIntegrationInstancesProvider("fergus"),
        [&](const std::vector<vondi::IntegrationPtr>& list) {
            seenIds.clear();
            for (const auto& i : list) seenIds.push_back(i->instanceId());
        },
        {.fireImmediately = true}));
    EXPECT_TRUE(seenIds.empty());
    vondi::IntegrationsState state;
    state.integrations["fergus"] = {instance("a", true), instance("b", false), instance("c", true)};
    container->read(vondi::integrationsControllerProvider.notifier())->setState(state);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(seenIds, (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(container->read(enabledIntegrationInstancesProvider("xero")).empty());
}

class ImportDefaults : public SignedInTest {
protected:
    void serveCompany(std::optional<std::string> country) {
        Json company = Json::object({{"id", "co-1"}, {"email", "office@example.com"}, {"userType", "COMPANY"}});
        if (country) company["country"] = *country;
        backend.on("GET", "/go-api/companies",
                   Reply::json(200, Json::object({{"userRoles", Json::array({Json::object(
                                                                     {{"id", "role-1"}, {"entity", company}})})}})));
    }
    Json defaults() {
        auto value = settle(container->read(importAssessmentDefaultsProvider.future()));
        return value;
    }
};

TEST_F(ImportDefaults, TheCountryIsTheCompanysThenTheUsersThenNewZealand) {
    knownUsers["ann@example.com"]["country"] = "AU";
    signInAnn();
    serveCompany(std::string(""));
    backend.on("GET", "/go-api/default-configs/AU",
               Reply::json(200, Json::object({{"id", "d-au"}, {"country", "AU"}, {"labourRate", 80},
                                              {"currency", "AUD"}, {"taxName", "GST"}})));
    watch(companyProvider);
    ASSERT_TRUE(pumpUntil([&] { return !container->read(companyProvider).isLoading(); }));
    Json au = defaults();
    EXPECT_EQ(au["country"], "AU");
    EXPECT_EQ(au["labourRate"].get<double>(), 80.0);
    EXPECT_EQ(au["taxName"], "GST");
    EXPECT_EQ(au["currency"], "AUD");
    std::vector<std::string> keys;
    for (const auto& entry : au.items()) keys.push_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"labourRate", "materialRate", "marginRate", "taxRate", "taxName",
                                              "currency", "currencySymbol", "unitSystem", "country"}));
}

TEST_F(ImportDefaults, WithoutAnyCountryTheDefaultsAreNewZealands) {
    signInAnn();
    backend.on("GET", "/go-api/default-configs/NZ", Reply::json(404, Json::object({{"error", "none"}})));
    Json nz = defaults();
    EXPECT_EQ(nz["country"], "NZ");
    EXPECT_EQ(nz["labourRate"].get<double>(), 50.0);
    EXPECT_EQ(nz["taxRate"].get<double>(), 0.15);
    EXPECT_EQ(nz["currency"], "NZD");
    EXPECT_EQ(nz["currencySymbol"], vondi::currencySymbolForCode(std::string("NZD")).value_or("$"));
    EXPECT_EQ(nz["unitSystem"], "metric");
    EXPECT_EQ(requests("GET", "/go-api/default-configs/NZ").size(), 1u);
}

TEST_F(ImportDefaults, AProjectsTaskListIsKeptUntilInvalidated) {
    signInAnn();
    backend.onSequence("GET", "/go-api/pm/projects/p%201/issues",
                       {Reply::json(200, Json::array({Json::object({{"id", "t1"}, {"name", "Frame"}})})),
                        Reply::json(200, Json::array({Json::object({{"id", "t1"}}), Json::object({{"id", "t2"}})}))});
    backend.on("GET", "/go-api/pm/projects/p2/issues", Reply::json(200, Json::object()));
    auto tasks = settle(container->read(vondi::issueProvider("p 1").future()));
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->id, "t1");
    EXPECT_EQ(settle(container->read(vondi::issueProvider("p 1").future())).size(), 1u);
    container->invalidate(vondi::issueProvider("p 1"));
    EXPECT_EQ(settle(container->read(vondi::issueProvider("p 1").future())).size(), 2u);
    EXPECT_NE(failureOf(container->read(vondi::issueProvider("p2").future())), "<no failure>");
}

}  // namespace
}  // namespace quillory::link_calendar_tests
