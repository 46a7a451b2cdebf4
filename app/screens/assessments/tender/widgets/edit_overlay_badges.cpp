#include "app/screens/assessments/tender/widgets/edit_overlay_badges.h"

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "vondi_common/models/annotation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillory {

using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

std::string fixed2(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

}  // namespace

std::optional<MarkPoint> disagreementBadgeAnchor(const vondi::Annotation& mark) {
    std::vector<MarkPoint> points;
    if (const auto* free = dynamic_cast<const vondi::FreeformAnnotation*>(&mark)) {
        points = free->points;
    } else {
        points = mark.toAbsoluteCoordinates({1, 1});
    }
    if (points.empty()) return std::nullopt;
    MarkPoint corner = points.front();
    for (const MarkPoint& p : points) {
        corner.x = std::max(corner.x, p.x);
        corner.y = std::min(corner.y, p.y);
    }
    return corner;
}

std::vector<DisagreementBadgePlace> disagreementBadges(const PdfMeasurementEditorController& controller,
                                                       MarkSize size) {
    std::vector<DisagreementBadgePlace> out;
    const auto open = controller.disagreements();
    if (open.empty()) return out;
    for (const vondi::AnnotationPtr& mark : controller.annotationsNow()) {
        const auto found = std::find_if(open.begin(), open.end(), [&](const auto& d) { return d.first == mark->id; });
        if (found == open.end()) continue;
        const auto anchor = disagreementBadgeAnchor(*mark);
        if (!anchor) continue;
        DisagreementBadgePlace badge;
        badge.markId = mark->id;
        badge.disagreement = found->second;
        badge.topLeft = {anchor->x * size.width - kDisagreementBadgeSize / 2,
                         anchor->y * size.height - kDisagreementBadgeSize / 2};
        badge.canKeep = found->second.expectedDrawingDisagreementKey.has_value();
        badge.canUseDrawing = found->second.useDrawingOutlinePath.has_value();
        out.push_back(std::move(badge));
    }
    return out;
}

std::vector<DisagreementMenuEntry> disagreementMenu(const DisagreementBadgePlace& badge) {
    std::vector<DisagreementMenuEntry> entries{{"", badge.disagreement.message}};
    if (badge.canKeep) entries.push_back({"keep_mine", "Keep mine"});
    if (badge.canUseDrawing) entries.push_back({"use_drawing", "Use drawing's outline"});
    if (badge.disagreement.details) entries.push_back({"details", "Details"});
    return entries;
}

CandidateCardPlace candidateCardPlace(MarkPoint hover, MarkSize size) {
    CandidateCardPlace place;
    if (hover.y <= size.height / 2) {
        place.top = hover.y + kCandidateCardGap;
    } else {
        place.bottom = size.height - hover.y + kCandidateCardGap;
    }
    place.left = hover.x + kCandidateCardGap;
    if (hover.x + kCandidateCardGap + kCandidateCardWidth > size.width) {
        place.left = std::max(0.0, hover.x - kCandidateCardGap - kCandidateCardWidth);
    }
    return place;
}

std::string candidateCardFigure(const DrawingCandidate& c) {
    switch (c.kind) {
        case CandidateKind::wall:
            return fixed2(c.lengthM) + " m long";
        case CandidateKind::opening:
            return fixed2(c.widthM) + " m wide" + (c.openingKind.empty() ? "" : " " + c.openingKind);
        case CandidateKind::space:
            return fixed2(c.areaM2) + " m² · " + fixed2(c.lengthM) + " m round";
    }
    return {};
}

std::string candidateCardStatus(const DrawingCandidate& c, bool picked, const DrawingCandidate* hostWall) {
    if (picked) return "Chosen to file";
    if (c.kind == CandidateKind::space) return "A room: measure it with the page spaces tool";
    if (c.kind == CandidateKind::opening) return hostWall ? "Click to choose its wall" : "Filed under its wall";
    if (c.filable) return "Click to choose";
    return "No key on record: read the page again to file it";
}

std::vector<CandidateCardLine> candidateCardLines(const DrawingCandidate& c, bool picked,
                                                  const DrawingCandidate* hostWall) {
    std::vector<CandidateCardLine> lines;
    lines.push_back({"candidate-card-title", std::string(candidateKindLabel(c.kind)) + " · " + c.title()});
    lines.push_back({"candidate-card-key", c.id.empty() ? "no key" : c.id});
    lines.push_back({"candidate-card-figure", candidateCardFigure(c)});
    if (c.kind == CandidateKind::wall && c.thicknessMM > 0) {
        lines.push_back({"candidate-card-thickness", std::to_string(static_cast<long long>(std::round(c.thicknessMM))) +
                                                         " mm thick" + (c.external ? " · external" : "")});
    }
    if (c.kind == CandidateKind::opening && !c.hostWallId.empty()) {
        lines.push_back({"candidate-card-host-wall", "In wall " + c.hostWallId});
    }
    const std::size_t shown = std::min<std::size_t>(c.sides.size(), kCandidateCardMaxSides);
    for (std::size_t i = 0; i < shown; ++i) {
        const CandidateSide& side = c.sides[i];
        const std::string name = side.outside        ? "Outside"
                                 : side.names.empty() ? "Unnamed room"
                                                      : side.names.front();
        lines.push_back({"candidate-card-side",
                         side.faceLengthM > 0 ? name + " · " + fixed2(side.faceLengthM) + " m" : name});
    }
    if (c.sides.size() > shown) lines.push_back({"", "+" + std::to_string(c.sides.size() - shown) + " more"});
    lines.push_back({"candidate-card-status", candidateCardStatus(c, picked, hostWall)});
    return lines;
}

bool candidatePicked(const PdfMeasurementEditorController& controller, const DrawingCandidate& candidate) {
    const auto picks = controller.candidatePicks();
    return std::find(picks.begin(), picks.end(), candidate.id) != picks.end();
}

const DrawingCandidate* candidateHostWall(const PdfMeasurementEditorController& controller,
                                          const DrawingCandidate& candidate) {
    if (candidate.hostWallId.empty() || !controller.candidates()) return nullptr;
    return controller.candidates()->byId(candidate.hostWallId);
}

}  // namespace quillory
