// The runtime without widgets: nodes, loops, switches, arguments of
// document components, typed reads, events, the sanitisers and the
// readers the builders share.

#include "testing/remote_ui_compiler.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/remote_ui/remote_ui_limits.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/remote_ui/remote_ui_widget_library.h"
#include "vondi_common/remote_ui/remote_ui_runtime.h"
#include "vondi_common/remote_ui/remote_ui_walk.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;

struct Loaded {
    std::shared_ptr<RemoteUiRuntime> runtime = std::make_shared<RemoteUiRuntime>();
    std::shared_ptr<RemoteUiDataStore> store;
    std::shared_ptr<RemoteUiSession> session = std::make_shared<RemoteUiSession>();
    std::vector<std::pair<std::string, RemoteUiMap>> events;

    std::optional<RemoteUiInstance> root() {
        evaluation = std::make_unique<RemoteUiEvaluation>(session);
        return evaluation->show("document", "root");
    }
    std::unique_ptr<RemoteUiEvaluation> evaluation;
};

std::unique_ptr<Loaded> load(const std::string& json, RemoteUiMap data = {}) {
    auto loaded = std::make_unique<Loaded>();
    loaded->runtime->registerLocalLibrary("quillory", {"Column", "Text", "Probe"});
    loaded->runtime->registerLibrary("document", testing_support::compileRemoteUiLibrary(json));
    loaded->store = std::make_shared<RemoteUiDataStore>(std::move(data));
    loaded->session->runtime = loaded->runtime;
    loaded->session->store = loaded->store;
    loaded->session->onEvent = [raw = loaded.get()](const std::string& name, const RemoteUiMap& args) {
        raw->events.emplace_back(name, args);
    };
    return loaded;
}

// Text as its text (or number), Column as its children in brackets.
std::string rendered(const RemoteUiInstance& instance) {
    const RemoteUiDataSource& source = instance.source();
    if (instance.component() == "Text") {
        if (auto text = source.text({"text"})) return *text;
        if (auto integer = source.integer({"text"})) return std::to_string(*integer);
        return "-";
    }
    std::string out = "[";
    for (const RemoteUiInstance& child : source.children({"children"})) {
        if (out.size() > 1) out += ' ';
        out += rendered(child);
    }
    return out + "]";
}

std::string library(const std::string& rootBody, const std::string& more = "") {
    return R"({"imports": ["quillory"], "components": {"root": )" + rootBody + more + "}}";
}

RemoteUiValue rows(std::initializer_list<RemoteUiValue> values) { return RemoteUiList(values); }

TEST(RemoteUiInterpreter, LoopsSwitchesAndComponentArgumentsEvaluate) {
    const RemoteUiMap data = {
        {"groups", rows({RemoteUiMap{{"name", "A"}, {"parts", rows({"x", "y"})}},
                         RemoteUiMap{{"name", "B"}, {"parts", rows({"z"})}}})},
        {"kinds", rows({"text", std::int64_t{1}, 1.0, 2.5})}};
    struct Case {
        const char* what;
        std::string body;
        std::string more;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nested loops, up 0 and 1",
         R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop", "over": {"$": "data", "path": ["groups"]},
             "body": {"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
               "over": {"$": "item", "path": ["parts"]},
               "body": {"$": "widget", "name": "Column", "args": {"children": [
                 {"$": "widget", "name": "Text", "args": {"text": {"$": "item", "up": 1, "path": ["name"]}}},
                 {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}]}}}]}}}]}})",
         "", "[[[A x] [A y]] [[B z]]]"},
        {"a loop spliced between list elements",
         R"({"$": "widget", "name": "Column", "args": {"children": [
             {"$": "widget", "name": "Text", "args": {"text": "first"}},
             {"$": "loop", "over": ["p", "q"], "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}},
             {"$": "widget", "name": "Text", "args": {"text": "last"}}]}})",
         "", "[first p q last]"},
        {"switch on text, integer and real (1 is not 1.0)",
         R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop", "over": {"$": "data", "path": ["kinds"]},
             "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "switch", "value": {"$": "item"},
               "cases": [["text", "T"], [1, "I"], [1.0, "R"]], "default": "D"}}}}]}})",
         "", "[T I R D]"},
        {"a switch without a match or default is absent",
         R"({"$": "widget", "name": "Text", "args": {"text": {"$": "switch", "value": 3, "cases": [[1, "one"]]}}})", "",
         "-"},
        {"arg inside a document component, through two levels",
         R"({"$": "widget", "name": "Card", "args": {"title": {"$": "data", "path": ["groups", 1, "name"]}}})",
         R"(, "Card": {"$": "widget", "name": "Inner", "args": {"label": {"$": "arg", "path": ["title"]}}},
             "Inner": {"$": "widget", "name": "Column", "args": {"children": [
               {"$": "widget", "name": "Text", "args": {"text": {"$": "arg", "path": ["label"]}}}]}})",
         "[B]"},
    };
    for (const Case& c : cases) {
        auto loaded = load(library(c.body, c.more), data);
        const auto root = loaded->root();
        ASSERT_TRUE(root) << c.what;
        EXPECT_EQ(rendered(*root), c.expected) << c.what;
    }
}

