// What an observation's card shows and offers, as tables of entries and flags.
#include "app/screens/inspections/entries/entry_card_rules.h"

#include "vondi_common/models/assessment_file.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using vondi::EntryKind;
using vondi::EntryStatus;
using vondi::RecordEntry;

// Checks the functions that turn a RecordEntry into what its card shows and offers: icon, tone,
// title, chip, buttons, menu, reading and clip texts. kindOf and statusOf turn wire strings into
// the optional enums, and entryOf builds an entry from them. The larger tests then walk a table of
// such entries and name the current row with SCOPED_TRACE, so a failure tells which row broke. A
// null wire string stands for an entry that has no kind or no status, which the rules must answer
// for too. Nothing here builds a widget.
std::optional<EntryKind> kindOf(const char* wire) { return wire ? EntryKind::fromString(std::string(wire)) : std::nullopt; }
std::optional<EntryStatus> statusOf(const char* wire) {
    return wire ? EntryStatus::fromString(std::string(wire)) : std::nullopt;
}

// The flags clips and pending are the two separate routes to a voice observation: clips adds one
// clip to the audio list, pending sets audioPending with the list left empty. A label of ""
// reaches the entry as a present but empty string, which is not the same value as std::nullopt.
RecordEntry entryOf(const char* kind, const char* status, bool clips = false, bool pending = false,
                    std::optional<std::string> label = std::nullopt) {
    RecordEntry entry;
    // The recording flags in the busy table name "e1" to mean this very entry and "e2" to mean
    // another, so changing this id turns the "recording this entry" rows into "recording another
    // entry".
    entry.id = "e1";
    entry.kind = kindOf(kind);
    entry.status = statusOf(status);
    entry.audioPending = pending;
    entry.label = std::move(label);
    if (clips) entry.audio.push_back(std::make_shared<vondi::AssessmentFile>("clip-1"));
    return entry;
}

TEST(EntryCardRules, IconToneTitleAndChipFollowKindStatusAndAudio) {
    const struct {
        const char* kind;
        const char* status;
        bool clips;
        bool pending;
        // The DIMENSION row passes "" and still expects "Measure", so an empty label falls back to
        // the kind's title just as a missing one does.
        std::optional<std::string> label;
        EntryCardIcon icon;
        // Tone follows the status alone: OPEN is tertiary, DISMISSED and NOT_DONE are muted, DONE
        // and a missing status are primary. The voice rows keep the tone of their status.
        EntryCardTone tone;
        const char* title;
        // No chip is std::nullopt. A NOT_DONE entry without a reason gives the bare prefix "Not
        // done: " with its trailing space, because the reason is appended straight after it.
        std::optional<std::string> chip;
    } cases[] = {
        {"PHOTO", "DONE", false, false, std::nullopt, EntryCardIcon::camera, EntryCardTone::primary, "Photo", std::nullopt},
        {"READING", "OPEN", false, false, std::nullopt, EntryCardIcon::waterDrop, EntryCardTone::tertiary, "Reading", "To do"},
        {"DIMENSION", "DONE", false, false, "", EntryCardIcon::ruler, EntryCardTone::primary, "Measure", std::nullopt},
        {"NOTE", "DISMISSED", false, false, std::nullopt, EntryCardIcon::notes, EntryCardTone::muted, "Note", "Dismissed"},
        {"CHOICE", "NOT_DONE", false, false, std::nullopt, EntryCardIcon::checkCircle, EntryCardTone::muted, "Answer",
         "Not done: "},
        {nullptr, nullptr, false, false, std::nullopt, EntryCardIcon::notes, EntryCardTone::primary, "Observation",
         std::nullopt},
        // Audio pending without a label: a voice observation whatever the kind.
        {"PHOTO", "DONE", false, true, std::nullopt, EntryCardIcon::microphone, EntryCardTone::primary,
         "Voice observation", std::nullopt},
        {"READING", "OPEN", true, false, std::nullopt, EntryCardIcon::microphone, EntryCardTone::tertiary,
         "Voice observation", "To do"},
        // A label wins over the voice title, not over the microphone.
        {"NOTE", "DONE", true, false, "Carpet", EntryCardIcon::microphone, EntryCardTone::primary, "Carpet", std::nullopt},
    };
    for (const auto& c : cases) {
        // The null checks are needed because building a std::string from a null pointer is
        // undefined, and one row has neither kind nor status.
        SCOPED_TRACE(std::string(c.kind ? c.kind : "-") + " " + (c.status ? c.status : "-"));
        const RecordEntry entry = entryOf(c.kind, c.status, c.clips, c.pending, c.label);
        EXPECT_EQ(entryCardIcon(entry), c.icon);
        EXPECT_EQ(entryCardTone(entry), c.tone);
        EXPECT_EQ(entryCardTitle(entry), c.title);
        EXPECT_EQ(entryCardChip(entry), c.chip);
    }
    RecordEntry withReason = entryOf("NOTE", "NOT_DONE");
    withReason.notDoneReason = "No ladder";
    EXPECT_EQ(entryCardChip(withReason), "Not done: No ladder");
    // Compares characters, since the name may be a plain C string and comparing two of those with
    // EXPECT_EQ would compare addresses.
    EXPECT_STREQ(entryCardIconName(EntryCardIcon::microphone), "mic");
}

