#pragma once

// The image measurement view as the image content and the damage page see it:
// it shows the photo and keeps what it was given. Marks, zoom and saving come
// with the full view, which takes this one's place under the same name.

#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class DrawingArea;
class Label;
}

namespace vondi {
class PDFPage;
}

namespace quillory {

class ImageMeasurementView;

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
    std::string title{};
    std::string assessmentId{};
    std::optional<double> scaleDenominator{};
    std::optional<std::string> paperFormat{};
    std::optional<std::string> unitSystem{};
    std::function<void()> onEditScale{};
    int pageNumber = 1;
    std::shared_ptr<ImageMeasurementViewKey> key{};
};

// The painter's marks, the image's size in pixels and where the image sits in the canvas.
struct ImageDrawablesSnapshot {
    std::vector<vondi::painter::Drawable> drawables;
    vondi::painter::Extent imageSize;
    vondi::painter::Offset imageOrigin;
    vondi::painter::Extent imageExtent;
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
    // None until marks can be drawn.
    std::optional<ImageDrawablesSnapshot> getCurrentDrawables() const;
    // None until there are marks to tell the agent about.
    std::optional<std::vector<vondi::Json>> getAnnotationsForChat() const;

    // Why the image is not shown (too large, not an image); none when it is.
    const std::optional<std::string>& decodeError() const { return decodeError_; }

private:
    void showInputs();
    void decode();
    bool drawImage(const Cairo::RefPtr<Cairo::Context>& cr);

    ImageMeasurementViewInputs inputs_;
    std::shared_ptr<const vondi::Bytes> decodedFrom_;
    std::shared_ptr<void> pixbuf_;  // GdkPixbuf, shared with its unref
    std::optional<std::string> decodeError_;
    int refreshes_ = 0;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* scale_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::DrawingArea* canvas_ = nullptr;
};

}  // namespace quillory
