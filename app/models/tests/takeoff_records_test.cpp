#include "app/models/takeoff_records.h"
#include "app/models/tests/record_read_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace quillory;
using namespace quillory::model_testing;
using vondi::Json;
using vondi::MarkPoint;

namespace {

const TakeoffRing kTriangle{{0, 0}, {1, 0}, {1, 1}};

// What a read gave: the schedule, or the failure's kind and words.
struct TextOutcome {
    std::optional<TakeoffSchedule> schedule;
    std::string failure;

    bool operator==(const TextOutcome&) const = default;
};

template <typename Read>
TextOutcome outcomeOf(Read read) {
    try {
        return {read(), {}};
    } catch (const vondi::TypeError& e) {
        return {std::nullopt, std::string("TypeError: ") + e.what()};
    } catch (const vondi::FormatException& e) {
        return {std::nullopt, std::string("FormatException: ") + e.what()};
    } catch (const Json::exception& e) {
        return {std::nullopt, std::string("Json: ") + e.what()};
    }
}

// The schedule read from its text as the parser goes by must be the one read
// from the parsed value, or fail the same way.
void expectTextReadsAsValue(const std::string& text, const vondi::JsonLimits& limits = {}) {
    const TextOutcome fromValue = outcomeOf([&] { return TakeoffSchedule::fromJson(Json::parse(text, limits)); });
    const TextOutcome fromText = outcomeOf([&] { return TakeoffSchedule::fromText(text, limits); });
    EXPECT_EQ(fromText.failure, fromValue.failure) << text;
    EXPECT_TRUE(fromText.schedule == fromValue.schedule) << text << " read otherwise";
}

// Where a record of each kind sits in a schedule's text.
template <typename R>
std::pair<std::string, std::string> placeInSchedule() {
    const auto inMark = [](std::string before, std::string after) {
        return std::pair{R"({"layers":[{"marks":[)" + before, after + "]}]}"};
    };
    if constexpr (std::is_same_v<R, TakeoffSchedule>) return {"", ""};
    if constexpr (std::is_same_v<R, TakeoffScheduleLayer>) return {R"({"layers":[)", "]}"};
    if constexpr (std::is_same_v<R, TakeoffScheduleTotal>) return {R"({"layers":[{"totals":[)", "]}]}"};
    if constexpr (std::is_same_v<R, TakeoffScheduleMark>) return inMark("", "");
    if constexpr (std::is_same_v<R, TakeoffDerivedQuantity>) return inMark(R"({"derived":[)", "]}");
    if constexpr (std::is_same_v<R, TakeoffRepeat>) return inMark(R"({"repeats":[)", "]}");
    if constexpr (std::is_same_v<R, TakeoffComponentFacts>) return inMark(R"({"component":)", "}");
    if constexpr (std::is_same_v<R, TakeoffComponentSection>) return inMark(R"({"component":{"section":)", "}}");
    if constexpr (std::is_same_v<R, TakeoffComponentZ>) return inMark(R"({"component":{"z":)", "}}");
    if constexpr (std::is_same_v<R, TakeoffComponentNature>) return inMark(R"({"component":{"nature":)", "}}");
    if constexpr (std::is_same_v<R, TakeoffComponentFrame>) return inMark(R"({"component":{"frame":)", "}}");
    if constexpr (std::is_same_v<R, TakeoffSectionLayer>) {
        return inMark(R"({"component":{"section":{"layers":[)", "]}}}");
    }
}

// The rows through R::fromJson, and each inside a schedule through both of its readers.
template <typename R>
void expectScheduleReadings(const std::vector<ReadRow<R>>& rows) {
    expectReadings<R>(rows);
    const auto [before, after] = placeInSchedule<R>();
    for (const ReadRow<R>& row : rows) expectTextReadsAsValue(before + row.json + after);
}

TEST(TakeoffSchedule, ReadsCountsPagesAndLayers) {
    TakeoffSchedule counted;
    counted.layers = {TakeoffScheduleLayer{.name = "Walls"}};
    counted.pages = {1, 2, -3};
    counted.marks = 2;
    counted.disputed = 1;
    counted.repeated = 0;
    expectScheduleReadings<TakeoffSchedule>({
        {R"({})", TakeoffSchedule{}},
        {R"({"layers":null,"pages":null,"marks":null,"disputed":null,"repeated":null})", TakeoffSchedule{}},
        {R"({"layers":[{"name":"Walls"}],"pages":[1,2.5,-3.9],"marks":2.7,"disputed":1,"repeated":0})", counted},
        {R"({"layers":[1]})", typeError},
        {R"({"layers":{}})", typeError},
        {R"({"pages":["1"]})", typeError},
        {R"({"pages":[null]})", typeError},
        {R"({"pages":3})", typeError},
        {R"({"pages":[1e300]})", formatError},
        {R"({"page":2,"marks":1e300})", formatError},
        {R"({"marks":"2"})", typeError},
        {R"({"disputed":true})", typeError},
        {R"({"whatever":[1]})", TakeoffSchedule{}},
    });
}

TEST(TakeoffSchedule, TextReadsAsTheParsedValueDoes) {
    std::string full = R"({"marks":2,"disputed":1,"repeated":1,"pages":[1,2],"layers":[
        {"name":"Walls","colour":"#3a7bd5","totals":[{"unit":"m","value":12.5,"marks":2}],"marks":[
          {"id":"m1","page":1,"name":"Wall \"A\" \u00e9","quantity":"3.5 m","value":3.5,"unit":"m","disputed":true,
           "disputeReason":"door","takeoff":"Walls 1","drawingRing":[[0.1,0.2],[1e-3,2E2],[1,1,5],[7],{"x":1}],
           "drawingHoles":[null,[],[[0,0],[1,0],[1,1]]],"drawingAreaM2":12.25,"componentId":"c1",
           "componentUID":"cu1","lineItemIds":["li-1","",3],"measurementIds":["me"],
           "derived":[{"id":"d1","item":"Studs","value":14,"unit":"no","derivedFrom":["m1"],"knowledgeUnitId":7}],
           "repeats":[{"id":"m2","name":"Copy","layer":"L"}],
           "component":{"kind":"wall","mark":"W1","section":{"width_mm":90,"layers":[1,{"material":"Gib"}],
             "override":false},"z":{"base_mm":0,"height_mm":2400},"nature":{"element":"partition"},
             "frame":{"panels":2.9,"frame_layer":"F"}}})";
    // Then a mark whose page is past the whole numbers.
    const std::string fine = full + "]}]}";
    full += R"(,{"id":"m2","page":18446744073709551615}]}]})";
    std::string deep = R"({"layers":[{"name":"Deep","marks":[{"id":"m1","extra":)";
    for (int i = 0; i < 450; ++i) deep += '[';
    for (int i = 0; i < 450; ++i) deep += ']';
    deep += "}]}]}";
    for (const std::string& text : {
             full, fine,
             std::string(R"({})"), std::string(R"({"layers":null})"), std::string(R"({"layers":[]})"),
             // Numbers beyond the plain forms go through the value reader.
             std::string(R"({"layers":[{"marks":[{"page":12345678901234567890123,"value":-0.0,
                 "drawingRing":[[12345678901234567890123,0.1],[0,1],[1,1]]}]}]})"),
             // The first failure in reading order, wherever the text puts it.
             std::string(R"({"layers":[{"name":3}],"pages":"x"})"),
             std::string(R"({"pages":"x","layers":[{"name":"A"},{"marks":[{"drawingRing":[[0,"y"]]}]},{"name":4}]})"),
             std::string(R"({"layers":[1]})"), std::string(R"({"layers":[null]})"),
             std::string(R"({"layers":{"name":"A"}})"),
             // Text that is not JSON fails as such, whatever a layer before it held.
             std::string(R"({"layers":[{"name":3}],"pages":[1,)"), std::string(R"({"layers":[{"name":3}]} x)"),
             std::string(""), std::string("[]"), std::string("3"), std::string("null"),
             // A later key replaces an earlier one, in the schedule as in a mark.
             std::string(R"({"layers":[{"name":3}],"layers":[{"name":"B"}]})"),
             std::string(R"({"layers":[{"name":"A"}],"layers":null})"),
             std::string(R"({"layers":[{"name":"A"}],"layers":5})"),
             std::string(R"({"layers":[{"marks":[{"id":"a","id":"b","page":"1","page":2}]}]})"),
             // A layer's marks come one by one as it is read, and still fail,
             // and count, as in the layer's value: after its name and colour,
             // before its totals, the last list of marks counting.
             std::string(R"({"layers":[{"marks":[{"drawingRing":[[0,"y"]]}],"name":3}]})"),
             std::string(R"({"layers":[{"totals":[{"unit":1}],"marks":[{"id":2}]}]})"),
             std::string(R"({"layers":[{"marks":[1,{"id":"a"}]}]})"),
             std::string(R"({"layers":[{"marks":{"id":"a"}}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"}],"marks":[{"id":"b"},{"id":"c"}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"}],"marks":"x"}]})"),
             std::string(R"({"layers":[{"marks":"x","marks":[{"id":"a"}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":2}],"marks":null}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"}]},{"name":"B"},{"marks":[{"id":"c"}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":2}]},{"marks":[{"id":"b"}]}],"layers":[{"marks":[{"id":"c"}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":2}]},{"marks":[{"id":"b"}]}],"pages":[1,)"),
             std::string(R"({"layers":[{"totals":[{"unit":"m","marks":2}],"name":"L\u00e9",
                 "marks":[{"id":"a\"1","repeats":[{"id":"r","name":"\n"}]},{"id":"b\u00e9","page":2}],
                 "colour":"c\t"}]})"),
             // Nested past what the parser reads on its own stack.
             deep,
             std::string("\xEF\xBB\xBF{\"marks\":1}"),
             // White space between every token.
             Json::parse(fine).dump(2),
             // Texts past ASCII, escaped and raw, and reals that take every digit.
             std::string("{\"layers\":[{\"name\":\"\\ud83d\\ude00 \xF0\x9F\x98\x80\",\"marks\":[{\"name\":\"m\xC2\xB2\\u00b2\","
                         "\"drawingRing\":[[0.55233778415298462,4.524471784230981e-1],[1E2,-0.0],[3,1.00000000000000011102230246251565]],"
                         "\"value\":123456789012345678901234567890.5,\"drawingAreaM2\":2.2250738585072011e-308}]}]}"),
             // What only the parser reads, in a later mark: each mark is read afresh.
             std::string(R"({"layers":[{"marks":[{"id":"a"},{"id":"\ud800"}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"},{"page":-0}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"},{"page":1234567890123456789}]}]})"),
             std::string("{\"layers\":[{\"marks\":[{\"id\":\"a\"},{\"id\":\"\xED\xA0\x80\"}]}]}"),
             std::string(R"({"layers":[{"marks":[{"id":"a"},{"value":1e400}]}]})"),
             std::string(R"({"layers":[{"marks":[{"id":"a"},{"id":"b",}]}]})"),
         }) {
        expectTextReadsAsValue(text);
    }
    // The limits hold inside a layer too.
    expectTextReadsAsValue(R"({"layers":[{"name":"A","colour":"c","marks":[],"totals":[]}]})", {.maxKeys = 3});
    expectTextReadsAsValue(R"({"layers":[{"marks":[{"component":{"z":{}}}]}]})", {.maxDepth = 5});
    expectTextReadsAsValue(R"({"layers":[{"marks":[{"component":{"z":{}}}]}]})", {.maxDepth = 6});
    expectTextReadsAsValue(R"({"layers":[{"marks":[{"id":"a","page":1,"name":"n","unit":"m"}]}]})", {.maxKeys = 3});
    const TakeoffScheduleMark read = TakeoffSchedule::fromText(fine).layers.at(0).marks.at(0);
    EXPECT_EQ(read.drawingHoles.size(), 3u);
    EXPECT_EQ(read.name, "Wall \"A\" \u00e9");
    EXPECT_EQ(read.component->section->layers.size(), 1u);
}

