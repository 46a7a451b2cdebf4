#pragma once

// What the mark filing card shows, apart from its widgets: the picker rows
// over the line-item tree, which of them each mode can pick, the texts of
// the title, hints and empty picker, and the preview's lines.

#include "app/models/mark_filing.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct MarkFilingPickRow {
    vondi::LineItemPtr item;
    // 0 at the top of the tree, one more per level below.
    int depth = 0;
    // Linked to the mark, or under an item that is.
    bool linked = false;
    // The item's name in lower case, kept so that typing does not redo it per row.
    std::string lowerName;
};

// Depth first, each item before its children; linked items with their whole
// subtrees first, then the rest of the tree in its order.
std::vector<MarkFilingPickRow> flattenMarkFilingRows(const std::vector<vondi::LineItemPtr>& items,
                                                     const std::set<std::string>& linkedIds);
// Groups (like a group), leaf items (into an item), groups and every top-level item (new item).
bool markFilingRowPickable(const MarkFilingPickRow& row, MarkFilingMode mode);
// The indexes of the rows the picker lists for the mode and the search text
// (trimmed, any case; a nameless item never matches a query).
std::vector<std::size_t> markFilingPickerRows(const std::vector<MarkFilingPickRow>& rows, MarkFilingMode mode,
                                              std::string_view search);
// The text of a picker with nothing to list.
std::string markFilingPickerEmptyText(const std::vector<MarkFilingPickRow>& rows, std::string_view search);

// "m2" for an "m2" reading, "m" for a reading in any unit the card offers
// none of, or for no reading.
std::string markFilingDefaultUnit(const std::optional<MarkReading>& reading);
const std::vector<std::string>& markFilingUnits();
// "File <label>", or "File <label> · 12.50 m2" with a reading.
std::string markFilingTitle(const std::string& label, const std::optional<MarkReading>& reading);
std::string markFilingModeHint(MarkFilingMode mode);
std::string markFilingSearchHint(MarkFilingMode mode);
std::string markFilingPreviewHint(MarkFilingMode mode);

// What the user has chosen on the card so far.
struct MarkFilingChoices {
    MarkFilingMode mode = MarkFilingMode::likeSibling;
    // The picked group, item or heading, by mode.
    std::optional<std::string> targetId;
    std::string newName;
    std::string newUnit;
    std::optional<MarkKind> kind;
    std::optional<MarkPlacement> placement;
    std::optional<double> thicknessMm;
    std::optional<double> heightMm;

    // A kind brings its own placement; clearing the kind clears both.
    void chooseKind(std::optional<MarkKind> chosen);
    // Switching the mode drops the target, which the other modes cannot take.
    void chooseMode(MarkFilingMode chosen);
};
// The request: the target goes where the mode sends it, a new item's name trimmed.
MarkFiling markFilingChoice(const MarkFilingChoices& choices);
// The new item's name, else the picked row's name, else the picked id; empty with nothing picked.
std::string markFilingTargetName(const MarkFilingChoices& choices, const std::vector<MarkFilingPickRow>& rows);

struct MarkFilingPreviewLines {
    // "<name>: 12.50 m2  = <formula>  (<pending>)", one per written row.
    std::vector<std::string> rows;
    // "<name> keeps the height written into its formula (2.7, 3.0)."
    std::vector<std::string> heights;
    // "<item>: 3.00 m from <names>", shown under "and takes off".
    std::vector<std::string> removed;
    std::vector<std::string> notes;
};
MarkFilingPreviewLines markFilingPreviewLines(const MarkFilingResult& preview);

// Decides how one saved drawing mark counts: mode, target, what it is, with a
// preview of what the filing would write. Closes through onClose with the
// outcome of a filing, or none ("Not now", "Ask Oxa").
class MarkFilingCard : public engine::ui::View<Gtk::Box> {
public:
    struct Config {
        std::string assessmentId;
        std::string annotationId;
        std::string label;
        std::vector<vondi::LineItemPtr> lineItems;
        std::optional<MarkReading> reading;
        std::set<std::string> linkedIds;
        std::function<void()> onAskOxa;
    };
    MarkFilingCard(engine::Ref ref, Config config, std::function<void(std::optional<MarkFilingOutcome>)> onClose);
    ~MarkFilingCard() override;

private:
    struct Parts;
    void changed();
    void sync();
    void rebuildPicker();
    // Builds up to count more of the shown rows.
    void extendPicker(std::size_t count);
    void rebuildPreview();
    engine::Future<void> runPreview();
    engine::Future<void> file(bool keepDrawing);
    void close(std::optional<MarkFilingOutcome> outcome);
    bool fileAllowed() const;

    Config config_;
    std::function<void(std::optional<MarkFilingOutcome>)> onClose_;
    MarkFilingChoices choices_;
    std::string search_;
    std::optional<MarkFilingResult> preview_;
    std::optional<std::string> refusal_;
    bool previewing_ = false;
    bool filing_ = false;
    bool closed_ = false;
    engine::Timer debounce_;
    // Moves the progress bar while it shows.
    engine::Subscription pulse_;
    int previewGeneration_ = 0;
    std::vector<MarkFilingPickRow> rows_;
    std::vector<std::size_t> shownRows_;
    std::size_t builtRows_ = 0;
    std::unique_ptr<Parts> parts_;
};

// Opens the card as a dismissible dialog over context; none when it closes without filing.
engine::Future<std::optional<MarkFilingOutcome>> showMarkFilingCard(
    std::string annotationId, std::string assessmentId, Gtk::Widget& context, std::vector<vondi::LineItemPtr> lineItems,
    std::set<std::string> linkedIds, std::string label, std::function<void()> onAskOxa,
    std::optional<MarkReading> reading, engine::Ref ref);

// Loads the tree, opens the card and reports a filing ("Filed <label>", both
// version counters moved); "Ask Oxa" hands the filing to the agent.
engine::Future<std::optional<MarkFilingOutcome>> fileMarkWithCard(std::string annotationId, std::string assessmentId,
                                                                  Gtk::Widget& context, std::string label,
                                                                  std::optional<MarkReading> reading, engine::Ref ref);

}  // namespace quillory
