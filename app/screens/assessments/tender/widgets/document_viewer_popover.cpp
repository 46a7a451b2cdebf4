// The marks popover of the viewer: the page list it shows, opening and
// closing it, and the visibility changes made from it.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/models/takeoff_records.h"
#include "app/screens/assessments/tender/widgets/annotations_popover.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <map>

namespace quillory {

// Both lists come back as copies, so callers can walk them while the editor or the overlay
// changes.
std::vector<vondi::AnnotationPtr> DocumentViewer::marksOnPage(int pageNumber, const vondi::AnnotationOverlayData& data) {
    // While the page is measured the list holds the marks drawn since the last save too.
    if (measuring_ && editor_ && editor_->pageNumber() == pageNumber) return editor_->annotations();
    return data.annotations;
}

// Builds one popover entry per mark of the current page, in the order of the marks. The result is
// empty when the page has no overlay or no marks; opening treats that as an empty list, while the
// delete callback closes the popover on it. Texts, names and groups are worked out for the whole
// page first and then joined to the marks.
std::optional<std::vector<PageAnnotationEntry>> DocumentViewer::currentPageAnnotationEntries() {
    const int pageNumber = inputs_.pageIndex + 1;
    const vondi::AnnotationOverlayData* found = currentOverlay();
    if (!found) return std::nullopt;
    // A copy, because the page size filled in below must not end up in the stored overlay.
    vondi::AnnotationOverlayData data = *found;
    // Sizes are keyed by the page number counted from 1, not by pageIndex. An unknown page gets 0
    // by 0.
    const auto size = pageSizesMM_.find(pageNumber);
    data.physicalPageSizeMM = size != pageSizesMM_.end() ? vondi::MarkSize{size->second.width, size->second.height}
                                                         : vondi::MarkSize{0, 0};
    const std::vector<vondi::AnnotationPtr> marks = marksOnPage(pageNumber, data);
    if (marks.empty()) return std::nullopt;
    std::vector<vondi::LineItemPtr> lineItems;
    // Line items are optional here: while they load, or with nobody signed in, the list stays
    // empty and the marks are still listed without links.
    if (hasAssessment() && containerRef().mounted()) {
        try {
            const auto& items = read(assessmentLineItemsProvider(inputs_.assessmentId));
            if (items.valueOrNull()) lineItems = items.valueOrNull()->allItems;
        } catch (const engine::SignedOutError&) {
        }
    }
    const std::optional<std::string> unitSystem = resolvedUnitSystem();
    const std::optional<std::string> fileName = inputs_.file ? inputs_.file->name : std::nullopt;
    // One walk of the tree for every mark of the page.
    const std::shared_ptr<const vondi::LinkedLineItemsIndex> linkedByMark = linkedIndexFor(lineItems);
    std::vector<SemanticAreaNamingContext> contexts;
    // The saved marks' texts in one pass: a frame member's text looks at the whole page.
    std::vector<std::optional<std::string>> texts;
    // True when the list is the saved one, object for object and in the same order. The sizes are
    // compared first because std::equal is given no end for the second list and would otherwise
    // read past it.
    const bool saved = marks.size() == data.annotations.size() &&
                       std::equal(marks.begin(), marks.end(), data.annotations.begin(),
                                  [](const vondi::AnnotationPtr& a, const vondi::AnnotationPtr& b) { return a.get() == b.get(); });
    if (saved) texts = vondi::annotationMeasurementTexts(data, unitSystem);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const vondi::AnnotationPtr& mark = marks[i];
        // With unsaved marks in the list the texts are made one at a time. One is pushed per
        // round, so texts[i] belongs to marks[i] just as in the saved case.
        if (!saved) texts.push_back(vondi::annotationMeasurementText(*mark, data, unitSystem));
        contexts.push_back({.annotation = mark,
                            .linkedLineItems = linkedByMark->linkedTo(mark->id),
                            .measurementText = texts[i],
                            .sourceName = fileName,
                            .pageNumber = pageNumber});
    }
    // Named in one call over all contexts, so a name can take the other marks of the page into
    // account.
    const std::map<std::string, std::string> names = semanticAreaNames(contexts);
    // The groups must be complete before the entries are built, since each piece shows the count
    // and the text of its whole group.
    std::map<std::string, std::vector<vondi::AnnotationPtr>> groups;
    for (const vondi::AnnotationPtr& mark : marks)
        if (const auto group = vondi::annotationGroupId(mark->metadata)) groups[*group].push_back(mark);
    std::map<std::string, std::optional<std::string>> groupTexts;
    for (const auto& [group, members] : groups) groupTexts[group] = vondi::annotationGroupMeasurementText(members, data, unitSystem);
    std::vector<PageAnnotationEntry> entries;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const vondi::AnnotationPtr& mark = marks[i];
        PageAnnotationEntry entry{.annotation = mark, .measurementText = texts[i]};
        if (const auto name = names.find(mark->id); name != names.end()) entry.areaName = name->second;
        // In a group of three pieces, each of the three entries gets a count of 3 and the same
        // group text. A mark without a group keeps the entry's defaults.
        if (const auto group = vondi::annotationGroupId(mark->metadata)) {
            entry.pieceCount = static_cast<int>(groups[*group].size());
            entry.groupMeasurementText = groupTexts[*group];
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Keeps the index of the last tree and builds a new one only when the list of items passed in
// differs from it. Holders of an earlier index keep theirs, as it is shared and const.
std::shared_ptr<const vondi::LinkedLineItemsIndex> DocumentViewer::linkedIndexFor(const std::vector<vondi::LineItemPtr>& tree) {
    if (!linkedIndex_ || tree != linkedIndexTree_) {
        linkedIndexTree_ = tree;
        linkedIndex_ = std::make_shared<const vondi::LinkedLineItemsIndex>(tree);
    }
    return linkedIndex_;
}

// Gives the mark's own id together with those of the marks in its group on the current page. If A
// and B share a group and C has none, A gives {A, B} and C gives {C}. The result holds at least
// markId, even when the page has no such mark.
std::set<std::string> DocumentViewer::combinationIds(const std::string& markId) {
    std::set<std::string> ids{markId};
    const vondi::AnnotationOverlayData* data = currentOverlay();
    if (!data) return ids;
    const std::vector<vondi::AnnotationPtr> marks = marksOnPage(inputs_.pageIndex + 1, *data);
    for (const vondi::AnnotationPtr& mark : marks) {
        if (mark->id != markId) continue;
        const auto group = vondi::annotationGroupId(mark->metadata);
        // This test matters for the comparison below: two marks without a group both give an empty
        // value, which would compare equal and tie together all the ungrouped marks.
        if (!group) break;
        for (const vondi::AnnotationPtr& other : marks)
            if (vondi::annotationGroupId(other->metadata) == group) ids.insert(other->id);
        break;
    }
    return ids;
}

void DocumentViewer::toggleAnnotationsPopover() {
    if (marksPopover_) closeAnnotationsPopover();
    else openAnnotationsPopover();
}

// Does nothing while a popover is open, so there is at most one. The popover gets a snapshot of
// the current state plus callbacks into the viewer. keepScope is set when it is rebuilt, so that a
// page without marks does not switch the scope the user chose.
void DocumentViewer::openAnnotationsPopover(bool keepScope) {
    if (marksPopover_ || !containerRef().mounted()) return;
    std::vector<PageAnnotationEntry> entries = currentPageAnnotationEntries().value_or(std::vector<PageAnnotationEntry>{});
    // A page without marks opens on the whole drawing.
    if (entries.empty() && !keepScope) popoverScheduleScope_ = true;
    engine::ui::OverlayLayer* layer = engine::ui::OverlayLayer::of(*this);
    if (!layer) return;
    // Visibility and the compared mark are read once, here. Later changes do not reach an open
    // popover by themselves, which is why the toggles below rebuild it.
    const TakeoffOverlayVisibility visibility = overlayVisibility();
    const TakeoffScheduleMark* compared = comparedMark();
    // The callbacks may be called after the viewer is gone. Each one that uses this tests the
    // token first.
    const std::weak_ptr<bool> alive = aliveToken_;
    AnnotationsPopoverInputs in;
    in.anchor = [this, alive]() -> Gtk::Widget* {
        if (alive.expired()) return nullptr;
        // The toolbar's "Measurements" button, while it shows.
        return marksButton();
    };
    in.assessmentId = inputs_.assessmentId;
    in.fileId = inputs_.file ? inputs_.file->id : std::string();
    in.entries = std::move(entries);
    // Captured by shared pointer and without this, so the lookup needs no token and goes on using
    // the schedule from the time of opening.
    std::shared_ptr<TakeoffSchedule> schedule = takeoffSchedule_;
    // With the viewer gone its cached index is out of reach, so one is built from the tree for
    // this call.
    in.linkedIndexFor = [this, alive](const std::vector<vondi::LineItemPtr>& tree) {
        return alive.expired() ? std::make_shared<const vondi::LinkedLineItemsIndex>(tree) : linkedIndexFor(tree);
    };
    in.lineItemIdsForMark = [schedule](const std::string& id) {
        return schedule ? schedule->lineItemIdsForMark(id) : std::vector<std::string>{};
    };
    in.hiddenLayers = visibility.hiddenLayers;
    in.hiddenIds = visibility.hiddenOverlayIds;
    in.shownIds = visibility.shownOverlayIds;
    in.wholeDrawing = popoverScheduleScope_;
    if (compared) in.comparedMarkId = compared->id;
    in.onToggleLayer = [this, alive](const std::string& name) {
        if (!alive.expired()) toggleLayer(name);
    };
    in.onToggleMark = [this, alive](const std::string& id, bool hidden) {
        if (!alive.expired()) toggleOverlay(id, hidden);
    };
    // The entries are collected again at the click, so marks added or removed since opening are
    // taken into account.
    in.onSetAllVisible = [this, alive](bool visible) {
        if (alive.expired()) return;
        setAllOverlaysVisible(visible, currentPageAnnotationEntries().value_or(std::vector<PageAnnotationEntry>{}));
    };
    in.onScope = [this, alive](bool whole) {
        if (!alive.expired()) setScheduleScope(whole);
    };
    in.onOpenScheduleMark = [this, alive](const TakeoffScheduleMark& mark, const std::set<std::string>& ids) {
        if (!alive.expired()) openMarkFromSchedule(mark, ids);
    };
    in.onCompare = [this, alive](const TakeoffScheduleMark& mark) {
        if (!alive.expired()) compareMarkWithDrawing(mark);
    };
    // Highlights the whole combination, so picking one piece of a group marks all its pieces on
    // the page.
    in.onHighlight = [this, alive](const std::string& id) {
        if (alive.expired() || !hasAssessment()) return;
        read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier())->setHighlightedAnnotations(combinationIds(id));
    };
    // The popover closes before editing starts, so it does not lie over the page being edited. It
    // hands out marks as const, and the cast gives the editing call the mutable pointer it takes.
    in.onEdit = [this, alive](std::shared_ptr<const vondi::Annotation> mark) {
        if (alive.expired()) return;
        closeAnnotationsPopover();
        spawn(editPageAnnotation(std::const_pointer_cast<vondi::Annotation>(mark)));
    };
    // The list is renewed only once the deletion has finished. By then the viewer may be gone or
    // the popover closed, so both are checked again. If marks remain it is rebuilt, and after the
    // last one it closes. The same future goes back to the popover, which can wait on it.
    in.onDelete = [this, alive](std::shared_ptr<const vondi::Annotation> mark) -> engine::Future<void> {
        if (alive.expired()) return engine::makeReadyFuture();
        auto done = deleteAnnotation(std::const_pointer_cast<vondi::Annotation>(mark));
        done.onComplete([this, alive] {
            if (alive.expired() || !marksPopover_) return;
            if (currentPageAnnotationEntries()) rebuildAnnotationsPopover();
            else closeAnnotationsPopover();
        });
        return done;
    };
    in.onLinked = [this, alive]() -> engine::Future<void> {
        if (!alive.expired()) refreshLinks();
        return engine::makeReadyFuture();
    };
    // Closed first, so that the link dialog does not open beneath or beside the popover.
    in.onLink = [this, alive](const std::string& id) {
        if (alive.expired()) return;
        closeAnnotationsPopover();
        spawn(showLinkAnnotationDialog(id));
    };
    in.onOpenLineItem = [this, alive](const vondi::LineItemPtr& item) {
        if (alive.expired() || !item) return;
        closeAnnotationsPopover();
        openLineItem(*item);
    };
    in.onClose = [this, alive] {
        if (!alive.expired()) closeAnnotationsPopover();
    };
    // Gtk::manage leaves the widget's deletion to the container it is put in, so the viewer keeps
    // no pointer to it and remembers just the entry id.
    auto* popover = Gtk::manage(new AnnotationsPopover(containerRef(), std::move(in)));
    // Given the size of the whole window, so the popover can place itself anywhere in it next to
    // its anchor.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
        popover->set_size_request(window->get_allocated_width(), window->get_allocated_height());
    marksPopoverLayer_ = layer;
    // The entry can also be dismissed through the barrier, without closeAnnotationsPopover. The
    // closing callback then clears the id; otherwise the next toggle would try to close an entry
    // that no longer exists.
    marksPopover_ = layer->openEntry(*this, *popover,
                                     {.name = "annotations_popover_entry", .barrierArgb = 0, .barrierDismissible = true,
                                      .kind = engine::ui::PopupKind::popover},
                                     [this, alive] {
                                         if (!alive.expired()) marksPopover_.reset();
                                     });
    popover->show_all();
}

void DocumentViewer::closeAnnotationsPopover() {
    if (!marksPopover_) return;
    // The id is taken out before the layer is told to close, so a call that comes back in during
    // closing finds nothing open and returns.
    const std::uint64_t id = *std::exchange(marksPopover_, std::nullopt);
    if (marksPopoverLayer_) marksPopoverLayer_->closeEntry(id);
}

// Closes and opens again with fresh inputs, keeping the scope. Without an open popover it does
// nothing, so the visibility methods can call it unconditionally.
void DocumentViewer::rebuildAnnotationsPopover() {
    if (!marksPopover_) return;
    closeAnnotationsPopover();
    openAnnotationsPopover(true);
}

// Acts on the whole combination, so the pieces of a group are hidden and shown together.
void DocumentViewer::toggleOverlay(const std::string& markId, bool hidden) {
    if (!containerRef().mounted()) return;
    read(takeoffOverlayVisibilityProvider(overlayScope()).notifier())->toggleOverlayIds(combinationIds(markId), hidden);
    rebuildAnnotationsPopover();
}

void DocumentViewer::toggleLayer(const std::string& layerName) {
    if (!containerRef().mounted()) return;
    read(takeoffOverlayVisibilityProvider(overlayScope()).notifier())->toggleLayer(layerName);
    rebuildAnnotationsPopover();
}

// Passes on the ids of the given entries, which the popover's callback takes from the current
// page. Entries without a mark are skipped.
void DocumentViewer::setAllOverlaysVisible(bool visible, const std::vector<PageAnnotationEntry>& entries) {
    if (!containerRef().mounted()) return;
    std::set<std::string> ids;
    for (const PageAnnotationEntry& entry : entries)
        if (entry.annotation) ids.insert(entry.annotation->id);
    read(takeoffOverlayVisibilityProvider(overlayScope()).notifier())->setAllVisible(visible, ids);
    rebuildAnnotationsPopover();
}

}  // namespace quillory
