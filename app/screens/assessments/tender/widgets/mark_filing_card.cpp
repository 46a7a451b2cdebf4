/*
 * Lets the user file one annotation's mark under a job's line items and shows what that would
 * write before anything is filed. fileMarkWithCard loads the items, works out which are linked to
 * the annotation, and opens the card through showMarkFilingCard. Inside the card the controls
 * write into choices_, and the changes that affect the request go through changed(), which drops
 * the old preview, schedules a new one and redraws. markFilingChoice turns the choices into the
 * request for both the preview and the filing, and filing waits for a preview to have come back.
 * The card ends through close(), which hands an outcome, or nothing, to whoever awaits it.
 */
#include "app/screens/assessments/tender/widgets/mark_filing_card.h"

#include "app/core/build_context_extensions.h"
#include "app/models/record_read.h"
#include "app/screens/assessments/tender/agent_instruction_dispatch.h"
#include "app/screens/assessments/tender/widgets/candidate_filing_dialog.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/api/mark_filing_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_tree.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <chrono>

namespace quillory {

namespace {

// Walks the tree parents first and sorts each row into one of two lists. Linkage is inherited, so
// everything below a linked item counts as linked too, while a linked child does not pull its
// parent along. With A holding B and C, and B alone in linkedIds, linked gets B at depth 1 and
// rest gets A at depth 0 and C at depth 1.
void flattenInto(const std::vector<vondi::LineItemPtr>& items, int depth, bool parentLinked,
                 const std::set<std::string>& linkedIds, std::vector<MarkFilingPickRow>& linked,
                 std::vector<MarkFilingPickRow>& rest) {
    for (const vondi::LineItemPtr& item : items) {
        // A null entry is skipped here, so the other functions can dereference row.item without
        // checking it.
        if (!item) continue;
        // The lower-cased name is stored with the row so that a search need not fold the names
        // again on each keystroke. An item without a name gets an empty string.
        const bool isLinked = parentLinked || linkedIds.count(item->id) > 0;
        (isLinked ? linked : rest)
            .push_back(MarkFilingPickRow{item, depth, isLinked, item->name ? vondi::lowerCaseForMatching(*item->name) : std::string()});
        flattenInto(item->childLineItems, depth + 1, isLinked, linkedIds, linked, rest);
    }
}

bool hasChildren(const MarkFilingPickRow& row) { return !row.item->childLineItems.empty(); }

}  // namespace

// Puts the linked rows ahead of the others, each group still in tree order. Depth is kept from the
// tree, so a linked child can stand first in the list at depth 1 with its parent further down.
std::vector<MarkFilingPickRow> flattenMarkFilingRows(const std::vector<vondi::LineItemPtr>& items,
                                                     const std::set<std::string>& linkedIds) {
    std::vector<MarkFilingPickRow> linked;
    std::vector<MarkFilingPickRow> rest;
    flattenInto(items, 0, false, linkedIds, linked, rest);
    linked.insert(linked.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return linked;
}

// Decides by shape alone which rows a mode offers. A childless item at depth 0 can be picked for
// intoItem and newItem, a childless one at depth 1 for intoItem alone, and an item with children
// for likeSibling and newItem.
bool markFilingRowPickable(const MarkFilingPickRow& row, MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return hasChildren(row);
        case MarkFilingMode::intoItem: return !hasChildren(row);
        case MarkFilingMode::newItem: return hasChildren(row) || row.depth == 0;
    }
    // Reached just for a value outside the three enumerators. With no default in the switch, a
    // compiler can warn when a mode is added and not handled.
    return false;
}

// Returns positions in rows rather than copies, so the result is good as long as rows keeps its
// order. The query is trimmed and lower-cased to match lowerName, and a query of blanks filters
// nothing.
std::vector<std::size_t> markFilingPickerRows(const std::vector<MarkFilingPickRow>& rows, MarkFilingMode mode,
                                              std::string_view search) {
    const std::string query = vondi::lowerCaseForMatching(vondi::trimWhitespace(search));
    std::vector<std::size_t> out;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const MarkFilingPickRow& row = rows[index];
        if (!markFilingRowPickable(row, mode)) continue;
        // An item without a name drops out as soon as there is a query, although the picker shows
        // its id as title; searching for that id does not find it.
        if (!query.empty() && (!row.item->name || row.lowerName.find(query) == std::string::npos)) continue;
        out.push_back(index);
    }
    return out;
}

// Meant for an empty result, and tests the causes from widest to narrowest: no items at all, then
// a search, then the mode. The search is quoted as typed, though blanks alone do not count as one.
std::string markFilingPickerEmptyText(const std::vector<MarkFilingPickRow>& rows, std::string_view search) {
    if (rows.empty()) return "This job has no line items yet.";
    if (!vondi::trimWhitespace(search).empty()) return "Nothing matches \"" + std::string(search) + "\".";
    return "Nothing on this job can be picked this way.";
}

// Also the order of the unit box. The list is built once and lives until the program ends, so the
// reference stays valid.
const std::vector<std::string>& markFilingUnits() {
    static const std::vector<std::string> units = {"m", "m2", "each", "m3"};
    return units;
}

