// Holders of one user's data across a change of the signed-in user: none of
// the previous user's data shows, the next user's loads, a reply for the
// previous user that was held across the switch never reaches the next
// user's state, and nothing is sent for any of them while signed out.
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/customer_quotes_providers.h"
#include "app/services/providers/dashboard_providers.h"
#include "app/services/providers/quote_requests_providers.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/properties_providers.h"
#include "app/services/providers/tests/lists/lists_fixture.h"
#include "app/services/providers/ticket_providers.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/settings/providers/account_company_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quillory;
using namespace quillory::lists_testing;

namespace {

// Two users share one backend here: Ann has two assessments and Bob one, and the stats and tickets
// routes answer by the subject of the request's token. Because the values differ (41 against 7,
// "ann-ticket" against "bob-ticket"), a leak from one user to the other shows up as a wrong id or
// number.
class UserChange : public ListsTest {
protected:
    // Token subjects such as "cognito-ann" whose stats and ticket requests are left unanswered.
    // The assessment listings are held through holdListingsFor instead, which is keyed by email,
    // so the two sets need different strings for the same person.
    std::set<std::string> holdSubjects;
    // Filled by record() with the ids of assessments, reports and tickets alike. One list is
    // enough because the checks look only at the "ann" prefix that Ann's test ids share.
    std::vector<std::string> seenIds;
    std::vector<std::int64_t> seenCounts;
    std::vector<std::int64_t> seenStats;

    void SetUp() override {
        // The base setup runs first, since the lines below add to the backend and the assessment
        // map it works with.
        ListsTest::SetUp();
        assessmentsOf["ann@example.com"] = {assessmentJson("ann-1", "SUCCEEDED", "2026-01-01T00:00:00Z", {"ann-rep"}),
                                            assessmentJson("ann-2", "DRAFT")};
        assessmentsOf["bob@example.com"] = {assessmentJson("bob-1")};
        // The set is looked up when a request arrives, not when the route is registered. A test
        // can therefore let Ann's first load through, add her subject, and have only the reload
        // held.
        backend.on("GET", "/go-api/dashboard/stats", [this](const LoggedRequest& request) {
            const std::string who = subjectOf(request.header("Authorization"));
            if (holdSubjects.count(who)) return Reply::never();
            return Reply::json(200, Json::object({{"assessmentsThisMonth", who == "cognito-ann" ? 41 : 7}}));
        });
        // One reply feeds two holders, the ticket list and the project-found flag. The flag is
        // true for Ann and false for Bob, so a flag carried over from Ann can be told apart from
        // Bob's own.
        backend.on("GET", "/go-api/tickets", [this](const LoggedRequest& request) {
            const std::string who = subjectOf(request.header("Authorization"));
            if (holdSubjects.count(who)) return Reply::never();
            const std::string id = who == "cognito-ann" ? "ann-ticket" : "bob-ticket";
            return Reply::json(200, Json::object({{"tickets", Json::array({Json::object({{"id", id}})})},
                                                  {"projectFound", who == "cognito-ann"}}));
        });
    }

    // Every state of the four holders from now on, as ids and numbers.
    void record() {
        // Each listener records a state whenever it has a value, even if that state is also
        // loading or failed, so old data kept beside a reload would be caught as well. The
        // subscriptions go into keep because dropping them would end the recording.
        keep.push_back(container->listen(assessmentControllerProvider, [this](const engine::AsyncValue<vondi::AssessmentState>& v) {
            if (const auto* state = v.valueOrNull()) {
                for (const auto& a : state->recentAssessments) seenIds.push_back(a->id);
                for (const auto& a : state->upcomingAssessments) seenIds.push_back(a->id);
                for (const auto& r : state->recentReports) seenIds.push_back(r->id);
            }
        }));
        keep.push_back(container->listen(assessmentTotalCountProvider, [this](const engine::AsyncValue<std::int64_t>& v) {
            if (const auto* count = v.valueOrNull()) seenCounts.push_back(*count);
        }));
        keep.push_back(container->listen(dashboardStatsProvider, [this](const engine::AsyncValue<DashboardStats>& v) {
            if (const auto* stats = v.valueOrNull()) seenStats.push_back(stats->assessmentsThisMonth);
        }));
        keep.push_back(container->listen(ticketProvider, [this](const engine::AsyncValue<std::vector<vondi::LineItemPtr>>& v) {
            if (const auto* tickets = v.valueOrNull()) {
                for (const auto& t : *tickets) seenIds.push_back(t->id);
            }
        }));
    }

