#pragma once

// What the start view reads of the screen's voice capture for the briefing,
// and the two things it asks of it. A change notifier: the view rebuilds its
// briefing block and fills in the transcript whenever it notifies.

#include "engine/async/listenable.h"

#include <optional>
#include <string>

namespace quillory {

class StartBriefingCapture : public engine::ChangeNotifier {
public:
    ~StartBriefingCapture() override = default;

    // Starts a briefing clip, or stops and keeps the running one.
    virtual void toggleBriefing() = 0;
    virtual void discardFailedClip() = 0;

    // The clip in hand is the briefing.
    virtual bool briefing() const = 0;
    virtual bool hasFailedClip() const = 0;
    // Saved on this device, not yet delivered.
    virtual bool briefingWaiting() const = 0;
    // The transcript poll runs.
    virtual bool transcribing() const = 0;
    virtual std::optional<std::string> briefingRecordingId() const = 0;
    virtual std::optional<std::string> briefingTranscript() const = 0;
    virtual std::optional<std::string> briefingMessage() const = 0;
};

}  // namespace quillory