TEST(RemoteUiInterpreter, ReadsAreTypedAndUnresolvableStepsAreAbsent) {
    auto loaded = load(library(R"({"$": "widget", "name": "Probe", "args": {
        "count": {"$": "data", "path": ["ds", "count"]}, "ratio": {"$": "data", "path": ["ds", "ratio"]},
        "word": {"$": "data", "path": ["ds", "word"]}, "on": {"$": "data", "path": ["ds", "on"]},
        "missing": {"$": "data", "path": ["ds", "nothing"]}, "beyond": {"$": "data", "path": ["ds", "list", 7]},
        "negative": {"$": "data", "path": ["ds", "list", -1]}, "shape": {"$": "data", "path": "ds"},
        "unknown": {"$": "nope", "path": ["ds"]}, "noDataset": {"$": "data", "path": ["other"]},
        "noLoop": {"$": "item", "path": []}, "noArg": {"$": "arg", "path": ["x"]},
        "literal": [1, {"$": "switch", "value": 0, "cases": []}, 2]}})"),
                       {{"ds", RemoteUiMap{{"count", std::int64_t{3}}, {"ratio", 0.5}, {"word", "w"}, {"on", true},
                                           {"list", rows({"a", "b"})}}}});
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    const RemoteUiDataSource& s = root->source();
    EXPECT_EQ(s.integer({"count"}), 3);
    EXPECT_FALSE(s.real({"count"}));
    EXPECT_FALSE(s.text({"count"}));
    EXPECT_EQ(s.real({"ratio"}), 0.5);
    EXPECT_FALSE(s.integer({"ratio"}));
    EXPECT_EQ(s.text({"word"}), "w");
    EXPECT_EQ(s.flag({"on"}), true);
    EXPECT_FALSE(s.flag({"word"}));
    for (const char* absent : {"missing", "beyond", "negative", "shape", "unknown", "noDataset", "noLoop", "noArg"}) {
        EXPECT_FALSE(s.text({absent}) || s.integer({absent}) || s.isList({absent})) << absent;
        EXPECT_EQ(s.length({absent}), 0u) << absent;
    }
    // Absent elements drop out of an evaluated list.
    EXPECT_EQ(s.length({"literal"}), 2u);
    EXPECT_EQ(s.integer({"literal", 1}), 2);
    // Paths that differ in a later step alone are read apart.
    EXPECT_EQ(s.integer({"literal", 0}), 1);
    EXPECT_EQ(s.integer({"literal", 1}), 2);
    EXPECT_TRUE(s.children({"literal"}).empty());
    EXPECT_FALSE(s.handler({"word"}));
}

TEST(RemoteUiInterpreter, HandlersEvaluateDeclaredArgumentsWhenFiredAndExtraArgumentsWin) {
    auto loaded = load(library(R"({"$": "widget", "name": "Probe", "args": {"onOpen": {"$": "event", "name": "openItem",
        "args": {"itemId": "declared", "kind": {"$": "data", "path": ["ds", "kind"]}, "gone": {"$": "data", "path": ["x"]}}}}})"),
                       {{"ds", RemoteUiMap{{"kind", "wall"}}}});
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    const auto handler = root->source().handler({"onOpen"});
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->name(), "openItem");
    loaded->store->replace("ds", RemoteUiMap{{"kind", "roof"}});
    handler->fire({{"itemId", "li-7"}, {"row", std::int64_t{2}}});
    ASSERT_EQ(loaded->events.size(), 1u);
    EXPECT_EQ(loaded->events[0].first, "openItem");
    const RemoteUiMap expected = {{"itemId", "li-7"}, {"kind", "roof"}, {"row", std::int64_t{2}}};
    EXPECT_EQ(RemoteUiValue(loaded->events[0].second), RemoteUiValue(expected));
    loaded->runtime->dispose();
    handler->fire();
    EXPECT_EQ(loaded->events.size(), 1u);
}