    // True once the four holders have settled on Bob's data. Both isLoading and hasValue are
    // tested, since a reloading state may still carry a value. The emptiness and size tests come
    // before the [0] accesses and guard them, so that order has to stay.
    bool bobLoaded() {
        const auto& controller = container->read(assessmentControllerProvider);
        const auto& count = container->read(assessmentTotalCountProvider);
        const auto& stats = container->read(dashboardStatsProvider);
        const auto& tickets = container->read(ticketProvider);
        return !controller.isLoading() && controller.hasValue() && !controller.value().recentAssessments.empty() &&
               controller.value().recentAssessments[0]->id == "bob-1" && !count.isLoading() && count.hasValue() &&
               count.value() == 1 && !stats.isLoading() && stats.hasValue() && stats.value().assessmentsThisMonth == 7 &&
               !tickets.isLoading() && tickets.hasValue() && tickets.value().size() == 1 &&
               tickets.value()[0]->id == "bob-ticket";
    }
};

// Runs in three stages: Ann's data settles, two of her reloads are caught in flight while Bob
// signs in, and then those reloads are answered late. Bob's values must be the same before and
// after the late answers.
TEST_F(UserChange, NothingOfTheFirstUserShowsAndHeldRepliesForThemAreDropped) {
    signInAnn();
    watch(assessmentControllerProvider);
    watch(assessmentTotalCountProvider);
    watch(dashboardStatsProvider);
    watch(ticketProvider);
    watch(ticketProjectFoundProvider);
    // Waits for values that only Ann has, a count of 2 from her two assessments and a monthly
    // figure of 41, so the later checks have something real to find if it leaks.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& count = container->read(assessmentTotalCountProvider);
        const auto& stats = container->read(dashboardStatsProvider);
        const auto& tickets = container->read(ticketProvider);
        return container->read(assessmentControllerProvider).hasValue() && count.hasValue() && count.value() == 2 &&
               stats.hasValue() && stats.value().assessmentsThisMonth == 41 && tickets.hasValue() &&
               container->read(ticketProjectFoundProvider).hasValue();
    }));
    EXPECT_TRUE(container->read(ticketProjectFoundProvider).value());

    // Ann's reloads are held on the wire when Bob signs in (two at once: the
    // HTTP client opens two connections to a host).
    holdListingsFor.insert("ann@example.com");
    // The hold is set before these invalidations, so the first loads were answered and only the
    // reloads stay open.
    container->invalidate(assessmentControllerProvider);
    container->invalidate(assessmentTotalCountProvider);
    // Waiting until the backend has received both requests puts them on the wire before the
    // switch. Without this the switch could come first and there would be no late reply to drop.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));

    // Starts only after Ann's values have settled and just before the switch, because any Ann
    // value delivered to these listeners fails the checks at the end.
    record();
    switchTo("cognito-bob", "bob@example.com", "u-bob");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return bobLoaded(); }));
    // bobLoaded() does not cover this flag, so it may still be loading here. What it must not do
    // is show a value while loading, as that value would be Ann's true.
    EXPECT_FALSE(container->read(ticketProjectFoundProvider).isLoading() &&
                 container->read(ticketProjectFoundProvider).hasValue());

    // Both held requests get this same body. Its id starts with "ann", so the prefix check below
    // recognises it if it reaches a recorded state.
    backend.releasePending(Reply::json(200, Json::array({assessmentJson("ann-late")})));
    // The condition is never met, so each round pumps the loop until its 20 ms limit. That gives
    // the late replies time to arrive and do damage before the state is checked again.
    for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(bobLoaded());
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // test: "ann-late" gives 0 and fails, "bob-1" gives npos and passes.
    for (const auto& id : seenIds) EXPECT_EQ(id.rfind("ann", 0), std::string::npos) << id;
    for (auto count : seenCounts) EXPECT_NE(count, 2);
    for (auto stats : seenStats) EXPECT_NE(stats, 41);
    // Only now is the flag required to have settled. Waiting first keeps the check below from
    // reading a state that has no value yet.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        const auto& found = container->read(ticketProjectFoundProvider);
        return !found.isLoading() && found.hasValue();
    }));
    EXPECT_FALSE(container->read(ticketProjectFoundProvider).value());
}

