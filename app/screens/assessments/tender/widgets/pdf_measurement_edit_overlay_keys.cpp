#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay_state.h"

#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::MarkPoint;
using vondi::MarkSize;
using Tool = PdfMeasureTool;

namespace {

constexpr double kPageUnitsPerMM = 72 / 25.4;

}  // namespace

bool PdfMeasurementEditOverlayState::keyDown(EditOverlayKey key, unsigned keyval) {
    // The toolkit marks no repeats: a key already down is one.
    if (std::find(heldKeys_.begin(), heldKeys_.end(), keyval) != heldKeys_.end()) return false;
    heldKeys_.push_back(keyval);
    PdfMeasurementEditorController& c = *controller_;
    switch (key) {
        case EditOverlayKey::escape:
            if (c.hasDraft()) {
                c.cancelDrafts();
            } else if (!c.boxPicks().empty()) {
                c.clearBoxPicks();
            } else if (c.selectedIndex()) {
                c.select(std::nullopt);
            } else {
                return false;
            }
            return true;
        case EditOverlayKey::deleteKey:
        case EditOverlayKey::backspace:
            if (!c.boxPicks().empty()) {
                const std::size_t n = c.deleteBoxPicks();
                if (callbacks_.onBoxDeletion) callbacks_.onBoxDeletion(n);
            } else if (c.selectedIndex()) {
                c.deleteSelected();
            } else {
                return false;
            }
            return true;
        case EditOverlayKey::enter:
            if (c.tool() == Tool::corner) {
                if (c.draftCorners().size() < kFewestToClose) return false;
                finishCorners();
                return true;
            }
            if (c.tool() == Tool::arc) {
                if (c.canCloseArcChain()) {
                    c.closeArcChain();
                } else {
                    c.finishArcChain();
                }
                return true;
            }
            if (c.draftCorners().size() < kFewestToClose) return false;
            c.closePolygon();
            return true;
        case EditOverlayKey::keypadEnter:
        case EditOverlayKey::other:
            return false;
    }
    return false;
}

void PdfMeasurementEditOverlayState::keyUp(unsigned keyval) { std::erase(heldKeys_, keyval); }

void PdfMeasurementEditOverlayState::finishCorners() {
    const std::vector<MarkPoint> corners = controller_->takeDraftCorners();
    if (corners.size() >= kFewestToClose && callbacks_.onOutlineFromCorners) callbacks_.onOutlineFromCorners(corners);
}

bool PdfMeasurementEditOverlayState::scroll(double dx, double dy, MarkPoint global, EditOverlayModifiers mods) {
    if (!viewer_ || !viewer_->ready()) return false;
    if (mods.ctrl) {
        const double steps = -(dx + dy) / kWheelNotch;
        const double target =
            std::clamp(viewer_->transform().scale * std::pow(kZoomStep, steps), kMinZoom, kMaxZoom);
        if (const auto local = viewer_->toLocal(global)) viewer_->zoomTo(target, *local);
        return true;
    }
    translateView(-dx, -dy);
    return true;
}

void PdfMeasurementEditOverlayState::panView(MarkPoint d) {
    if (!viewer_ || !viewer_->ready()) return;
    translateView(d.x, d.y);
}

void PdfMeasurementEditOverlayState::translateView(double dx, double dy) {
    EditOverlayViewer::Transform t = viewer_->transform();
    if (!(t.scale > 0)) return;
    // The offset is in screen pixels already: a translation of (dx, dy) ÷
    // zoom in document space.
    t.x += dx;
    t.y += dy;
    viewer_->setTransform(t);
}

double PdfMeasurementEditOverlayState::fillWidthPx(MarkSize size) const {
    const double pageWidth = controller_->pageSize.width;
    if (!(pageWidth > 0)) return kIdleBrushPx;
    return controller_->fillMM() * 2 * kPageUnitsPerMM * (size.width / pageWidth);
}

}  // namespace quillory
