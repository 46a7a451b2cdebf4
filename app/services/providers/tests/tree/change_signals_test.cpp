// Change signals against a watched tree, list and files member: what each
// fetches again, and which counter it bumps, in which order.
#include "app/services/providers/tests/tree/tree_fixture.h"

#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "app/services/providers/change_signals.h"

#include <functional>

using namespace quillory;
using namespace tree_testing;

namespace {

// One snapshot of everything a signal can touch. The first three members count fetches or builds,
// the last three hold version counters. Tests subtract two snapshots, so totals left over from
// earlier steps cancel out.
struct Counts {
    std::size_t treeFetches = 0;
    int listBuilds = 0;
    int filesBuilds = 0;
    int lineItems = 0;
    int files = 0;
    int damageItems = 0;
    // The default comparison picks up a new member by itself, but PrintTo, operator- and the
    // positional lists in the tests must be extended by hand.
    bool operator==(const Counts&) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages. "files"
// is the number of builds and "files#" the version counter.
void PrintTo(const Counts& c, std::ostream* out) {
    *out << "{tree " << c.treeFetches << ", list " << c.listBuilds << ", files " << c.filesBuilds << ", lines "
         << c.lineItems << ", files# " << c.files << ", damage# " << c.damageItems << "}";
}

// The values are positional and must follow the order of the members. Pass the later snapshot
// first: treeFetches is unsigned and would wrap instead of going negative.
Counts operator-(const Counts& a, const Counts& b) {
    return {a.treeFetches - b.treeFetches, a.listBuilds - b.listBuilds, a.filesBuilds - b.filesBuilds,
            a.lineItems - b.lineItems,     a.files - b.files,           a.damageItems - b.damageItems};
}

// The list and files providers are replaced by stubs that count their builds, while the tree still
// goes through the fake backend and is counted by its requests.
class ChangeSignals : public TreeTest {
protected:
    // The override closures hold their own copies of these pointers, so a counter stays valid for
    // as long as a provider can still run its closure.
    std::shared_ptr<int> listBuilds = std::make_shared<int>(0);
    std::shared_ptr<int> filesBuilds = std::make_shared<int>(0);

    void SetUp() override {
        TreeTest::SetUp();
        trees["a1"] = treeReply({item("L")});
        extraOverrides.push_back(allAssessmentsProvider.overrideWith(
            [builds = listBuilds](engine::Ref&) -> engine::Future<std::vector<vondi::AssessmentPtr>> {
                // The body runs once per build, so this counts real rebuilds and not reads of a
                // cached value.
                ++*builds;
                co_return std::vector<vondi::AssessmentPtr>{};
            }));
        extraOverrides.push_back(assessmentFilesProvider.overrideWith(
            [builds = filesBuilds](engine::Ref&, const std::string&) -> engine::Future<AssessmentFilesData> {
                ++*builds;
                co_return AssessmentFilesData{};
            }));
    }

