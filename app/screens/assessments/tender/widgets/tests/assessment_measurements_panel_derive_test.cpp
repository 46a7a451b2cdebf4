// One build of the measurements panel's values, with the tree indexed once,
// gives what the link rules give when applied one measurement at a time.
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace quillory;

std::string describe(const MeasurementLinkedLineItem& link) {
    std::ostringstream out;
    out << (link.item ? link.item->id : "-") << " to-measure " << link.toMeasureCount << " mismatch "
        << link.unitMismatchReason.value_or("-") << " materials";
    for (const auto& row : link.materialRows) out << ' ' << row->id;
    if (link.drift)
        out << " drift " << link.drift->quantity.value_or(-1) << '/' << link.drift->measured << ' ' << link.drift->unit;
    return out.str();
}

std::vector<std::string> describe(const std::vector<MeasurementLinkedLineItem>& links) {
    std::vector<std::string> out;
    for (const auto& link : links) out.push_back(describe(link));
    return out;
}

std::string describe(const MeasurementBatchChange& change) {
    std::ostringstream out;
    out << change.measurementId << ' ' << change.lineItemId << ' ' << change.currentQuantity.value_or(-1) << ' '
        << change.measuredQuantity.value_or(-1) << ' ' << change.unit << ' ' << change.measurementLabel << ' '
        << change.lineItemName;
    return out.str();
}

// Nested groups with material rows, items backed by the list's ids and by
// their own measurements, units that do not match, placeholders, measurements
// on several pages and on none, and one line item listed twice in the tree.
struct Estate {
    std::vector<AssessmentMeasurementListItem> measurements;
    std::vector<vondi::LineItemPtr> tree;

    Estate() {
        for (int i = 0; i < 600; ++i) {
            AssessmentMeasurementListItem m;
            m.id = "m" + std::to_string(i);
            m.label = (i % 3 ? "Wall " : "floor ") + std::to_string(i % 50);
            m.hasValue = i % 17 != 0;
            m.value = m.hasValue ? 2.5 + i % 7 : 0;
            m.unit = i % 11 == 0 ? "m" : "m2";
            if (i % 9) m.sourceFileUID = "f" + std::to_string(i % 2);
            if (i % 7) m.sourcePage = 1 + i % 12;
            if (i % 5) m.layer = i % 5 == 1 ? "zeta" : (i % 5 == 2 ? "Alpha" : "alpha");
            m.storedAnnotationId = "mk" + std::to_string(i);
            m.lineItemIds = {"li" + std::to_string(i % 90)};
            if (i % 4 == 0) m.lineItemIds.push_back("li" + std::to_string((i * 7) % 90));
            measurements.push_back(std::move(m));
        }
        std::vector<vondi::LineItemPtr> items;
        for (int g = 0; g < 9; ++g) {
            auto group = std::make_shared<vondi::LineItem>("g" + std::to_string(g));
            group->name = "Group " + std::to_string(g);
            for (int i = 0; i < 10; ++i) {
                const int n = g * 10 + i;
                auto item = std::make_shared<vondi::LineItem>("li" + std::to_string(n));
                item->name = "Item " + std::to_string(n);
                if (n % 6) item->quantity = n % 3 == 0 ? 0.0 : 10.0 + n;
                item->unit = n % 8 == 0 ? std::string("nr") : std::string(" m2 ");
                if (n % 17 == 4) item->isLocked = true;
                if (n % 5 == 0) {
                    auto material = std::make_shared<vondi::LineItem>("mat" + std::to_string(n));
                    material->lineItemType = n % 10 ? "product" : "MATERIAL";
                    item->childLineItems.push_back(material);
                }
                if (n % 13 == 0) {
                    vondi::AssessmentMeasurement own;
                    own.id = "m" + std::to_string(n + 300);
                    item->measurements.push_back(own);
                }
                group->childLineItems.push_back(item);
            }
            tree.push_back(group);
        }
        tree.push_back(tree[2]->childLineItems[3]);
    }
};

