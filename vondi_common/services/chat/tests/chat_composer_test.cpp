/*
 * Checks the composer's two helpers: completing slash commands and offering inline completions.
 * The slash tests follow a line from its tokens through the matches to the text and caret after
 * one is chosen, against one shared catalogue. The inline tests cover the gate that decides
 * whether to ask, the features it reports, the typing rate, the cache of earlier completions and
 * the ghost text shown at the caret. Times are passed in as plain durations, so no test waits or
 * reads a clock. Offsets count characters, whereas the gate's feature lengths count UTF-16 units.
 */
#include "vondi_common/models/chat/agent_slash_command_entry.h"
#include "vondi_common/services/chat/inline_completion.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace vondi;
using namespace std::chrono_literals;

namespace {

// Commands and options are listed out of alphabetical order so that the tests can see the sorting.
// The stray 7 and 3 must be dropped on reading. The hidden command has a subcommand, which lets a
// test show that typing its full name offers nothing either.
std::vector<AgentSlashCommandEntry> catalogue() {
    return {
        AgentSlashCommandEntry::fromJson(Json::parse(R"({"name":"say","description":"Say it"})")),
        AgentSlashCommandEntry::fromJson(Json::parse(R"({
            "name":"help","description":"Show help","argument_hint":"[topic]",
            "subcommands":[{"name":"x","description":"Ex"}, 7],
            "options":[{"name":"--verbose","description":"Be loud","value_hint":"level","takes_value":true},
                       {"name":"--all","description":"Everything"}]})")),
        AgentSlashCommandEntry::fromJson(Json::parse(R"({"name":"clear","aliases":["reset",3],"description":"Clear"})")),
        AgentSlashCommandEntry::fromJson(
            Json::parse(R"({"name":"secret","hidden":true,"subcommands":[{"name":"y"}]})")),
    };
}

// Keeps the order of the matches, so comparing the result checks the sorting too.
std::vector<std::string> insertTexts(const std::vector<SlashAutocompleteMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& m : matches) out.push_back(m.insertText);
    return out;
}

// The pointer leads into the vector passed in, so that vector must outlive it; null means no match
// has this text.
const SlashAutocompleteMatch* find(const std::vector<SlashAutocompleteMatch>& matches, const std::string& insert) {
    for (const auto& m : matches) {
        if (m.insertText == insert) return &m;
    }
    return nullptr;
}