// One user-scoped holder as the table sees it: what it shows for each user,
// and the text of whatever value of it can be read now.
struct Holder {
    std::string name;
    // The exact text expected once this user's data has settled. allShow() compares it for
    // equality, so it has to match what the row's text function makes of the backend's reply.
    std::string ann;
    std::string bob;
    // The provider's own type is hidden behind these functions, which lets holders of quite
    // different state types sit in one vector and be driven by the same loops.
    std::function<engine::Subscription(engine::ProviderContainer&, std::function<void(const std::string&)>)> listen;
    std::function<std::string(engine::ProviderContainer&)> shown;
    // For a holder that loads nothing itself: what a screen of the first user puts in it.
    std::function<void(engine::ProviderContainer&)> fill;
};

// Puts error, value and loading flag into one string, so a state equals its expected text only
// when it is settled and free of errors. A finished count reads "41", while the same value during
// a reload reads "41 (loading)" and does not match.
template <typename V>
std::string shownText(const engine::AsyncValue<V>& state, const std::function<std::string(const V&)>& text) {
    std::string out = state.hasError() ? "error: " + state.errorText() : "";
    // The value is added even after an error, because a failed reload can keep the earlier value
    // and that must be visible too.
    if (const V* value = state.valueOrNull()) out += text(*value);
    if (state.isLoading()) out += " (loading)";
    return out;
}

// Builds a row for a holder that loads its own data. Callers spell out P and V because V cannot be
// deduced from a lambda passed as a std::function. The provider and text function are captured by
// copy, as the row outlives this call.
template <typename P, typename V>
Holder holder(std::string name, std::string ann, std::string bob, P provider,
              std::function<std::string(const V&)> text) {
    // The last member is empty, which tells the test that this row needs no filling.
    return Holder{std::move(name), std::move(ann), std::move(bob),
                  [provider, text](engine::ProviderContainer& c, std::function<void(const std::string&)> seen) {
                      return c.listen(provider, [text, seen](const engine::AsyncValue<V>& state) {
                          seen(shownText(state, text));
                      });
                  },
                  [provider, text](engine::ProviderContainer& c) { return shownText(c.read(provider), text); },
                  nullptr};
}

// A holder of synchronous state that a screen fills: fillForAnn gives it Ann's
// data; for Bob it holds what it starts with.
template <typename P, typename S>
Holder filledHolder(std::string name, std::string ann, std::string bob, P provider,
                    std::function<void(S&)> fillForAnn, std::function<std::string(const S&)> text) {
    // The state here is a plain S rather than an AsyncValue, so the text has no error or loading
    // part.
    return Holder{std::move(name), std::move(ann), std::move(bob),
                  [provider, text](engine::ProviderContainer& c, std::function<void(const std::string&)> seen) {
                      return c.listen(provider, [text, seen](const S& state) { seen(text(state)); });
                  },
                  [provider, text](engine::ProviderContainer& c) { return text(c.read(provider)); },
                  [provider, fillForAnn](engine::ProviderContainer& c) {
                      // Works on a copy and hands the result to the notifier, so the change goes
                      // through setState() and listeners can hear of it.
                      S state = c.read(provider);
                      fillForAnn(state);
                      c.read(provider.notifier())->setState(std::move(state));
                  }};
}

