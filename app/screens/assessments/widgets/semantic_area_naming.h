#pragma once

// Readable display names for marks that carry no name of their own, unique
// within the set of marks shown together.

#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Annotation;
}

namespace quillory {

// What is known about one mark.
struct SemanticAreaNamingContext {
    std::shared_ptr<const vondi::Annotation> annotation;
    std::vector<vondi::LineItemPtr> linkedLineItems;
    std::optional<std::string> measurementText;
    std::optional<std::string> sourceName;
    std::optional<std::int64_t> pageNumber;
};

// Joins the parts of a mark's name.
inline constexpr const char* kMarkNameSeparator = " · ";

// The first that applies: the trimmed label; the one distinct name of the
// linked leaf items; the shape name with the measured text, source and page;
// the shape name with a short piece of the id.
std::string semanticAreaName(const SemanticAreaNamingContext& context);

// Annotation id to a name unique within the list; earlier marks keep the
// plain name, later ones get the id piece and then "-2", "-3", ...
std::map<std::string, std::string> semanticAreaNames(const std::vector<SemanticAreaNamingContext>& contexts);

// The id without "0x", at most its last 8 characters; "unnamed" when blank.
std::string stableIdSuffix(const std::string& id);

// "Polygon" and "Boundary" by the metadata type, else the shape's own name.
std::string annotationShapeName(const vondi::Annotation& annotation);

// What a mark row shows, built by its callers.
struct PageAnnotationEntry {
    std::shared_ptr<const vondi::Annotation> annotation;
    std::optional<std::string> measurementText;
    std::optional<std::string> areaName;
    int pieceCount = 1;
    std::optional<std::string> groupMeasurementText;
};

// Only a saved mark ("0x...") can be linked or deleted.
bool isSavedMark(const std::string& annotationId);
// "Drawn", "Agent" or "Detected" by the mark's source; none for other sources.
std::optional<std::string> markOriginChip(const std::optional<std::string>& source);
// The group's figure for a combined row when known, else the mark's own.
std::optional<std::string> markRowFigure(const std::optional<std::string>& measurementText, int pieceCount,
                                         const std::optional<std::string>& combinedText);
// "Combined · 3 pieces"; none for a mark on its own.
std::optional<std::string> combinedPiecesText(int pieceCount);
// "Not linked", or "Linked: " and the items' names (ids when nameless).
std::string linkedItemsText(const std::vector<vondi::LineItemPtr>& items);

}  // namespace quillory