// Takes the reading's unit when it exactly equals one the unit box offers, since the box could not
// select another. A reading in "m2" gives "m2"; one in "kg", or no reading, gives "m".
std::string markFilingDefaultUnit(const std::optional<MarkReading>& reading) {
    const auto& units = markFilingUnits();
    if (reading && std::find(units.begin(), units.end(), reading->unit) != units.end()) return reading->unit;
    return "m";
}

std::string markFilingTitle(const std::string& label, const std::optional<MarkReading>& reading) {
    std::string title = "File " + label;
    if (reading) title += " · " + fixedText(reading->value, 2) + " " + reading->unit;
    return title;
}

std::string markFilingModeHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "A new group beside this one, its rows worked over this mark.";
        case MarkFilingMode::intoItem: return "This mark prices the item.";
        case MarkFilingMode::newItem: return "A new item under the heading, priced off this mark.";
    }
    return {};
}

std::string markFilingSearchHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "Search groups...";
        case MarkFilingMode::intoItem: return "Search items...";
        case MarkFilingMode::newItem: return "Search headings...";
    }
    return {};
}

std::string markFilingPreviewHint(MarkFilingMode mode) {
    switch (mode) {
        case MarkFilingMode::likeSibling: return "Pick the group this mark is like.";
        case MarkFilingMode::intoItem: return "Pick the item this mark prices.";
        case MarkFilingMode::newItem: return "Name the item and pick the heading it goes under.";
    }
    return {};
}

// Replaces the placement along with the kind, so a placement picked by hand is lost when the kind
// changes, and clearing the kind clears the placement as well.
void MarkFilingChoices::chooseKind(std::optional<MarkKind> chosen) {
    kind = chosen;
    placement = chosen ? chosen->defaultPlacement() : std::optional<MarkPlacement>();
}

// Drops the target because the modes accept different rows: a childless item picked for intoItem
// is not a group that likeSibling could use. The typed name, unit, kind and sizes are kept.
void MarkFilingChoices::chooseMode(MarkFilingMode chosen) {
    mode = chosen;
    targetId.reset();
}

// The one picked id lands in siblingId, lineItemId or parentId depending on the mode, and the
// other two stay unset. Name and unit are sent for newItem alone, so text typed there and left
// behind by a mode change does not reach the request.
MarkFiling markFilingChoice(const MarkFilingChoices& choices) {
    MarkFiling filing;
    filing.mode = choices.mode;
    switch (choices.mode) {
        case MarkFilingMode::likeSibling: filing.siblingId = choices.targetId; break;
        case MarkFilingMode::intoItem: filing.lineItemId = choices.targetId; break;
        case MarkFilingMode::newItem:
            filing.parentId = choices.targetId;
            // A name of blanks becomes empty here, while the entry keeps what was typed.
            filing.name = std::string(vondi::trimWhitespace(choices.newName));
            filing.unit = choices.newUnit;
            break;
    }
    filing.kind = choices.kind;
    filing.width = choices.thicknessMm;
    filing.height = choices.heightMm;
    filing.placement = choices.placement;
    return filing;
}

// Names what the filing goes to. For a new item that is its own name, not the heading it goes
// under; otherwise the picked row's name, or its id when the row has no name or is not in rows.
// Without a target the result is empty.
std::string markFilingTargetName(const MarkFilingChoices& choices, const std::vector<MarkFilingPickRow>& rows) {
    if (choices.mode == MarkFilingMode::newItem) return std::string(vondi::trimWhitespace(choices.newName));
    if (!choices.targetId) return {};
    for (const MarkFilingPickRow& row : rows) {
        if (row.item->id != *choices.targetId) continue;
        if (row.item->name) return *row.item->name;
        break;
    }
    return *choices.targetId;
}

// Turns the reply into display text, one list for each section of the preview. A row "Studs"
// without a value, in "each", with formula "n*2" and pending text "no height" reads "Studs: — each
// = n*2  (no height)".
MarkFilingPreviewLines markFilingPreviewLines(const MarkFilingResult& preview) {
    const auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) {
            if (!out.empty()) out += ", ";
            out += part;
        }
        return out;
    };
    MarkFilingPreviewLines lines;
    for (const MarkFilingRow& row : preview.rows) {
        std::string line = row.lineItemName + ": " + (row.value ? fixedText(*row.value, 2) : std::string("—")) + " " + row.unit;
        if (row.formula && !row.formula->empty()) line += "  = " + *row.formula;
        if (row.pending) line += "  (" + *row.pending + ")";
        lines.rows.push_back(std::move(line));
    }
    // A second pass keeps these sentences in their own list, so they can be shown together below
    // the rows in another colour. Heights "2.4" and "2.7" are joined as "2.4, 2.7".
    for (const MarkFilingRow& row : preview.rows) {
        if (row.heightWritten.empty()) continue;
        lines.heights.push_back(row.lineItemName + " keeps the height written into its formula (" +
                                joined(row.heightWritten) + ").");
    }
    for (const MarkFilingRemoved& removed : preview.removed) {
        std::string line = removed.item + ": " + fixedText(removed.value, 2) + " " + removed.unit;
        if (!removed.lineItemNames.empty()) line += " from " + joined(removed.lineItemNames);
        lines.removed.push_back(std::move(line));
    }
    lines.notes = preview.notes;
    return lines;
}