TEST(EntryCardRules, PreferredModeOfEachKind) {
    EXPECT_EQ(preferredCaptureMode(EntryKind::photo), CaptureMode::photo);
    EXPECT_EQ(preferredCaptureMode(EntryKind::reading), CaptureMode::type);
    EXPECT_EQ(preferredCaptureMode(EntryKind::dimension), CaptureMode::type);
    EXPECT_EQ(preferredCaptureMode(EntryKind::choice), CaptureMode::type);
    EXPECT_EQ(preferredCaptureMode(EntryKind::note), CaptureMode::voice);
    // An entry with no kind prefers voice, the same as a note.
    EXPECT_EQ(preferredCaptureMode(std::nullopt), CaptureMode::voice);
}

// For an open entry one button is filled and the other two are tonal, and the filled one matches
// the kind's preferred mode: reading fills Type, photo fills Photo, note and a missing kind fill
// Voice. Once the entry is no longer open, all three drop to text and "Type" becomes "Edit".
TEST(EntryCardRules, ButtonsAndTheirEmphasisByStatusAndKind) {
    using E = EntryButtonEmphasis;
    const struct {
        const char* status;
        const char* kind;
        const char* typeLabel;
        E photo, voice, type;
    } cases[] = {
        {"OPEN", "READING", "Type", E::tonal, E::tonal, E::filled},
        {"OPEN", "PHOTO", "Type", E::filled, E::tonal, E::tonal},
        {"OPEN", "NOTE", "Type", E::tonal, E::filled, E::tonal},
        {"OPEN", nullptr, "Type", E::tonal, E::filled, E::tonal},
        {"DONE", "READING", "Edit", E::text, E::text, E::text},
        {"NOT_DONE", "PHOTO", "Edit", E::text, E::text, E::text},
        {"DISMISSED", "CHOICE", "Edit", E::text, E::text, E::text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + (c.kind ? c.kind : "-"));
        // Empty flags mean neither busy nor recording, which is why the whole row and the menu are
        // expected to be enabled below.
        const EntryCardActions actions = entryCardActions(entryOf(c.kind, c.status), {});
        // Fatal on purpose: the lines below index the three buttons, which are in the fixed order
        // Photo, Voice, Type.
        ASSERT_EQ(actions.buttons.size(), 3u);
        EXPECT_EQ(actions.buttons[0].label, "Photo");
        EXPECT_EQ(actions.buttons[1].label, "Voice");
        EXPECT_EQ(actions.buttons[2].label, c.typeLabel);
        EXPECT_EQ(actions.buttons[2].icon, std::string(c.typeLabel) == "Type" ? "keyboard" : "edit");
        EXPECT_EQ(actions.buttons[0].emphasis, c.photo);
        EXPECT_EQ(actions.buttons[1].emphasis, c.voice);
        EXPECT_EQ(actions.buttons[2].emphasis, c.type);
        for (const auto& button : actions.buttons) EXPECT_TRUE(button.enabled);
        EXPECT_TRUE(actions.menuEnabled);
    }
}

// Three conditions build the menu. Move needs a section, Not done needs OPEN, and Dismiss needs
// both OPEN and suggested: the DONE row is suggested yet has no Dismiss. Add audio file and Delete
// are in each row, and the order is part of the check.
TEST(EntryCardRules, MenuByFilingStatusAndSuggestion) {
    using M = EntryMenu;
    const struct {
        bool filed;
        const char* status;
        bool suggested;
        std::vector<M> menu;
    } cases[] = {
        {false, "OPEN", true, {M::notDone, M::dismiss, M::audioFile, M::del}},
        {true, "OPEN", true, {M::move, M::notDone, M::dismiss, M::audioFile, M::del}},
        {true, "OPEN", false, {M::move, M::notDone, M::audioFile, M::del}},
        {true, "DONE", true, {M::move, M::audioFile, M::del}},
        {false, "NOT_DONE", false, {M::audioFile, M::del}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.filed ? " filed" : " unfiled") + (c.suggested ? " suggested" : ""));
        RecordEntry entry = entryOf("NOTE", c.status);
        entry.suggested = c.suggested;
        if (c.filed) entry.sectionId = "s1";
        const EntryCardActions actions = entryCardActions(entry, {});
        EXPECT_EQ(actions.menu, c.menu);
        // Unfiled: the card's own "Move to section" stands in for the "Move" item.
        EXPECT_EQ(actions.moveToSection, !c.filed);
    }
    EXPECT_STREQ(entryMenuLabel(M::audioFile), "Add audio file");
    EXPECT_STREQ(entryMenuLabel(M::del), "Delete");
}

