// The measurement update batch: staging, withdrawing, skipping and discarding
// through the container, the pending quantity updates of a line-item tree and
// the instruction text for the agent.
#include "app/services/providers/measurement_update_batch_provider.h"

#include "app/services/api/assessment_measurements_api.h"
#include "testing/locales.h"
#include "testing/loop.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

// Named, so its helpers meet no other file's in a unity batch.
namespace measurement_batch_test {

using namespace quillory;
using Kind = MeasurementBatchChangeKind;

namespace {

MeasurementBatchChange change(Kind kind, std::string measurementId, std::string lineItemId, std::string label = {}) {
    return {.kind = kind,
            .measurementId = std::move(measurementId),
            .lineItemId = std::move(lineItemId),
            .markId = kind == Kind::quantity ? std::nullopt : std::optional<std::string>("0xmark"),
            .measurementLabel = std::move(label)};
}

// Keys in order, each with its label: the label tells which copy was kept.
std::vector<std::string> staged(const MeasurementBatchState& state) {
    std::vector<std::string> out;
    for (const auto& c : state.linkChanges) out.push_back(c.key() + " " + c.measurementLabel);
    return out;
}

using Op = std::function<void(MeasurementUpdateBatchNotifier&)>;
Op stage(MeasurementBatchChange c) {
    return [c](MeasurementUpdateBatchNotifier& n) { n.stage(c); };
}
Op withdraw(std::string key) {
    return [key](MeasurementUpdateBatchNotifier& n) { n.withdraw(key); };
}
Op withdrawAll(std::vector<std::string> keys) {
    return [keys](MeasurementUpdateBatchNotifier& n) { n.withdrawAll(keys); };
}
Op skip(std::string id, bool flag) {
    return [id, flag](MeasurementUpdateBatchNotifier& n) { n.setQuantitySkipped(id, flag); };
}
Op discard(std::vector<std::string> ids) {
    return [ids](MeasurementUpdateBatchNotifier& n) { n.discard(ids); };
}

class MeasurementUpdateBatchTest : public ::testing::Test {
protected:
    void SetUp() override { container.setUserScope("ann"); }
    void TearDown() override {
        container.dispose();
        testing_support::pumpUntilIdle();
    }
    std::shared_ptr<MeasurementUpdateBatchNotifier> batch(const std::string& assessmentId = "a1") {
        return container.read(measurementUpdateBatchProvider(assessmentId).notifier());
    }
    MeasurementBatchState state(const std::string& assessmentId = "a1") {
        return container.read(measurementUpdateBatchProvider(assessmentId));
    }

    engine::ProviderContainer container;
};

}  // namespace

TEST_F(MeasurementUpdateBatchTest, OperationSequencesLeaveTheWholeState) {
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> staged;
        std::set<std::string> skipped;
    };
    const std::vector<Case> cases = {
        {"a link then its unlink cancel",
         {stage(change(Kind::link, "m1", "li1", "A")), stage(change(Kind::unlink, "m1", "li1", "B"))},
         {},
         {}},
        {"an unlink then its link cancel, others stay",
         {stage(change(Kind::link, "m2", "li1", "X")), stage(change(Kind::unlink, "m1", "li1", "A")),
          stage(change(Kind::link, "m1", "li1", "B"))},
         {"link:m2:li1 X"},
         {}},
        {"the inverse of another pair does not cancel",
         {stage(change(Kind::link, "m1", "li1", "A")), stage(change(Kind::unlink, "m1", "li2", "B"))},
         {"link:m1:li1 A", "unlink:m1:li2 B"},
         {}},
        {"the same link twice is one, moved to the end",
         {stage(change(Kind::link, "m1", "li1", "A")), stage(change(Kind::link, "m2", "li1", "X")),
          stage(change(Kind::link, "m1", "li1", "A2"))},
         {"link:m2:li1 X", "link:m1:li1 A2"},
         {}},
        {"a quantity change staged changes nothing",
         {stage(change(Kind::unlink, "m1", "li1", "A")), stage(change(Kind::quantity, "m1", "li1", "Q"))},
         {"unlink:m1:li1 A"},
         {}},
        {"withdrawing keys not staged changes nothing",
         {stage(change(Kind::link, "m1", "li1", "A")), skip("li9", true),
          withdrawAll({"unlink:m1:li1", "link:m1:li2", "quantity:m1:li1", ""})},
         {"link:m1:li1 A"},
         {"li9"}},
        {"withdraw keeps the order of the rest and the skipped set",
         {stage(change(Kind::link, "m1", "li1", "A")), stage(change(Kind::unlink, "m2", "li1", "B")),
          stage(change(Kind::link, "m3", "li1", "C")), skip("li1", true), withdraw("unlink:m2:li1")},
         {"link:m1:li1 A", "link:m3:li1 C"},
         {"li1"}},
        {"withdrawAll drops every given key",
         {stage(change(Kind::link, "m1", "li1", "A")), stage(change(Kind::link, "m2", "li1", "B")),
          stage(change(Kind::link, "m3", "li1", "C")), withdrawAll({"link:m3:li1", "link:m1:li1"})},
         {"link:m2:li1 B"},
         {}},
        {"skipping adds, unskipping removes, links untouched",
         {stage(change(Kind::link, "m1", "li1", "A")), skip("li1", true), skip("li2", true), skip("li1", true),
          skip("li1", false), skip("li3", false)},
         {"link:m1:li1 A"},
         {"li2"}},
        {"discard of nothing clears the links and keeps the skipped set",
         {skip("li1", true), stage(change(Kind::link, "m1", "li1", "A")),
          stage(change(Kind::unlink, "m2", "li2", "B")), discard({})},
         {},
         {"li1"}},
        {"discard skips the quantity changes it was given",
         {skip("li1", true), stage(change(Kind::link, "m1", "li1", "A")), discard({"li2", "li1"})},
         {},
         {"li1", "li2"}},
    };
    int assessment = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh member per case.
        const std::string id = "case" + std::to_string(++assessment);
        int notified = 0;
        auto watching = container.listen(measurementUpdateBatchProvider(id), [&](const auto&) { ++notified; });
        for (const auto& op : c.ops) op(*batch(id));
        EXPECT_EQ(staged(state(id)), c.staged);
        EXPECT_EQ(state(id).skippedQuantities, c.skipped);
        EXPECT_GT(notified, 0);
    }
}