// ---- The card ----

namespace {

using Ms = std::chrono::milliseconds;
// Counted from the last change, since changed() cancels the running timer before it starts
// another. Typing a name therefore asks for one preview at the pause instead of one for each
// letter.
constexpr Ms kPreviewDebounce{350};
// Rows added to the picker at a time; more follow as it is scrolled to the end.
constexpr std::size_t kPickerBatch = 60;

// Paired by index with kModeLabels and with Parts::modes, so a mode added or moved here has to be
// added or moved in the labels too.
constexpr MarkFilingMode kModes[] = {MarkFilingMode::likeSibling, MarkFilingMode::intoItem, MarkFilingMode::newItem};
constexpr const char* kModeLabels[] = {"Like a group", "Into an item", "New item"};
// The chips are created in this order, and sync() matches Parts::kinds to it by index. kPlacements
// and Parts::placements work the same way.
constexpr MarkKind kKinds[] = {MarkKind::wall,  MarkKind::member, MarkKind::footing, MarkKind::opening,
                               MarkKind::slab,  MarkKind::pipe,   MarkKind::fixture, MarkKind::fitting};
constexpr MarkPlacement kPlacements[] = {MarkPlacement::centre, MarkPlacement::edge};

// The name is the widget's name, not its text. Labels wrap and align left, so long item names and
// messages grow downwards.
Gtk::Label* cardLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    // Server texts among them: never markup.
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_line_wrap(true);
    // Lets a word too long for the line break between letters; with plain word wrapping, one long
    // code would force the card wider.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_name(name);
    return label;
}

Gtk::Label* mutedLabel(const vondi::AppThemeData& theme, const std::string& text, const std::string& name) {
    auto* label = cardLabel(text, name);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    return label;
}

}  // namespace

// Pointers to the widgets that later updates reach. Their containers own the widgets, so nothing
// here is deleted by hand, and the pointers hold for as long as the card's widget tree does.
struct MarkFilingCard::Parts {
    const vondi::AppThemeData* theme = nullptr;
    Gtk::Label* title = nullptr;
    std::vector<Gtk::ToggleButton*> modes;
    Gtk::Label* modeHint = nullptr;
    Gtk::Box* newRow = nullptr;
    Gtk::Entry* newName = nullptr;
    Gtk::ComboBoxText* newUnit = nullptr;
    Gtk::SearchEntry* search = nullptr;
    Gtk::ScrolledWindow* pickerScroll = nullptr;
    Gtk::Box* picker = nullptr;
    std::vector<Gtk::ToggleButton*> kinds;
    std::vector<Gtk::ToggleButton*> placements;
    Gtk::Box* previewArea = nullptr;
    Gtk::Button* notNow = nullptr;
    Gtk::Button* askOxa = nullptr;
    Gtk::Button* keepDrawing = nullptr;
    Gtk::Button* file = nullptr;
    // Set while the card moves its own toggles, so their signals are not taken as the user's.
    bool syncing = false;
};