TEST(MeasurementPanelDerive, OneBuildEqualsTheRulesAppliedOneByOne) {
    const Estate estate;
    TenderAssessmentState controller;
    controller.files = {std::make_shared<vondi::AssessmentFile>("f0", "Plan", vondi::S3Object("o", "b", "k")),
                        std::make_shared<vondi::AssessmentFile>("f1", "Sections", vondi::S3Object("o", "b", "k"))};
    MeasurementBatchState batch;
    batch.skippedQuantities = {"li14"};
    const std::set<std::string> collapsed = {"zeta"};

    struct Case {
        const char* name;
        std::optional<std::size_t> viewerFile;
        int viewerPage;
        std::optional<std::string> choice;
    };
    const Case cases[] = {{"all pages", std::nullopt, 0, std::nullopt},
                          {"the viewer's page", 0, 2, std::nullopt},
                          {"a chosen page", 0, 0, "f1#4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.selectedFile = c.viewerFile ? controller.files[*c.viewerFile] : nullptr;
        controller.selectedPage = c.viewerPage;
        const auto derived = deriveMeasurementPanel({.assessmentId = "a1",
                                                     .controller = &controller,
                                                     .lineItems = &estate.tree,
                                                     .batch = &batch,
                                                     .measurements = &estate.measurements,
                                                     .pageChoice = c.choice,
                                                     .collapsedLayers = &collapsed});
        ASSERT_GT(derived.listed.size(), 20u);
        if (c.viewerFile || c.choice) {
            ASSERT_LT(derived.listed.size(), estate.measurements.size());
        }

        std::vector<std::string> sectionsOneByOne, sectionsDerived;
        for (const auto& s : measurementSectionsOf(derived.listed)) {
            sectionsOneByOne.push_back(s.name);
            for (const auto* m : s.measurements) sectionsOneByOne.push_back(m->id);
        }
        for (const auto& s : derived.sections) {
            sectionsDerived.push_back(s.name);
            for (const auto* m : s.measurements) sectionsDerived.push_back(m->id);
        }
        EXPECT_EQ(sectionsDerived, sectionsOneByOne);

        std::unordered_map<std::string, std::vector<MeasurementLinkedLineItem>> linkedOneByOne;
        int drifting = 0;
        for (const auto* m : derived.listed) {
            linkedOneByOne[m->id] = linkedLineItemsForMeasurement(*m, estate.tree, estate.measurements);
            ASSERT_TRUE(derived.linkedByMeasurement.count(m->id)) << m->id;
            EXPECT_EQ(describe(derived.linkedByMeasurement.at(m->id)), describe(linkedOneByOne[m->id])) << m->id;
            for (const auto& link : linkedOneByOne[m->id]) drifting += link.drift ? 1 : 0;
        }
        EXPECT_GT(drifting, 0);

        const auto owners = measurementSkipOwners(derived.listedRows, linkedOneByOne, estate.measurements);
        EXPECT_FALSE(owners.empty());
        std::vector<std::string> ownersOneByOne, ownersDerived;
        for (const auto& [item, owner] : owners)
            ownersOneByOne.push_back(item + " " + owner.measurementId + " " + std::to_string(owner.backingCount));
        for (const auto& [item, owner] : derived.skipOwners)
            ownersDerived.push_back(item + " " + owner.measurementId + " " + std::to_string(owner.backingCount));
        EXPECT_EQ(ownersDerived, ownersOneByOne);

        std::vector<std::string> changesOneByOne, changesDerived;
        for (const auto& change : pendingQuantityChanges(estate.measurements, estate.tree, batch.skippedQuantities))
            changesOneByOne.push_back(describe(change));
        for (const auto& change : derived.quantityChanges) changesDerived.push_back(describe(change));
        EXPECT_FALSE(changesOneByOne.empty());
        EXPECT_EQ(changesDerived, changesOneByOne);
    }
}

}  // namespace