TEST(SlashTokens, ShellLikeWordsWithCharacterPositions) {
    struct Row {
        std::string input;
        std::vector<SlashToken> tokens;
        bool endsWithSeparator;
        std::string command;
    };
    // In the quoted row the second token starts at 5, its opening quote, and ends at 18, past the
    // closing one. A backslash outside quotes is an ordinary character, hence "a\" from 1 to 3. An
    // unclosed quote still gives a token, and a backslash at its very end is kept. Empty quotes
    // give no token of their own, but the word after them starts at their position, 3. The last
    // row begins with an ideographic space, which counts as a blank, and only the command is
    // lowered, from Ü to ü.
    const std::vector<Row> rows{
        {"not a command", {}, false, ""},
        {"\xF0\x9F\x98\x80 /help", {}, false, ""},  // an emoji before the slash: no command line
        {"/", {}, false, ""},
        {"/HELP ", {{"HELP", 1, 5}}, true, "help"},
        {"/say \"hello world\"", {{"say", 1, 4}, {"hello world", 5, 18}}, false, "say"},
        {"/x 'it\\'s'", {{"x", 1, 2}, {"it's", 3, 10}}, false, "x"},
        {"/a\\ b", {{"a\\", 1, 3}, {"b", 4, 5}}, false, "a\\"},
        {"/say \"hel", {{"say", 1, 4}, {"hel", 5, 9}}, false, "say"},
        {"/say \"ab\\", {{"say", 1, 4}, {"ab\\", 5, 9}}, false, "say"},
        {"/a \"\" b", {{"a", 1, 2}, {"b", 3, 7}}, false, "a"},
        {"/a \"\" ", {{"a", 1, 2}}, false, "a"},
        // Offsets count characters: the emoji is one, not two UTF-16 units.
        {"/say \xF0\x9F\x98\x80 hi", {{"say", 1, 4}, {"\xF0\x9F\x98\x80", 5, 6}, {"hi", 7, 9}}, false, "say"},
        {"\xE3\x80\x80 /\xC3\x9C", {{"\xC3\x9C", 3, 4}}, false, "\xC3\xBC"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const SlashInputTokens parsed = parseSlashInputTokens(row.input);
        EXPECT_EQ(parsed.tokens, row.tokens);
        EXPECT_EQ(parsed.endsWithSeparator, row.endsWithSeparator);
        EXPECT_EQ(parsed.command, row.command);
    }
}

TEST(SlashMatches, CompletionsForTheWordBeingTyped) {
    struct Row {
        std::string input;
        std::vector<std::string> inserts;
        // Rows that expect no matches leave the range at 0, as the loop that compares it then has
        // nothing to visit.
        int start = 0;
        int end = 0;
    };
    // A word being typed is matched with regard to case, so "/He" finds nothing, while a finished
    // command is looked up in lower case, so "/HELP " works. After a separator the range is empty
    // and sits at the end, as in 6 to 6. After "/help " only the subcommand is offered; a word
    // starting with "-" brings the options. In the last row the wide blank is character 0 and the
    // slash 1, so "s" runs from 2 to 3.
    const std::vector<Row> rows{
        {"/", {"clear", "help", "say"}, 1, 1},
        {"  /", {"clear", "help", "say"}, 3, 3},
        {"/He", {}},
        {"/he", {"help"}, 1, 3},
        {"/res", {"clear"}, 1, 4},  // an alias matches, the name is inserted
        {"/sec", {}},               // hidden: never offered
        {"/secret ", {}},           // nor looked up
        {"/HELP ", {"x"}, 6, 6},
        {"/help ", {"x"}, 6, 6},
        {"/help --v", {"--verbose"}, 6, 9},
        {"/help -", {"--all", "--verbose"}, 6, 7},
        {"/help x --v", {}},
        {"/help x ", {"--all", "--verbose"}, 8, 8},
        {"/nope ", {}},
        {"\xF0\x9F\x98\x80 /", {}},
        {"\xE3\x80\x80/s", {"say"}, 2, 3},
    };
    const auto commands = catalogue();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        const auto matches = computeSlashMatches(commands, row.input);
        EXPECT_EQ(insertTexts(matches), row.inserts);
        for (const auto& m : matches) {
            EXPECT_EQ(m.replaceStart, row.start);
            EXPECT_EQ(m.replaceEnd, row.end);
        }
    }
}

TEST(SlashMatches, LabelsDetailsAndWhatChoosingOneGives) {
    const auto commands = catalogue();
    struct Row {
        std::string input;
        std::string insert;
        std::string label;
        std::string detail;
        std::string text;
        int caret;
    };
    // The label carries the hint for the argument or value, but the hint is never inserted. A
    // chosen word is followed by a space, except for the option that takes a value: "/help
    // --verbose" ends at its 15th character with the caret right behind it.
    const std::vector<Row> rows{
        {"/", "help", "/help [topic]", "Show help", "/help ", 6},
        {"/", "say", "/say", "Say it", "/say ", 5},
        {"  /", "help", "/help [topic]", "Show help", "  /help ", 8},
        {"/help ", "x", "x", "Ex", "/help x ", 8},
        {"/help --v", "--verbose", "--verbose level", "Be loud (takes value)", "/help --verbose", 15},
        {"/help x ", "--all", "--all", "Everything", "/help x --all ", 14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input + " -> " + row.insert);
        const auto matches = computeSlashMatches(commands, row.input);
        const SlashAutocompleteMatch* match = find(matches, row.insert);
        // The match is dereferenced next, so a missing one must end the test here.
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(match->label, row.label);
        EXPECT_EQ(match->detail, row.detail);
        const auto [caret, text] = applySlashCompletion(row.input, *match);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(caret, row.caret);
    }
}