// Builds the widgets once. Title, hints, toggle states and button states are left blank here and
// filled by sync(), so that one place decides what they show.
MarkFilingCard::MarkFilingCard(engine::Ref ref, Config config,
                               std::function<void(std::optional<MarkFilingOutcome>)> onClose)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      config_(std::move(config)),
      onClose_(std::move(onClose)),
      parts_(std::make_unique<Parts>()) {
    set_name("mark_filing_card");
    // Set before the unit box is built, which selects this value as its active id.
    choices_.newUnit = markFilingDefaultUnit(config_.reading);
    rows_ = flattenMarkFilingRows(config_.lineItems, config_.linkedIds);
    Parts& p = *parts_;
    p.theme = &vondi::appThemeOf(*this);
    const vondi::AppThemeData& theme = *p.theme;

    p.title = cardLabel("", "mark_filing_title");
    vondi::setLabelTextStyle(*p.title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    pack_start(*p.title, false, false);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("mark_filing_body");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The body grows with its content up to 560 pixels and scrolls beyond that, while the title
    // and the action buttons sit outside the scroller and stay in view.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(560);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    body->set_size_request(460, -1);
    scroller->add(*body);
    pack_start(*scroller, true, true);

    auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    modes->set_name("mark_filing_mode");
    modes->get_style_context()->add_class("linked");
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        auto* segment = Gtk::make_managed<Gtk::ToggleButton>(kModeLabels[i]);
        segment->set_name("mark_filing_mode_" + std::string(kModes[i].wireText()));
        segment->signal_toggled().connect([this, mode = kModes[i]] {
            // sync() moves these toggles itself, and GTK emits the same signal for that as for a
            // tap. Without this test each sync would be taken as a new choice and start over.
            if (parts_->syncing) return;
            // Exactly one mode stays selected: tapping the selected one changes nothing.
            if (mode != choices_.mode) {
                choices_.chooseMode(mode);
                changed();
            } else {
                // GTK has already released the tapped button by now. sync() presses it again,
                // without touching the preview or the target.
                sync();
            }
        });
        modes->pack_start(*segment, true, true);
        p.modes.push_back(segment);
    }
    body->pack_start(*modes, false, false);
    p.modeHint = mutedLabel(theme, "", "mark_filing_mode_hint");
    body->pack_start(*p.modeHint, false, false);

    p.newRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // Keeps the card's show_all() from revealing the row in the other modes; sync() shows it for
    // newItem. Because show_all() skips the row, its children are shown by hand further down.
    p.newRow->set_no_show_all(true);
    p.newName = Gtk::make_managed<Gtk::Entry>();
    p.newName->set_name("mark_filing_new_name");
    p.newName->set_placeholder_text("Item name");
    p.newName->signal_changed().connect([this] {
        if (parts_->syncing) return;
        choices_.newName = parts_->newName->get_text().raw();
        changed();
    });
    p.newUnit = Gtk::make_managed<Gtk::ComboBoxText>();
    p.newUnit->set_name("mark_filing_new_unit");
    for (const std::string& unit : markFilingUnits()) p.newUnit->append(unit, unit);
    // Done before the handler is connected, so the initial selection is not taken for a change.
    p.newUnit->set_active_id(choices_.newUnit);
    p.newUnit->signal_changed().connect([this] {
        if (parts_->syncing) return;
        const std::string unit = parts_->newUnit->get_active_id().raw();
        // The active id is empty when nothing is selected. Returning for that and for an unchanged
        // unit spares a needless preview.
        if (unit.empty() || unit == choices_.newUnit) return;
        choices_.newUnit = unit;
        changed();
    });
    auto* nameColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    nameColumn->pack_start(*cardLabel("Item name", "mark_filing_new_name_label"), false, false);
    nameColumn->pack_start(*p.newName, false, false);
    p.newRow->pack_start(*nameColumn, true, true);
    p.newRow->pack_start(*p.newUnit, false, false);
    p.newUnit->set_valign(Gtk::ALIGN_END);
    nameColumn->show_all();
    p.newUnit->show();
    body->pack_start(*p.newRow, false, false);

    p.search = Gtk::make_managed<Gtk::SearchEntry>();
    p.search->set_name("mark_filing_search");
    p.search->signal_changed().connect([this] {
        if (parts_->syncing) return;
        // The search only narrows the picker; the request stays as it is.
        search_ = parts_->search->get_text().raw();
        rebuildPicker();
    });
    body->pack_start(*p.search, false, false);

    p.pickerScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    p.pickerScroll->set_name("mark_filing_picker");
    p.pickerScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    p.pickerScroll->set_size_request(-1, 200);
    p.picker = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    p.pickerScroll->add(*p.picker);
    // The signal also fires at the top edge, hence the test. Once all rows are built, extendPicker
    // finds nothing left to add.
    p.pickerScroll->signal_edge_reached().connect([this](Gtk::PositionType edge) {
        if (edge == Gtk::POS_BOTTOM) extendPicker(kPickerBatch);
    });
    body->pack_start(*p.pickerScroll, false, false);

    body->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    auto* kindHeading = cardLabel("What it is", "mark_filing_kind_heading");
    vondi::setLabelTextStyle(*kindHeading, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
    body->pack_start(*kindHeading, false, false);
    auto* kinds = Gtk::make_managed<Gtk::FlowBox>();
    kinds->set_name("mark_filing_kinds");
    kinds->set_selection_mode(Gtk::SELECTION_NONE);
    kinds->set_max_children_per_line(8);
    kinds->set_homogeneous(false);
    for (MarkKind kind : kKinds) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>(std::string(kind.label()));
        chip->set_name("mark_filing_kind_" + std::string(kind.wireText()));
        // Tapping another chip replaces the kind, and the sync() inside changed() releases the old
        // chip. Tapping the active chip clears the kind, and with it the placement.
        chip->signal_toggled().connect([this, kind, chip] {
            if (parts_->syncing) return;
            if (chip->get_active()) {
                choices_.chooseKind(kind);
            } else if (choices_.kind && *choices_.kind == kind) {
                choices_.chooseKind(std::nullopt);
            }
            changed();
        });
        kinds->add(*chip);
        p.kinds.push_back(chip);
    }
    body->pack_start(*kinds, false, false);

    auto* sizes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // The member pointer says which size an entry writes, so one builder serves both. The handler
    // copies entry and slot because it runs long after this lambda's locals are gone.
    const auto addMillimetres = [&](const std::string& caption, const std::string& key,
                                    std::optional<double> MarkFilingChoices::*slot) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->pack_start(*cardLabel(caption, key + "_label"), false, false);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_name(key);
        entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
        // The field keeps its text; only a number above 0 reaches the request.
        entry->signal_changed().connect([this, entry, slot] {
            if (parts_->syncing) return;
            choices_.*slot = parsePositiveMillimetres(entry->get_text().raw());
            changed();
        });
        column->pack_start(*entry, false, false);
        sizes->pack_start(*column, true, true);
    };
    addMillimetres("Thickness (mm)", "mark_filing_thickness", &MarkFilingChoices::thicknessMm);
    addMillimetres("Height (mm)", "mark_filing_height", &MarkFilingChoices::heightMm);
    body->pack_start(*sizes, false, false);

    auto* placements = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    placements->set_name("mark_filing_placement");
    placements->get_style_context()->add_class("linked");
    placements->set_halign(Gtk::ALIGN_START);
    for (MarkPlacement placement : kPlacements) {
        auto* segment = Gtk::make_managed<Gtk::ToggleButton>(std::string(placement.label()));
        segment->set_name("mark_filing_placement_" + std::string(placement.wireText()));
        // The earlier placement's button is released by the sync() in changed(). The kind stays,
        // so a kind can be combined with a placement other than its default.
        segment->signal_toggled().connect([this, placement, segment] {
            if (parts_->syncing) return;
            // Tapping the selected placement clears it.
            choices_.placement = segment->get_active() ? std::optional<MarkPlacement>(placement) : std::nullopt;
            changed();
        });
        placements->pack_start(*segment, false, false);
        p.placements.push_back(segment);
    }
    body->pack_start(*placements, false, false);

    body->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    p.previewArea = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    p.previewArea->set_name("mark_filing_preview_area");
    body->pack_start(*p.previewArea, false, false);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    const auto action = [&](const std::string& text, const std::string& key) {
        auto* button = Gtk::make_managed<Gtk::Button>(text);
        button->set_name(key);
        actions->pack_start(*button, false, false);
        return button;
    };
    p.notNow = action("Not now", "mark_filing_not_now");
    p.notNow->set_relief(Gtk::RELIEF_NONE);
    p.askOxa = action("Ask Oxa", "mark_filing_ask_oxa");
    p.askOxa->set_relief(Gtk::RELIEF_NONE);
    p.keepDrawing = action("File & keep drawing these", "mark_filing_keep_drawing");
    p.file = action("File", "mark_filing_file");
    p.file->get_style_context()->add_class("suggested-action");
    pack_start(*actions, false, false);
    p.notNow->signal_clicked().connect([this] { close(std::nullopt); });
    p.askOxa->signal_clicked().connect([this] {
        // Copied out first because closing may take the card down, and config_ with it. The
        // request then runs after the card has closed.
        auto ask = config_.onAskOxa;
        close(std::nullopt);
        if (ask) ask();
    });
    // Both buttons send the same filing. The flag travels back in the outcome for the caller to
    // act on and does not alter the request.
    p.keepDrawing->signal_clicked().connect([this] { spawn(file(true)); });
    p.file->signal_clicked().connect([this] { spawn(file(false)); });

    show_all();
    // Called directly rather than through changed(), so opening the card sends no preview request;
    // the first one follows a change by the user.
    rebuildPicker();
    sync();
}

