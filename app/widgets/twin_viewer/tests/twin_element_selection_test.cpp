// The records decoded from what the 3D model page reports.
#include "app/widgets/twin_viewer/twin_element_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

Json withGuid(const std::string& members) { return Json::parse(R"({"guid":"g1")" + members + "}"); }

TEST(TwinElementSelection, ReadsEveryMember) {
    const auto s = TwinElementSelection::fromEvent(withGuid(R"(,
        "name":"  Wall W1 ","kind":"wall","colour":"#aa0000","value":12.5,"unit":"m2","storey":"L1",
        "wholeFrame":true,"disputed":false,"assumed":["height",3,"finish"],
        "figures":[{"term":"Area","value":"12.5 m2","tier":"inferred"},{"term":"H","value":2.4}],
        "editable":{"figures":[{"field":"height","value":2.4,"measurementId":"m1","label":"Height","unit":"m",
                                "editState":{"locked":true,"byName":"Ana"}}]},
        "editState":{"locked":true},
        "marks":[{"markId":"mk1","name":"A","kind":"area","value":3,"unit":"m2","page":2,"lineItemIds":["li1"]}],
        "markId":"mk1","componentId":"c1","fileId":"f1","page":4,
        "lineItemIds":["li1","li2"],"measurementIds":["m1"],"materialNames":["Stud"],"focusLineItemId":"li2",
        "face":{"totalM2":10,"openings":[{"areaM2":1.2,"guid":"o1","markId":"mk2","name":"D1",
                                          "widthM":0.9,"heightM":2.1,"sillM":0.1},{"areaM2":0.5}]},
        "planes":[{"tag":"L1","aboveM2":2,"belowM2":8,"orientation":"h","heightMM":2400}])"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->displayName(), "Wall W1");
    EXPECT_EQ(s->value, 12.5);
    EXPECT_TRUE(s->wholeFrame);
    EXPECT_EQ(s->assumed, (std::vector<std::string>{"height", "finish"}));
    EXPECT_EQ(s->figures, (std::vector<TwinFigure>{{"Area", "12.5 m2", TwinFigureTier::inferred}}));
    ASSERT_TRUE(s->editable);
    ASSERT_EQ(s->editable->figures.size(), 1u);
    const TwinEditableFigure& figure = s->editable->figures[0];
    EXPECT_EQ(figure.field, TwinEditableField::height);
    EXPECT_TRUE(figure.isMeasured());
    ASSERT_TRUE(figure.editState);
    EXPECT_EQ(figure.editState->byName, "Ana");
    EXPECT_TRUE(s->editState && s->editState->locked);
    ASSERT_EQ(s->marks.size(), 1u);
    EXPECT_EQ(s->marks[0].page, 2);
    EXPECT_EQ(s->marks[0].lineItemIds, std::vector<std::string>{"li1"});
    EXPECT_EQ(s->page, 4);
    EXPECT_EQ(s->focusLineItemId, "li2");
    ASSERT_TRUE(s->face);
    EXPECT_EQ(s->face->openings,
              (std::vector<TwinFaceOpening>{
                  {.areaM2 = 1.2, .guid = "o1", .markId = "mk2", .name = "D1", .widthM = 0.9, .heightM = 2.1, .sillM = 0.1},
                  {.areaM2 = 0.5}}));
    EXPECT_EQ(s->planes, (std::vector<TwinPlaneSplit>{{"L1", 2.0, 8.0}}));
    EXPECT_EQ(s->toString(), "TwinElementSelection(g1, mark: mk1)");
    EXPECT_EQ(s->marks[0].toString(), "TwinElementMark(mk1, 3.0 m2)");
    EXPECT_EQ(s->planes[0].toString(), "TwinPlaneSplit(L1, above: 2.0, below: 8.0)");
}

TEST(TwinElementSelection, DecodingCases) {
    using Check = std::function<void(const std::optional<TwinElementSelection>&)>;
    const auto none = [](const std::optional<TwinElementSelection>& s) { EXPECT_FALSE(s); };
    const struct {
        const char* name;
        Json in;
        Check check;
    } cases[] = {
        {"no guid", Json::parse(R"({"name":"W"})"), none},
        {"an empty guid", Json::parse(R"({"guid":""})"), none},
        {"a numeric guid", Json::parse(R"({"guid":7})"), none},
        {"not an object", Json::parse(R"(["g1"])"), none},
        {"a numeric name drops it", withGuid(R"(,"name":5)"), none},
        {"a text value drops it", withGuid(R"(,"value":"3")"), none},
        {"a page beyond 64 bits drops it", withGuid(R"(,"page":1e300)"), none},
        {"a wrong-typed mark member drops it", withGuid(R"(,"marks":[{"markId":"m","unit":1}])"), none},
        {"a wrong-typed plane member drops it", withGuid(R"(,"planes":[{"tag":"L1","orientation":1}])"), none},
        {"a wrong-typed opening drops it", withGuid(R"(,"face":{"totalM2":1,"openings":[{"areaM2":1,"sillM":"x"}]})"), none},
        {"a bad edit lock drops it", withGuid(R"(,"editState":{"locked":"yes"})"), none},
        {"the page is truncated toward zero", withGuid(R"(,"page":2.9)"),
         [](const auto& s) { EXPECT_EQ(s->page, 2); }},
        {"a negative page too", withGuid(R"(,"page":-2.9)"), [](const auto& s) { EXPECT_EQ(s->page, -2); }},
        {"flags are true only for true", withGuid(R"(,"disputed":"true","wholeFrame":1)"),
         [](const auto& s) {
             EXPECT_FALSE(s->disputed);
             EXPECT_FALSE(s->wholeFrame);
         }},
        {"a text where a list belongs is an empty list", withGuid(R"(,"assumed":"x","lineItemIds":{"a":1})"),
         [](const auto& s) {
             EXPECT_TRUE(s->assumed.empty());
             EXPECT_TRUE(s->lineItemIds.empty());
         }},
        {"absent reals stay unset", withGuid(R"(,"planes":[{"tag":"L2","belowM2":4},{"aboveM2":1}])"),
         [](const auto& s) {
             EXPECT_EQ(s->planes, (std::vector<TwinPlaneSplit>{{"L2", std::nullopt, 4.0}}));
             EXPECT_EQ(s->value, std::nullopt);
             EXPECT_EQ(s->planes[0].toString(), "TwinPlaneSplit(L2, above: null, below: 4.0)");
         }},
        {"marks without a text mark id are skipped",
         withGuid(R"(,"marks":[{"name":"A"},{"markId":""},{"markId":3},"m",{"markId":"m2"}])"),
         [](const auto& s) {
             ASSERT_EQ(s->marks.size(), 1u);
             EXPECT_EQ(s->marks[0].markId, "m2");
             EXPECT_EQ(s->marks[0].toString(), "TwinElementMark(m2, null )");
         }},
        {"figures need a text term and value; an unknown tier is grounded",
         withGuid(R"(,"figures":[{"term":"A","value":"1","tier":"wild"},{"term":"B","value":"2","tier":"assumed"},
                                 {"term":"C"},{"term":"D","value":"3","tier":4}])"),
         [](const auto& s) {
             EXPECT_EQ(s->figures, (std::vector<TwinFigure>{{"A", "1", TwinFigureTier::grounded},
                                                            {"B", "2", TwinFigureTier::assumed},
                                                            {"D", "3", TwinFigureTier::grounded}}));
         }},
        {"an editable naming no known field is none",
         withGuid(R"(,"editable":{"figures":[{"field":"depth","value":1},{"field":"area","value":"1"}],"fields":["depth",2]})"),
         [](const auto& s) { EXPECT_FALSE(s->editable); }},
        {"an editable with only known fields has no figures",
         withGuid(R"(,"editable":{"fields":["depth","count"]})"),
         [](const auto& s) {
             ASSERT_TRUE(s->editable);
             EXPECT_TRUE(s->editable->figures.empty());
         }},
        {"an edit state that is no object is none", withGuid(R"(,"editState":"locked","editable":[1])"),
         [](const auto& s) {
             EXPECT_FALSE(s->editState);
             EXPECT_FALSE(s->editable);
         }},
        {"a blank name shows as element", withGuid(R"(,"name":" \t")"),
         [](const auto& s) {
             EXPECT_EQ(s->displayName(), "element");
             EXPECT_EQ(s->toString(), "TwinElementSelection(g1, mark: null)");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(TwinElementSelection::fromEvent(c.in));
    }
}

TEST(TwinElementSelection, SelectionsAreOneByGuidAndPendingLinksBySortedLists) {
    const auto a = TwinElementSelection::fromEvent(withGuid(R"(,"name":"A","markId":"m1")"));
    const auto b = TwinElementSelection::fromEvent(withGuid(R"(,"name":"B")"));
    const auto c = TwinElementSelection::fromEvent(Json::parse(R"({"guid":"g2","name":"A"})"));
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *c);
    const std::unordered_set<TwinElementSelection> set{*a, *b, *c};
    EXPECT_EQ(set.size(), 2u);

    const TwinPendingLinks links({"li3", "li1"}, {"li9", "li2"});
    EXPECT_EQ(links.added(), (std::vector<std::string>{"li1", "li3"}));
    EXPECT_EQ(links, TwinPendingLinks({"li1", "li3"}, {"li2", "li9"}));
    EXPECT_EQ(std::hash<TwinPendingLinks>{}(links), std::hash<TwinPendingLinks>{}(TwinPendingLinks({"li1", "li3"}, {"li2", "li9"})));
    EXPECT_NE(links, TwinPendingLinks({"li1", "li3"}, {"li2"}));
    EXPECT_NE(TwinPendingLinks({"a"}, {}), TwinPendingLinks({}, {"a"}));
    EXPECT_NE(std::hash<TwinPendingLinks>{}(TwinPendingLinks({"a"}, {})),
              std::hash<TwinPendingLinks>{}(TwinPendingLinks({}, {"a"})));
}

TEST(TwinModelRecords, SummaryEditRequestAndGeometryEdit) {
    const auto summary = TwinModelSummary::fromEvent(
        Json::parse(R"({"elements":12.7,"doubleReadings":2,"planes":[{"tag":"L1","aboveM2":1.5}]})"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (TwinModelSummary{12, 0, 2, {{"L1", 1.5, std::nullopt}}}));
    EXPECT_FALSE(TwinModelSummary::fromEvent(Json::parse(R"({"elements":"12"})")));

    const auto request = TwinEditRequest::fromEvent(withGuid(R"(,"name":" Slab ","marks":[{"markId":"m1"}])"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->displayName, "Slab");
    EXPECT_EQ(request->marks.size(), 1u);
    EXPECT_EQ(request->selection.guid, "g1");
    EXPECT_FALSE(TwinEditRequest::fromEvent(Json::parse(R"({"name":"Slab"})")));

    const auto edit = TwinGeometryEdit::fromEvent(
        withGuid(R"(,"points":[[0.1,0.2],[0.3],"x",[0.5,0.6,0.7],[0.9,1]],"pageMM":[420,297.5])"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->points, (std::vector<TwinPagePoint>{{0.1, 0.2}, {0.9, 1}}));
    EXPECT_EQ(edit->pageWidthMM, 420);
    EXPECT_EQ(edit->pageHeightMM, 297.5);
    for (const char* members : {R"(,"points":[[0,0],[1,1]],"pageMM":[420,297,1])",
                                R"(,"points":[[0,0],[1]],"pageMM":[420,297])",
                                R"(,"points":[[0,0],[1,1]],"pageMM":[420,"297"])",
                                R"(,"points":{"a":[0,0]},"pageMM":[420,297])",
                                R"(,"points":[[0,0],[1,1]])"}) {
        EXPECT_FALSE(TwinGeometryEdit::fromEvent(withGuid(members))) << members;
    }
    EXPECT_FALSE(TwinGeometryEdit::fromEvent(Json::parse(R"({"points":[[0,0],[1,1]],"pageMM":[420,297]})")));
}

}  // namespace