// Sorting makes the text independent of the order in which a holder lists its records: "ann-2" and
// "ann-1" give "ann-1,ann-2" either way. An empty list gives an empty string.
template <typename T>
std::string sortedIds(const std::vector<std::shared_ptr<T>>& records) {
    std::vector<std::string> ids = idsOf(records);
    std::sort(ids.begin(), ids.end());
    std::string out;
    // The comma goes in only when something is already there, so the text has no leading
    // separator.
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

// Gives a null record a text of its own, which is also what the tender assessment row expects for
// Bob, whose state holds no assessment.
template <typename T>
std::string idOf(const std::shared_ptr<T>& record) {
    return record ? record->id : "none";
}

// The table of holders under test. A new holder of one user's data is covered by adding a row here
// and, if it loads from a new route, an answer for that route in UserScopeTable::SetUp(). Rows
// that take an assessment id use "as-1" for both users, so the signed-in user is the only thing
// that differs.
std::vector<Holder> userScopedHolders() {
    using vondi::PropertyPtr;
    using vondi::UserPtr;
    using vondi::UserRolePtr;
    using Properties = std::vector<PropertyPtr>;
    using Roles = std::vector<UserRolePtr>;
    using Assessments = std::vector<vondi::AssessmentPtr>;
    using Tickets = std::vector<vondi::LineItemPtr>;
    // The expected texts follow from the fixture. Ann's two assessments give a count of "2" and
    // "ann-1,ann-2" in the full list, while the controller's recent list is expected to show
    // "ann-1" without the draft "ann-2".
    return {
        holder<decltype(propertiesProvider), Properties>("properties", "ann-prop", "bob-prop", propertiesProvider,
                                                         sortedIds<vondi::Property>),
        holder<decltype(teamPropertiesProvider), Properties>("team properties", "ann-team-prop", "bob-team-prop",
                                                             teamPropertiesProvider, sortedIds<vondi::Property>),
        holder<decltype(companyProvider), UserPtr>("company", "ann-co", "bob-co", companyProvider, idOf<vondi::User>),
        holder<decltype(companyMembersProvider), Roles>("company members", "ann-co-member", "bob-co-member",
                                                        companyMembersProvider, sortedIds<vondi::UserRole>),
        holder<decltype(companyRoleProvider), UserRolePtr>("company role", "ann-role", "bob-role", companyRoleProvider,
                                                           idOf<vondi::UserRole>),
        holder<decltype(vondi::accountCompanyProvider), UserPtr>("account company", "ann-co", "bob-co",
                                                                 vondi::accountCompanyProvider, idOf<vondi::User>),
        holder<decltype(ticketProvider), Tickets>("tickets", "ann-ticket", "bob-ticket", ticketProvider,
                                                  sortedIds<vondi::LineItem>),
        holder<decltype(ticketProjectFoundProvider), bool>("ticket project", "found", "none", ticketProjectFoundProvider,
                                                           [](const bool& found) { return found ? "found" : "none"; }),
        holder<decltype(assessmentControllerProvider), vondi::AssessmentState>(
            "assessment controller", "ann-1", "bob-1", assessmentControllerProvider,
            [](const vondi::AssessmentState& state) { return sortedIds(state.recentAssessments); }),
        holder<decltype(assessmentTotalCountProvider), std::int64_t>(
            "assessment count", "2", "1", assessmentTotalCountProvider,
            [](const std::int64_t& count) { return std::to_string(count); }),
        holder<decltype(allAssessmentsProvider), Assessments>("all assessments", "ann-1,ann-2", "bob-1",
                                                              allAssessmentsProvider, sortedIds<vondi::Assessment>),
        holder<decltype(teamAssessmentsProvider), Assessments>("team assessments", "ann-team-1", "bob-team-1",
                                                               teamAssessmentsProvider, sortedIds<vondi::Assessment>),
        holder<decltype(dashboardStatsProvider), DashboardStats>(
            "dashboard stats", "41", "7", dashboardStatsProvider,
            [](const DashboardStats& stats) { return std::to_string(stats.assessmentsThisMonth); }),
        holder<decltype(dashboardWorkingHoursProvider), DashboardWorkingHours>(
            "working hours", "12", "3", dashboardWorkingHoursProvider, [](const DashboardWorkingHours& hours) {
                // The cast drops the fraction, so the 12.5 hours sent for Ann read "12" and Bob's
                // 3.0 reads "3".
                return std::to_string(static_cast<int>(hours.workingHoursThisMonth));
            }),
        holder<decltype(assessmentLineItemsProvider("as-1")), LineItemsGroupedData>(
            "line-item tree", "ann-item", "bob-item", assessmentLineItemsProvider("as-1"),
            [](const LineItemsGroupedData& tree) { return sortedIds(tree.allItems); }),
        holder<decltype(customerQuotesProvider("as-1")), std::vector<CustomerQuoteSummary>>(
            "customer quotes", "ann-quote", "bob-quote", customerQuotesProvider("as-1"),
            [](const std::vector<CustomerQuoteSummary>& quotes) {
                // These summaries are held by value, so sortedIds(), which takes shared pointers,
                // does not fit. Joining without a separator is enough as the backend sends one
                // quote for each user.
                std::string out;
                for (const auto& quote : quotes) out += quote.id;
                return out;
            }),
        holder<decltype(quoteRequestsProvider("as-1")), std::vector<vondi::QuoteRequestSummary>>(
            "quote requests", "ann-request", "bob-request", quoteRequestsProvider("as-1"),
            [](const std::vector<vondi::QuoteRequestSummary>& requests) {
                // Plain joining works here for the same reason: a single request summary comes
                // back for each user.
                std::string out;
                for (const auto& request : requests) out += request.id;
                return out;
            }),
        filledHolder<decltype(assessmentDetailControllerProvider("as-1")), AssessmentDetailState>(
            "assessment detail", "ann-photo", "", assessmentDetailControllerProvider("as-1"),
            [](AssessmentDetailState& state) { state.images = {std::make_shared<vondi::AssessmentImage>("ann-photo")}; },
            [](const AssessmentDetailState& state) { return sortedIds(state.images); }),
        filledHolder<decltype(tenderAssessmentControllerProvider("as-1")), TenderAssessmentState>(
            "tender assessment", "ann-tender", "none", tenderAssessmentControllerProvider("as-1"),
            [](TenderAssessmentState& state) { state.assessment = vondi::Assessment::fromJson(assessmentJson("ann-tender")); },
            [](const TenderAssessmentState& state) { return idOf(state.assessment); }),
    };
}

// Every route behind the table answers for the user whose token it carries.
class UserScopeTable : public UserChange {
protected:
    // Built together with the fixture, before SetUp() has run. That works because a row stores
    // only providers and functions and is given the container at each call.
    std::vector<Holder> holders = userScopedHolders();

    // Whoever is not Ann counts as Bob, including a request whose token is missing or unknown.
    static std::string userOf(const LoggedRequest& request) {
        return subjectOf(request.header("Authorization")) == "cognito-ann" ? "ann" : "bob";
    }

    void SetUp() override {
        // Brings in the stats and tickets routes and the assessment listings, which the table
        // relies on as well.
        UserChange::SetUp();
        // Wraps one record the way the property routes send it, inside a user role under the given
        // key. For "ann-prop" the role gets the id "ann-prop-role" and the property inside keeps
        // "ann-prop".
        auto roles = [](const std::string& key, const std::string& id) {
            return Json::object({{"userRoles", Json::array({Json::object({{"id", id + "-role"}, {key, Json::object({{"id", id}})}})})}});
        };
        backend.on("GET", "/go-api/properties", [roles](const LoggedRequest& request) {
            return Reply::json(200, roles("property", userOf(request) + "-prop"));
        });
        backend.on("GET", "/go-api/properties/team", [roles](const LoggedRequest& request) {
            return Reply::json(200, roles("property", userOf(request) + "-team-prop"));
        });
        // One reply serves several rows: the role's id is "ann-role" for Ann and the company
        // inside it is "ann-co", so role and company can be told apart.
        backend.on("GET", "/go-api/companies", [](const LoggedRequest& request) {
            const std::string who = userOf(request);
            return Reply::json(200, Json::object({{"userRoles", Json::array({Json::object(
                                                                   {{"id", who + "-role"},
                                                                    {"entity", Json::object({{"id", who + "-co"},
                                                                                             {"userType", "COMPANY"}})}})})}}));
        });
        // The answer is built from the company id in the path, not from the token. "ann-co" gives
        // "ann-co-member", so the members row shows Bob's text only if the holder asked with Bob's
        // company id.
        backend.on("GET", "/go-api/companies/:id/members", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"userRoles", Json::array({Json::object(
                                                                   {{"id", request.params.at("id") + "-member"}})})}}));
        });
        backend.on("POST", "/go-api/assessments/team", [](const LoggedRequest& request) {
            return Reply::json(200, Json::array({assessmentJson(userOf(request) + "-team-1")}));
        });
        backend.on("GET", "/go-api/dashboard/working-hours", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"workingHoursThisMonth", userOf(request) == "ann" ? 12.5 : 3.0}}));
        });
        // The id in the path is ignored and the token decides, so the same "as-1" yields
        // "ann-item" or "bob-item".
        backend.on("GET", "/go-api/assessments/:id/line-items-tree", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"allItems", Json::array({Json::object({{"id", userOf(request) + "-item"}})})}}));
        });
        backend.on("GET", "/go-api/assessments/:id/customer-quotes", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"customerQuotes", Json::array({Json::object({{"id", userOf(request) + "-quote"}})})}}));
        });
        backend.on("GET", "/go-api/assessments/:id/quote-requests", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"quoteRequests", Json::array({Json::object({{"id", userOf(request) + "-request"}})})}}));
        });
    }

    // Subscribes to each row in table order, so subscription i belongs to holders[i], which the
    // switch test relies on. Without a list the listeners record nothing. With one, only its
    // address is captured, so the list must outlive the subscriptions.
    std::vector<engine::Subscription> listenAll(std::vector<std::string>* seen = nullptr) {
        std::vector<engine::Subscription> subscriptions;
        for (const auto& h : holders) {
            subscriptions.push_back(h.listen(*container, [seen, name = h.name](const std::string& text) {
                if (seen) seen->push_back(name + ": " + text);
            }));
        }
        return subscriptions;
    }

    // Takes a pointer to member to pick the column, &Holder::ann or &Holder::bob, and stops at the
    // first row that differs. As the comparison is exact, a row that is still loading or has
    // failed counts as not showing the user.
    bool allShow(const std::string Holder::*user) {
        for (const auto& h : holders) {
            if (h.shown(*container) != h.*user) return false;
        }
        return true;
    }
};