TEST(SlashCompletion, RangesAreClampedAndCountCharacters) {
    struct Row {
        std::string text;
        int start, end;
        std::string result;
        int caret;
    };
    // For "/he" the range 10 to 20 becomes 3 to 3 and the text is appended. A start of -3 becomes
    // 0, so the slash itself is replaced. An end before the start counts as the start: 2 to 1
    // inserts at 2 and removes nothing. The caret lands behind the added space, for example at 2 +
    // 4 + 1 = 7.
    const std::vector<Row> rows{
        // Characters: 1..3 covers "h" and the whole emoji.
        {"/h\xF0\x9F\x98\x80x", 1, 3, "/help x", 6},
        {"/he", 10, 20, "/hehelp ", 8},  // the text changed after matching
        {"/he", -3, 1, "help he", 5},
        {"/he", 2, 1, "/hhelp e", 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        SlashAutocompleteMatch match{"/help", "help", "", row.start, row.end, true};
        const auto [caret, text] = applySlashCompletion(row.text, match);
        EXPECT_EQ(text, row.result);
        EXPECT_EQ(caret, row.caret);
    }
}

TEST(SlashCatalogue, DecodingDropsStrayItemsAndRefusesWrongTypes) {
    // A flag that is not a JSON boolean, such as "true" or 1, is read as false without failing,
    // and a null description becomes empty.
    const auto command = AgentSlashCommandEntry::fromJson(Json::parse(
        R"({"name":"a","aliases":["b",1,null],"hidden":"true","subcommands":[1,{"name":"s","takes_value":1}],"description":null})"));
    EXPECT_EQ(command.aliases, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(command.hidden);
    ASSERT_EQ(command.subcommands.size(), 1u);
    EXPECT_FALSE(command.subcommands[0].takesValue);
    EXPECT_EQ(command.description, "");
    // Wrong types for names and lists are refused, also one level down in a subcommand.
    for (const char* bad : {R"({"name":5})", R"({"aliases":"x"})", R"({"options":{}})",
                            R"({"subcommands":[{"value_hint":true}]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AgentSlashCommandEntry::fromJson(Json::parse(bad)), TypeError);
    }
}

TEST(InlineCompletionGate, ReasonsForPrefixAndSuffix) {
    struct Row {
        std::string prefix, suffix;
        InlineCompletionGateReason reason;
    };
    // The prefix needs two characters once the blanks around it are gone: " a " has one, and so
    // has the emoji. Whether the caret is inside a word is judged by the first character of the
    // suffix, where letters (é too), digits and the underscore count as part of a word.
    const std::vector<Row> rows{
        {" a ", "", InlineCompletionGateReason::tooShort},
        {"\xF0\x9F\x98\x80", "", InlineCompletionGateReason::tooShort},  // one character, two UTF-16 units
        {"ab", "c", InlineCompletionGateReason::midWord},
        {"ab", "7", InlineCompletionGateReason::midWord},
        {"ab", "_", InlineCompletionGateReason::midWord},
        {"ab", "\xC3\xA9", InlineCompletionGateReason::midWord},
        {"ab", "", InlineCompletionGateReason::allowed},
        {"ab", " x", InlineCompletionGateReason::allowed},
        {"ab", ".", InlineCompletionGateReason::allowed},
    };
    InlineCompletionGate gate;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prefix + "|" + row.suffix);
        // The arguments are the time of the last keystroke, the milliseconds per character, and
        // the present time; the first two may be unknown.
        const auto decision = gate.evaluate(std::nullopt, std::nullopt, 0s, row.prefix, row.suffix);
        EXPECT_EQ(decision.reason, row.reason);
        EXPECT_EQ(decision.allowed(), row.reason == InlineCompletionGateReason::allowed);
    }
}

TEST(InlineCompletionGate, RejectBackoffAfterThreeRejectsInARow) {
    struct Row {
        std::string name;
        std::function<void(InlineCompletionGate&)> history;
        engine::Duration at;
        InlineCompletionGateReason reason;
        int rejects;
    };
    // The accept lies at 0 s and the rejects at 1, 2 and 3 s, so the rows can tell which of them
    // the 20 seconds are counted from.
    auto acceptThenRejects = [](InlineCompletionGate& g) {
        g.recordOutcome(InlineCompletionOutcome::accepted, 0s);
        for (int i = 1; i <= 3; ++i) g.recordOutcome(InlineCompletionOutcome::rejected, std::chrono::seconds(i));
    };
    auto rejectsOnly = [](InlineCompletionGate& g) {
        for (int i = 0; i < 3; ++i) g.recordOutcome(InlineCompletionOutcome::rejected, std::chrono::seconds(i));
    };
    // The pause runs from the last accept, not from the last reject: at 20 s a request is allowed,
    // although the last reject is only 17 s old and the count is still 3. Without any accept there
    // is no point to count from, and the pause still holds after an hour.
    const std::vector<Row> rows{
        {"within 20 s of the accept", acceptThenRejects, 19999ms, InlineCompletionGateReason::rejectBackoff, 3},
        {"20 s after the accept", acceptThenRejects, 20s, InlineCompletionGateReason::allowed, 3},
        {"never accepted", rejectsOnly, 3600s, InlineCompletionGateReason::rejectBackoff, 3},
        {"two rejects only", [](InlineCompletionGate& g) {
             g.recordOutcome(InlineCompletionOutcome::rejected, 0s);
             g.recordOutcome(InlineCompletionOutcome::rejected, 0s);
         }, 1s, InlineCompletionGateReason::allowed, 2},
        {"a partial accept resets", [&](InlineCompletionGate& g) {
             // A partial accept sets the count to 0 and so ends the pause at once.
             rejectsOnly(g);
             g.recordOutcome(InlineCompletionOutcome::partial, 5s);
         }, 6s, InlineCompletionGateReason::allowed, 0},
        {"shown and suppressed change no count", [&](InlineCompletionGate& g) {
             rejectsOnly(g);
             g.recordOutcome(InlineCompletionOutcome::shown, 5s);
             g.recordOutcome(InlineCompletionOutcome::suppressed, 5s);
         }, 6s, InlineCompletionGateReason::rejectBackoff, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own gate because outcomes add up.
        InlineCompletionGate gate;
        row.history(gate);
        // "hello" with no suffix passes the checks on length and word position, so the recorded
        // history alone decides.
        EXPECT_EQ(gate.evaluate(std::nullopt, std::nullopt, row.at, "hello", "").reason, row.reason);
        EXPECT_EQ(gate.consecutiveRejects(), row.rejects);
    }
}

TEST(InlineCompletionFeatures, MapInKeyOrderWithUtf16Lengths) {
    InlineCompletionGate gate;
    // Every value is written as a floating-point number, flags as 1.0 or 0.0, and -1.0 stands for
    // what is not known yet. The blank at the end of "hello " counts in the lengths but leaves the
    // current word empty. An empty suffix counts as a break.
    EXPECT_EQ(gate.evaluate(std::nullopt, std::nullopt, 0s, "hello ", "").features.toJson().dump(),
              R"({"prefix_length":6.0,"suffix_length":0.0,"last_line_length":6.0,"current_word_length":0.0,)"
              R"("ends_mid_word":0.0,"suffix_starts_at_break":1.0,"ms_per_char":-1.0,"ms_since_last_keystroke":-1.0,)"
              R"("consecutive_rejects":0.0,"ms_since_last_accept":-1.0,"previous_outcome":-1.0})");

    gate.recordOutcome(InlineCompletionOutcome::accepted, 1s);
    gate.recordOutcome(InlineCompletionOutcome::rejected, 2s);
    // The prefix has 5 + 1 + 2 + 2 = 10 units, of which 4 follow the line break and also form the
    // current word. The times are differences from 2750 ms: 1250 since the keystroke at 1500 and
    // 1750 since the accept at 1000. The previous outcome is the reject, recorded last.
    const auto f = gate.evaluate(1500ms, 130, 2750ms, "line1\nab\xF0\x9F\x98\x80", "\xC3\xA9x").features;
    EXPECT_EQ(f.prefixLength, 10);  // the emoji counts two units
    EXPECT_EQ(f.suffixLength, 2);
    EXPECT_EQ(f.lastLineLength, 4);
    EXPECT_EQ(f.currentWordLength, 4);
    EXPECT_TRUE(f.endsMidWord);
    EXPECT_FALSE(f.suffixStartsAtBreak);
    EXPECT_EQ(f.msPerChar, 130);
    EXPECT_EQ(f.msSinceLastKeystroke, 1250);
    EXPECT_EQ(f.consecutiveRejects, 1);
    EXPECT_EQ(f.msSinceLastAccept, 1750);
    EXPECT_EQ(f.previousOutcome, 3);
}

TEST(TypingRateTracker, IntervalsInAWindowOfEight) {
    struct Row {
        std::string name;
        std::vector<engine::Duration> keystrokes;
        std::optional<std::int64_t> rate;
        std::size_t held;
    };
    std::vector<engine::Duration> tenAtOnce;
    for (int i = 0; i < 10; ++i) tenAtOnce.push_back(std::chrono::milliseconds(i == 1 ? 1000 : 1000 + i * 100));
    // An interval of 2000 ms is kept and one of 2500 ms is not, but the keystroke after the long
    // pause still counts as the start of the next interval: 2600 - 2500 = 100. Two keystrokes 400
    // microseconds apart give no interval. Between 150 and 151 the middle is 150.5, which rounds
    // up.
    const std::vector<Row> rows{
        {"first keystroke", {1s}, std::nullopt, 0},
        {"a pause of 2.5 s is dropped but becomes the reference", {0s, 2500ms, 2600ms}, 100, 1},
        {"same millisecond", {1s, 1s + 400us}, std::nullopt, 0},
        {"150 and 151 round to 151", {0ms, 150ms, 301ms}, 151, 2},
        {"2000 is kept", {0ms, 2000ms}, 2000, 1},
        // Nine intervals (the first, 1 ms, is the oldest) leave eight of 100 ms.
        {"the oldest falls out", {0ms, 1ms, 101ms, 201ms, 301ms, 401ms, 501ms, 601ms, 701ms, 801ms}, 100, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TypingRateTracker tracker;
        for (auto at : row.keystrokes) tracker.recordKeystroke(at);
        EXPECT_EQ(tracker.msPerChar(), row.rate);
        EXPECT_EQ(tracker.intervals().size(), row.held);
        // The last keystroke is remembered even when its interval was dropped.
        EXPECT_EQ(tracker.lastKeystrokeAt(), row.keystrokes.back());
    }
}

TEST(InlineCompletionCache, ExactAndExtendedPrefixes) {
    InlineCompletionCache cache;
    // The completion comes first, then the prefix and suffix it belongs to. The second entry
    // stores an empty completion, which must be found as an answer and not taken for a miss.
    cache.store("lo world", "hel", "");
    cache.store("", "quiet", "");
    struct Row {
        std::string prefix, suffix;
        std::optional<std::string> found;
    };
    // Typing along with a stored completion still finds it: "hello" is "hel" plus its first two
    // letters, so " world" remains. A letter that departs from it, a shorter prefix or another
    // suffix misses. Once the completion has been typed in full nothing is left to offer, and the
    // lookup misses as well.
    const std::vector<Row> rows{
        {"hel", "", "lo world"},   {"hello", "", " world"}, {"helx", "", std::nullopt},
        {"hel", "!", std::nullopt}, {"quiet", "", ""},       {"hello world", "", std::nullopt},
        {"he", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prefix + "|" + row.suffix);
        EXPECT_EQ(cache.lookup(row.prefix, row.suffix), row.found);
    }
}

TEST(InlineCompletionCache, ReplacesAKeyAndKeepsTheNewest64) {
    InlineCompletionCache cache;
    // Fills the cache exactly, with p0 as the oldest entry.
    for (int i = 0; i < 64; ++i) cache.store("c" + std::to_string(i), "p" + std::to_string(i), "");
    cache.store("again", "p0", "");  // replaces and moves to the front
    EXPECT_EQ(cache.length(), 64u);
    cache.store("new", "p64", "");  // the 65th key: p1 is now the oldest
    EXPECT_EQ(cache.length(), 64u);
    // p0 was stored first but survives with its new text, because storing it again made it newer
    // than p1.
    EXPECT_EQ(cache.lookup("p0", ""), "again");
    EXPECT_EQ(cache.lookup("p1", ""), std::nullopt);
    EXPECT_EQ(cache.lookup("p2", ""), "c2");
    cache.clear();
    EXPECT_EQ(cache.length(), 0u);
}

TEST(GhostText, AdvanceWhileTyping) {
    // The split at which the ghost "ere friend" was offered; each row compares the present text
    // with it.
    const CaretSplit anchor{"Hi th", "!"};
    struct Row {
        std::string name;
        CaretSplit current;
        GhostAdvance result;
    };
    // Typed letters that agree with the ghost are taken off its front, so one "e" leaves "re
    // friend". The flag goes up with an empty ghost when the text departs from it, when something
    // before the anchor or after the caret changed, and also when the whole ghost has been typed.
    const std::vector<Row> rows{
        {"unchanged", {"Hi th", "!"}, {"ere friend", false}},
        {"first letters typed", {"Hi the", "!"}, {"re friend", false}},
        {"a different letter", {"Hi thx", "!"}, {"", true}},
        {"deleted before the anchor", {"Hi t", "!"}, {"", true}},
        {"changed after the caret", {"Hi th", "?"}, {"", true}},
        {"the whole ghost typed", {"Hi there friend", "!"}, {"", true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(advanceGhost("ere friend", anchor, row.current), row.result);
    }
}

TEST(GhostText, WordAcceptLengthsAndCaretSplitsInCharacters) {
    // Blanks before the first word are taken along with it, and the count stops before the blank
    // that follows: " abc def" gives 4. A ghost of blanks is accepted whole. The emoji counts as
    // one character, so it gives 2 together with the x.
    const std::vector<std::pair<std::string, std::int64_t>> words{
        {" abc def", 4}, {"abc", 3}, {"   ", 3}, {"", 0}, {"\tab\ncd", 3}, {"\xF0\x9F\x98\x80x y", 2}};
    for (const auto& [ghost, length] : words) {
        SCOPED_TRACE(ghost);
        EXPECT_EQ(nextWordAcceptLength(ghost), length);
    }
    struct Split {
        std::string text;
        std::int64_t offset;
        CaretSplit split;
    };
    // An offset outside the text, on either side, puts the caret at the end; -1 does not mean the
    // start. In the last row offset 2 falls behind the emoji, which is not split although it takes
    // four bytes.
    const std::vector<Split> splits{
        {"abc", -1, {"abc", ""}},
        {"abc", 4, {"abc", ""}},
        {"abc", 0, {"", "abc"}},
        {"a\xF0\x9F\x98\x80" "b", 2, {"a\xF0\x9F\x98\x80", "b"}},
    };
    for (const auto& row : splits) {
        SCOPED_TRACE(row.text + "@" + std::to_string(row.offset));
        EXPECT_EQ(CaretSplit::fromText(row.text, row.offset), row.split);
    }
    EXPECT_EQ((CaretSplit{"a", "b"}).toString(), "CaretSplit(a|b)");
}

}  // namespace
