// The edit overlay painter over a rendered A1 floor plan, light and dark,
// saved as PNG files:
//   edit_overlay_candidates_<look>.png  the candidates tool: walls, openings and rooms
//                                       read from the drawing, two walls picked, one hovered
//   edit_overlay_spaces_<look>.png      the space tool: the offered rooms, two picked,
//                                       the hovered one with its name and area
//   edit_overlay_selection_<look>.png   a selected polygon with its handles and bulges,
//                                       a hovered handle, a vertex snap, a moved room's
//                                       previous outline with its "was … → …" chip
//   edit_overlay_polygon_draft_<look>.png  a polygon being drawn: segment labels, the
//                                       rubber band and the closing ring
//   edit_overlay_painter_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "testing/drawing_sheets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::AnnotationPtr;
using vondi::MarkPoint;
using testing_support::FloorPlan;

constexpr int kWidth = 1192;
constexpr int kHeight = 842;
constexpr vondi::MarkSize kView{kWidth, kHeight};

const FloorPlan& plan() {
    static const FloorPlan p = FloorPlan::riverside();
    return p;
}

MarkPoint at(double realX, double realY) { return {plan().fractionX(realX), plan().fractionY(realY)}; }

cairo_surface_t* renderedSheet() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, kWidth / plan().sheetWidthPt, kHeight / plan().sheetHeightPt);
    plan().draw(cr);
    cairo_destroy(cr);
    return surface;
}

vondi::AnnotationPaint paint(std::uint32_t color) { return {.color = color, .strokeWidth = 3}; }

std::vector<AnnotationPtr> savedMarks() {
    const auto& rooms = plan().rooms;
    auto office = std::make_shared<vondi::FreeformAnnotation>(
        "0x01", paint(0xFF1E88E5),
        std::vector<MarkPoint>{at(rooms[0].left, rooms[0].top), at(rooms[0].right, rooms[0].top),
                               at(rooms[0].right, rooms[0].bottom), at(rooms[0].left, rooms[0].bottom)},
        vondi::AnnotationType::freeform);
    office->isClosed = true;
    office->metadata["type"] = "polygon";
    office->label = "Open-plan office";
    auto kitchen = std::make_shared<vondi::RectangleAnnotation>(
        "0x02", paint(0xFF43A047),
        vondi::MarkRect{at(rooms[3].left, rooms[3].top).x, at(rooms[3].left, rooms[3].top).y,
                        at(rooms[3].right, rooms[3].bottom).x, at(rooms[3].right, rooms[3].bottom).y},
        vondi::AnnotationType::rectangle);
    kitchen->label = "Kitchen";
    auto wall = std::make_shared<vondi::LinearAnnotation>("0x03", paint(0xFFE53935), at(0, 22000), at(36000, 22000),
                                                          vondi::AnnotationType::line);
    wall->label = "South wall";
    return {office, kitchen, wall};
}

DrawingCandidatesResult candidatesOfPlan() {
    DrawingCandidatesResult result;
    result.pageNumber = 1;
    result.scaleDenominator = plan().scaleDenominator;
    int n = 0;
    const auto addWall = [&](MarkPoint a, MarkPoint b, double thickness) {
        DrawingCandidate wall;
        wall.id = "wall-" + std::to_string(++n);
        wall.kind = CandidateKind::wall;
        wall.chain = {a, b};
        wall.thicknessMM = thickness;
        wall.filable = true;
        result.candidates.push_back(wall);
    };
    // The outer walls' centre lines, then the partitions along the corridor.
    addWall(at(150, 150), at(35850, 150), 300);
    addWall(at(35850, 150), at(35850, 21850), 300);
    addWall(at(35850, 21850), at(150, 21850), 300);
    addWall(at(150, 21850), at(150, 150), 300);
    addWall(at(300, 14050), at(35700, 14050), 100);
    addWall(at(300, 16050), at(35700, 16050), 100);
    addWall(at(21050, 300), at(21050, 14000), 100);
    addWall(at(27050, 300), at(27050, 14000), 100);
    DrawingChain chain;
    chain.id = "chain-1";
    chain.points = {at(150, 150), at(35850, 150), at(35850, 21850), at(150, 21850), at(150, 150)};
    result.chains.push_back(chain);
    for (double x : {4000.0, 10000.0, 16000.0, 24000.0, 31000.0}) {
        DrawingCandidate opening;
        opening.id = "opening-" + std::to_string(++n);
        opening.kind = CandidateKind::opening;
        opening.point = at(x, 14050);
        opening.widthM = 0.9;
        result.candidates.push_back(opening);
    }
    const auto& store = plan().rooms[4];
    DrawingCandidate room;
    room.id = "room-store";
    room.kind = CandidateKind::space;
    room.ring = {at(store.left, store.top), at(store.right, store.top), at(store.right, store.bottom),
                 at(store.left, store.bottom)};
    room.labels = {store.name};
    result.candidates.push_back(room);
    return result;
}