TEST(TakeoffSchedule, IsEmptyLooksAtTheCountAlone) {
    const auto read = [](const char* text) { return TakeoffSchedule::fromJson(Json::parse(text)); };
    EXPECT_TRUE(read(R"({"marks":0,"layers":[{"marks":[{"id":"m1"}]}]})").isEmpty());
    EXPECT_TRUE(read(R"({"marks":0.9})").isEmpty());
    EXPECT_FALSE(read(R"({"marks":1})").isEmpty());
}

TEST(TakeoffScheduleLayer, ReadsMarksAndTotals) {
    TakeoffScheduleLayer full{.name = "Walls", .colour = "#ff8800"};
    full.marks = {TakeoffScheduleMark{.id = "m1"}};
    full.totals = {TakeoffScheduleTotal{"m", 12.5}, TakeoffScheduleTotal{"m2", 3}};
    expectScheduleReadings<TakeoffScheduleLayer>({
        {R"({"name":"Walls","colour":"#ff8800","marks":[{"id":"m1"}],
             "totals":[{"unit":"m","value":12.5,"marks":4},{"unit":"m2","value":3}]})",
         full},
        {R"({"name":null,"colour":null,"marks":null,"totals":null})", TakeoffScheduleLayer{}},
        {R"({"marks":[1]})", typeError},
        {R"({"totals":{}})", typeError},
        {R"({"colour":16746496})", typeError},
    });
}

