/*
 * Checks two small lookups behind the chat's progress text: the label for a tool id, and a random
 * spinner verb that differs from the one shown before.
 */
#include "vondi_common/services/chat/spinner_verbs.h"
#include "vondi_common/services/chat/tool_labels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vondi {
namespace {

TEST(AgentToolLabel, LooksUpExactIdsAndGivesNoneOtherwise) {
    struct Row {
        std::optional<std::string_view> id;
        std::optional<std::string_view> label;
    };
    // Matching is exact, so a change of case or a trailing space finds nothing. An empty, absent
    // or unknown id gives no label, not a default one.
    const Row rows[] = {
        {"read_file", "Reading file"},
        {"context_compression", "Optimizing conversation"},
        {"write", "Writing file"},
        {"save_file", "Saving file"},
        {"cad", "Reading the CAD drawing"},
        {"bim", "Reading the BIM model"},
        {"list_deterministic_component_candidates", "Listing components"},
        {"READ_FILE", std::nullopt},
        {"read_file ", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"no_such_tool", std::nullopt},
    };
    for (const auto& row : rows) {
        // An absent id has no text to print, so a placeholder stands in for it in the trace.
        SCOPED_TRACE(std::string(row.id.value_or("<none>")));
        EXPECT_EQ(agentToolLabel(row.id), row.label);
    }
}

TEST(SpinnerVerb, NeverRepeatsThePreviousVerb) {
    // With 44 verbs and even draws, a picker that ignored its argument would hit "Pondering" about
    // 45 times in 2000 tries.
    for (int i = 0; i < 2000; ++i) EXPECT_NE(getRandomSpinnerVerb("Pondering"), "Pondering");
    // A previous text that is no verb at all still gives a verb.
    EXPECT_NE(getRandomSpinnerVerb("Sleeping"), "Sleeping");
}

TEST(SpinnerVerb, EveryVerbTurnsUpOverManyDraws) {
    std::set<std::string_view> seen;
    // Even draws would give each verb about 113 turns, so a chance miss is negligible.
    for (int i = 0; i < 5000; ++i) {
        auto verb = getRandomSpinnerVerb();
        ASSERT_NE(std::find(kSpinnerVerbs.begin(), kSpinnerVerbs.end(), verb), kSpinnerVerbs.end()) << verb;
        seen.insert(verb);
    }
    EXPECT_EQ(seen.size(), 44u);
    // Counts distinct entries, so adding or removing a verb means changing both numbers.
    EXPECT_EQ(std::set<std::string_view>(kSpinnerVerbs.begin(), kSpinnerVerbs.end()).size(), 44u);
}

}  // namespace
}  // namespace vondi
