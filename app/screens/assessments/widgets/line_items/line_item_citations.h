#pragma once

// The citations a line item shows (its stored ones, then one per measured
// quantity not already cited) and the label, icon, details, tooltip and key
// of each.

#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The citations a line shows, referring to the line's own stored citations
// and measurements: a measured citation is made only when it is asked for,
// as most callers want only the count or the labels. It must not outlive the
// line it was made from.
class DisplayedCitations {
public:
    explicit DisplayedCitations(const vondi::LineItem& item);

    std::size_t size() const { return stored_.size() + measured_.size(); }
    bool empty() const { return size() == 0; }
    bool isStored(std::size_t index) const { return index < stored_.size(); }

    // The citation as shown; a measured one is made here.
    vondi::LineItemCitation citation(std::size_t index) const;
    // labelForLineItemCitation(citation(index)), without making the citation.
    std::string label(std::size_t index) const;
    // Every citation, made.
    std::vector<vondi::LineItemCitation> all() const;

private:
    struct Measured {
        const vondi::AssessmentMeasurement* measurement;
        const vondi::SourceAnchor* anchor;
        std::string_view annotationId;
    };

    const std::vector<vondi::LineItemCitation>& stored_;
    std::vector<Measured> measured_;
};

// The stored citations, then one per measurement reference whose annotation
// no earlier citation has; the annotation id is the de-duplication key.
DisplayedCitations lineItemCitationsForDisplay(const vondi::LineItem& item);
vondi::LineItemCitation lineItemCitationFromMeasurementRef(const vondi::MeasurementRef& ref);

std::string labelForLineItemCitation(const vondi::LineItemCitation& citation);
// A name of the theme's icon lookup: ruler, link, image, building model or document.
std::string_view iconForLineItemCitation(const vondi::LineItemCitation& citation);
std::vector<std::string> detailPartsForLineItemCitation(const vondi::LineItemCitation& citation,
                                                        const std::string& label);
// The label, then each detail part on its own line.
std::string tooltipForLineItemCitation(const vondi::LineItemCitation& citation, const std::string& label);
// Identifies a citation's chip among its siblings: by id, else by type, target and page.
std::string keyForLineItemCitation(const vondi::LineItemCitation& citation);

}  // namespace quillory
