#pragma once

// How marks and line items relate: the items that take a quantity from a
// mark, and the marks on the same page or photo as a measurement.

#include "vondi_common/models/model_fwd.h"

#include <set>
#include <string>
#include <vector>

namespace vondi {

struct MeasurementRef;

// The items, each followed depth first by its children, that are listed in
// alsoLinkedIds or have a measurement of the mark; children count whether or
// not their parent does.
std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds = {});

// The mark ids, in reference order and once each, of the references on the
// page of ref (by page id, else by image id, else ref's own mark).
std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs);

}  // namespace vondi
