#pragma once

// The page context every painter of saved marks receives: the page's marks,
// its scale and paper, and the ids of its CAD-derived and detected marks.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vondi {

// A set of ids that keeps insertion order.
class AnnotationIdSet {
public:
    AnnotationIdSet() = default;
    AnnotationIdSet(std::initializer_list<std::string> ids);

    // False when the id was there already.
    bool insert(const std::string& id);
    bool contains(std::string_view id) const;
    std::size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const std::vector<std::string>& ids() const { return order_; }
    auto begin() const { return order_.begin(); }
    auto end() const { return order_.end(); }
    // The ids of this set that `other` holds too, in this set's order.
    AnnotationIdSet intersection(const AnnotationIdSet& other) const;

    bool operator==(const AnnotationIdSet& other) const { return order_ == other.order_; }

private:
    std::vector<std::string> order_;
    std::unordered_set<std::string> members_;
};

// What copyWith replaces; a field left out keeps its value.
struct AnnotationOverlayChanges {
    std::optional<std::vector<AnnotationPtr>> annotations;
    std::optional<MarkSize> physicalPageSizeMM;
    std::optional<double> scaleDenominator;
};

struct AnnotationOverlayData {
    // Empty when the page has no saved record.
    std::string pageUid;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    // A zero size is unusable and the paper format is then not used instead.
    std::optional<MarkSize> physicalPageSizeMM;
    std::vector<AnnotationPtr> annotations;
    std::optional<std::string> resultId;
    // Marks made by the indexing of the drawing file.
    std::vector<AnnotationPtr> indexAnnotations;
    AnnotationIdSet cadDerivedIds;
    AnnotationIdSet symbolDetectorIds;

    AnnotationOverlayData copyWith(const AnnotationOverlayChanges& changes) const;
    // A usable scale and either a usable physical size or, without one, a known paper.
    bool hasScale() const;
    bool hasAnnotations() const { return !annotations.empty() || !indexAnnotations.empty(); }
};

}  // namespace vondi
