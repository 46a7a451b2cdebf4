// The measurements panel's pages, sections, skip owners and focus, and the
// way to the row a 3D pick lit.
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"

#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/screens/assessments/tender/widgets/measurement_panel_figures.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace quillory {

namespace {

// Lower-cases byte by byte for the label sort in measurementSectionsOf. The cast to unsigned char
// is needed because std::tolower has undefined behaviour for a negative char, which a non-ASCII
// byte can be.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Cuts whitespace from both ends and gives an empty string when there is nothing else. Once the
// first search succeeds the second must too, so last needs no check: for "  m2 " first is 2 and
// last is 3, which makes a length of 2.
std::string trimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// A measurement without a source file has no overlay scope, so it can be neither focused nor
// ghosted.
std::optional<TakeoffOverlayScope> scopeFor(const AssessmentMeasurementListItem& m, const std::string& assessmentId) {
    if (!m.sourceFileUID) return std::nullopt;
    return TakeoffOverlayScope{assessmentId, *m.sourceFileUID};
}

// Null means either that the measurement has no source file or that its scope has no entry yet;
// callers treat both as no focus. The pointer goes into the caller's map, so it must not be kept
// across a change to that map.
const TakeoffOverlayVisibility* visibilityOf(const AssessmentMeasurementListItem& m, const std::string& assessmentId,
                                             const OverlayVisibilityByScope& visibilityByScope) {
    const auto scope = scopeFor(m, assessmentId);
    if (!scope) return nullptr;
    const auto found = visibilityByScope.find(*scope);
    return found == visibilityByScope.end() ? nullptr : &found->second;
}

// The tree flattened once, with who backs whom, so that a build compares each
// line item with its measurements once rather than once per listed row.
class BackingIndex {
public:
    // Walks the tree and the measurement list once each and fills lookups for both directions of a
    // link: ids that a measurement names, and measurements that a line item carries itself. The
    // comparisons are left for comparison() to compute on demand.
    BackingIndex(const std::vector<vondi::LineItemPtr>& roots, const std::vector<AssessmentMeasurementListItem>& all)
        : all_(all) {
        std::unordered_set<const vondi::LineItem*> seen;
        for (const auto& item : flattenLineItems(roots)) {
            // Repeats are recognised by address, not by id. Two different line items that share an
            // id both stay, which is why itemsById_ holds a list of positions.
            if (!item || !seen.insert(item.get()).second) continue;
            const std::size_t at = flat_.size();
            flat_.push_back(item);
            positions_.emplace(item.get(), at);
            itemsById_[item->id].push_back(at);
            for (const auto& own : item->measurements) itemsByOwnMeasurement_[own.id].push_back(at);
        }
        // Sized once here and never resized afterwards, so the references that comparison() and
        // backing() hand out stay valid while other items are compared.
        comparisons_.resize(flat_.size());
        backing_.resize(flat_.size());
        for (std::size_t i = 0; i < all_.size(); ++i) {
            // A multimap keeps the positions of measurements that repeat an id, so that a line
            // item carrying that id is backed by each of them.
            measurementIndex_.emplace(all_[i].id, i);
            for (const auto& id : all_[i].lineItemIds) measurementsByItemId_[id].push_back(i);
        }
    }

