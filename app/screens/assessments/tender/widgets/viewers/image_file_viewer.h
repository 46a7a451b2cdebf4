#pragma once

// A photo or other raster image with zoom buttons, panning and gesture zoom,
// an optional "Measure" action and an optional highlight of the region a
// line item's anchor points to. View-only images come from their signed
// address; the bytes are fetched only when held in memory or for measuring.

#include "app/screens/files/file_viewer_item.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
class Stack;
}

namespace engine::ui {
class DecodedImage;
class ImageLoader;
}

namespace quillory {

struct ImageFileViewerInputs {
    FileViewerItem item;
    std::function<void()> onMeasure{};
    // Left, top, right, bottom as fractions of the image; any other count draws nothing.
    std::vector<double> normalizedBounds{};
    // Where signed addresses load from; none: the stored images' shared loader.
    std::shared_ptr<engine::ui::ImageLoader> imageLoader{};
};

// A 4x4 matrix, row-major, that places the picture in the viewer.
using ViewerMatrix = std::array<double, 16>;
ViewerMatrix identityMatrix();
ViewerMatrix scalingMatrix(double scale);

struct ViewerRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewerRect&) const = default;
};
// The highlight on a box of width x height: four bounds give a rectangle, any other count none.
std::optional<ViewerRect> highlightRect(const std::vector<double>& bounds, double width, double height);

class FileViewerToolbar;
class ImagePicture;

class ImageFileViewer : public engine::ui::View<Gtk::Box> {
public:
    static constexpr double kMinScale = 0.5;
    static constexpr double kMaxScale = 4.0;

    ImageFileViewer(engine::Ref ref, ImageFileViewerInputs inputs);
    ~ImageFileViewer() override;

    // A new entry reloads only when its id differs; scale and matrix stay.
    void setInputs(ImageFileViewerInputs inputs);

    // What is shown, for the host's tests.
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& imageUrl() const { return url_; }
    bool hasBytes() const { return bytes_ != nullptr; }
    // The picture is ready to draw (decoded and handed to the canvas).
    bool pictureShown() const;
    // The pixel size of the picture the canvas holds, whatever state shows.
    std::optional<std::pair<int, int>> drawnPictureSize() const;
    std::optional<std::pair<int, int>> imageSize() const { return size_; }
    double scale() const { return scale_; }
    const ViewerMatrix& matrix() const { return matrix_; }
    // The aspect box of the picture inside the viewer, before the matrix.
    std::optional<ViewerRect> pictureBox() const;
    std::optional<ViewerRect> highlight() const;
    // The stored object whose picture is shown.
    const std::optional<std::string>& shownObjectId() const { return loadedObjectId_; }

    void zoomIn();
    void zoomOut();
    void resetZoom();

private:
    friend class ImagePicture;
    void onMount() override;
    void buildToolbar();
    void startLoad();
    engine::Future<void> loadImage(std::uint64_t generation);
    void showState();
    void updateTransform();
    void showScale();
    void setMatrixFromGesture(const ViewerMatrix& matrix);
    std::shared_ptr<engine::ui::ImageLoader> loader() const;

    ImageFileViewerInputs inputs_;
    std::shared_ptr<const vondi::Bytes> bytes_;
    std::optional<std::string> url_;
    std::optional<std::pair<int, int>> size_;
    bool loading_ = true;
    std::optional<std::string> error_;
    double scale_ = 1.0;
    ViewerMatrix matrix_ = identityMatrix();
    std::optional<std::string> loadedObjectId_;
    std::uint64_t generation_ = 0;
    // The picture decoded from the bytes (none while it comes from the address).
    std::shared_ptr<engine::ui::DecodedImage> decoded_;

    Gtk::Box* toolbarSlot_ = nullptr;
    FileViewerToolbar* toolbar_ = nullptr;
    Gtk::Stack* content_ = nullptr;
    Gtk::Label* zoomLabel_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    ImagePicture* picture_ = nullptr;
};

}  // namespace quillory