TEST(TakeoffScheduleTotal, ChecksTheDiscardedCount) {
    expectScheduleReadings<TakeoffScheduleTotal>({
        {R"({"unit":"m","value":2,"marks":3.5})", TakeoffScheduleTotal{"m", 2}},
        {R"({"unit":null,"value":null,"marks":null})", TakeoffScheduleTotal{}},
        {R"({"marks":"3"})", typeError},
        {R"({"value":"2"})", typeError},
    });
}

TEST(TakeoffScheduleMark, ReadsEveryKey) {
    TakeoffScheduleMark full;
    full.id = "m1";
    full.page = 2;
    full.name = "North wall";
    full.quantity = "12.5 m";
    full.value = 12.5;
    full.unit = "m";
    full.disputed = true;
    full.disputeReason = "drawing shows a door";
    full.takeoff = "Walls";
    full.drawingRing = kTriangle;
    full.drawingHoles = {{}, kTriangle};
    full.drawingAreaM2 = 4.25;
    full.componentId = "c1";
    full.componentUID = "cu1";
    full.lineItemIds = {"a", "b"};
    full.derived = {TakeoffDerivedQuantity{.id = "d1", .value = 3}};
    full.repeats = {TakeoffRepeat{"m2", "South wall", "Walls"}};
    full.component = TakeoffComponentFacts{.kind = "wall"};
    expectScheduleReadings<TakeoffScheduleMark>({
        {R"({"id":"m1","page":2.9,"name":"North wall","quantity":"12.5 m","value":12.5,"unit":"m",
             "disputed":true,"disputeReason":"drawing shows a door","takeoff":"Walls",
             "drawingRing":[[0,0],[1,0],[1,1]],"drawingHoles":[null,[[0,0],[1,0],[1,1]]],"drawingAreaM2":4.25,
             "componentId":"c1","componentUID":"cu1","lineItemIds":["","a","b",5],"measurementIds":["x"],
             "derived":[{"id":"d1","value":3}],"repeats":[{"id":"m2","name":"South wall","layer":"Walls"}],
             "component":{"kind":"wall"}})",
         full},
        {R"({})", TakeoffScheduleMark{}},
        {R"({"id":null,"page":null,"name":null,"quantity":null,"value":null,"unit":null,"disputed":null,
             "disputeReason":null,"takeoff":null,"drawingRing":null,"drawingHoles":null,"drawingAreaM2":null,
             "componentId":null,"componentUID":null,"lineItemIds":null,"measurementIds":null,"derived":null,
             "repeats":null,"component":null})",
         TakeoffScheduleMark{}},
    });
}