TEST_F(MeasurementUpdateBatchTest, FindsTheStagedChangeOfEachKind) {
    batch()->stage(change(Kind::link, "m1", "li1", "A"));
    batch()->stage(change(Kind::unlink, "m2", "li1", "B"));
    const auto link = batch()->find(Kind::link, "m1", "li1");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->measurementLabel, "A");
    EXPECT_EQ(link->markId, std::optional<std::string>("0xmark"));
    const auto unlink = batch()->find(Kind::unlink, "m2", "li1");
    ASSERT_TRUE(unlink);
    EXPECT_EQ(unlink->measurementLabel, "B");
    EXPECT_FALSE(batch()->find(Kind::unlink, "m1", "li1"));
    EXPECT_FALSE(batch()->find(Kind::quantity, "m1", "li1"));
    EXPECT_FALSE(batch()->find(Kind::link, "m1", "li2"));
}

TEST_F(MeasurementUpdateBatchTest, TheBatchOutlivesItsWatchersButNotTheUser) {
    const auto member = measurementUpdateBatchProvider("a1");
    {
        auto watching = container.listen(member, [](const auto&) {});
        batch()->stage(change(Kind::link, "m1", "li1", "A"));
        batch()->setQuantitySkipped("li2", true);
        watching.close();
    }
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(container.exists(member));
    EXPECT_EQ(staged(state()), std::vector<std::string>{"link:m1:li1 A"});
    EXPECT_EQ(state().skippedQuantities, std::set<std::string>{"li2"});
    EXPECT_TRUE(state("a2").linkChanges.empty());

    container.setUserScope("bob");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(state().linkChanges.empty());
    EXPECT_TRUE(state().skippedQuantities.empty());
}

TEST(MeasurementBatchState, CopyWithReplacesEitherField) {
    const MeasurementBatchState start{.linkChanges = {change(Kind::link, "m1", "li1")}, .skippedQuantities = {"s"}};
    EXPECT_EQ(start.copyWith({}), start);
    const auto cleared = start.copyWith({.linkChanges = std::vector<MeasurementBatchChange>()});
    EXPECT_TRUE(cleared.linkChanges.empty());
    EXPECT_EQ(cleared.skippedQuantities, start.skippedQuantities);
    const auto other = start.copyWith({.skippedQuantities = std::set<std::string>()});
    EXPECT_EQ(staged(other), staged(start));
    EXPECT_TRUE(other.skippedQuantities.empty());
    // Changes are the same change by key alone.
    EXPECT_EQ(change(Kind::link, "m1", "li1", "A"), change(Kind::link, "m1", "li1", "B"));
    EXPECT_FALSE(change(Kind::link, "m1", "li1") == change(Kind::unlink, "m1", "li1"));
}