PageSpacesResult spacesOfPlan() {
    PageSpacesResult result;
    result.success = true;
    std::int64_t index = 0;
    for (const FloorPlan::Room& room : plan().rooms) {
        PageSpace space;
        space.index = index++;
        space.points = {at(room.left, room.top), at(room.right, room.top), at(room.right, room.bottom),
                        at(room.left, room.bottom)};
        space.labelPoint = at((room.left + room.right) / 2, (room.top + room.bottom) / 2);
        space.areaM2 = room.areaM2();
        space.labels = {room.name};
        result.spaces.push_back(space);
    }
    return result;
}

struct Look {
    std::string name;
    vondi::Brightness brightness;
};

int writePng(cairo_surface_t* sheet, const std::string& path, const std::function<void(vondi::MeasurementCanvas&)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, sheet, 0, 0);
    cairo_paint(cr);
    {
        vondi::CairoMeasurementCanvas canvas(cr);
        draw(canvas);
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!ok) std::cerr << "cannot write " << path << "\n";
    else std::cout << path << "\n";
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    cairo_surface_t* sheet = renderedSheet();
    int failures = 0;
    for (const Look& look : {Look{"light", vondi::Brightness::light}, Look{"dark", vondi::Brightness::dark}}) {
        const auto theme = vondi::AppTheme::build(std::nullopt, look.brightness, vondi::AppStyle::material, 1.0);
        const vondi::AppSemanticColors semantic = vondi::semanticColors(theme);
        EditOverlayPainterInputs base;
        base.primaryColor = theme.colorScheme.primary;
        base.areaLabelColor = semantic.warning;
        base.lengthLabelColor = semantic.info;

        PdfMeasurementEditorController controller([] { return DrawingLayerTarget{}; }, [] {},
                                                  [](const AnnotationPtr&) {},
                                                  [](const std::vector<AnnotationPtr>&) {});
        controller.pageSize = {plan().sheetWidthPt, plan().sheetHeightPt};
        controller.viewSize = kView;
        const auto start = [&] {
            controller.endSession();
            controller.startSession(savedMarks(), "page-1", 1, plan().paperFormat, std::nullopt,
                                    plan().scaleDenominator);
        };
        const auto file = [&](const std::string& name) { return out + "/edit_overlay_" + name + "_" + look.name + ".png"; };

        // Candidates: two walls picked, the corridor's south wall hovered.
        start();
        controller.setTool(PdfMeasureTool::candidates);
        controller.setCandidates(candidatesOfPlan());
        const auto& found = controller.candidates()->candidates;
        controller.toggleCandidatePick(found[0]);
        controller.toggleCandidatePick(found[6]);
        EditOverlayPainterInputs candidates = base;
        candidates.hoveredCandidate = EditOverlayHoveredCandidate::of(found[5]);
        failures += writePng(sheet, file("candidates"), [&](vondi::MeasurementCanvas& canvas) {
            EditOverlayPainter(controller, candidates).paint(canvas, kView);
        });

        // Offered spaces: two picked, the kitchen hovered.
        start();
        controller.setTool(PdfMeasureTool::space);
        controller.setPageSpaces(spacesOfPlan());
        const auto& offered = controller.pageSpaces()->spaces;
        controller.toggleSpacePick(offered[1]);
        controller.toggleSpacePick(offered[2]);
        EditOverlayPainterInputs spaces = base;
        spaces.hoveredSpace = offered[3];
        failures += writePng(sheet, file("spaces"), [&](vondi::MeasurementCanvas& canvas) {
            EditOverlayPainter(controller, spaces).paint(canvas, kView);
        });

        // Selection: the office polygon selected, the kitchen moved and the south wall lengthened.
        start();
        controller.select(1);
        controller.beginMove();
        controller.translateSelected({0.03, 0.06});
        controller.endMove();
        controller.replaceAnnotation(
            "0x03", std::make_shared<vondi::LinearAnnotation>("0x03", paint(0xFFE53935), at(0, 22000), at(30000, 23500),
                                                              vondi::AnnotationType::line));
        controller.select(0);
        EditOverlayPainterInputs selection = base;
        selection.hoveredHandle = EditOverlayHandle{0, 2};
        selection.snapTarget = CandidateSnap{SnapKind::vertex, at(21000, 300)};
        failures += writePng(sheet, file("selection"), [&](vondi::MeasurementCanvas& canvas) {
            EditOverlayPainter(controller, selection).paint(canvas, kView);
        });

        // A polygon being drawn round the reception.
        start();
        controller.setTool(PdfMeasureTool::polygon);
        const auto& reception = plan().rooms[8];
        controller.addPolygonVertex(at(reception.left, reception.top));
        controller.addPolygonVertex(at(reception.right, reception.top));
        controller.addPolygonVertex(at(reception.right, reception.bottom));
        controller.updatePolygonCursor(at(reception.left + 3000, reception.bottom - 1500));
        failures += writePng(sheet, file("polygon_draft"), [&](vondi::MeasurementCanvas& canvas) {
            EditOverlayPainter(controller, base).paint(canvas, kView);
        });
        controller.endSession();
    }
    cairo_surface_destroy(sheet);
    return failures ? 1 : 0;
}