TEST(TakeoffScheduleMark, ReadsRingsPointByPoint) {
    const auto withRing = [](TakeoffRing ring) {
        TakeoffScheduleMark mark;
        mark.drawingRing = std::move(ring);
        return mark;
    };
    const auto withHoles = [](std::vector<TakeoffRing> holes) {
        TakeoffScheduleMark mark;
        mark.drawingHoles = std::move(holes);
        return mark;
    };
    expectScheduleReadings<TakeoffScheduleMark>({
        {R"({"drawingRing":[[0,0],[1,0]]})", withRing({})},
        {R"({"drawingRing":[[0,0],[1,0],[1,1]]})", withRing(kTriangle)},
        // Short and non-list points are skipped before the count is taken.
        {R"({"drawingRing":[[0,0],[7],"p",{"x":1},null,[1,0],[1,1,9]]})", withRing(kTriangle)},
        {R"({"drawingRing":[[0,0],[7],[1,0]]})", withRing({})},
        {R"({"drawingRing":[[0.5,-2e3],[1.5,0],[1,1],[2,2]]})", withRing({{0.5, -2000}, {1.5, 0}, {1, 1}, {2, 2}})},
        {R"({"drawingRing":[["0",0],[1,0],[1,1]]})", typeError},
        {R"({"drawingRing":[[0,null]]})", typeError},
        {R"({"drawingRing":{"x":0}})", typeError},
        {R"({"drawingHoles":[null,[[0,0],[1,0],[1,1]]]})", withHoles({{}, kTriangle})},
        {R"({"drawingHoles":[[[0,0],[1,1]],[]]})", withHoles({{}, {}})},
        {R"({"drawingHoles":["ring"]})", typeError},
        {R"({"drawingHoles":[[[0,0],[1,"1"]]]})", typeError},
        {R"({"drawingHoles":{}})", typeError},
    });
}