    // The build counts come from the pointers and not from the providers, because reading a stale
    // provider would rebuild it and change the number being measured.
    Counts counts() {
        return {requestCount("GET", "/go-api/assessments/a1/line-items-tree"),
                *listBuilds,
                *filesBuilds,
                c().read(lineItemsVersionProvider),
                c().read(filesVersionProvider),
                c().read(damageItemsVersionProvider)};
    }
    // The condition is never true, so each round pumps for the full 20 ms before the clock jumps
    // to its next timer. The loop ends early when no timer is left, and after five rounds at the
    // latest, so a longer chain of timers would not be finished.
    void settleRefetches() {
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
            if (!clock->advanceToNextTimer()) break;
        }
    }
};

// Each row sends one signal and compares the growth of all counters, so an extra fetch fails as
// surely as a missing one.
TEST_F(ChangeSignals, EachSignalRefetchesWhatItNamesAndBumpsItsCounter) {
    using Signal = std::function<void(const engine::Ref&)>;
    struct Row {
        std::string name;
        Signal signal;
        Counts expected;
    };
    // The order is tree fetches, list builds, files builds, then the line item, files and damage
    // versions. This row means one tree fetch and one bump of the line item version.
    const Counts tree{1, 0, 0, 1, 0, 0};
    const Counts treeAndList{1, 1, 0, 1, 0, 0};
    const Counts list{0, 1, 0, 1, 0, 0};
    const Counts counter{0, 0, 0, 1, 0, 0};
    const Counts files{0, 0, 1, 0, 1, 0};
    // Signals that take only a ref are passed as they are; the others are wrapped to fix the
    // assessment id. The widget variants must have the same effect as their plain twins. For an
    // entity change, "created", "updated" and "deleted" also refresh the list, while an empty or
    // other action refreshes only the tree.
    const std::vector<Row> rows = {
        {"notifyLineItemsChanged", [](const engine::Ref& r) { notifyLineItemsChanged(r, "a1"); }, tree},
        {"notifyLineItemsAndAssessmentListChanged",
         [](const engine::Ref& r) { notifyLineItemsAndAssessmentListChanged(r, "a1"); }, treeAndList},
        {"notifyLineItemsChangedWithoutTreeRefresh", notifyLineItemsChangedWithoutTreeRefresh, list},
        {"notifyLineItemsVersionChanged", notifyLineItemsVersionChanged, counter},
        {"notifyLineItemsChangedFromWidget", [](const engine::Ref& r) { notifyLineItemsChangedFromWidget(r, "a1"); },
         tree},
        {"notifyLineItemsAndAssessmentListChangedFromWidget",
         [](const engine::Ref& r) { notifyLineItemsAndAssessmentListChangedFromWidget(r, "a1"); }, treeAndList},
        {"notifyLineItemsChangedFromWidgetWithoutTreeRefresh", notifyLineItemsChangedFromWidgetWithoutTreeRefresh, list},
        {"notifyLineItemsVersionChangedFromWidget", notifyLineItemsVersionChangedFromWidget, counter},
        {"entity created", [](const engine::Ref& r) { notifyLineItemEntityChanged(r, "a1", "created"); }, treeAndList},
        {"entity updated", [](const engine::Ref& r) { notifyLineItemEntityChanged(r, "a1", "updated"); }, treeAndList},
        {"entity deleted", [](const engine::Ref& r) { notifyLineItemEntityChanged(r, "a1", "deleted"); }, treeAndList},
        {"entity with no action", [](const engine::Ref& r) { notifyLineItemEntityChanged(r, "a1", ""); }, tree},
        {"entity moved", [](const engine::Ref& r) { notifyLineItemEntityChanged(r, "a1", "moved"); }, tree},
        {"notifyFilesChanged", [](const engine::Ref& r) { notifyFilesChanged(r, "a1"); }, files},
        {"notifyFilesChangedFromWidget", [](const engine::Ref& r) { notifyFilesChangedFromWidget(r, "a1"); }, files},
        {"notifyDamageItemsChanged", notifyDamageItemsChanged, {0, 0, 0, 0, 0, 1}},
    };

    load("a1");
    // With a listener in place, an invalidated provider is rebuilt while things settle. Without
    // one it would wait for the next read and the row would show no build.
    watchers.push_back(c().listen(allAssessmentsProvider, [](const auto&) {}));
    watchers.push_back(c().listen(assessmentFilesProvider("a1"), [](const auto&) {}));
    engine::ListenerScope view(c());
    // The first loads must be over before the first snapshot, or they would be counted against the
    // first signal.
    settleRefetches();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Counts before = counts();
        row.signal(view.ref());
        // Settling again keeps the fetches started by this signal inside its own row.
        settleRefetches();
        EXPECT_EQ(counts() - before, row.expected);
    }
}

