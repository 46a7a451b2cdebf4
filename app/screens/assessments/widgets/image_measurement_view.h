#pragma once

// Drawing and measuring on one photo, or on a drawing page shown as an image:
// lines, rectangles and free-hand areas over the picture, with zoom, undo and
// redo, named entries with their values, a label menu to rename or delete, the
// agent's measurement request and the links of saved marks to line items.
// The damage page and the take-off image content open it; the chat reads its
// marks through the key.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cairomm/matrix.h>
#include <gtkmm/box.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class DrawingArea;
class Label;
class Overlay;
class ScrolledWindow;
class GestureDrag;
class GestureMultiPress;
class GestureZoom;
}

namespace vondi {
class PDFPage;
struct HeldMark;
class MeasurementOverlay;
struct LabelHitTarget;
namespace painter {
class PainterView;
}
}

namespace quillory {

class ImageMeasurementView;
class MeasurementDrawingToolbar;
struct MeasurementDrawingToolbarInputs;
class MeasurementPainterController;
class MeasurementMenu;
class ImageMarkSaver;
struct ImageMarkSave;

// How an opener reaches the view it made (to refresh it, or to read its marks
// for the chat): the view registers itself while it lives.
class ImageMeasurementViewKey {
public:
    ImageMeasurementView* currentView() const { return view_; }

private:
    friend class ImageMeasurementView;
    ImageMeasurementView* view_ = nullptr;
};

struct ImageMeasurementViewInputs {
    std::shared_ptr<const vondi::Bytes> imageBytes{};
    std::shared_ptr<const vondi::PDFPage> page{};
    // The source's name in mark names: the file's name, or "Image".
    std::string title{};
    std::string assessmentId{};
    std::optional<double> scaleDenominator{};
    std::optional<std::string> paperFormat{};
    std::optional<std::string> unitSystem{};
    std::function<void()> onEditScale{};
    int pageNumber = 1;
    std::shared_ptr<ImageMeasurementViewKey> key{};
    // The photo record: its id addresses its saved marks and the agent; its
    // stored object gives the bytes when none are given.
    vondi::AssessmentImagePtr image{};
};

// The painter's marks, the image's size in pixels and where the image sits in the canvas.
struct ImageDrawablesSnapshot {
    std::vector<vondi::painter::Drawable> drawables;
    vondi::painter::Extent imageSize;
    vondi::painter::Offset imageOrigin;
    vondi::painter::Extent imageExtent;
};

// One listed measurement.
struct MeasurementEntry {
    // The painter drawable behind it; -1 for a polygon without one.
    int drawableIndex = -1;
    std::optional<int> polygonIndex;
    std::string kind;
    std::string defaultName;
    std::optional<std::string> customName;
    // The value text; empty when values cannot be computed.
    std::string valueText;

    const std::string& displayName() const { return customName ? *customName : defaultName; }
};

class ImageMeasurementView : public engine::ui::View<Gtk::Box> {
public:
    ImageMeasurementView(engine::Ref ref, ImageMeasurementViewInputs inputs);
    ~ImageMeasurementView() override;

    // New inputs from the opener (a scale set, the page record replaced).
    void update(ImageMeasurementViewInputs inputs);
    const ImageMeasurementViewInputs& inputs() const { return inputs_; }

    // Reloads the saved marks.
    void refresh();
    int refreshCount() const { return refreshes_; }
    // None until both the canvas and the image size are known.
    std::optional<ImageDrawablesSnapshot> getCurrentDrawables() const;
    // The current marks as stored marks; none before layout or when there are none.
    std::optional<std::vector<vondi::Json>> getAnnotationsForChat() const;

    // Why the image is not shown (too large, not an image, not downloaded); none when it is.
    const std::optional<std::string>& decodeError() const { return decodeError_; }

    // State, for the screen's tests and tools.
    const std::vector<MeasurementEntry>& measurementEntries() const { return entries_; }
    std::optional<int> selectedEntryIndex() const { return selected_; }
    const std::optional<vondi::MarkSize>& imageSize() const { return imageSize_; }
    const std::optional<vondi::MarkSize>& canvasSize() const { return canvasSize_; }
    // The decoded picture's size (at most the natural size).
    std::optional<vondi::MarkSize> decodedSize() const;
    const std::optional<std::string>& resultId() const;
    bool historyLoaded() const;
    // The marks as last saved on, or loaded from, the server.
    const std::vector<vondi::HeldMark>& heldMarks() const;
    bool loading() const { return loading_; }
    MeasurementPainterController& tools() { return *tools_; }
    // How often a save was asked for.
    int scheduledSaves() const { return scheduledSaves_; }
    // Holds the next saves open until released, as a save in flight would.
    void holdSaves(bool held);
    bool layoutIsNarrow() const { return narrow_; }

    // Zoom and pan: one matrix over image, painter and labels.
    double currentScale() const;
    const Cairo::Matrix& zoomMatrix() const { return matrix_; }
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // A gesture's zoom about a canvas widget point, kept within 0.5 to 5.
    void zoomBy(double factor, double x, double y);

    // The canvas got a new size.
    void handleSizeChanged(vondi::MarkSize size);
    void rebuildMeasurementEntries();
    void selectEntry(std::optional<int> index);
    void onLabelTapped(const vondi::LabelHitTarget& target, vondi::CanvasPoint at);
    void showRenameDialog(int index);
    void onMeasurementRenamed(int index, const std::string& name);
    void onMeasurementDeleted(int index);
    void clearAnnotations();
    void undoAndSave();
    void redoAndSave();
    engine::Future<void> triggerAIMeasurement();
    engine::Future<void> showAnnotationLinks();