// Both timers call back into the card or its progress bar, so they are stopped before those are
// torn down.
MarkFilingCard::~MarkFilingCard() {
    debounce_.cancel();
    pulse_ = {};
}

// Filing needs a complete choice and a preview that has arrived without a refusal, with no preview
// or filing under way. As changed() clears preview_, File is disabled from the moment of an edit,
// before the new request has even been sent.
bool MarkFilingCard::fileAllowed() const {
    return markFilingChoice(choices_).isComplete() && preview_ && !refusal_ && !previewing_ && !filing_;
}

// To be called after choices_ has been updated, since it reads the new state. The old preview and
// refusal go at once because they describe the earlier choices.
void MarkFilingCard::changed() {
    preview_.reset();
    refusal_.reset();
    // Cancelled even when no new timer follows; otherwise a choice that has just become incomplete
    // would still send the request scheduled before it.
    debounce_.cancel();
    if (markFilingChoice(choices_).isComplete()) {
        debounce_.start(kPreviewDebounce, [this] { spawn(runPreview()); });
    }
    rebuildPicker();
    sync();
}

// Brings the widgets in line with the state and can be called at any time. It leaves the entries,
// the unit box and the picker rows alone, so a preview arriving while the user types does not
// disturb the text or the cursor.
void MarkFilingCard::sync() {
    Parts& p = *parts_;
    p.syncing = true;
    // The card's own reading, else the shown preview's.
    std::optional<MarkReading> reading = config_.reading;
    if (!reading && preview_) reading = preview_->reading;
    p.title->set_text(markFilingTitle(config_.label, reading));
    for (std::size_t i = 0; i < p.modes.size(); ++i) p.modes[i]->set_active(kModes[i] == choices_.mode);
    p.modeHint->set_text(markFilingModeHint(choices_.mode));
    p.newRow->set_visible(choices_.mode == MarkFilingMode::newItem);
    p.search->set_placeholder_text(markFilingSearchHint(choices_.mode));
    for (std::size_t i = 0; i < p.kinds.size(); ++i) {
        p.kinds[i]->set_active(choices_.kind && *choices_.kind == kKinds[i]);
    }
    for (std::size_t i = 0; i < p.placements.size(); ++i) {
        p.placements[i]->set_active(choices_.placement && *choices_.placement == kPlacements[i]);
    }
    // Cleared once the last toggle is set. What follows changes labels, sensitivity and the
    // preview area, none of which the guarded handlers listen to.
    p.syncing = false;

    const bool allowed = fileAllowed();
    p.file->set_label(filing_ ? "Filing..." : "File");
    p.file->set_sensitive(allowed);
    p.keepDrawing->set_sensitive(allowed);
    // While a filing is out, neither button can close the card and lose its outcome.
    p.notNow->set_sensitive(!filing_);
    p.askOxa->set_sensitive(!filing_);
    rebuildPreview();
}