// Takes the whole table through Ann signed in, a switch to Bob with two of her requests open, her
// late replies, and finally signing out. The request log is checked along with the state, since a
// leak can also lie in what is sent.
TEST_F(UserScopeTable, ASwitchLeavesNothingOfTheFirstUserAndSigningOutSendsNothing) {
    // Replaces the records set by the base fixture with the two that the table's expected texts
    // are written for.
    assessmentsOf["ann@example.com"] = {assessmentJson("ann-1"), assessmentJson("ann-2", "DRAFT")};
    signInAnn();
    auto annListeners = listenAll();
    for (const auto& h : holders) {
        // An empty std::function tests as false, so rows that load their own data are skipped.
        if (h.fill) h.fill(*container);
    }
    // The streamed lambda runs only if the assertion fails, and then lists what each row shows,
    // which tells which holder did not settle.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return allShow(&Holder::ann); })) << [&] {
        std::string out;
        for (const auto& h : holders) out += h.name + ": " + h.shown(*container) + "\n";
        return out;
    }();

    // Two of Ann's reloads are on the wire when Bob signs in.
    holdSubjects.insert("cognito-ann");
    // Her subject is on hold by now, so these two reloads stay open while the rest of the table
    // keeps its settled values.
    container->invalidate(ticketProvider);
    container->invalidate(dashboardStatsProvider);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 2; }));
    // Marks the log after both held requests have arrived. They rightly carry Ann's token, and
    // starting behind them keeps them out of the check further down.
    const std::size_t sentBeforeSwitch = backend.requests().size();

    switchTo("cognito-bob", "bob@example.com", "u-bob");
    // Looks at the table before Bob's listeners are attached. Ann's subscriptions must have ended,
    // and the text must not begin with hers. The prefix test matters here: a kept "41 (loading)"
    // is not equal to "41" but still starts with it.
    for (std::size_t i = 0; i < holders.size(); ++i) {
        EXPECT_FALSE(annListeners[i].active()) << holders[i].name;
        EXPECT_EQ(holders[i].shown(*container).rfind(holders[i].ann, 0), std::string::npos) << holders[i].name;
    }
    // Declared before bobListeners, so it is destroyed after them and the address held by the
    // listeners stays valid.
    std::vector<std::string> seen;
    auto bobListeners = listenAll(&seen);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return allShow(&Holder::bob); }));

    // Ann's late replies reach nothing.
    backend.releasePending(Reply::json(200, Json::object({{"tickets", Json::array({Json::object({{"id", "ann-late"}})})},
                                                          {"assessmentsThisMonth", 99}})));
    for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(allShow(&Holder::bob));
    // The search covers the whole text, which includes the row's name. A holder whose name
    // contains "ann", as in "planned", would fail here without a leak. The number 99 appears only
    // in the late reply, so finding it points straight at that reply.
    for (const auto& text : seen) {
        EXPECT_EQ(text.find("ann"), std::string::npos) << text;
        EXPECT_EQ(text.find("99"), std::string::npos) << text;
    }
    const auto& sent = backend.requests();
    for (std::size_t i = sentBeforeSwitch; i < sent.size(); ++i) {
        const LoggedRequest& request = sent[i];
        EXPECT_NE(subjectOf(request.header("Authorization")), "cognito-ann") << request.method << " " << request.path;
        // A request can carry Bob's token and still ask for Ann's data, for example the members of
        // "ann-co". Path, query and body are therefore searched for her ids too.
        EXPECT_EQ((request.path + "?" + request.rawQuery + " " + request.body).find("ann"), std::string::npos)
            << request.method << " " << request.path;
    }

    // Signed out: every holder fails at once, and nothing goes out for any of them.
    settle(auth()->signOut());
    // Dropping Bob's subscriptions first leaves the reads below as the only thing that asks the
    // holders for data.
    bobListeners.clear();
    // Counted after sign-out has settled, so requests made by signing out itself do not count
    // against the holders.
    const std::size_t sentWhileSignedIn = backend.requests().size();
    // Reading is what could set off a load, so each row is read once. The error has to come from
    // the read itself, not from a later state.
    for (const auto& h : holders) EXPECT_THROW(h.shown(*container), engine::SignedOutError) << h.name;
    // A request sent by mistake needs time to reach the backend, so the loop is pumped before the
    // log is compared.
    for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    for (std::size_t i = sentWhileSignedIn; i < backend.requests().size(); ++i) {
        ADD_FAILURE() << "sent while signed out: " << backend.requests()[i].method << " " << backend.requests()[i].path;
    }
}

}  // namespace
