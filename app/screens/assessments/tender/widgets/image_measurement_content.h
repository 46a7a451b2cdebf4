#pragma once

// An image file of an assessment measured like a drawing page: it loads the
// image, gives it a page record (page 1) on the backend, reads its saved
// scale, asks for one when there is none, and hosts the measurement view.

#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

namespace vondi {
class AssessmentFile;
class PDFPage;
}

namespace quillory {

class ImageMeasurementView;
class ImageMeasurementViewKey;

struct ImageMeasurementContentInputs {
    std::string assessmentId;
    std::shared_ptr<const vondi::AssessmentFile> file;
    std::optional<std::string> unitSystem{};
    std::shared_ptr<ImageMeasurementViewKey> measurementViewKey{};
};

class ImageMeasurementContent : public engine::ui::View<Gtk::Box> {
public:
    static constexpr engine::Duration kRequestTimeout = std::chrono::seconds(15);

    ImageMeasurementContent(engine::Ref ref, ImageMeasurementContentInputs inputs);
    ~ImageMeasurementContent() override;

    // The opener's key of the content: another file gets a fresh one.
    static std::string keyFor(const std::string& fileId) { return "measure_" + fileId + "_img"; }

    // What it holds, for tests.
    bool loading() const { return loading_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    const std::optional<std::string>& pageError() const { return pageError_; }
    const std::shared_ptr<const vondi::PDFPage>& pageRecord() const { return page_; }
    const std::optional<double>& scaleDenominator() const { return scaleDenominator_; }
    const std::optional<std::string>& paperFormat() const { return paperFormat_; }
    ImageMeasurementView* measurementView() const { return view_; }
    bool scaleDialogOpen() const { return dialogOpen_; }

private:
    void onMount() override;
    engine::Future<void> initialize();
    engine::Future<void> loadImage();
    engine::Future<void> loadSavedScale();
    engine::Future<void> ensurePdfPageEntity();
    engine::Future<void> showEditScaleDialog();
    engine::Future<void> saveScale(double denominator, std::string paperFormat);
    engine::Future<std::string> accessToken();
    std::string pageUrl() const;
    void rebuild();
    void clearBody();
    Gtk::Widget* buildScaleRequiredBar();
    void updateView();

    ImageMeasurementContentInputs inputs_;
    bool loading_ = true;
    std::shared_ptr<const vondi::Bytes> imageBytes_;
    std::optional<std::string> loadError_;
    std::shared_ptr<const vondi::PDFPage> page_;
    std::optional<std::string> pageError_;
    std::optional<double> scaleDenominator_;
    std::optional<std::string> paperFormat_;
    bool dialogOpen_ = false;

    enum class Shown { none, loading, error, preparing, ready };
    Shown shown_ = Shown::none;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* bar_ = nullptr;
    ImageMeasurementView* view_ = nullptr;
};

}  // namespace quillory