TEST(RemoteUiInterpreter, InstancesKeepTheirKeysAcrossEvaluations) {
    auto loaded = load(library(R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
        "over": {"$": "data", "path": ["rows"]}, "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}}]}})"),
                       {{"rows", rows({"a", "b"})}});
    auto keys = [&] {
        std::vector<std::string> out;
        for (const auto& child : loaded->root()->source().children({"children"})) out.push_back(child.key());
        return out;
    };
    const auto before = keys();
    loaded->store->replace("rows", rows({"c", "d", "e"}));
    const auto after = keys();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[1]);
}

TEST(RemoteUiInterpreter, LimitsHoldAtTheirBoundsAndFailOnePast) {
    const std::string texts = library(R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
        "over": {"$": "data", "path": ["n"]}, "body": {"$": "widget", "name": "Text", "args": {"text": "t"}}}]}})");
    const std::string values = library(R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
        "over": {"$": "data", "path": ["n"]}, "body": {"$": "item"}}]}})");
    struct Case {
        const char* what;
        const std::string& json;
        std::int64_t length;
        bool passes;
    };
    // The root Column is an instance too.
    const std::vector<Case> cases = {{"20,000 instances", texts, remote_ui::kMaxInstances - 1, true},
                                     {"20,001 instances", texts, remote_ui::kMaxInstances, false},
                                     {"100,000 loop elements", values, remote_ui::kMaxLoopElements, true},
                                     {"100,001 loop elements", values, remote_ui::kMaxLoopElements + 1, false}};
    for (const Case& c : cases) {
        auto loaded = load(c.json, {{"n", RemoteUiList(static_cast<std::size_t>(c.length), RemoteUiValue(1))}});
        RemoteUiWalkTally tally;
        bool passed = true;
        try {
            walkRemoteUiInstance(*loaded->root(), false, tally);
        } catch (const RemoteUiLimitError&) {
            passed = false;
        }
        EXPECT_EQ(passed, c.passes) << c.what;
    }
}

// Evaluations nested through switches, loop items and component arguments,
// each within the codec's nesting limit, multiply into a deep chain.
TEST(RemoteUiInterpreter, EvaluationsNestedTooDeeplyFailInsteadOfExhaustingTheStack) {
    const auto switches = [](int count, std::string inner) {
        for (int i = 0; i < count; ++i) inner = R"({"$": "switch", "value": )" + inner + R"(, "cases": [], "default": 1})";
        return inner;
    };
    // Nested loops whose items lead from one switch chain into the next; the first ends in inner.
    const auto loops = [&](const std::string& inner) {
        const int depth = 5;
        const int count = 27;
        std::string out = R"({"$": "item", "path": ["k"]})";
        for (int i = count - 1; i >= 0; --i) {
            const std::string end = i == 0 ? inner : R"({"$": "item", "path": ["k"]})";
            out = R"({"$": "loop", "over": [{"k": )" + switches(57 - depth - i, end) + R"(}], "body": )" + out + "}";
        }
        return out;
    };
    const int components = 16;
    std::string more;
    for (int k = 0; k < components; ++k) {
        const bool last = k + 1 == components;
        const std::string x = loops(R"({"$": "arg", "path": ["x"]})");
        more += ", \"C" + std::to_string(k) + "\": {\"$\": \"widget\", \"name\": \"" +
                (last ? std::string("Text") : "C" + std::to_string(k + 1)) + "\", \"args\": {\"" + (last ? "text" : "x") +
                "\": " + (last ? switches(1, x) : x) + "}}";
    }
    auto loaded = load(library(R"({"$": "widget", "name": "C0", "args": {"x": 1}})", more));
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    EXPECT_THROW((void)root->source().text({"text"}), RemoteUiLimitError);
}