TEST(TakeoffScheduleMark, RefusesWrongTypesEvenWhereDiscarded) {
    TakeoffScheduleMark page2;
    page2.page = 2;
    TakeoffScheduleMark pageMinus2;
    pageMinus2.page = -2;
    TakeoffScheduleMark noComponent;
    TakeoffScheduleMark emptyComponent;
    emptyComponent.component = TakeoffComponentFacts{};
    expectScheduleReadings<TakeoffScheduleMark>({
        {R"({"page":2.9})", page2},
        {R"({"page":-2.9})", pageMinus2},
        {R"({"page":1e300})", formatError},
        {R"({"page":"2"})", typeError},
        // The id-list rule skips what is not a non-empty text, here as for "lineItemIds".
        {R"({"measurementIds":[1,""]})", TakeoffScheduleMark{}},
        {R"({"measurementIds":"x"})", typeError},
        {R"({"lineItemIds":"a"})", typeError},
        {R"({"quantity":12.5})", typeError},
        {R"({"disputed":"yes"})", typeError},
        {R"({"drawingAreaM2":"4"})", typeError},
        {R"({"componentUID":7})", typeError},
        {R"({"derived":[1]})", typeError},
        {R"({"repeats":{"id":"m2"}})", typeError},
        {R"({"component":"wall"})", noComponent},
        {R"({"component":[]})", noComponent},
        {R"({"component":{}})", emptyComponent},
        {R"({"component":{"kind":5}})", typeError},
    });
}

TEST(TakeoffComponentFacts, ReadsSubRecordsOnlyFromObjects) {
    TakeoffComponentFacts full{.kind = "wall", .mark = "W1"};
    full.section = TakeoffComponentSection{.widthMm = 90};
    full.z = TakeoffComponentZ{.baseMm = 0, .heightMm = 2400};
    full.nature = TakeoffComponentNature{"partition", "inner", "A", "B"};
    full.frame = TakeoffComponentFrame{.panels = 3};
    expectScheduleReadings<TakeoffComponentFacts>({
        {R"({"kind":"wall","mark":"W1","section":{"width_mm":90},"z":{"height_mm":2400},
             "nature":{"element":"partition","side":"inner","from":"A","to":"B"},"frame":{"panels":3}})",
         full},
        {R"({})", TakeoffComponentFacts{}},
        {R"({"kind":null,"mark":null,"section":null,"z":null,"nature":null,"frame":null})", TakeoffComponentFacts{}},
        {R"({"section":3,"z":"high","nature":[],"frame":true})", TakeoffComponentFacts{}},
        {R"({"mark":1})", typeError},
        {R"({"section":{"width_mm":"90"}})", typeError},
        {R"({"frame":{"frame_layer":2}})", typeError},
    });
}

TEST(TakeoffComponentSection, SkipsNonObjectLayersAndChecksDiscardedKeys) {
    TakeoffComponentSection full{.widthMm = 90, .depthMm = 2400, .diameterMm = 100, .basis = "person",
                                 .witness = "plan note", .reason = "as drawn"};
    full.layers = {TakeoffSectionLayer{"Gib", 10, "person", "w", "r", "B1", "NZS 3604"}};
    TakeoffComponentSection oneLayer;
    oneLayer.layers = {TakeoffSectionLayer{.material = "Gib"}};
    expectScheduleReadings<TakeoffComponentSection>({
        {R"({"width_mm":90,"depth_mm":2400,"diameter_mm":100,"basis":"person","witness":"plan note",
             "reason":"as drawn","layers":[{"material":"Gib","thickness_mm":10,"basis":"person","witness":"w",
             "reason":"r","clause_key":"B1","citation":"NZS 3604"}],"traced_layer":"A-WALL",
             "reference_line":"centre","override":true})",
         full},
        {R"({"layers":[1,{"material":"Gib"},"x",null]})", oneLayer},
        {R"({"width_mm":null,"depth_mm":null,"diameter_mm":null,"basis":null,"witness":null,"reason":null,
             "layers":null,"traced_layer":null,"reference_line":null,"override":null})",
         TakeoffComponentSection{}},
        {R"({"layers":"Gib"})", typeError},
        {R"({"layers":[{"thickness_mm":"10"}]})", typeError},
        {R"({"layers":[{"clause_key":1}]})", typeError},
        {R"({"traced_layer":5})", typeError},
        {R"({"reference_line":false})", typeError},
        {R"({"override":"yes"})", typeError},
    });
}