TEST(EntryCardRules, BusyAndVoiceCaptureDecideWhatCanBePressed) {
    const RecordEntry entry = entryOf("NOTE", "OPEN");
    const struct {
        const char* what;
        EntryCardFlags flags;
        // True when the move button, the menu, Photo and Type can be pressed. Voice has its own
        // column because it stays enabled as Stop while this entry is being recorded.
        bool free;
        const char* voiceLabel;
        bool voiceEnabled;
    } cases[] = {
        {"free", {}, true, "Voice", true},
        {"busy", {.busy = true}, false, "Voice", false},
        {"recording another entry", {.recording = true, .recordingEntryId = "e2"}, false, "Voice", false},
        {"recording a new entry", {.recording = true}, false, "Voice", false},
        {"recording this entry", {.recording = true, .recordingEntryId = "e1"}, false, "Stop", true},
        {"recording this entry while busy", {.busy = true, .recording = true, .recordingEntryId = "e1"}, false, "Stop",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordEntry unfiled = entry;
        const EntryCardActions actions = entryCardActions(unfiled, c.flags);
        EXPECT_EQ(actions.moveEnabled, c.free);
        EXPECT_EQ(actions.menuEnabled, c.free);
        EXPECT_EQ(actions.buttons[0].enabled, c.free);
        EXPECT_EQ(actions.buttons[2].enabled, c.free);
        EXPECT_EQ(actions.buttons[1].label, c.voiceLabel);
        EXPECT_EQ(actions.buttons[1].enabled, c.voiceEnabled);
        // Derived from the label, so the stop flag, the icon and the filled emphasis are checked
        // together with the word "Stop". Busy disables the Stop button but doesn't change it back
        // to "Voice".
        const bool stop = std::string(c.voiceLabel) == "Stop";
        EXPECT_EQ(actions.buttons[1].stop, stop);
        if (stop) {
            EXPECT_EQ(actions.buttons[1].icon, "stop");
            EXPECT_EQ(actions.buttons[1].emphasis, EntryButtonEmphasis::filled);
        }
    }
}

TEST(EntryCardRules, ClipTitleSubtitleAndRetry) {
    // A clip with nothing but its id: the title falls back to "Voice clip", the missing transcript
    // reads as pending, and there is no retry because nothing has failed yet.
    vondi::AssessmentFile clip("c1");
    EXPECT_EQ(clipTitle(clip), "Voice clip");
    EXPECT_EQ(clipSubtitle(clip), "Server transcription pending");
    EXPECT_FALSE(clipRetryable(clip));
    clip.name = "hall.m4a";
    // The transcript has no segments, yet the clip counts as transcribed: the subtitle looks for a
    // transcript, not for words in it.
    clip.transcriptJson = R"({"segments":[]})";
    EXPECT_EQ(clipTitle(clip), "hall.m4a");
    EXPECT_EQ(clipSubtitle(clip), "Server transcript available");
    // Errored wins over a transcript kept from before.
    clip.status = vondi::ProcessingStatus::errored;
    EXPECT_EQ(clipSubtitle(clip), "Transcription failed · clip kept");
    EXPECT_TRUE(clipRetryable(clip));
}

TEST(EntryCardRules, ReadingShownOnlyWithAValue) {
    RecordEntry entry = entryOf("READING", "DONE");
    entry.unit = "mm";
    // The unit alone shows nothing; without a value the whole reading is left out.
    EXPECT_EQ(entryCardReading(entry), std::nullopt);
    entry.value = 28;
    entry.unit = "%";
    entry.referenceValue = 12;
    // Value, unit, then "dry" and the reference value: 28, "%" and 12 give "28 % dry 12", whole
    // numbers without decimals.
    EXPECT_EQ(entryCardReading(entry), "28 % dry 12");
}

}  // namespace
}  // namespace quillory