// A long literal list read under many loop scopes is expanded once per scope:
// that work counts against the evaluation like any other.
TEST(RemoteUiInterpreter, ExpandingLiteralListsCountsAgainstTheEvaluation) {
    std::string zeros = "[0";
    for (int i = 1; i < 100000; ++i) zeros += ",0";
    zeros += "]";
    auto loaded = load(library(R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
        "over": {"$": "data", "path": ["n"]}, "body": {"$": "widget", "name": "Probe", "args": {"items": )" +
                               zeros + "}}}]}}"),
                       {{"n", RemoteUiList(50, RemoteUiValue(1))}});
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    EXPECT_THROW(
        {
            for (const RemoteUiInstance& child : root->source().children({"children"})) {
                EXPECT_EQ(child.source().length({"items"}), 100000u);
            }
        },
        RemoteUiLimitError);
}

// Lookups in a long literal map under many scopes scan it each time: real
// work that counts too (20,000 instances over a map of 200,000 keys would
// otherwise hold the window for minutes).
TEST(RemoteUiInterpreter, LookupsInLongLiteralMapsCountAgainstTheEvaluation) {
    std::string args = R"({"text": "t")";
    for (int i = 0; i < 5000; ++i) args += ",\"k" + std::to_string(i) + "\":0";
    args += "}";
    auto loaded = load(library(R"({"$": "widget", "name": "Column", "args": {"children": [{"$": "loop",
        "over": {"$": "data", "path": ["n"]}, "body": {"$": "widget", "name": "Text", "args": )" +
                               args + "}}]}}"),
                       {{"n", RemoteUiList(2000, RemoteUiValue(1))}});
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    EXPECT_THROW(
        {
            for (const RemoteUiInstance& child : root->source().children({"children"})) {
                EXPECT_FALSE(child.source().text({"missing"}));
            }
        },
        RemoteUiLimitError);
}

TEST(RemoteUiSanitise, AbsentValuesGoKeysBecomeTextsAndSetsBecomeLists) {
    using H = RemoteUiHostValue;
    const RemoteUiHostData data = {
        {"a", nullptr},
        {"b", H::Map{{std::string("c"), nullptr}, {std::string("d"), H::List{1, nullptr, 2}}}},
        {"e", H::Map{{std::int64_t{3}, "x"}, {2.5, "r"}, {true, "t"}}},
        {"s", H::Set{{H("z"), H("a"), H(nullptr), H("m")}}}};
    const RemoteUiMap expected = {
        {"b", RemoteUiMap{{"d", rows({std::int64_t{1}, std::int64_t{2}})}}},
        {"e", RemoteUiMap{{"3", "x"}, {"2.5", "r"}, {"true", "t"}}},
        {"s", rows({"z", "a", "m"})}};
    EXPECT_EQ(RemoteUiValue(sanitizeRemoteUiMap(data)), RemoteUiValue(expected));

    const Json json = Json::parse(R"({"n": 1, "r": 1.0, "l": [true, null, "t"], "o": {"k": null}})");
    const RemoteUiValue fromJson = sanitizeRemoteUiValue(H::fromJson(json));
    EXPECT_EQ(fromJson, RemoteUiValue(RemoteUiMap{{"n", std::int64_t{1}}, {"r", 1.0}, {"l", rows({true, "t"})},
                                                  {"o", RemoteUiMap{}}}));
    const AnyValue any = AnyMap{{"n", 2}, {"none", nullptr}, {"l", AnyList{AnyValue("q")}}};
    EXPECT_EQ(sanitizeRemoteUiValue(H::fromAny(any)),
              RemoteUiValue(RemoteUiMap{{"n", std::int64_t{2}}, {"l", rows({"q"})}}));
}

TEST(RemoteUiSanitise, DataNestedDeeperThanTheBoundIsLeftOut) {
    const std::size_t levels = 200000;
    const Json deep = Json::parse(std::string(levels, '[') + "7" + std::string(levels, ']'));
    const RemoteUiValue value = sanitizeRemoteUiValue(RemoteUiHostValue::fromJson(deep));
    // The lists down to the bound stay, the rest goes with the 7.
    int lists = 0;
    for (const RemoteUiValue* at = &value; at && at->list(); at = at->list()->empty() ? nullptr : &at->list()->front()) {
        ++lists;
    }
    EXPECT_EQ(lists, remote_ui::kMaxDataDepth);
}

TEST(RemoteUiReaders, NumberTextIsTheShortestRoundTripWithAFraction) {
    const std::vector<std::pair<double, const char*>> cases = {
        {5, "5.0"}, {12.5, "12.5"}, {0.1 + 0.2, "0.30000000000000004"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"}, {-0.0, "0.0"}, {-3, "-3.0"}, {1e20, "100000000000000000000.0"}, {123e-20, "1.23e-18"},
        {2.5e25, "2.5e+25"}, {0.5, "0.5"}, {std::numeric_limits<double>::infinity(), "Infinity"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(remoteUiNumberText(value), text) << text;
}

TEST(RemoteUiReaders, RowTextJoinsTrimmedKeysAndShowsNumbersAsReals) {
    auto loaded = load(library(R"({"$": "widget", "name": "Probe", "args": {"data": {"$": "data", "path": ["rows"]}}})"),
                       {{"rows", rows({RemoteUiMap{{"subtitle", "  "}, {"excerpt", "Seen on site "}},
                                       RemoteUiMap{{"subtitle", std::int64_t{3}}},
                                       RemoteUiMap{{"subtitle", "North"}, {"excerpt", 2.5}},
                                       RemoteUiMap{{"other", "x"}}})}});
    const auto root = loaded->root();
    ASSERT_TRUE(root);
    const std::vector<std::string> keys = {"subtitle", "excerpt"};
    EXPECT_EQ(remote_ui::rowText(root->source(), 0, keys), "Seen on site");
    EXPECT_EQ(remote_ui::rowText(root->source(), 1, keys), "3.0");
    EXPECT_EQ(remote_ui::rowText(root->source(), 2, keys), "North \u00B7 2.5");
    EXPECT_EQ(remote_ui::rowText(root->source(), 3, keys), std::nullopt);
    EXPECT_EQ(remote_ui::numberValue(root->source(), {"data", 1, "subtitle"}), 3.0);
}

TEST(RemoteUiReaders, KeysIconsAndTones) {
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"___", "___"}, {"VATRate", "Vatrate"}, {"IN_PROGRESS", "In progress"}, {"damageType", "Damage type"},
        {"unit_price", "Unit price"}, {"policyPayoutType", "Policy payout type"}, {"area2Total", "Area2 total"}};
    for (const auto& [key, label] : keys) EXPECT_EQ(remote_ui::humanizeKey(key), label) << key;

    EXPECT_EQ(remote_ui::namedIcon(" ruler "), char32_t{0xE14B});
    EXPECT_EQ(remote_ui::namedIcon("Ruler"), std::nullopt);
    EXPECT_EQ(remote_ui::namedIcon(std::nullopt), std::nullopt);
    const std::vector<std::pair<const char*, char32_t>> icons = {
        {"listTree", 0xE408}, {"clipboardCheck", 0xE219}, {"images", 0xE5C4}, {"image", 0xE0F6},
        {"triangleAlert", 0xE193}, {"bookOpenCheck", 0xE381}, {"ruler", 0xE14B}, {"network", 0xE125},
        {"shieldCheck", 0xE1FF}, {"fileText", 0xE0CC}, {"list", 0xE106}, {"circleDot", 0xE345}};
    for (const auto& [name, codePoint] : icons) EXPECT_EQ(remote_ui::namedIcon(name), codePoint) << name;

    const AppSemanticColors& p = AppSemanticColors::light();
    struct Tone {
        const char* word;
        std::optional<Argb> status;
        bool settled;
    };
    const std::vector<Tone> statuses = {{"done", 0xFF10B981, true},       {"cancelled", 0xFF6B7280, true},
                                        {"Archived", std::nullopt, false}, {"running", 0xFF8B5CF6, false},
                                        {"REJECTED", 0xFFEF4444, false},   {"todo", 0xFFF59E0B, false},
                                        {" done", std::nullopt, false}};
    for (const Tone& t : statuses) {
        EXPECT_EQ(remote_ui::statusTone(p, t.word), t.status) << t.word;
        EXPECT_EQ(remote_ui::isSettledStatus(t.word), t.settled) << t.word;
    }
    const std::vector<std::pair<const char*, std::optional<Argb>>> priorities = {
        {"urgent", 0xFFEF4444}, {"Critical", 0xFFEF4444}, {"high", 0xFFEF4444},
        {"medium", 0xFFF59E0B}, {"low", 0xFF10B981},      {"none", std::nullopt}};
    for (const auto& [word, tone] : priorities) EXPECT_EQ(remote_ui::priorityTone(p, word), tone) << word;
}

TEST(RemoteUiRenderConfig, OnlyItemDetailsHideCitationsAndExpandSections) {
    for (const std::string& surface : RemoteUiDocument::acceptedSurfaces()) {
        const bool details = surface == "lineItem.details" || surface == "damageItem.details";
        EXPECT_EQ(RemoteUiRenderConfig::forSurface(surface), (RemoteUiRenderConfig{details, details})) << surface;
    }
    EXPECT_EQ(RemoteUiDocument::acceptedSurfaces().size(), 5u);
}

TEST(RemoteUiWidgetLibrary, RegistersTheFortyTwoComponentsInOrder) {
    const auto names = remoteUiComponentNames(createWidgetLibrary({}));
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(names.front(), "Report");
    EXPECT_EQ(names[7], "Divider");
    EXPECT_EQ(names[38], "CitationList");
    EXPECT_EQ(names.back(), "ComplianceList");
}

}  // namespace
