#pragma once

// Where the edit overlay's disagreement badges and candidate card go and what
// they say, apart from any widget. Every text from the server stays plain.

#include "app/models/drawing_tool_replies.h"
#include "app/services/api/drawing_disagreement.h"
#include "vondi_common/models/annotation_geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
class Annotation;
}

namespace quillory {

class PdfMeasurementEditorController;

inline constexpr double kDisagreementBadgeSize = 22;

// One badge, its top-left corner in overlay pixels.
struct DisagreementBadgePlace {
    std::string markId;
    DrawingDisagreement disagreement;
    vondi::MarkPoint topLeft;
    bool canKeep = false;
    bool canUseDrawing = false;

    std::string name() const { return "mark_disagreement_" + markId; }
};

// The top-right corner of a mark's bounds in page fractions; none without points.
std::optional<vondi::MarkPoint> disagreementBadgeAnchor(const vondi::Annotation& mark);
// In the order of the controller's marks.
std::vector<DisagreementBadgePlace> disagreementBadges(const PdfMeasurementEditorController& controller,
                                                       vondi::MarkSize size);

struct DisagreementMenuEntry {
    // Empty for the message, which cannot be chosen.
    std::string value;
    std::string text;
};
std::vector<DisagreementMenuEntry> disagreementMenu(const DisagreementBadgePlace& badge);

inline constexpr double kCandidateCardWidth = 260;
inline constexpr double kCandidateCardGap = 16;
inline constexpr int kCandidateCardMaxSides = 4;

// Either top (below the pointer) or bottom (the distance of the card's
// bottom edge above the overlay's bottom) is set.
struct CandidateCardPlace {
    double left = 0;
    std::optional<double> top;
    std::optional<double> bottom;
};
CandidateCardPlace candidateCardPlace(vondi::MarkPoint hover, vondi::MarkSize size);

struct CandidateCardLine {
    // Empty for the further-sides line.
    std::string key;
    std::string text;
};
std::string candidateCardFigure(const DrawingCandidate& candidate);
std::string candidateCardStatus(const DrawingCandidate& candidate, bool picked, const DrawingCandidate* hostWall);
// Title, key, figure, thickness, host wall, sides and status, in order.
std::vector<CandidateCardLine> candidateCardLines(const DrawingCandidate& candidate, bool picked,
                                                  const DrawingCandidate* hostWall);
// Whether the controller's candidate picks hold it, and its host wall among its candidates.
bool candidatePicked(const PdfMeasurementEditorController& controller, const DrawingCandidate& candidate);
const DrawingCandidate* candidateHostWall(const PdfMeasurementEditorController& controller,
                                          const DrawingCandidate& candidate);

}  // namespace quillory