TEST(TakeoffComponentSubRecords, ReadPlacementNatureAndFrame) {
    expectScheduleReadings<TakeoffComponentZ>({
        {R"({"base_mm":-150,"height_mm":2400.5,"basis":"b","witness":"w","reason":"r"})",
         TakeoffComponentZ{-150, 2400.5, "b", "w", "r"}},
        {R"({"base_mm":null})", TakeoffComponentZ{}},
        {R"({"height_mm":"2400"})", typeError},
    });
    expectScheduleReadings<TakeoffComponentNature>({
        {R"({"element":"lining","side":"outer","from":"A","to":"B"})", TakeoffComponentNature{"lining", "outer", "A", "B"}},
        {R"({"to":1})", typeError},
    });
    expectScheduleReadings<TakeoffComponentFrame>({
        {R"({"width_mm":900,"height_mm":2100,"depth_mm":90,"panels":2.7,"frame_layer":"A-DOOR","basis":"b",
             "witness":"w","reason":"r"})",
         TakeoffComponentFrame{900, 2100, 90, 2, "A-DOOR", "b", "w", "r"}},
        {R"({"panels":null})", TakeoffComponentFrame{}},
        {R"({"panels":"2"})", typeError},
        {R"({"panels":1e300})", formatError},
    });
}

TEST(TakeoffRepeatsAndDerivedQuantities, ReadAndCheckTheirKeys) {
    expectScheduleReadings<TakeoffRepeat>({
        {R"({"id":"m2","name":"South wall","layer":"Walls"})", TakeoffRepeat{"m2", "South wall", "Walls"}},
        {R"({"id":null})", TakeoffRepeat{}},
        {R"({"layer":3})", typeError},
    });
    expectScheduleReadings<TakeoffDerivedQuantity>({
        {R"({"id":"d1","item":"Studs","value":14,"unit":"no","tier":"derived","clause":"8.5","contextFact":"600 crs",
             "basis":"rule","gap":"no height","formula":"L / 0.6 + 1","componentId":"c1","knowledgeUnitId":7,
             "derivedFrom":["m1",2],"lineItemIds":["li"]})",
         TakeoffDerivedQuantity{"d1", "Studs", 14, "no", "derived", "8.5", "600 crs", "rule", "no height",
                                "L / 0.6 + 1"}},
        {R"({"componentId":null,"knowledgeUnitId":null,"derivedFrom":null,"lineItemIds":null})",
         TakeoffDerivedQuantity{}},
        {R"({"componentId":5})", typeError},
        {R"({"knowledgeUnitId":"k7"})", typeError},
        {R"({"derivedFrom":"m1"})", typeError},
        {R"({"lineItemIds":{}})", typeError},
        {R"({"value":"14"})", typeError},
    });
}

TEST(TakeoffRecords, ReadersRefuseWhatIsNotAnObject) {
    for (const char* text : {"[]", "3", "\"x\"", "null"}) {
        const Json json = Json::parse(text);
        EXPECT_THROW(TakeoffSchedule::fromJson(json), vondi::TypeError) << text;
        EXPECT_THROW(TakeoffScheduleMark::fromJson(json), vondi::TypeError) << text;
        EXPECT_THROW(TakeoffComponentFacts::fromJson(json), vondi::TypeError) << text;
    }
}

}  // namespace

TEST(TakeoffType, ReadsLeavesAsTextsAndRequiresNameAndShape) {
    TakeoffType wall;
    wall.name = "Wall W1";
    wall.shape = "line";
    wall.kind = "Wall";
    wall.marks = 2;
    expectReadings<TakeoffType>({
        {R"({"name":"Wall W1","shape":"line","kind":"Wall","marks":2.7,"leaves":["Stud","Plate"],"briefed":true})", wall},
        {R"({"name":"Wall W1","shape":"line","kind":"Wall","marks":2,"leaves":null,"siblingId":null})", wall},
        {R"({"name":"Wall W1","shape":"line","leaves":[1]})", typeError},
        {R"({"name":"Wall W1","shape":"line","leaves":[{"name":"Stud"}]})", typeError},
        {R"({"name":"Wall W1","shape":"line","briefed":"yes"})", typeError},
        {R"({"name":"Wall W1","shape":"line","referenceLine":3})", typeError},
        {R"({"name":"Wall W1"})", typeError},
    });
}