namespace {

AssessmentMeasurementListItem measured(std::string id, double value, std::string unit,
                                       std::vector<std::string> lineItemIds) {
    AssessmentMeasurementListItem m;
    m.id = id;
    m.label = "Label " + id;
    m.value = value;
    m.hasValue = true;
    m.unit = std::move(unit);
    m.lineItemIds = std::move(lineItemIds);
    return m;
}

vondi::LineItemPtr item(std::string id, std::optional<std::string> unit, std::optional<double> quantity,
                        std::vector<vondi::LineItemPtr> children = {}) {
    auto out = std::make_shared<vondi::LineItem>(id);
    out->name = "Name " + id;
    out->unit = std::move(unit);
    out->quantity = quantity;
    out->childLineItems = std::move(children);
    return out;
}

vondi::LineItemPtr with(vondi::LineItemPtr li, const std::function<void(vondi::LineItem&)>& change) {
    change(*li);
    return li;
}

std::string figure(std::optional<double> value) {
    if (!value) return "none";
    std::ostringstream out;
    out << *value;
    return out.str();
}

// Every field but the mark id (none for quantity changes).
std::vector<std::string> described(const std::vector<MeasurementBatchChange>& changes) {
    std::vector<std::string> out;
    for (const auto& c : changes) {
        EXPECT_EQ(c.kind, Kind::quantity);
        EXPECT_FALSE(c.markId);
        out.push_back(c.key() + " | " + c.measurementLabel + " | " + c.lineItemName + " | " +
                      figure(c.currentQuantity) + " -> " + figure(c.measuredQuantity) + " [" + c.unit + "]");
    }
    return out;
}

}  // namespace