    // The flat positions of the line items that the measurement backs, in tree order.
    std::vector<std::size_t> itemsBackedBy(const AssessmentMeasurementListItem& m) const {
        // Collects from both directions of the link, since either side alone may record it. An
        // item found by both ways appears twice at first; sorting makes the repeats neighbours for
        // unique and also restores tree order, as positions follow the flattened tree. For example
        // 4, 1, 4 becomes 1, 4.
        std::vector<std::size_t> out;
        for (const auto& id : m.lineItemIds) {
            if (auto found = itemsById_.find(id); found != itemsById_.end())
                out.insert(out.end(), found->second.begin(), found->second.end());
        }
        if (auto found = itemsByOwnMeasurement_.find(m.id); found != itemsByOwnMeasurement_.end())
            out.insert(out.end(), found->second.begin(), found->second.end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    // lineItemMeasurementComparison of the flat item, computed once.
    const MeasurementLinkedLineItem& comparison(std::size_t at) {
        // An engaged slot is the finished answer. The first call also fills backing_ and
        // backingCount_ for this item, so those two accessors give empty or zero until it has run.
        auto& slot = comparisons_[at];
        if (slot) return *slot;
        const auto& item = flat_[at];
        MeasurementLinkedLineItem out;
        out.item = item;
        // The mirror of itemsBackedBy: measurements that name this item, joined with those the
        // item carries. Indices are gathered rather than pointers so that sorting gives list order
        // and one measurement found both ways is counted once.
        std::vector<std::size_t> backing;
        if (auto found = measurementsByItemId_.find(item->id); found != measurementsByItemId_.end())
            backing = found->second;
        for (const auto& own : item->measurements) {
            auto range = measurementIndex_.equal_range(own.id);
            for (auto it = range.first; it != range.second; ++it) backing.push_back(it->second);
        }
        std::sort(backing.begin(), backing.end());
        backing.erase(std::unique(backing.begin(), backing.end()), backing.end());
        std::vector<const AssessmentMeasurementListItem*> linked;
        linked.reserve(backing.size());
        for (std::size_t i : backing) linked.push_back(&all_[i]);
        backing_[at] = linked;
        // The total is taken from what measurementResults returns, whereas toMeasureCount looks at
        // the full linked list, where the placeholders are.
        const auto results = measurementResults(linked);
        out.toMeasureCount = static_cast<int>(
            std::count_if(linked.begin(), linked.end(), [](const auto* m) { return m->isPlaceholder(); }));
        auto measured = measuredResultsTotal(item->unit, results);
        out.materialRows = materialRowsUnder(*item);
        // Drift exists only when a total could be formed and the item's quantity does not match
        // it. With a quantity of 10 and a total of 12.5 that quantityMatchesFigure rejects, it
        // records 10, 12.5 and the trimmed unit. Without a total there is no drift, whatever the
        // quantity.
        if (measured.total && !quantityMatchesFigure(item->quantity, *measured.total))
            out.drift = QuantityDrift{item->quantity, *measured.total, trimmedText(item->unit.value_or(""))};
        out.unitMismatchReason = std::move(measured.mismatch);
        backingCount_[item->id] = static_cast<int>(linked.size());
        slot = std::move(out);
        return *slot;
    }

    // The flat position of a line item of the tree.
    std::optional<std::size_t> positionOf(const vondi::LineItem* item) const {
        // Looks up by address, so the pointer must come from the same tree objects the index was
        // built on. An equal copy of a line item is not found.
        auto found = positions_.find(item);
        if (found == positions_.end()) return std::nullopt;
        return found->second;
    }

    // The measurements that back the flat item, in list order (after its comparison).
    const std::vector<const AssessmentMeasurementListItem*>& backing(std::size_t at) const { return backing_[at]; }

    // How many of all measurements back a line item with this id (after its comparison).
    int backingCount(const std::string& itemId) const {
        auto found = backingCount_.find(itemId);
        return found == backingCount_.end() ? 0 : found->second;
    }

private:
    // A reference, not a copy, and backing_ holds pointers into the same vector. The vector must
    // outlive the index and must not be changed under it; deriveMeasurementPanel guards this by
    // comparing both its generation and its address.
    const std::vector<AssessmentMeasurementListItem>& all_;
    // Holds the line items themselves, so the addresses used as keys in positions_ refer to items
    // this index still has.
    std::vector<vondi::LineItemPtr> flat_;
    std::unordered_map<std::string, std::vector<std::size_t>> itemsById_;
    std::unordered_map<std::string, std::vector<std::size_t>> itemsByOwnMeasurement_;
    std::unordered_multimap<std::string, std::size_t> measurementIndex_;
    std::unordered_map<std::string, std::vector<std::size_t>> measurementsByItemId_;
    std::vector<std::optional<MeasurementLinkedLineItem>> comparisons_;
    std::vector<std::vector<const AssessmentMeasurementListItem*>> backing_;
    std::unordered_map<const vondi::LineItem*, std::size_t> positions_;
    std::unordered_map<std::string, int> backingCount_;
};

// As pendingQuantityChanges, with each line item compared once through the index.
std::vector<MeasurementBatchChange> pendingQuantityChangesOf(const std::vector<vondi::LineItemPtr>& roots,
                                                             BackingIndex& index, const std::set<std::string>& skipped) {
    // Yields at most one change for a flattened entry, built from the drift that the index has
    // cached. Locked items and those the user skipped are dropped before the comparison, so they
    // cost nothing here.
    std::vector<MeasurementBatchChange> out;
    for (const auto& item : flattenLineItems(roots)) {
        if (item->isLocked.value_or(false) || skipped.contains(item->id)) continue;
        const auto at = index.positionOf(item.get());
        if (!at) continue;
        const auto& comparison = index.comparison(*at);
        const auto& backed = index.backing(*at);
        // The comparison call above must come first, because it is what fills the backing list
        // read here. A unit mismatch rules the change out even if a drift was recorded.
        if (backed.empty() || !comparison.drift || comparison.unitMismatch()) continue;
        const auto results = measurementResults(backed);
        // One measurement stands for the whole backing in the change's id and label: the first
        // result, or the first backing measurement when there are no results. The front access
        // relies on the empty check above. The measured quantity is still the total over the
        // results, not this one's figure.
        const AssessmentMeasurementListItem& shown = results.empty() ? *backed.front() : *results.front();
        out.push_back({.kind = MeasurementBatchChangeKind::quantity,
                       .measurementId = shown.id,
                       .lineItemId = item->id,
                       .measurementLabel = shown.label,
                       .lineItemName = item->name.value_or(item->id),
                       .currentQuantity = comparison.drift->quantity,
                       .measuredQuantity = comparison.drift->measured,
                       .unit = comparison.drift->unit});
    }
    return out;
}

}  // namespace

// A missing file becomes an empty string and a missing page becomes 0, so file "a" on page 3 gives
// "a#3" and a measurement with neither gives "#0". Pages count from 1 here.
std::string measurementPageKey(const std::optional<std::string>& fileId, std::optional<std::int64_t> page) {
    return fileId.value_or("") + "#" + std::to_string(page.value_or(0));
}

std::optional<std::string> viewerPageKey(const TenderAssessmentState& state) {
    if (!state.selectedFile) return std::nullopt;
    // The viewer counts pages from 0 and measurement keys from 1, hence the added one:
    // selectedPage 2 matches measurements whose sourcePage is 3.
    return measurementPageKey(state.selectedFile->id, state.selectedPage + 1);
}

// An explicit choice wins, then the page open in the viewer, then "all" when no file is selected.
// deriveMeasurementPanel applies the same order for its shown key, and the two must agree or
// showLitRow would judge a row against a different page from the one listed.
std::string shownMeasurementPageKey(const std::optional<std::string>& pageChoice, const TenderAssessmentState& state) {
    if (pageChoice) return *pageChoice;
    return viewerPageKey(state).value_or("all");
}

// Gives the page choice under which the measurement can be found. Without a page of 1 or more it
// belongs to no single page, so only the "all" list is sure to show it.
std::string listedPageKeyOf(const AssessmentMeasurementListItem& measurement) {
    if (!measurement.sourcePage || *measurement.sourcePage < 1) return "all";
    return measurementPageKey(measurement.sourceFileUID, measurement.sourcePage);
}

// Passes the missing colours on as well, leaving dominantColour to decide how they weigh against
// the set ones.
std::optional<std::uint32_t> MeasurementLayerSection::color() const {
    std::vector<std::optional<std::uint32_t>> colours;
    colours.reserve(measurements.size());
    for (const auto* m : measurements) colours.push_back(m->color());
    return dominantColour(colours);
}

std::string MeasurementLayerSection::summary() const {
    std::vector<AssessmentMeasurementListItem> copies;
    copies.reserve(measurements.size());
    for (const auto* m : measurements) copies.push_back(*m);
    return measurementSectionSummary(copies);
}

// Groups by layer name, lets measurementLayersOf decide the order of the layers, then sorts each
// group by label. The result holds the caller's pointers, so it is valid only as long as the
// measurements they point to.
std::vector<MeasurementLayerSection> measurementSectionsOf(
    const std::vector<const AssessmentMeasurementListItem*>& measurements) {
    std::unordered_map<std::string, std::vector<const AssessmentMeasurementListItem*>> groups;
    // measurementLayersOf orders by name and count only: one stand-in per layer is enough.
    std::vector<AssessmentMeasurementListItem> standIns;
    for (const auto* m : measurements) {
        std::string name = measurementLayerName(*m);
        auto& group = groups[name];
        if (group.empty()) {
            AssessmentMeasurementListItem standIn;
            standIn.layer = name;
            standIns.push_back(std::move(standIn));
        }
        group.push_back(m);
    }
    std::vector<MeasurementLayerSection> out;
    for (const auto& layer : measurementLayersOf(standIns)) {
        auto found = groups.find(layer.name);
        if (found == groups.end()) continue;
        MeasurementLayerSection section{layer.name, std::move(found->second)};
        // The lower-cased label is worked out once per measurement instead of in every comparison.
        // The sort is stable, so labels that differ only in case, such as "Wall" and "wall", keep
        // their incoming order.
        std::vector<std::pair<std::string, const AssessmentMeasurementListItem*>> keyed;
        keyed.reserve(section.measurements.size());
        for (const auto* m : section.measurements) keyed.emplace_back(lowered(m->label), m);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) section.measurements[i] = keyed[i].second;
        out.push_back(std::move(section));
        // The group's vector was moved out above, so the entry is removed and cannot yield a
        // second, empty section.
        groups.erase(found);
    }
    return out;
}

// Decides which row carries the skip control of a drifting line item: the first listed row linked
// to it. If rows A and B both back item L and A is listed first, L maps to A with a backing of 2.
// Later rows find L already owned and leave it alone.
std::map<std::string, SkipOwner> measurementSkipOwners(
    const std::vector<std::optional<std::string>>& listedRows,
    const std::unordered_map<std::string, std::vector<MeasurementLinkedLineItem>>& linkedByMeasurement,
    const std::vector<AssessmentMeasurementListItem>& measurements) {
    std::map<std::string, SkipOwner> owners;
    for (const auto& row : listedRows) {
        if (!row) continue;
        auto linked = linkedByMeasurement.find(*row);
        if (linked == linkedByMeasurement.end()) continue;
        for (const auto& link : linked->second) {
            if (!link.item || !link.drift || link.unitMismatch()) continue;
            if (owners.count(link.item->id)) continue;
            int backing = 0;
            // Counts over all measurements, not just the listed ones, so the figure also covers
            // those on other pages and in collapsed sections.
            for (const auto& m : measurements)
                if (lineItemBacksMeasurement(*link.item, m)) ++backing;
            owners.emplace(link.item->id, SkipOwner{*row, backing});
        }
    }
    return owners;
}

// Carries the index and the quantity changes from one build to the next. The first three fields
// identify the data the index was made from; skipped identifies the set the quantity changes were
// made for, and is empty until they have been computed.
struct MeasurementPanelIndexCache {
    std::uint64_t lineItemsGeneration;
    std::uint64_t measurementsGeneration;
    const std::vector<AssessmentMeasurementListItem>* measurements;
    BackingIndex index;
    std::optional<std::set<std::string>> skipped;
    std::vector<MeasurementBatchChange> quantityChanges;
};

// Builds everything the panel draws from its sources. The steps depend on each other: the shown
// page picks the listed measurements, these give the sections, the sections give the rows, and the
// rows decide the skip owners. Listed measurements and sections point into the source list, so the
// result must not outlive it.
MeasurementPanelDerived deriveMeasurementPanel(const MeasurementPanelSources& s) {
    // Static because the cached index keeps a reference to the measurement list after this call
    // returns. A local empty list would leave that reference dangling, and its address could
    // differ from call to call.
    static const std::vector<vondi::LineItemPtr> noItems;
    static const std::vector<AssessmentMeasurementListItem> noMeasurements;
    static const std::set<std::string> noNames;
    const auto& lineItems = s.lineItems ? *s.lineItems : noItems;
    const auto& measurements = s.measurements ? *s.measurements : noMeasurements;
    const auto& collapsed = s.collapsedLayers ? *s.collapsedLayers : noNames;
    MeasurementPanelDerived d;
    if (s.controller) {
        for (const auto& file : s.controller->files)
            if (file) d.fileNames[file->id] = file->name.value_or("Unnamed file");
    }
    const MeasurementBatchState emptyBatch;
    const auto& batch = s.batch ? *s.batch : emptyBatch;
    std::shared_ptr<MeasurementPanelIndexCache> kept = s.indexCache ? *s.indexCache : nullptr;
    // The index is rebuilt when either generation moves or the list lives at another address,
    // since it holds references into that list. Whoever replaces the line items must move their
    // generation: otherwise positionOf would not find the new objects and their quantity changes
    // would go missing.
    if (!kept || kept->lineItemsGeneration != s.lineItemsGeneration ||
        kept->measurementsGeneration != s.measurementsGeneration || kept->measurements != &measurements) {
        kept = std::make_shared<MeasurementPanelIndexCache>(MeasurementPanelIndexCache{
            s.lineItemsGeneration, s.measurementsGeneration, &measurements, BackingIndex(lineItems, measurements), {}, {}});
        if (s.indexCache) *s.indexCache = kept;
    }
    BackingIndex& index = kept->index;
    // A fresh cache has no skipped set, which differs even from an empty one, so the first build
    // always computes the changes. After that a changed skip set redoes this step but keeps the
    // comparisons.
    if (kept->skipped != batch.skippedQuantities) {
        kept->quantityChanges = pendingQuantityChangesOf(lineItems, index, batch.skippedQuantities);
        kept->skipped = batch.skippedQuantities;
    }
    d.quantityChanges = kept->quantityChanges;
    // Link changes come first and quantity changes follow.
    d.allChanges = batch.linkChanges;
    d.allChanges.insert(d.allChanges.end(), d.quantityChanges.begin(), d.quantityChanges.end());

    std::set<std::string> pages;
    const std::optional<std::string> viewer = s.controller ? viewerPageKey(*s.controller) : std::nullopt;
    // The viewer's page is offered even when nothing is measured on it; the set removes the repeat
    // when something is.
    if (viewer) pages.insert(*viewer);
    for (const auto& m : measurements)
        if (m.sourcePage && *m.sourcePage >= 1) pages.insert(measurementPageKey(m.sourceFileUID, m.sourcePage));
    d.pageKeys.assign(pages.begin(), pages.end());
    d.shown = s.pageChoice ? *s.pageChoice : viewer.value_or("all");
    // True when the lit row is on a page the current choice does not show. The stored key is
    // checked again here because the shown page may have changed since showLitRow recorded it.
    d.litElsewhere = s.litElsewherePageKey && d.shown != "all" && d.shown != *s.litElsewherePageKey;

    for (const auto& m : measurements) {
        if (d.shown == "all" || measurementPageKey(m.sourceFileUID, m.sourcePage) == d.shown) d.listed.push_back(&m);
    }
    std::set<std::string> seenFiles;
    for (const auto* m : d.listed) {
        if (m->sourceFileUID && seenFiles.insert(*m->sourceFileUID).second)
            d.scopes.push_back(TakeoffOverlayScope{s.assessmentId, *m->sourceFileUID});
    }
    d.sections = measurementSectionsOf(d.listed);
    for (const auto& section : d.sections) {
        // An empty entry stands for the section's heading, which stays when the section is
        // collapsed. An open section with rows w1 and w2 followed by a collapsed one gives: empty,
        // w1, w2, empty. scrollToLitRow relies on headings taking up a place.
        d.listedRows.emplace_back(std::nullopt);
        if (collapsed.count(section.name)) continue;
        for (const auto* m : section.measurements) d.listedRows.emplace_back(m->id);
    }
    for (const auto* m : d.listed) {
        // A repeated id keeps its first links, not both sets in one.
        auto [slot, added] = d.linkedByMeasurement.try_emplace(m->id);
        if (!added) continue;
        auto& linked = slot->second;
        // Comparisons already made for the quantity changes are reused; locked, skipped and cached
        // items may be compared here for the first time. This also guarantees the backing counts
        // that the skip owners read below.
        for (std::size_t at : index.itemsBackedBy(*m)) linked.push_back(index.comparison(at));
    }
    // As measurementSkipOwners, with the backing counts the index already holds.
    for (const auto& row : d.listedRows) {
        if (!row) continue;
        for (const auto& link : d.linkedByMeasurement[*row]) {
            if (!link.item || !link.drift || link.unitMismatch()) continue;
            if (d.skipOwners.count(link.item->id)) continue;
            d.skipOwners.emplace(link.item->id, SkipOwner{*row, index.backingCount(link.item->id)});
        }
    }
    return d;
}

bool measurementIsFocused(const AssessmentMeasurementListItem& m, const std::string& assessmentId,
                          const OverlayVisibilityByScope& visibilityByScope) {
    const auto* visibility = visibilityOf(m, assessmentId, visibilityByScope);
    if (!visibility) return false;
    // One focused mark is enough for a measurement that has several.
    for (const auto& id : m.markIds())
        if (visibility->focusedOverlayIds.contains(id)) return true;
    return false;
}

bool measurementIsGhosted(const AssessmentMeasurementListItem& m, const std::string& assessmentId,
                          const OverlayVisibilityByScope& visibilityByScope) {
    const auto* visibility = visibilityOf(m, assessmentId, visibilityByScope);
    // Ghosting needs a focus somewhere in the same file's scope. With none, nothing is dimmed;
    // with a focus on measurement A, the others in that file are ghosted, while those of another
    // file are unaffected.
    if (!visibility || visibility->focusedOverlayIds.empty()) return false;
    return !measurementIsFocused(m, assessmentId, visibilityByScope);
}

// ---- The panel's members of this concern ----

void AssessmentMeasurementsPanel::showLitRow(const TwinHighlight& highlight) {
    // Follows the 3D pick. A picked element is matched to its first measurement, which is either
    // scrolled to or remembered as being on another page for goToLitRow. A pick that matches no
    // measurement leaves the earlier lit row as it was; a highlight without an element clears it.
    if (highlight.elementGuid) {
        const auto& all = allMeasurements();
        const AssessmentMeasurementListItem* found = nullptr;
        for (const auto& m : all) {
            if (highlight.hasMeasurement(m.id, m.markIds())) {
                found = &m;
                break;
            }
        }
        if (!found) return;
        const std::string listedKey = listedPageKeyOf(*found);
        const std::string shownNow =
            shownMeasurementPageKey(pageChoice_, read(tenderAssessmentControllerProvider(inputs_.assessmentId)));
        const bool onShownPage = shownNow == "all" || shownNow == listedKey;
        litMeasurementId_ = found->id;
        litElsewherePageKey_ = onShownPage ? std::nullopt : std::optional<std::string>(listedKey);
        if (onShownPage) {
            // A collapsed section has no rows in listedRows, so it must be opened before the
            // scroll, or the row would have no position to aim for. The scroll waits for the next
            // frame.
            collapsedLayers_.erase(measurementLayerName(*found));
            litFrame_ = afterFrame([this] { scrollToLitRow(4); });
        }
        return;
    }
    if (litMeasurementId_ || litElsewherePageKey_) {
        litMeasurementId_.reset();
        litElsewherePageKey_.reset();
    }
}

void AssessmentMeasurementsPanel::goToLitRow() {
    if (!litElsewherePageKey_) return;
    const AssessmentMeasurementListItem* found = nullptr;
    for (const auto& m : allMeasurements())
        if (litMeasurementId_ && m.id == *litMeasurementId_) found = &m;
    // Switches the page and clears the "elsewhere" mark in one step. The choice and the opened
    // section must both be set before render(), so that the rebuilt rows include the lit one by
    // the time the scroll runs.
    pageChoice_ = std::exchange(litElsewherePageKey_, std::nullopt);
    if (found) collapsedLayers_.erase(measurementLayerName(*found));
    render();
    litFrame_ = afterFrame([this] { scrollToLitRow(4); });
}

void AssessmentMeasurementsPanel::scrollToLitRow(int attempts) {
    if (!litMeasurementId_) return;
    const std::string key = "m:" + *litMeasurementId_;
    // The list has a widget only for some of its rows. If the lit row has one, it can be scrolled
    // to exactly; otherwise the code below jumps to an estimate and looks again after a frame.
    if (list_->widgetFor(key)) {
        list_->scrollToKey(key, 0.3, std::chrono::milliseconds(250));
        return;
    }
    const auto& rows = derived_.listedRows;
    std::ptrdiff_t index = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] && *rows[i] == *litMeasurementId_) index = static_cast<std::ptrdiff_t>(i);
    // Starting from 4 this allows four jumps, and a fifth call that only looks for the widget. A
    // negative index means the row is not listed, and passing this check also means rows is not
    // empty, so the division below is sound.
    if (attempts <= 0 || index < 0 || !list_->get_realized()) return;
    const double maxExtent = list_->maxOffset();
    // Assumes rows of equal height. With a maximum offset of 2400 and a viewport of 600 the
    // content is 3000 high, so row 50 of 100 is sought at 1500; row 95 would give 2850 and is
    // clamped to 2400.
    const double estimate = (maxExtent + list_->viewportHeight()) * static_cast<double>(index) /
                            static_cast<double>(rows.size());
    list_->scrollToOffset(std::clamp(estimate, 0.0, maxExtent));
    litFrame_ = afterFrame([this, attempts] { scrollToLitRow(attempts - 1); });
}

void AssessmentMeasurementsPanel::clearAllFocus() {
    // Each write calls back into the panel, which rebuilds the map: walk a copy of the scopes.
    std::vector<TakeoffOverlayScope> focused;
    for (const auto& [scope, visibility] : visibilityByScope_)
        if (!visibility.focusedOverlayIds.empty()) focused.push_back(scope);
    for (const auto& scope : focused) {
        auto notifier = read(takeoffOverlayVisibilityProvider(scope).notifier());
        // Looks at the live state again, because an earlier write in this loop may already have
        // changed it. Skipping an empty focus avoids a needless write and the rebuild it sets off.
        if (notifier->state().focusedOverlayIds.empty()) continue;
        notifier->setState(notifier->state().copyWith({.focusedOverlayIds = OverlayIdSet()}));
    }
}

}  // namespace quillory