TEST(TakeoffType, SummaryNamesWhatIsGivenAndAlwaysTheMarks) {
    struct Case {
        std::string kind, mark;
        double widthMM, heightMM;
        std::int64_t marks;
        std::string summary;
    };
    const Case cases[] = {
        {"Wall", "W1", 90, 2400, 3, "Wall - W1 - 90 mm thick - 2400 mm high - 3 marks"},
        {"", "", 0, 0, 0, "0 marks"},
        {"", "", 0, 0, 1, "1 mark"},
        {"Wall", "", 89.5, 0, 2, "Wall - 90 mm thick - 2 marks"},
        {"", "D1", -4, 2040.4, 1, "D1 - 2040 mm high - 1 mark"},
    };
    for (const Case& c : cases) {
        TakeoffType type;
        type.kind = c.kind;
        type.mark = c.mark;
        type.widthMM = c.widthMM;
        type.heightMM = c.heightMM;
        type.marks = c.marks;
        EXPECT_EQ(type.summary(), c.summary);
    }
    // A width no integer holds is written out in full.
    TakeoffType huge;
    huge.widthMM = 1e300;
    const std::string summary = huge.summary();
    EXPECT_EQ(summary.size(), 301 + std::string(" mm thick - 0 marks").size()) << summary;
    EXPECT_TRUE(summary.ends_with(" mm thick - 0 marks")) << summary;
}

TEST(FiledComponent, RequiresItsIdsAndChecksTheOtherKeys) {
    const FiledComponent filed{"k1", "c1", "Wall", ""};
    expectReadings<FiledComponent>({
        {R"({"key":"k1","componentId":"c1","name":"Wall","lengthM":2.5,"openings":1,"alreadyFiled":false})", filed},
        {R"({"key":"k1","name":"Wall"})", typeError},
        {R"({"key":"k1","componentId":"c1","name":"Wall","lengthM":"2.5"})", typeError},
        {R"({"key":"k1","componentId":"c1","name":"Wall","alreadyFiled":1})", typeError},
        {R"({"key":"k1","componentId":"c1","name":"Wall","annotationId":7})", typeError},
    });
}

