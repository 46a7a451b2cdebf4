#pragma once

// Pictures of drawing pages and site photos in documents, with the saved
// marks of the page painted over them and optionally zoomed onto the marks
// that matter; the annotated page view with page buttons; the enlarged view.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/remote_ui/remote_ui_figure_media.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_label_detail.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Gtk {
class Button;
class DrawingArea;
}

namespace vondi {

class CachedS3Image;

// Which marks the overlay hides, shows or focuses. Order of the ids does not count.
struct RemoteUiOverlayVisibility {
    std::set<std::string> hiddenLayers;
    std::set<std::string> hiddenAnnotationIds;
    std::set<std::string> shownAnnotationIds;
    std::set<std::string> focusedAnnotationIds;
    friend bool operator==(const RemoteUiOverlayVisibility&, const RemoteUiOverlayVisibility&) = default;
    std::size_t hash() const;
};

// The union of the boxes (page fractions) of every mark and index mark whose
// four edges are finite; none when no box is usable.
std::optional<MarkRect> focusedAnnotationBounds(const AnnotationOverlayData& overlay);
// Where to draw the whole image, in box units, so that focus (page
// fractions) shows enlarged in the box with a margin round it.
MarkRect focusedFigurePlacement(const MarkRect& focus, const MarkSize& imageSize, const MarkSize& box);

struct RemoteUiFigureOverlayPainter {
    std::shared_ptr<const AnnotationOverlayData> overlay;
    MarkSize imageSize;
    std::optional<std::string> unitSystem;
    std::shared_ptr<const AnnotationIdSet> highlightedIds;
    std::uint32_t highlightColor = 0xFFE6007E;
    MeasurementLabelDetail labelDetail = MeasurementLabelDetail::full;
    RemoteUiOverlayVisibility visibility;
    std::uint32_t temperatureColor = 0;
    std::uint32_t infoColor = 0;

    // The marks over the image fitted ("contain", centred) into size.
    void paint(MeasurementCanvas& canvas, const CanvasSize& size) const;
    bool shouldRepaint(const RemoteUiFigureOverlayPainter& old) const;
};

struct RemoteUiFigureInputs {
    std::string ref;
    std::optional<std::string> caption;
    std::function<void()> onOpen;
    std::optional<double> height;
    bool enlargeOnTap = false;
    bool showOverlay = false;
    // Kept as one object: the overlay repaints when it is another one.
    std::shared_ptr<const AnnotationIdSet> annotationIds = std::make_shared<const AnnotationIdSet>();
    MeasurementLabelDetail labelDetail = MeasurementLabelDetail::full;
    RemoteUiOverlayVisibility visibility;
    bool focusAnnotations = false;
    std::optional<MarkRect> focusRect;
};

class RemoteUiFigure : public engine::ui::View<Gtk::Box> {
public:
    RemoteUiFigure(engine::Ref ref, RemoteUiFigureInputs inputs);
    ~RemoteUiFigure() override;
    void update(RemoteUiFigureInputs inputs);

    static constexpr const char* kMissing = "Missing image reference";
    static constexpr const char* kLoading = "Loading image";
    static constexpr const char* kUnavailable = "Image unavailable";

    // What is shown, for tests and hosts.
    const RemoteUiFigureInputs& inputs() const { return inputs_; }
    // The placeholder text shown in place of the picture, or none.
    std::optional<std::string> placeholderText() const { return placeholder_; }
    const std::optional<MarkSize>& imageSize() const { return imageSize_; }
    CachedS3Image* picture() const { return picture_; }
    // The overlay's painter while one is stacked over the picture.
    const RemoteUiFigureOverlayPainter* overlayPainter() const;
    int overlayPaintCount() const { return overlayPaints_; }
    // The placement of the focused figure in the box, when focused.
    const std::optional<MarkRect>& placement() const { return placement_; }
    // Runs the tap action (the enlarged view or onOpen).
    void tap();
    // The picture's decoded size, as the image view reports it.
    void onImageSize(int width, int height);

private:
    void onMount() override;
    void watchMedia();
    void rebuild();
    void layoutFocused();
    void fitPicture();
    Gtk::Widget* placeholderBox(const std::string& text) const;
    Gtk::Widget* withOverlay(Gtk::Widget* picture);
    std::optional<std::string> unitSystem() const;

    struct Shown;
    RemoteUiFigureInputs inputs_;
    std::unique_ptr<Shown> shown_;
    std::optional<MarkSize> imageSize_;
    std::optional<std::string> placeholder_;
    std::optional<MarkRect> placement_;
    CachedS3Image* picture_ = nullptr;
    int overlayPaints_ = 0;
    int boxWidth_ = 0;
};

// One annotated page, focused on its marks, with previous/next page buttons
// when there are pages to turn and an optional header above it.
struct RemoteUiAnnotatedFigureInputs {
    std::string ref;
    std::shared_ptr<const AnnotationIdSet> annotationIds = std::make_shared<const AnnotationIdSet>();
    double height = 240;
    std::function<void()> onOpen;
    std::optional<MarkRect> focusRect;
    RemoteUiOverlayVisibility visibility;
    MeasurementLabelDetail labelDetail = MeasurementLabelDetail::full;
    // Managed, taken over.
    Gtk::Widget* header = nullptr;
    int pageIndex = 0;
    int pageCount = 1;
    std::function<void(int pageIndex)> onPageChanged;
};

class RemoteUiAnnotatedFigure : public Gtk::Box {
public:
    RemoteUiAnnotatedFigure(engine::Ref ref, RemoteUiAnnotatedFigureInputs inputs);
    RemoteUiFigure& figure() { return *figure_; }
    Gtk::Button* previousButton() const { return previous_; }
    Gtk::Button* nextButton() const { return next_; }

private:
    RemoteUiFigure* figure_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
};

// The enlarged view's size for a window of that size.
MarkSize enlargedImageSize(const MarkSize& window);
// The enlarged view in the overlay layer above context; completes when it closes.
engine::Future<void> showEnlargedImage(Gtk::Widget& context, std::optional<std::string> caption,
                                       std::function<void()> onOpen, S3Object image);

}  // namespace vondi