// Runs for each change, as the rows carry the picked state, and for each search edit. shownRows_
// holds the positions in rows_ that fit the mode and search, and builtRows_ how many of them have
// widgets.
void MarkFilingCard::rebuildPicker() {
    Parts& p = *parts_;
    // A row rebuilds the picker from its own click handler, so the old rows go on the next idle turn.
    engine::ui::destroyChildrenOnIdle(*p.picker);
    std::vector<std::size_t> shown = markFilingPickerRows(rows_, choices_.mode, search_);
    // The same list builds as many rows as before, so the place scrolled to stays. A new list
    // starts at its top: left at its end, no further scroll would reach the end to build more.
    const std::size_t keep = shown == shownRows_ ? builtRows_ : 0;
    if (keep == 0) p.pickerScroll->get_vadjustment()->set_value(0);
    shownRows_ = std::move(shown);
    // extendPicker counts on from builtRows_, so it has to restart at 0 now that the old rows are
    // on their way out.
    builtRows_ = 0;
    if (shownRows_.empty()) {
        auto* empty = mutedLabel(*p.theme, markFilingPickerEmptyText(rows_, search_), "mark_filing_picker_empty");
        empty->set_xalign(0.5);
        empty->set_justify(Gtk::JUSTIFY_CENTER);
        empty->set_margin_top(24);
        p.picker->pack_start(*empty, false, false);
        empty->show();
        return;
    }
    // With 130 matches the first build makes 60 rows and a scroll to the end makes 120. Picking a
    // row then rebuilds 120, while a search that changes the list goes back to 60.
    extendPicker(std::max(keep, kPickerBatch));
}

// Appends up to count further rows below those already built, and does nothing when none are left.
void MarkFilingCard::extendPicker(std::size_t count) {
    Parts& p = *parts_;
    const bool querying = !vondi::trimWhitespace(search_).empty();
    // Stops at the end of the list: with 130 rows shown, 120 built and a count of 60, end is 130
    // and ten rows are added.
    const std::size_t end = std::min(shownRows_.size(), builtRows_ + count);
    for (; builtRows_ < end; ++builtRows_) {
        const MarkFilingPickRow& row = rows_[shownRows_[builtRows_]];
        const vondi::LineItem& item = *row.item;
        auto* button = Gtk::make_managed<Gtk::ToggleButton>();
        button->set_name("mark_filing_pick_" + item.id);
        button->set_relief(Gtk::RELIEF_NONE);
        // Set before the click handler is connected, because GTK emits clicked when a toggle
        // button's state is changed in code. With the handler in place, building the picked row
        // would call changed() and rebuild the picker again.
        button->set_active(choices_.targetId && *choices_.targetId == item.id);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        // Indents by depth, so a row at depth 2 starts at 2 * 12 + 8 = 32 pixels. During a search
        // the rows are flush at 8, as a match may be listed without its parent.
        line->set_margin_start(querying ? 8 : row.depth * 12 + 8);
        line->set_margin_end(8);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        texts->pack_start(*cardLabel(item.name.value_or(item.id), "mark_filing_pick_title"), false, false);
        if (row.linked) {
            texts->pack_start(*mutedLabel(*p.theme, "Linked to this mark", "mark_filing_pick_linked"), false, false);
        }
        line->pack_start(*texts, true, true);
        if (item.unit && !item.unit->empty()) {
            line->pack_end(*mutedLabel(*p.theme, *item.unit, "mark_filing_pick_unit"), false, false);
        }
        button->add(*line);
        // The id is copied because the handler outlives this loop. A click on the row already
        // picked keeps it picked: GTK releases the button, but the rebuild replaces it with a
        // pressed one.
        button->signal_clicked().connect([this, id = item.id] {
            choices_.targetId = id;
            changed();
        });
        button->show_all();
        p.picker->pack_start(*button, false, false);
    }
}