// A listener on the version reads the other providers at the moment of the bump. If the counter
// were bumped first, it would still find the old tree and list.
TEST_F(ChangeSignals, TheCounterComesLastAndEveryBumpNotifies) {
    load("a1");
    watchers.push_back(c().listen(allAssessmentsProvider, [](const auto&) {}));
    engine::ListenerScope view(c());
    settleRefetches();

    std::vector<std::string> seen;
    auto listener = c().listen(lineItemsVersionProvider, [&](const int& version) {
        const bool treeReloading = c().read(assessmentLineItemsProvider("a1")).isLoading();
        // The count is taken on both sides of the read, so a rise shows that the list was already
        // stale when the notification arrived.
        const int listBefore = *listBuilds;
        c().read(allAssessmentsProvider);  // a stale list rebuilds on this read
        seen.push_back(std::to_string(version) + (treeReloading ? " tree reloading" : " tree settled") +
                       (*listBuilds > listBefore ? ", list stale" : ", list fresh"));
    });
    notifyLineItemEntityChanged(view.ref(), "a1", "deleted");
    // Nothing settles between the two signals, so the tree is still reloading at the second bump.
    // The list is fresh by then because the first notification's read has rebuilt it.
    notifyLineItemsVersionChanged(view.ref());
    EXPECT_EQ(seen, (std::vector<std::string>{"1 tree reloading, list stale", "2 tree reloading, list fresh"}))
        << "two signals in a row: two bumps, two notifications";
}

// No tree is loaded in this test, so a request to the backend could only come from the counters
// themselves.
TEST_F(ChangeSignals, CountersLiveWithoutWatchersAndAloneFetchNothing) {
    engine::ListenerScope view(c());
    {
        // The watcher goes away at the end of this block. Settling afterwards gives a provider
        // without watchers the chance to be dropped, which would reset the count of 3.
        auto watcher = c().listen(damageItemsVersionProvider, [](const int&) {});
        for (int i = 0; i < 3; ++i) notifyDamageItemsChanged(view.ref());
    }
    settleRefetches();
    EXPECT_EQ(c().read(damageItemsVersionProvider), 3) << "kept when the last watcher left";

    std::vector<int> versions;
    for (int i = 0; i < 3; ++i) {
        notifyLineItemsVersionChanged(view.ref());
        // Read right after each signal with nobody listening, so the three values show that no
        // bump is merged or delayed.
        versions.push_back(c().read(lineItemsVersionProvider));
    }
    settleRefetches();
    EXPECT_EQ(versions, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(backend.requests().empty()) << "no tree was loaded, so none is fetched";
    EXPECT_EQ(*listBuilds, 0);
}

// The id holds a space to check that it is encoded as "%20" in the path. The two replies are used
// in order, so the second one can only be reached by a second fetch.
TEST_F(ChangeSignals, TheSummaryIsKeptUntilInvalidated) {
    backend.onSequence("GET", "/go-api/assessment/a%201/summary",
                       {Reply::json(200, Json::object({{"summary", "Roof leak"}})), Reply::empty(204)});
    {
        auto watcher = c().listen(assessmentSummaryProvider("a 1"), [](const auto&) {});
        const auto summary = settle(c().read(assessmentSummaryProvider("a 1").future()));
        // An assertion that stops the test, since the next line dereferences the optional.
        ASSERT_TRUE(summary.has_value());
        EXPECT_EQ(summary->summary, "Roof leak");
    }
    settleRefetches();
    EXPECT_TRUE(c().exists(assessmentSummaryProvider("a 1"))) << "kept with nobody watching";
    // This read comes from the kept value: the request count stays at 1 and the 204 is still
    // waiting.
    EXPECT_EQ(settle(c().read(assessmentSummaryProvider("a 1").future()))->summary, "Roof leak");
    EXPECT_EQ(requestCount("GET", "/go-api/assessment/a%201/summary"), 1u);

    // Invalidating drops the kept value, so the next read fetches again. The 204 gives an empty
    // optional and not an error or the old text.
    c().invalidate(assessmentSummaryProvider("a 1"));
    EXPECT_FALSE(settle(c().read(assessmentSummaryProvider("a 1").future())).has_value()) << "no summary on 204";
    EXPECT_EQ(requestCount("GET", "/go-api/assessment/a%201/summary"), 2u);
}

}  // namespace
