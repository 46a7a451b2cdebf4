/*
 * Maps an entry's optional kind, status, label and audio to its card's icon, tone, texts, buttons
 * and menu, keeping no state between calls. Voice outranks the kind both for the icon and for the
 * fallback title. Whether the entry is open drives most of the actions: it sets the emphasis of
 * the buttons, the wording of the last one and part of the menu. Each switch over an enum is
 * followed by a plain return, so a value outside its cases still gets an answer.
 */
#include "app/screens/inspections/entries/entry_card_rules.h"

#include "app/screens/inspections/capture/parsed_reading.h"
#include "vondi_common/models/assessment_file.h"

namespace quillory {

using vondi::EntryKind;
using vondi::EntryStatus;
using vondi::RecordEntry;

namespace {

// Pending audio counts as voice already, so the card takes its voice icon before a clip is in the
// list.
bool hasVoice(const RecordEntry& entry) { return entry.audioPending || !entry.audio.empty(); }

// The status is optional, and an empty one compares unequal, so an entry without a status is not
// open.
bool isOpen(const RecordEntry& entry) { return entry.status == EntryStatus::open; }

}  // namespace

const char* entryCardIconName(EntryCardIcon icon) {
    switch (icon) {
        case EntryCardIcon::microphone: return "mic";
        case EntryCardIcon::camera: return "photo_camera";
        case EntryCardIcon::waterDrop: return "water_drop";
        case EntryCardIcon::ruler: return "straighten";
        case EntryCardIcon::notes: return "notes";
        case EntryCardIcon::checkCircle: return "check_circle";
    }
    return "notes";
}

// A photo entry that also holds a clip gets the microphone, not the camera; the kind decides only
// when there is no voice.
EntryCardIcon entryCardIcon(const RecordEntry& entry) {
    if (hasVoice(entry)) return EntryCardIcon::microphone;
    if (!entry.kind) return EntryCardIcon::notes;
    switch (*entry.kind) {
        case EntryKind::photo: return EntryCardIcon::camera;
        case EntryKind::reading: return EntryCardIcon::waterDrop;
        case EntryKind::dimension: return EntryCardIcon::ruler;
        case EntryKind::note: return EntryCardIcon::notes;
        case EntryKind::choice: return EntryCardIcon::checkCircle;
    }
    return EntryCardIcon::notes;
}

EntryCardTone entryCardTone(const RecordEntry& entry) {
    // No status is drawn in the same tone as done.
    if (!entry.status) return EntryCardTone::primary;
    switch (*entry.status) {
        case EntryStatus::open: return EntryCardTone::tertiary;
        case EntryStatus::notDone:
        case EntryStatus::dismissed: return EntryCardTone::muted;
        case EntryStatus::done: return EntryCardTone::primary;
    }
    return EntryCardTone::primary;
}

// An empty label counts as no label. The fallbacks then run from voice to kind: an unlabelled
// reading with a clip is titled "Voice observation", not "Reading".
std::string entryCardTitle(const RecordEntry& entry) {
    if (entry.label && !entry.label->empty()) return *entry.label;
    if (hasVoice(entry)) return "Voice observation";
    if (!entry.kind) return "Observation";
    switch (*entry.kind) {
        case EntryKind::photo: return "Photo";
        case EntryKind::reading: return "Reading";
        case EntryKind::dimension: return "Measure";
        case EntryKind::note: return "Note";
        case EntryKind::choice: return "Answer";
    }
    return "Observation";
}

std::optional<std::string> entryCardChip(const RecordEntry& entry) {
    if (!entry.status) return std::nullopt;
    switch (*entry.status) {
        case EntryStatus::notDone: return "Not done: " + entry.notDoneReason.value_or("");
        case EntryStatus::open: return std::string("To do");
        case EntryStatus::dismissed: return std::string("Dismissed");
        case EntryStatus::done: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> entryCardReading(const RecordEntry& entry) {
    if (!entry.value) return std::nullopt;
    std::string text = ParsedReading::format(entry.value, entry.unit, entry.referenceValue);
    // A value can still format to nothing; that is reported as no reading, so a caller has one
    // case to test instead of two.
    if (text.empty()) return std::nullopt;
    return text;
}

std::string clipTitle(const vondi::AssessmentFile& clip) {
    if (clip.name && !clip.name->empty()) return *clip.name;
    return "Voice clip";
}

bool clipRetryable(const vondi::AssessmentFile& clip) { return clip.status == vondi::ProcessingStatus::errored; }

std::string clipSubtitle(const vondi::AssessmentFile& clip) {
    // Failure is tested first, so an errored clip reads as failed even if it holds a transcript.
    // Any other clip without one reads as pending, whatever its status.
    if (clipRetryable(clip)) return "Transcription failed · clip kept";
    if (clip.transcriptJson && !clip.transcriptJson->empty()) return "Server transcript available";
    return "Server transcription pending";
}

bool entryCardFree(const EntryCardFlags& flags) { return !flags.busy && !flags.recording; }

// The order of the pushes is the order of the menu. An open, suggested entry in a section gets all
// five items; a done entry without a section gets only the audio file and delete items.
std::vector<EntryMenu> entryMenuItems(const RecordEntry& entry) {
    std::vector<EntryMenu> items;
    if (entry.sectionId) items.push_back(EntryMenu::move);
    if (isOpen(entry)) items.push_back(EntryMenu::notDone);
    if (isOpen(entry) && entry.suggested) items.push_back(EntryMenu::dismiss);
    items.push_back(EntryMenu::audioFile);
    items.push_back(EntryMenu::del);
    return items;
}

EntryCardActions entryCardActions(const RecordEntry& entry, const EntryCardFlags& flags) {
    const bool free = entryCardFree(flags);
    const bool open = isOpen(entry);
    const CaptureMode preferred = preferredCaptureMode(entry.kind);
    // With photo preferred, an open entry shows Photo filled and the other modes tonal. Once it is
    // no longer open, all of them drop to plain text.
    auto emphasis = [&](CaptureMode mode) {
        if (!open) return EntryButtonEmphasis::text;
        return mode == preferred ? EntryButtonEmphasis::filled : EntryButtonEmphasis::tonal;
    };
    EntryCardActions actions;
    // The counterpart of the menu's move item: an entry has either this button or that item, never
    // both.
    actions.moveToSection = !entry.sectionId;
    actions.moveEnabled = free;
    actions.buttons.push_back({CaptureMode::photo, "Photo", "photo_camera", emphasis(CaptureMode::photo), false, free});
    // A recording into another entry does not turn this card's button into Stop; it leaves Voice
    // here disabled, because free is false during any recording.
    const bool recordingHere = flags.recording && flags.recordingEntryId == entry.id;
    if (recordingHere) {
        // Enabled by busy alone. Using free, as the other buttons do, would disable Stop exactly
        // while there is something to stop.
        actions.buttons.push_back({CaptureMode::voice, "Stop", "stop", EntryButtonEmphasis::filled, true, !flags.busy});
    } else {
        actions.buttons.push_back({CaptureMode::voice, "Voice", "mic", emphasis(CaptureMode::voice), false, free});
    }
    // Both wordings carry the same capture mode; only the label and icon follow the status.
    actions.buttons.push_back({CaptureMode::type, open ? "Type" : "Edit", open ? "keyboard" : "edit",
                               emphasis(CaptureMode::type), false, free});
    actions.menuEnabled = free;
    actions.menu = entryMenuItems(entry);
    return actions;
}

// The wording can change here without touching the names entryMenuName gives for the same items.
const char* entryMenuLabel(EntryMenu item) {
    switch (item) {
        case EntryMenu::move: return "Move";
        case EntryMenu::notDone: return "Not done";
        case EntryMenu::dismiss: return "Dismiss";
        case EntryMenu::audioFile: return "Add audio file";
        case EntryMenu::del: return "Delete";
    }
    return "";
}

const char* entryMenuName(EntryMenu item) {
    switch (item) {
        case EntryMenu::move: return "entry-menu-move";
        case EntryMenu::notDone: return "entry-menu-not-done";
        case EntryMenu::dismiss: return "entry-menu-dismiss";
        case EntryMenu::audioFile: return "entry-menu-audio-file";
        case EntryMenu::del: return "entry-menu-delete";
    }
    return "";
}

}  // namespace quillory