TEST(PendingQuantityChanges, EmitsDriftingBackedItemsInTreeOrder) {
    struct Case {
        const char* name;
        std::vector<AssessmentMeasurementListItem> measurements;
        std::vector<vondi::LineItemPtr> tree;
        std::set<std::string> skipped;
        std::vector<std::string> expected;
    };
    auto derived = measured("m2", 2.5, "m2", {"L"});
    derived.derivedFromIds = {"m1"};
    auto source = measured("m1", 9, "m2", {"L"});
    auto ownOnly = measured("m7", 12, "m", {});
    const std::vector<Case> cases = {
        {"a drifting item", {measured("m1", 2.5, "m2", {"L"})}, {item("L", "m2", 3)}, {},
         {"quantity:m1:L | Label m1 | Name L | 3 -> 2.5 [m2]"}},
        {"a locked item", {measured("m1", 2.5, "m2", {"L"})},
         {with(item("L", "m2", 3), [](auto& li) { li.isLocked = true; })}, {}, {}},
        {"an item unlocked outright", {measured("m1", 2.5, "m2", {"L"})},
         {with(item("L", "m2", 3), [](auto& li) { li.isLocked = false; })}, {},
         {"quantity:m1:L | Label m1 | Name L | 3 -> 2.5 [m2]"}},
        {"a skipped item", {measured("m1", 2.5, "m2", {"L"})}, {item("L", "m2", 3)}, {"L"}, {}},
        {"an item backed by no measurement", {measured("m1", 2.5, "m2", {"other"})}, {item("L", "m2", 3)}, {}, {}},
        {"units that cannot be compared", {measured("m1", 2.5, "m", {"L"}), measured("m2", 1, "m2", {"M"})},
         {item("L", "m2", 3), item("M", "bags", 3)}, {}, {}},
        {"within the comparison's tolerance", {measured("m1", 100.4, "m2", {"L"})}, {item("L", "m2", 100)}, {}, {}},
        {"the first result represents, not a source it derives from", {source, derived}, {item("L", "m2", 3)}, {},
         {"quantity:m2:L | Label m2 | Name L | 3 -> 2.5 [m2]"}},
        {"a child follows its parent, before the next root",
         {measured("m3", 4, "m", {"R2"}), measured("m2", 7, "m", {"C"}), measured("m1", 2.5, "m2", {"R1"})},
         {item("R1", "m2", 3, {item("C", " m ", std::nullopt)}), item("R2", "m", 1)}, {},
         {"quantity:m1:R1 | Label m1 | Name R1 | 3 -> 2.5 [m2]", "quantity:m2:C | Label m2 | Name C | none -> 7 [m]",
          "quantity:m3:R2 | Label m3 | Name R2 | 1 -> 4 [m]"}},
        {"backed through its own measurements, unnamed, converted into its unit", {ownOnly},
         {with(item("L", "mm", 10), [](auto& li) {
             li.name.reset();
             li.measurements.emplace_back().id = "m7";
         })},
         {}, {"quantity:m7:L | Label m7 | L | 10 -> 12000 [mm]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(described(pendingQuantityChanges(c.measurements, c.tree, c.skipped)), c.expected);
    }
}

namespace {

MeasurementBatchChange quantityChange(std::string measurementId, std::string label, std::string lineItemId,
                                      std::string name, std::optional<double> from, std::optional<double> to,
                                      std::string unit) {
    return {.kind = Kind::quantity,
            .measurementId = std::move(measurementId),
            .lineItemId = std::move(lineItemId),
            .measurementLabel = std::move(label),
            .lineItemName = std::move(name),
            .currentQuantity = from,
            .measuredQuantity = to,
            .unit = std::move(unit)};
}

MeasurementBatchChange applied(Kind kind, std::string measurementId, std::string label, std::string lineItemId,
                               std::string name) {
    auto out = change(kind, std::move(measurementId), std::move(lineItemId), std::move(label));
    out.lineItemName = std::move(name);
    return out;
}

constexpr const char* firstLine =
    "Measurement update batch: apply every change below to the affected line items in one pass, then confirm each "
    "row by name.";

}  // namespace

TEST(DescribeMeasurementBatch, WritesQuantityUpdatesMaterialRowsAndAppliedLinks) {
    const std::vector<MeasurementBatchChange> quantities = {
        quantityChange("m1", "Living floor", "li1", "Floor tiles", 3, 2.5, "m2"),
        quantityChange("m2", "Doors", "li2", "Door sets", std::nullopt, 4, ""),
    };
    const std::vector<MeasurementBatchChange> links = {
        applied(Kind::link, "m3", "Wall A", "li3", "Paint"),
        applied(Kind::unlink, "m4", "Wall B", "li4", "Skirting"),
    };
    const std::unordered_map<std::string, std::vector<std::string>> rows = {
        {"li1", {}}, {"li2", {"Hinges", "Handles"}}, {"li3", {"Primer"}}};
    EXPECT_EQ(describeMeasurementBatchForAgent(links, rows, quantities),
              std::string(firstLine) +
                  "\n"
                  "\n"
                  "Quantity updates (line item id in brackets):\n"
                  "1. \"Floor tiles\" [li1]: 3 m2 -> 2.50 m2, from measurement \"Living floor\" [m1].\n"
                  "2. \"Door sets\" [li2]: no quantity -> 4, from measurement \"Doors\" [m2].\n"
                  "   Re-derive its material/product rows from the new quantity: \"Hinges\", \"Handles\".\n"
                  "\n"
                  "Links already applied with this batch:\n"
                  "- Measurement \"Wall A\" [m3] now backs \"Paint\" [li3].\n"
                  "- Measurement \"Wall B\" [m4] no longer backs \"Skirting\" [li4].");
    EXPECT_EQ(describeMeasurementBatchForAgent({}, rows, {}), firstLine);
    EXPECT_EQ(describeMeasurementBatchForAgent(links, {}, {}),
              std::string(firstLine) +
                  "\n\nLinks already applied with this batch:\n"
                  "- Measurement \"Wall A\" [m3] now backs \"Paint\" [li3].\n"
                  "- Measurement \"Wall B\" [m4] no longer backs \"Skirting\" [li4].");
}

TEST(DescribeMeasurementBatch, NumbersIgnoreTheLocaleAndNeverOverflow) {
    const std::vector<MeasurementBatchChange> quantities = {
        quantityChange("m1", "Big", "li1", "Huge", 1234.5, 1e20, "m2"),
        quantityChange("m2", "Gone", "li2", "Empty", -0.0, std::nullopt, "m"),
        quantityChange("m3", "Inf", "li3", "Infinite", 2, std::numeric_limits<double>::infinity(), "m"),
    };
    const std::string expected =
        std::string(firstLine) +
        "\n\nQuantity updates (line item id in brackets):\n"
        "1. \"Huge\" [li1]: 1234.50 m2 -> 100000000000000000000 m2, from measurement \"Big\" [m1].\n"
        "2. \"Empty\" [li2]: 0 m -> 0 m, from measurement \"Gone\" [m2].\n"
        "3. \"Infinite\" [li3]: 2 m -> — m, from measurement \"Inf\" [m3].";
    EXPECT_EQ(describeMeasurementBatchForAgent({}, {}, quantities), expected);

    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    if (!testing_support::providePrivateLocale("tr_TR") || !std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "no tr_TR locale";
    const std::locale savedCpp = std::locale::global(std::locale("tr_TR.UTF-8"));
    const std::string turkish = describeMeasurementBatchForAgent({}, {}, quantities);
    std::locale::global(savedCpp);
    std::setlocale(LC_ALL, savedC.c_str());
    EXPECT_EQ(turkish, expected);
}

}  // namespace measurement_batch_test
