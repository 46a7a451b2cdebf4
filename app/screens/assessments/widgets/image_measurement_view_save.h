#pragma once

// Saving the image measurement view's marks: which canvas marks a save sends
// (pure functions over the canvas values), the request body, and the saver
// that plans against the marks last saved, sends the requests one save at a
// time and outlives its view so that an edit made just before closing is kept.

#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "engine/async/future.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

// What the canvas holds, as a save reads it.
struct MeasurementCanvasMarks {
    const std::vector<vondi::painter::Drawable>& drawables;
    const std::set<std::size_t>& edgeIndices;
    const std::vector<std::vector<vondi::painter::Offset>>& polygons;
    std::uint32_t polygonColor;
};

// The canvas's marks as stored marks, fractions of the image: the drawables
// less polygon sides and loaded outlines, then the polygons numbered on.
// Empty without both sizes.
std::vector<vondi::AnnotationPtr> marksOfCanvas(const MeasurementCanvasMarks& canvas,
                                                const std::optional<vondi::MarkSize>& imageSize,
                                                const std::optional<vondi::MarkSize>& canvasSize);

// One save as it leaves the view: the marks and what their figures need.
struct ImageMarkSave {
    std::vector<vondi::AnnotationPtr> marks;
    // Default name -> the user's name.
    vondi::CustomFigureNames customNames;
    vondi::MarkSize imageSize;
    std::optional<std::string> paperFormat;
    std::optional<double> scaleDenominator;
    std::optional<std::string> unitSystem;
    // What a new result belongs to: the page when there is one, else the photo.
    std::optional<std::string> pageId;
    std::optional<std::string> imageId;
};

// The save inputs of the marks, taking the figures' measurement ids from the held marks they match.
std::vector<vondi::MarkSaveInput> imageMarkSaveInputs(const ImageMarkSave& save,
                                                      const std::vector<vondi::HeldMark>& held);
// The held marks of marks just loaded from the server.
std::vector<vondi::HeldMark> heldMarksOfLoaded(const std::vector<vondi::AnnotationPtr>& marks,
                                               const vondi::MarkSize& imageSize,
                                               const std::optional<std::string>& paperFormat,
                                               const std::optional<double>& scaleDenominator,
                                               const std::optional<std::string>& unitSystem);
// Gives the held marks the fingerprints of the marks as the canvas shows them
// (matched by geometry), so that a save of an unchanged canvas sends nothing:
// a mark read back from the server carries fields a drawn one does not.
void adoptShownFingerprints(std::vector<vondi::HeldMark>& held, const ImageMarkSave& shown);
// The body of a create (creating: with its page or photo) or an update.
vondi::Json imageMarkSaveBody(std::vector<vondi::Json> upserts, const ImageMarkSave& save, bool creating);

// Saves one photo's or page's marks, one save at a time: a save that falls
// due while another is in flight waits for it and plans against the marks
// it left. Held by the view and by its saves, so a save runs on after the
// view closed; it then tells nobody.
class ImageMarkSaver : public std::enable_shared_from_this<ImageMarkSaver> {
public:
    // What the saver tells its view while it has one.
    struct Listener {
        std::function<void(const std::string&)> warn;
        // The server stored a mark other than sent: the canvas should read it back.
        std::function<void()> reload;
    };

    std::vector<vondi::HeldMark> heldMarks;
    std::optional<std::string> resultId;
    bool historyLoaded = false;

    void listen(Listener listener) { listener_ = std::move(listener); }
    // The view is gone: nothing is told any more.
    void detach() { listener_.reset(); }
    bool busy() const { return busy_; }

    // Waits its turn, then plans and sends one save; logs what fails.
    engine::Future<void> save(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> http, ImageMarkSave job);

private:
    engine::Future<void> saveMarks(std::shared_ptr<vondi::HttpClientWrapper> http, ImageMarkSave job);
    void warn(const std::string& text) const;

    std::optional<Listener> listener_;
    bool busy_ = false;
    std::vector<engine::Completer<void>> waiting_;
};

}  // namespace quillory