    void setZoomMatrix(const Cairo::Matrix& matrix);
    int persistedSaves() const { return persistedSaves_; }

protected:
    void onMount() override;

private:
    bool painterTakesInput() const;
    void zoomStep(double factor);
    vondi::CanvasPoint toCanvas(double x, double y) const;
    void setCustomName(const MeasurementEntry& entry, const std::string& name);
    void build();
    void applyLayout();
    void refreshToolbar();
    MeasurementDrawingToolbarInputs toolbarInputs(bool mobile);
    void styleChips();
    void showPendingToast();
    std::string toolbarSignature() const;
    void nameScaleBadge();
    void refreshOverlay();
    void refreshChips();
    void ensureChipsBar();
    void applyTransform();
    void showInputs();
    engine::Future<void> resolveImage();
    void failImage(const std::string& error);
    bool drawImage(const Cairo::RefPtr<Cairo::Context>& cr);
    struct PictureLevels;
    struct PictureFrame;
    struct CanvasShape;
    // What a drawn frame of the picture depends on: the zoom, the fitted rectangle, the canvas, its scale factor.
    using FrameKey = std::array<double, 13>;
    static FrameKey frameKey(const Cairo::Matrix& matrix, const vondi::MarkRect& fitted, double w, double h, int factor);
    void publishCanvasShape();
    engine::Future<void> completeFullLevel(std::shared_ptr<PictureLevels> levels);
    void onCanvasPressed(double x, double y);
    void scheduleSave();
    engine::Future<void> persistDrawables();
    // The canvas's marks and what a save of them needs; none before both sizes or without a photo or page.
    std::optional<ImageMarkSave> takeMarkSave() const;
    void requestLoad(bool force);
    engine::Future<void> loadHistoricalMeasurements(bool forceRefresh);
    engine::Future<std::vector<vondi::ImageMeasurementResultPtr>> fetchResults(bool forceRefresh);
    engine::Future<bool> waitForImageSize();
    void restoreCustomNames(const std::vector<vondi::AnnotationPtr>& marks);
    std::optional<vondi::MarkRect> fittedRect() const;
    bool canComputeMeasurements() const;
    std::string lineSummary(const vondi::painter::LineDrawable& line) const;
    std::string rectangleSummary(const vondi::painter::RectangleDrawable& rectangle) const;
    std::string areaSummary(const std::vector<vondi::painter::Offset>& points) const;
    std::optional<std::string> photoId() const;

    ImageMeasurementViewInputs inputs_;
    std::unique_ptr<MeasurementPainterController> tools_;
    std::vector<MeasurementEntry> entries_;
    std::optional<int> selected_;
    // Custom names follow their marks: a drawable by its stamp, a polygon by its vertex list.
    std::map<std::uint64_t, std::string> drawableNames_;
    std::map<std::vector<std::pair<double, double>>, std::string> polygonNames_;
    vondi::MeasurementLabelDetail labelDetail_ = vondi::MeasurementLabelDetail::full;
    Cairo::Matrix matrix_ = Cairo::identity_matrix();
    std::optional<vondi::MarkSize> canvasSize_;
    std::optional<vondi::MarkSize> imageSize_;
    // Shared with the saves in flight, which outlive the view.
    std::shared_ptr<ImageMarkSaver> saver_;
    bool loading_ = false;
    bool reloadAgain_ = false;
    bool savesHeld_ = false;
    bool saveInFlight_ = false;
    int scheduledSaves_ = 0;
    int persistedSaves_ = 0;
    engine::Timer saveTimer_;
    std::optional<engine::Completer<void>> saveDone_;
    std::optional<engine::Completer<void>> saveRelease_;
    engine::Subscription created_;
    engine::Subscription deleted_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::string shownImageId_;
    bool narrow_ = false;
    std::string toolbarShown_;
    std::string chipsShown_;
    std::optional<std::string> pendingToast_;
    int refreshes_ = 0;

    std::shared_ptr<const vondi::Bytes> shownBytes_;
    std::shared_ptr<CanvasShape> canvasShape_;
    std::shared_ptr<PictureLevels> levels_;  // the decoded picture and its halvings
    std::shared_ptr<PictureFrame> frame_;    // the picture as last drawn, canvas-sized
    std::optional<std::string> decodeError_;
    std::uint64_t imageGeneration_ = 0;

    Gtk::Box* body_ = nullptr;
    Gtk::Widget* separator_ = nullptr;
    Gtk::Label* error_ = nullptr;
    MeasurementDrawingToolbar* toolbar_ = nullptr;
    MeasurementDrawingToolbar* mobileToolbar_ = nullptr;
    Gtk::Overlay* stack_ = nullptr;
    Gtk::DrawingArea* picture_ = nullptr;
    vondi::painter::PainterView* painter_ = nullptr;
    vondi::MeasurementOverlay* overlay_ = nullptr;
    Gtk::Widget* menuAnchor_ = nullptr;
    Gtk::ScrolledWindow* chipsBar_ = nullptr;
    Gtk::Box* chips_ = nullptr;
    std::unique_ptr<MeasurementMenu> menu_;
    Glib::RefPtr<Gtk::GestureDrag> pan_;
    Glib::RefPtr<Gtk::GestureMultiPress> tap_;
    Glib::RefPtr<Gtk::GestureZoom> pinch_;
    double panStartX_ = 0, panStartY_ = 0;
    double pinchStartScale_ = 1;
    std::vector<Glib::RefPtr<Glib::Object>> chipGestures_;
};

// The agent dialog's first scale reference: "1:100 A1", empty without a scale or paper format.
std::string imageMeasurementScaleReference(const std::optional<double>& denominator,
                                           const std::optional<std::string>& paperFormat);

}  // namespace quillory
