#pragma once

// How marks and line items relate: the items that take a quantity from a
// mark, and the marks on the same page or photo as a measurement.

#include "app/screens/assessments/widgets/annotation_link_staging.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Gtk {
class Label;
class Widget;
}

namespace vondi {

struct MeasurementRef;

// The items, each followed depth first by its children, that are listed in
// alsoLinkedIds or have a measurement of the mark; children count whether or
// not their parent does.
std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds = {});

// linkedLineItemsForAnnotation for many marks, from one walk of the tree.
class LinkedLineItemsIndex {
public:
    explicit LinkedLineItemsIndex(const std::vector<LineItemPtr>& lineItems);
    // The same items in the same order as linkedLineItemsForAnnotation gives.
    std::vector<LineItemPtr> linkedTo(const std::string& annotationId,
                                      const std::set<std::string>& alsoLinkedIds = {}) const;

private:
    // Every item in walk order, and where each mark's and each id's items are in it.
    std::vector<LineItemPtr> order_;
    std::unordered_map<std::string, std::vector<std::size_t>> byMark_;
    std::unordered_map<std::string, std::vector<std::size_t>> byId_;
};

// The mark ids, in reference order and once each, of the references on the
// page of ref (by page id, else by image id, else ref's own mark).
std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs);

}  // namespace vondi

namespace quillory {

// The choice of a measurement over the dialog layer of context: one option
// per candidate, keyed by its measurement id; none when dismissed.
engine::Future<std::optional<std::string>> showMeasurementCandidatePicker(Gtk::Widget& context,
                                                                          std::vector<MeasurementCandidate> candidates,
                                                                          bool link);

// The choice of a view: asked over its dialog layer, and shown only while
// the view stays mapped.
MeasurementChoice measurementChoiceFor(Gtk::Widget& context);

// The rounded card of the mark dialogs, in the opener's theme.
void styleMarkDialogCard(Gtk::Widget& opener, Gtk::Widget& card);
// A start-aligned label of plain text (never markup), cut with an ellipsis.
Gtk::Label* markDialogLabel(const std::string& text, const std::string& name);

// The user's single choice in the link dialog.
struct LinkAnnotationResult {
    std::string lineItemId;
    // True: the mark is to start backing the item; false: to stop.
    bool link = true;
};

// "Link to line item" over the dialog layer of opener: a search over the
// flat tree of roots, the linked items as chips whose close unlinks, and
// "Cancel". None when cancelled or dismissed.
engine::Future<std::optional<LinkAnnotationResult>> showLinkAnnotationDialogView(
    Gtk::Widget& opener, std::vector<vondi::LineItemPtr> roots, std::vector<vondi::LineItemPtr> linkedItems);

// Loads the assessment's tree, shows the link dialog for the mark and stages
// the choice; confirms with a toast, reloads the tree and awaits onLinked
// after a staged change. Nothing reaches the context once it is gone.
engine::Future<void> showLinkAnnotationDialog(std::string annotationId, std::string assessmentId, Gtk::Widget& context,
                                              std::function<engine::Future<void>()> onLinked, engine::Ref ref);

// A line item's measurement links.

// Depth first: each root, then its children; the first item with the id wins.
vondi::LineItemPtr findLineItem(const std::vector<vondi::LineItemPtr>& roots, const std::string& id);
// "Page <n>", else "Photo" for a reference on a photo, else "Drawing".
std::string measurementRefLocationText(const vondi::MeasurementRef& ref);
// "Drawn" for a reference from the takeoff, "Agent" for any other or none.
std::string measurementRefOriginText(const vondi::MeasurementRef& ref);
// The label, else the value text, else "Measurement".
std::string measurementRefTitle(const vondi::MeasurementRef& ref);
// The location, the value text when the title is not it, and a staged unlink.
std::string measurementRefSubtitle(const vondi::MeasurementRef& ref, bool unlinkAwaiting);
// Marks whose link is staged and that no current reference has yet, in staged order.
std::vector<std::string> awaitingLinkIds(const std::vector<vondi::MeasurementRef>& refs,
                                         const std::vector<std::string>& pendingLink);
// The title and subtitle of the row of an awaiting mark; measurement may be null.
std::string awaitingLinkTitle(const AssessmentMeasurementListItem* measurement);
std::string awaitingLinkSubtitle(const AssessmentMeasurementListItem* measurement);
// The confirmation of staged links: one, several, or some failed.
std::string linksStagedMessage(std::size_t staged, std::size_t chosen, const std::optional<std::string>& firstError);

// Shows the reference on its drawing, with the marks of the current
// references on the same page.
using MeasurementJump =
    std::function<void(const vondi::MeasurementRef& ref, const std::vector<std::string>& annotationIdsOnPage)>;

// "Measurements — <title>" over the dialog layer of context: the item's
// references and awaiting links, following the tree, the overlay pool and the
// measurements while open; jump, unlink and "Add measurement" stage changes
// for review one sequence at a time. Completes when it closes.
engine::Future<void> showLineItemMeasurementLinksDialog(std::string assessmentId, Gtk::Widget& context,
                                                        const vondi::LineItem& lineItem, MeasurementJump onJump,
                                                        engine::Ref ref);

}  // namespace quillory
