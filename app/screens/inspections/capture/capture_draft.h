#pragma once

// One typed observation being composed on the site-visit screen, and the
// drafts of a visit kept on the device between visits to the screen.

#include "app/screens/inspections/capture/parsed_reading.h"
#include "engine/async/future.h"
#include "engine/async/listenable.h"
#include "vondi_common/models/inspection_record.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class Json;
class Preferences;
}  // namespace vondi

namespace quillory {

struct CaptureDraftOptions {
    vondi::EntryKind kind = vondi::EntryKind::note;
    std::optional<std::string> label{};
    std::string text{};
    std::string value{};
    std::string unit{};
    std::string reference{};
};

class CaptureDraft {
public:
    explicit CaptureDraft(CaptureDraftOptions options = {});
    CaptureDraft(const CaptureDraft&) = delete;
    CaptureDraft& operator=(const CaptureDraft&) = delete;

    // A draft that edits an existing entry: its reading written back as text,
    // the separate fields empty and hidden.
    static std::shared_ptr<CaptureDraft> edit(const vondi::RecordEntry& entry);
    // The stored draft object; null unless it is an object whose "kind" is a
    // lower-case kind name. Throws std::runtime_error when one of its texts is
    // present but not a text.
    static std::shared_ptr<CaptureDraft> fromMap(const vondi::Json& map);
    // "kind" (lower case), the four texts as typed, "label" when there is one.
    vondi::Json toMap() const;

    vondi::EntryKind kind;
    std::optional<std::string> label;
    engine::ValueNotifier<std::string> text;
    engine::ValueNotifier<std::string> value;
    engine::ValueNotifier<std::string> unit;
    engine::ValueNotifier<std::string> reference;
    bool separateFields = false;

    // Tells its listeners of a change of any of the four texts.
    engine::Listenable& edits() { return edits_; }

    // Nothing typed in any of the four texts (white space counts as typed).
    bool isEmpty() const;
    // Whether Save may run: a reading or measurement needs a number, any other kind a text.
    bool canKeep() const;
    // The reading the draft stands for: separately typed numbers and unit win
    // over those found in the free text.
    ParsedReading parsed() const;
    // The entry fields the draft writes: "text", "choice", "value", "unit" and
    // "referenceValue" always (null when absent), "kind" in its wire form, and
    // "label" when there is one.
    vondi::Json fields() const;

    bool isReadingLike() const { return kind == vondi::EntryKind::reading || kind == vondi::EntryKind::dimension; }

private:
    class Edits : public engine::Listenable {
    public:
        explicit Edits(CaptureDraft& draft) : draft_(draft) {}
        [[nodiscard]] engine::Subscription addListener(std::function<void()> listener) override;

    private:
        CaptureDraft& draft_;
    };
    Edits edits_{*this};
};

using CaptureDraftMap = std::map<std::string, std::shared_ptr<CaptureDraft>>;

// What the store gives back: the drafts by key and the key whose composer was open.
struct InspectionDrafts {
    CaptureDraftMap drafts;
    std::optional<std::string> openKey;
};

// The drafts of one site visit in the preferences store, under
// "inspection.drafts.<recordId>".
class InspectionDraftStore {
public:
    // Without a store, the process-wide preferences.
    explicit InspectionDraftStore(std::string recordId, std::shared_ptr<vondi::Preferences> preferences = nullptr);

    const std::string& key() const { return key_; }

    // What was stored; nothing stored, or anything unreadable (logged), gives no drafts.
    engine::Future<InspectionDrafts> load();
    // Stores the drafts that are not empty, and the open key when it is one of
    // them; with none left, removes the stored value. The drafts are read at
    // the call, before anything is awaited.
    engine::Future<void> save(const CaptureDraftMap& drafts, std::optional<std::string> openKey);

    // What load makes of a stored text (throws on what it cannot read).
    static InspectionDrafts decode(const std::string& stored);
    // The stored text of the drafts; none when no draft is kept.
    static std::optional<std::string> encode(const CaptureDraftMap& drafts, const std::optional<std::string>& openKey);

private:
    std::string recordId_;
    std::string key_;
    std::shared_ptr<vondi::Preferences> preferences_;
};

}  // namespace quillory
