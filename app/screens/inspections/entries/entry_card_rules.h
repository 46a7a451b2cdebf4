#pragma once

// What an observation's card shows and offers, as plain values of the entry
// and the session's flags, so the card only draws them.

#include "app/screens/inspections/capture/entry_capture_actions.h"
#include "vondi_common/models/inspection_record.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class AssessmentFile;
}

namespace quillory {

enum class EntryCardIcon { microphone, camera, waterDrop, ruler, notes, checkCircle };
// The colour role of the badge: tertiary, muted on-surface-variant or primary.
enum class EntryCardTone { tertiary, muted, primary };
enum class EntryButtonEmphasis { filled, tonal, text };
// The items of the card's "More actions" menu, in their order.
enum class EntryMenu { move, notDone, dismiss, audioFile, del };

// The Material icon name drawn for an icon.
const char* entryCardIconName(EntryCardIcon icon);

EntryCardIcon entryCardIcon(const vondi::RecordEntry& entry);
EntryCardTone entryCardTone(const vondi::RecordEntry& entry);
std::string entryCardTitle(const vondi::RecordEntry& entry);
// "Not done: <reason>", "To do", "Dismissed"; none for a done entry or one without a status.
std::optional<std::string> entryCardChip(const vondi::RecordEntry& entry);
// The formatted reading, when the entry holds a value.
std::optional<std::string> entryCardReading(const vondi::RecordEntry& entry);

// The clip's name, else "Voice clip".
std::string clipTitle(const vondi::AssessmentFile& clip);
std::string clipSubtitle(const vondi::AssessmentFile& clip);
// An errored clip offers "Retry transcript".
bool clipRetryable(const vondi::AssessmentFile& clip);

struct EntryCardFlags {
    bool busy = false;
    // Voice capture is active, and the entry it records into.
    bool recording = false;
    std::optional<std::string> recordingEntryId{};
};

struct EntryActionButton {
    CaptureMode mode = CaptureMode::photo;
    std::string label;
    // A Material icon name.
    std::string icon;
    EntryButtonEmphasis emphasis = EntryButtonEmphasis::text;
    // "Stop": filled in the error colour.
    bool stop = false;
    bool enabled = false;
};

struct EntryCardActions {
    // "Move to section" for an unfiled entry.
    bool moveToSection = false;
    bool moveEnabled = false;
    // Photo, voice (or stop), type (or edit).
    std::vector<EntryActionButton> buttons;
    bool menuEnabled = false;
    std::vector<EntryMenu> menu;
};

// Not busy and voice capture not active.
bool entryCardFree(const EntryCardFlags& flags);
EntryCardActions entryCardActions(const vondi::RecordEntry& entry, const EntryCardFlags& flags);
std::vector<EntryMenu> entryMenuItems(const vondi::RecordEntry& entry);
const char* entryMenuLabel(EntryMenu item);
// "entry-menu-move", "-not-done", "-dismiss", "-audio-file", "-delete".
const char* entryMenuName(EntryMenu item);

}  // namespace quillory
