#pragma once

// The reference resolver of an assessment's documents: record ids of its
// line items, citations and measurements read as labelled links.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/remote_ui/remote_ui_runtime.h"
#include "vondi_common/widgets/document/doc_references.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

// What every caller passes as the reference events.
const std::set<std::string>& assessmentReferenceEvents();

// Line items (with their children and dependencies) first, then the
// citations and measurements of lineItems, or of every collected item when
// lineItems is none. The first registration of an id wins. Only events in
// referenceEvents get a tap action; without onEvent a tap does nothing.
std::shared_ptr<const vondi::DocResolve> remoteUiAssessmentReferences(
    const std::optional<std::vector<vondi::LineItemPtr>>& lineItems,
    const std::vector<vondi::LineItemPtr>& assessmentItems, vondi::RemoteUiEventCallback onEvent,
    const std::set<std::string>& referenceEvents);

}  // namespace quillory