// Shows one of four states, tested in this order: a refusal, a hint while the choice is
// incomplete, a progress bar, or the preview itself. A refusal comes first, so its text stays
// until changed() clears it.
void MarkFilingCard::rebuildPreview() {
    Parts& p = *parts_;
    // The timer holds a plain pointer to the progress bar, so it has to stop before the bar is
    // destroyed.
    pulse_ = {};
    engine::ui::destroyChildrenOnIdle(*p.previewArea);
    const vondi::AppThemeData& theme = *p.theme;
    Gtk::Widget* shown = nullptr;
    if (refusal_) {
        auto* refusal = cardLabel(*refusal_, "mark_filing_refusal");
        vondi::setLabelTextStyle(*refusal, theme.textTheme.bodyMedium, theme.colorScheme.error);
        shown = refusal;
    } else if (!markFilingChoice(choices_).isComplete()) {
        shown = mutedLabel(theme, markFilingPreviewHint(choices_.mode), "mark_filing_preview_hint");
    } else if (previewing_ || !preview_) {
        auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
        bar->set_name("mark_filing_progress");
        bar->pulse();
        pulse_ = every(Ms(100), [bar] { bar->pulse(); });
        shown = bar;
    } else {
        const MarkFilingPreviewLines lines = markFilingPreviewLines(*preview_);
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->set_name("mark_filing_preview");
        auto* heading = cardLabel("This writes", "mark_filing_preview_heading");
        vondi::setLabelTextStyle(*heading, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
        column->pack_start(*heading, false, false);
        for (const std::string& row : lines.rows) column->pack_start(*cardLabel(row, "mark_filing_preview_row"), false, false);
        for (const std::string& height : lines.heights) {
            auto* label = cardLabel(height, "mark_filing_preview_height");
            vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.tertiary);
            column->pack_start(*label, false, false);
        }
        // The heading appears just when something is removed, so a filing that only adds shows no
        // empty section.
        if (!lines.removed.empty()) {
            auto* takesOff = cardLabel("and takes off", "mark_filing_preview_takes_off");
            vondi::setLabelTextStyle(*takesOff, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
            column->pack_start(*takesOff, false, false);
            for (const std::string& removed : lines.removed) {
                column->pack_start(*cardLabel(removed, "mark_filing_preview_removed"), false, false);
            }
        }
        for (const std::string& note : lines.notes) {
            column->pack_start(*mutedLabel(theme, note, "mark_filing_preview_note"), false, false);
        }
        shown = column;
    }
    p.previewArea->pack_start(*shown, false, false);
    shown->show_all();
}

// Asks the server what the current choices would write. The final true in the call marks the
// request as a preview; file() leaves that argument at its default.
engine::Future<void> MarkFilingCard::runPreview() {
    const int generation = ++previewGeneration_;
    previewing_ = true;
    sync();
    // Tells whether this run may still touch the card. If run 1 is waiting when run 2 starts,
    // previewGeneration_ is 2, so run 1's reply or error no longer matches and is dropped.
    const auto current = [this, generation] { return !closed_ && generation == previewGeneration_; };
    try {
        auto client = co_await read(vondi::httpClientProvider.future());
        MarkFilingResult reply = co_await MarkFilingApi(std::move(client))
                                     .fileMark(config_.annotationId, config_.assessmentId, markFilingChoice(choices_),
                                               true);
        if (current()) preview_ = std::move(reply);
    } catch (const vondi::ValidationError& refusal) {
        // A validation error is shown in its own words and not logged. Other errors are logged and
        // shown with a lead-in. Both land in refusal_, which keeps File disabled until the next
        // change.
        if (current()) refusal_ = refusal.message();
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Mark filing preview for " + config_.annotationId + " failed: " + error);
        if (current()) refusal_ = "The preview could not be loaded: " + error;
    }
    // An overtaken run leaves previewing_ set, because the flag now belongs to the later run,
    // which clears it when it finishes.
    if (!current()) co_return;
    previewing_ = false;
    sync();
}

// Sends the filing and closes the card with the outcome on success. On failure the card stays open
// with the user's entries intact.
engine::Future<void> MarkFilingCard::file(bool keepDrawing) {
    // Tested here as well as through the buttons' sensitivity, so that a second call while one
    // filing is out sends nothing.
    if (filing_ || !fileAllowed()) co_return;
    filing_ = true;
    sync();
    // The fields stay editable while the filing is out; the outcome names what was sent.
    const MarkFiling choice = markFilingChoice(choices_);
    std::string targetName = markFilingTargetName(choices_, rows_);
    try {
        auto client = co_await read(vondi::httpClientProvider.future());
        MarkFilingResult reply =
            co_await MarkFilingApi(std::move(client)).fileMark(config_.annotationId, config_.assessmentId, choice);
        if (closed_) co_return;
        filing_ = false;
        close(MarkFilingOutcome{std::move(reply), choice, std::move(targetName), keepDrawing});
        co_return;
    } catch (const vondi::ValidationError& refusal) {
        // Blocks filing until the next change.
        if (!closed_) refusal_ = refusal.message();
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Filing " + config_.annotationId + " failed: " + error);
        // Unlike a refusal, this leaves preview_ in place, so File becomes available again and the
        // same filing can be retried without an edit.
        if (!closed_) BuildContextExtensions::showErrorToast(*this, "Could not file the mark: " + error);
    }
    if (closed_) co_return;
    filing_ = false;
    sync();
}

// Reports the end of the card once. closed_ is set before the callback runs, so a call made from
// within it returns at once, and replies that arrive later see the flag and leave the card alone.
void MarkFilingCard::close(std::optional<MarkFilingOutcome> outcome) {
    if (closed_) return;
    closed_ = true;
    debounce_.cancel();
    pulse_ = {};
    if (onClose_) onClose_(std::move(outcome));
}

// ---- Opening the card ----

engine::Future<std::optional<MarkFilingOutcome>> showMarkFilingCard(
    std::string annotationId, std::string assessmentId, Gtk::Widget& context, std::vector<vondi::LineItemPtr> lineItems,
    std::set<std::string> linkedIds, std::string label, std::function<void()> onAskOxa,
    std::optional<MarkReading> reading, engine::Ref ref) {
    // Filled by position, with assessmentId first although annotationId leads the parameter list.
    // Both are strings, so the compiler would not notice a swap.
    MarkFilingCard::Config config{std::move(assessmentId), std::move(annotationId), std::move(label),
                                  std::move(lineItems),   std::move(reading),     std::move(linkedIds),
                                  std::move(onAskOxa)};
    // The card needs its close callback before the dialog that provides the closing function
    // exists. Both share this holder: it starts empty, the dialog fills it through the last
    // argument below, and the card's callback tests it before calling.
    auto closer = std::make_shared<EntryClose<MarkFilingOutcome>>();
    auto* card = Gtk::make_managed<MarkFilingCard>(std::move(ref), std::move(config),
                                                   [closer](std::optional<MarkFilingOutcome> outcome) {
                                                       if (*closer) (*closer)(std::move(outcome));
                                                   });
    detail::styleDialogCard(context, *card, 16);
    engine::ui::OverlayEntryOptions options;
    options.name = "mark_filing_card_entry";
    options.barrierDismissible = true;
    return openEntryDialog<MarkFilingOutcome>(context, *card, options,
                                              [closer](EntryClose<MarkFilingOutcome> close) { *closer = close; });
}

namespace {

// Tells whether the widget still stands, for the steps after an await.
struct ContextWatch {
    // Declared before subscription because members are initialised in that order and the
    // subscription's callback copies this pointer. The copy keeps the flag itself valid
    // independently of the watch.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    engine::Subscription subscription;

    explicit ContextWatch(Gtk::Widget& context)
        : subscription(engine::ui::onWidgetDestroy(context, [flag = alive] { *flag = false; })) {}
};

// The watch comes along: the send outlasts fileMarkWithCard, and only a live watch notices the context go.
engine::Future<void> askOxaToFile(engine::Ref ref, Gtk::Widget& context, std::shared_ptr<ContextWatch> watch,
                                  std::string assessmentId, std::string text, std::string label) {
    // Failures end here as a toast, since the caller does not await this and would not see them.
    // context is a plain reference, so each use after the await is guarded by the flag.
    try {
        co_await dispatchAgentInstruction(std::move(ref), std::move(assessmentId), std::move(text));
        if (*watch->alive) BuildContextExtensions::showSuccessToast(context, "Asked Oxa to file " + label);
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        if (*watch->alive) BuildContextExtensions::showErrorToast(context, "Could not ask Oxa: " + error);
    }
}

}  // namespace

// The whole flow from loading the items to announcing the result. It returns no outcome when
// loading fails, when the context goes away meanwhile, or when the card closes without filing.
engine::Future<std::optional<MarkFilingOutcome>> fileMarkWithCard(std::string annotationId, std::string assessmentId,
                                                                  Gtk::Widget& context, std::string label,
                                                                  std::optional<MarkReading> reading, engine::Ref ref) {
    // Set up before the first await, so that a context destroyed during loading is noticed too.
    auto watch = std::make_shared<ContextWatch>(context);
    std::vector<vondi::LineItemPtr> items;
    try {
        const LineItemsGroupedData tree = co_await ref.read(assessmentLineItemsProvider(assessmentId).future());
        items = tree.allItems;
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        if (*watch->alive) BuildContextExtensions::showErrorToast(context, "Failed to load line items: " + error);
        co_return std::nullopt;
    }
    if (!*watch->alive) co_return std::nullopt;

    // Worked out before items is moved into the card. The ids mark and lift rows in the picker,
    // while the names, with the id standing in for a missing one, go into the text sent to the
    // assistant.
    const std::vector<vondi::LineItemPtr> linked = vondi::linkedLineItemsForAnnotation(annotationId, items);
    std::set<std::string> linkedIds;
    std::vector<std::string> linkedNames;
    for (const vondi::LineItemPtr& item : linked) {
        linkedIds.insert(item->id);
        linkedNames.push_back(item->name.value_or(item->id));
    }
    // Runs once the card has closed; the toasts go to the context, not the card.
    auto onAskOxa = [ref, &context, watch, assessmentId, annotationId, linkedNames, label, reading] {
        engine::unawaited(askOxaToFile(ref, context, watch, assessmentId,
                                       describeMarkFilingForOxa(annotationId, linkedNames, label, reading), label));
    };
    std::optional<MarkFilingOutcome> outcome =
        co_await showMarkFilingCard(annotationId, assessmentId, context, std::move(items), std::move(linkedIds), label,
                                    std::move(onAskOxa), reading, ref);
    if (outcome && *watch->alive) {
        BuildContextExtensions::showSuccessToast(context, "Filed " + label);
        // Both signals follow a filing that went through, because it can change line items as well
        // as the measurements behind them. Closing the card without filing sends neither.
        notifyLineItemsChangedFromWidget(ref, assessmentId);
        notifyMeasurementsChangedFromWidget(ref);
    }
    co_return outcome;
}

}  // namespace quillory
