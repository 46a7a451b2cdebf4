// The memory records read from and written to JSON: the order the keys are
// checked in, the defaults, the links kept and dropped, and the round trip.
#include "vondi_common/memory/memory.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {

// The smallest record that reads without error. Each case changes a copy of it, so a failure comes
// from that change alone. The odd updatedAt, with microseconds and an offset, is there for the
// cases that check the received text.
Json baseMemory() {
    return Json::object({{"id", "m1"},
                         {"name", "Labour uplift"},
                         {"content", "Add 10% on weekends"},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00.123456+13:00"}});
}

// The read memory, or the failure's kind and message.
std::string readOutcome(const Json& json, Memory* into = nullptr) {
    // Only the two expected kinds are turned into text; another exception escapes and fails the
    // test. The target is written only after a full read, so on failure it keeps what it held.
    try {
        Memory memory = Memory::fromJson(json);
        if (into) *into = memory;
        return "ok";
    } catch (const FormatException& e) {
        return std::string("FormatException: ") + e.what();
    } catch (const TypeError& e) {
        return std::string("TypeError: ") + e.what();
    }
}

TEST(MemoryRead, ChecksAndDefaults) {
    struct Case {
        const char* name;
        // Edits a fresh copy of the base record before it is read.
        std::function<void(Json&)> change;
        std::string outcome;
        // Null where a failure is expected, as there is no memory to look at then.
        std::function<void(const Memory&)> check;
    };
    const std::vector<Case> cases = {
        {"the first bad key decides: id before name",
         [](Json& j) {
             // Both keys are bad, so the message about id proves that id is looked at before name.
             // A lone space counts as empty.
             j["id"] = " ";
             j["name"] = 3;
         },
         "FormatException: Memory.id must be a non-empty string", nullptr},
        {"an id of null does not fall back to uid",
         [](Json& j) {
             // A key that is present but null still counts as given. Only a missing id lets uid
             // step in, as the next case shows.
             j["id"] = nullptr;
             j["uid"] = "u1";
         },
         "FormatException: Memory.id must be a non-empty string", nullptr},
        {"uid without id",
         [](Json& j) {
             // The blanks around the value survive. Trimming decides only whether the text is
             // empty, and the id is kept as received.
             j.erase("id");
             j["uid"] = " u1 ";
         },
         "ok", [](const Memory& m) { EXPECT_EQ(m.id, " u1 "); }},
        {"id wins over uid", [](Json& j) { j["uid"] = "u1"; }, "ok", [](const Memory& m) { EXPECT_EQ(m.id, "m1"); }},
        {"an empty origin and a null review state",
         [](Json& j) {
             // Empty text and null both lead to the default, AGENT for the origin and ACTIVE for
             // the review state, where the same values in id would fail the read.
             j["origin"] = "";
             j["reviewState"] = nullptr;
         },
         "ok",
         [](const Memory& m) {
             EXPECT_EQ(m.origin, "AGENT");
             EXPECT_EQ(m.reviewState, "ACTIVE");
         }},
        {"a server origin kept", [](Json& j) { j["origin"] = "DREAM"; }, "ok",
         [](const Memory& m) { EXPECT_EQ(m.origin, "DREAM"); }},
        {"tags holding a number", [](Json& j) { j["tags"] = Json::array({"a", 1}); },
         "FormatException: Memory metadata must be a string list", nullptr},
        {"source refs that are no list", [](Json& j) { j["sourceRefs"] = "a"; },
         "FormatException: Memory metadata must be a string list", nullptr},
        {"null tags", [](Json& j) { j["tags"] = nullptr; }, "ok", [](const Memory& m) { EXPECT_TRUE(m.tags.empty()); }},
        {"a valid-from that is no date", [](Json& j) { j["validFrom"] = "soon"; },
         "FormatException: Memory metadata must be an ISO-8601 timestamp", nullptr},
        {"a refreshed-through number", [](Json& j) { j["refreshedThrough"] = 5; },
         "FormatException: Memory metadata must be an ISO-8601 timestamp", nullptr},
        {"a description that is a number", [](Json& j) { j["description"] = 5; },
         "FormatException: Memory.description must be a string when present", nullptr},
        {"a blank content", [](Json& j) { j["content"] = "\u00a0\n"; },
         "FormatException: Memory.content must be a non-empty string", nullptr},
        {"an empty created-at", [](Json& j) { j["createdAt"] = ""; },
         "FormatException: Memory.createdAt must be a non-empty string", nullptr},
        {"an updated-at that is no date", [](Json& j) { j["updatedAt"] = "yesterday"; },
         "FormatException: Memory.updatedAt must be an ISO-8601 timestamp", nullptr},
        {"the updated-at text kept byte for byte", [](Json&) {}, "ok",
         [](const Memory& m) {
             // The text keeps its six decimals and its offset, which the parsed time alone could
             // not give back.
             EXPECT_EQ(m.updatedAtText, "2026-01-06T10:00:00.123456+13:00");
             // 10:00 at +13:00 is 21:00 UTC on the day before, hence the 5th and not the 6th.
             EXPECT_EQ(m.updatedAt, DateTime::parse("2026-01-05T21:00:00.123456Z"));
         }},
        {"links: unknown and lower-case kinds and empty uids dropped",
         [](Json& j) {
             // Of these eight entries the first four are dropped without failing the memory: an
             // unknown kind, a lower-case kind, an empty uid and a bare number. The last four are
             // kept in their order.
             j["links"] = Json::array({Json::object({{"kind", "RELATES"}, {"other_uid", "x"}}),
                                       Json::object({{"kind", "supports"}, {"other_uid", "x"}}),
                                       Json::object({{"kind", "SUPPORTS"}, {"other_uid", ""}}), 7,
                                       Json::object({{"kind", "SEE_ALSO"}, {"other_uid", "m2"}}),
                                       Json::object({{"kind", "AUGMENTS"},
                                                     {"other_uid", "m3"},
                                                     {"other_name", "Rates"},
                                                     {"outgoing", true},
                                                     {"reason", "same job"},
                                                     {"evidence_count", 2.5}}),
                                       Json::object({{"kind", "CONTRADICTS"},
                                                     {"other_uid", "m4"},
                                                     {"outgoing", "true"},
                                                     {"evidence_count", 3}}),
                                       Json::object({{"kind", "SUPERSEDES"},
                                                     {"other_uid", "m5"},
                                                     {"evidence_count", 2.0}})});
         },
         "ok",
         [](const Memory& m) {
             // Stops here on a wrong count, since the lines below index into the list.
             ASSERT_EQ(m.links.size(), 4u);
             // A link without a name shows its uid instead, so otherName is "m2" too.
             EXPECT_EQ(m.links[0], (MemoryLink{.kind = MemoryLinkKind::seeAlso, .otherUid = "m2", .otherName = "m2"}));
             // The count of 2.5 is left out of the expected link: a fraction is not rounded to 2
             // or 3 but leaves the field at its default.
             EXPECT_EQ(m.links[1], (MemoryLink{.kind = MemoryLinkKind::augments,
                                               .outgoing = true,
                                               .otherUid = "m3",
                                               .otherName = "Rates",
                                               .reason = "same job"}));
             // Only a JSON true counts as outgoing; the text "true" reads as false.
             EXPECT_FALSE(m.links[2].outgoing);
             EXPECT_EQ(m.links[2].evidenceCount, 3);
             // The entry said 2.0. The number's JSON type decides, not its value, so even a whole
             // number with a decimal point gives 0, while the plain 3 above is kept.
             EXPECT_EQ(m.links[3].evidenceCount, 0);
         }},
        {"links that are no list", [](Json& j) { j["links"] = "m2"; }, "ok",
         [](const Memory& m) { EXPECT_TRUE(m.links.empty()); }},
        {"a kept link with a non-text reason fails the memory",
         [](Json& j) { j["links"] = Json::array({Json::object({{"kind", "SEE_ALSO"}, {"other_uid", "m2"}, {"reason", 1}})}); },
         "FormatException: Memory.reason must be a string when present", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no change carries over into the next one.
        Json json = baseMemory();
        c.change(json);
        Memory memory;
        EXPECT_EQ(readOutcome(json, &memory), c.outcome);
        // Goes by the expected outcome, not the one that was read. If a case that should pass
        // fails, the check still runs, on an empty memory, and adds its own failures.
        if (c.check && c.outcome == "ok") c.check(memory);
    }
    // A record that is no object is a TypeError, not a FormatException. Searching backwards from
    // position 0 can match only at the very start, so just the prefix is fixed and the rest of the
    // message is free.
    EXPECT_EQ(readOutcome(Json::array()).rfind("TypeError: ", 0), 0u);
}

TEST(MemoryRead, WritesItsKeysInOrderAndReadsBackEqual) {
    Json json = baseMemory();
    // Some optional keys are filled and others left out, so the written record shows both.
    json["tags"] = Json::array({"rates", "weekend"});
    json["validFrom"] = "2026-01-01T00:00:00Z";
    json["sourceRefs"] = Json::array({"file:f1"});
    json["assessment_uid"] = "a1";
    json["links"] = Json::array({Json::object({{"kind", "SUPPORTS"}, {"other_uid", "m2"}, {"evidence_count", 4}})});
    const Memory memory = Memory::fromJson(json);
    const Json written = memory.toJson();
    std::vector<std::string> keys;
    // Collects the keys as they come, so the comparison covers their order as well as their
    // presence. Fields without a value, such as refreshedThrough, are written too, as null, and do
    // not disappear.
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "origin", "tags", "validFrom", "reviewState", "sourceRefs",
                                              "refreshedThrough", "name", "description", "content", "user_uid",
                                              "board_uid", "assessment_uid", "category", "createdAt", "updatedAt",
                                              "links"}));
    EXPECT_EQ(written["updatedAt"], "2026-01-06T10:00:00.123456+13:00");
    EXPECT_TRUE(written["refreshedThrough"].is_null());
    // The uid that stood in for the missing name is written out as other_name. The defaults appear
    // as well, which makes the written link longer than the one received.
    EXPECT_EQ(written["links"][0].dump(),
              R"({"kind":"SUPPORTS","outgoing":false,"other_uid":"m2","other_name":"m2","other_description":"","reason":"","evidence_count":4})");
    // Equality has to survive the filled-in defaults: reading "m2" back as a real name gives the
    // same link as falling back to it.
    EXPECT_EQ(Memory::fromJson(written), memory);

    // Without the received text, the time itself is written.
    Memory made = memory;
    // This is the state of a memory whose time was set in code and not received. The writer then
    // formats updatedAt, and the result need not look like any server text.
    made.updatedAtText.clear();
    EXPECT_EQ(made.toJson()["updatedAt"], made.updatedAt.toIso8601String());
}