namespace {

TakeoffScheduleMark mark(std::string id, std::string uid, std::string componentId, std::vector<std::string> items) {
    TakeoffScheduleMark out;
    out.id = std::move(id);
    out.componentUID = std::move(uid);
    out.componentId = std::move(componentId);
    out.lineItemIds = std::move(items);
    return out;
}

std::vector<std::string> idsOf(const std::vector<const TakeoffScheduleMark*>& marks) {
    std::vector<std::string> out;
    for (const TakeoffScheduleMark* m : marks) out.push_back(m->id);
    return out;
}

// Two layers: pieces of one component across layers, a piece told by its
// component id alone, and marks of no piece.
TakeoffSchedule pieces() {
    TakeoffSchedule out;
    out.layers = {
        TakeoffScheduleLayer{.name = "Walls",
                             .marks = {mark("u1", "U", "c1", {"li1"}), mark("n1", "", "", {"li3"}),
                                       mark("c1", "", "C", {"li4"}), mark("n2", "", "", {"li3"})}},
        TakeoffScheduleLayer{.name = "Linings",
                             .marks = {mark("u2", "U", "c2", {"li2", "li1"}), mark("c2", "", "C", {}),
                                       mark("x", "", "U", {"li5"})}},
        TakeoffScheduleLayer{.name = "Long keys",
                             .marks = {mark("p1", "piece-long-key-1", "", {"li8"}), mark("p2", "", "C", {"li8"}),
                                       mark("p3", "piece-long-key-1", "", {}), mark("p4", "ey-1", "", {}),
                                       mark("p5", "xpiece-long-key-1", "", {})}},
    };
    return out;
}

TEST(TakeoffScheduleQueries, WidenToWholePieces) {
    const TakeoffSchedule schedule = pieces();
    using Ids = std::vector<std::string>;
    struct Row {
        const char* name;
        std::function<Ids()> got;
        Ids expected;
    };
    const std::vector<Row> rows = {
        {"one uid, different component ids", [&] { return idsOf(schedule.samePiece(*schedule.markById("u2"))); },
         {"u2", "u1", "x"}},
        {"a component id alone when no uid", [&] { return idsOf(schedule.samePiece(*schedule.markById("c1"))); },
         {"c1", "c2", "p2"}},
        {"a uid and a component id of one text are one key",
         [&] { return idsOf(schedule.samePiece(*schedule.markById("x"))); }, {"x", "u1", "u2"}},
        {"no piece never widens", [&] { return idsOf(schedule.samePiece(*schedule.markById("n1"))); }, {"n1"}},
        {"items of a mark, its own first", [&] { return schedule.lineItemIdsForMark("u1"); }, {"li1", "li2", "li5"}},
        {"items of a partner, each once", [&] { return schedule.lineItemIdsForMark("u2"); }, {"li2", "li1", "li5"}},
        {"items of an unknown mark", [&] { return schedule.lineItemIdsForMark("nope"); }, {}},
        {"marks of an item, widened together", [&] { return idsOf(schedule.marksForLineItem("li1")); },
         {"u1", "u2", "x"}},
        {"marks of an item fed by marks of no piece", [&] { return idsOf(schedule.marksForLineItem("li3")); },
         {"n1", "n2"}},
        {"marks of an item fed by two pieces", [&] { return idsOf(schedule.marksForLineItem("li8")); },
         {"p1", "p2", "c1", "c2", "p3"}},
        {"marks of an unfed item", [&] { return idsOf(schedule.marksForLineItem("li9")); }, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got(), row.expected) << row.name;

    EXPECT_EQ(schedule.markById("nope"), nullptr);
    TakeoffSchedule twice = schedule;
    twice.layers[0].marks.push_back(mark("u1", "U", "c9", {"li6"}));
    EXPECT_EQ(twice.markById("u1"), &twice.layers[0].marks[0]) << "the first mark with the id";
    EXPECT_EQ(twice.lineItemIdsForMark("u1"), (Ids{"li1", "li2", "li5", "li6"}));
    EXPECT_EQ(idsOf(twice.marksForLineItem("li1")), (Ids{"u1", "u2", "x"}))
        << "a partner sharing a given id is not added again";
}

TEST(TakeoffScheduleQueries, GroupsALayerIntoTakeoffsByPageAndName) {
    auto named = [](std::string id, std::int64_t page, std::string takeoff) {
        TakeoffScheduleMark out;
        out.id = std::move(id);
        out.page = page;
        out.takeoff = std::move(takeoff);
        return out;
    };
    const TakeoffScheduleLayer layer{
        .marks = {named("a", 2, "Wall A"), named("b", 2, "wall a "), named("c", 2, "Wall B"), named("d", 2, ""),
                  named("e", 3, "Wall A"), named("f", 2, " \t"), named("g", 2, "WALL B")}};
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : layer.takeoffs()) groups.push_back(idsOf(group));
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "g"}, {"d"}, {"e"}, {"f"}}));

    EXPECT_EQ(named("a", 2, " Wall A ").takeoffKey(), std::string("2\0wall a", 8));
    EXPECT_EQ(named("a", -1, "ÉTAGE").takeoffKey(), std::string("-1\0étage", 9));
    EXPECT_EQ(named("a", 2, "  ").takeoffKey(), "");
    // Keys that agree up to the NUL must stay apart.
    EXPECT_NE(named("a", 1, "2").takeoffKey(), named("b", 12, "").takeoffKey());
    const TakeoffScheduleLayer split{.marks = {named("a", 1, "x"), named("b", 1, "y")}};
    EXPECT_EQ(split.takeoffs().size(), 2u);

    TakeoffScheduleMark outlined;
    EXPECT_FALSE(outlined.hasRivalOutline());
    outlined.drawingRing = kTriangle;
    EXPECT_TRUE(outlined.hasRivalOutline());
}

TEST(TakeoffDerivedQuantity, ProvenanceJoinsWhatIsGiven) {
    const struct {
        TakeoffDerivedQuantity quantity;
        std::string expected;
    } rows[] = {
        {{}, ""},
        {{.gap = "x"}, "Gap: x"},
        {{.clause = "C1", .contextFact = "fact", .basis = "drawn", .gap = "no height", .formula = "L x H"},
         "L x H\nC1\nfact\ndrawn\nGap: no height"},
        {{.clause = "C1", .basis = "drawn"}, "C1\ndrawn"},
    };
    for (const auto& row : rows) EXPECT_EQ(row.quantity.provenance(), row.expected);
}

}  // namespace