TEST(MemoryWords, ScopesAndLinkKinds) {
    EXPECT_STREQ(wireText(MemoryScope::company), "company");
    EXPECT_STREQ(label(MemoryScope::assessment), "Assessment Memory");
    EXPECT_STREQ(label(MemoryScope::user), "My Memory");
    struct Case {
        const char* wire;
        MemoryLinkKind kind;
        const char* outgoing;
        const char* incoming;
    } cases[] = {{"SUPERSEDES", MemoryLinkKind::supersedes, "Supersedes", "Superseded by"},
                 {"AUGMENTS", MemoryLinkKind::augments, "Refines", "Refined by"},
                 {"SUPPORTS", MemoryLinkKind::supports, "Supports", "Supported by"},
                 {"CONTRADICTS", MemoryLinkKind::contradicts, "Contradicts", "Contradicted by"},
                 {"SEE_ALSO", MemoryLinkKind::seeAlso, "See also", "See also"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        // Wire word to kind and back again, so that a mix-up in either table shows.
        EXPECT_EQ(memoryLinkKindFromWire(c.wire), c.kind);
        EXPECT_STREQ(wireText(c.kind), c.wire);
        // The label depends on which end of the link is being looked at: AUGMENTS reads "Refines"
        // from one side and "Refined by" from the other. SEE_ALSO has no direction and uses one
        // label for both.
        EXPECT_STREQ(outgoingLabel(c.kind), c.outgoing);
        EXPECT_STREQ(incomingLabel(c.kind), c.incoming);
    }
    // The match is exact in case, which is why the reader drops a link of kind "supports".
    EXPECT_EQ(memoryLinkKindFromWire("See_Also"), std::nullopt);

    const MemoryQuery none{.scope = MemoryScope::assessment};
    const MemoryQuery empty{.scope = MemoryScope::assessment, .assessmentUid = ""};
    // An unset uid and an empty one are different queries. The list holders are looked up by
    // query, so the two must not be mixed.
    EXPECT_NE(none, empty);
    EXPECT_EQ(empty, (MemoryQuery{.scope = MemoryScope::assessment, .assessmentUid = ""}));
    // The separator alone tells an empty uid from an unset one in the printed form.
    EXPECT_EQ(empty.toString(), "assessment, ");
    EXPECT_EQ(none.toString(), "assessment");
}

}  // namespace
