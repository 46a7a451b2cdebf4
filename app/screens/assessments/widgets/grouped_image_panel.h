#pragma once

// An assessment's photos grouped by location: uploads to the assessment or to
// one location, thumbnails with their authenticity, selection, moving
// (through the move sheet, the location dialog or a drag onto another group)
// and deletion.

#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/theme/color/color_scheme.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class EventBox;
class FlowBox;
class Grid;
class Label;
class Overlay;
class ScrolledWindow;
}  // namespace Gtk

namespace vondi {
struct CachedS3ImageParams;
}
namespace drop_target {
class DropZone;
}

namespace quillory {
namespace image_panel {
class OneOfTwo;
}

class SiteVisitCardsSection;
class ViewContext;
struct ImageLocationGroup;

using ImagesCallback = std::function<void(std::vector<vondi::AssessmentImagePtr>)>;
using ImageCallback = std::function<void(vondi::AssessmentImagePtr)>;

struct GroupedImagePanelInputs {
    std::vector<vondi::AssessmentImagePtr> images;
    vondi::AssessmentImagePtr selectedImage{};
    ImageCallback onImageSelected{};
    // Also told of moved photos when onImagesUpdated is not given.
    ImagesCallback onImagesUploaded{};
    ImagesCallback onImagesUpdated{};
    std::map<std::string, vondi::ProcessingStatus> processingStatus{};
    // True when the photo was deleted. Without it nothing offers deletion.
    std::function<engine::Future<bool>(vondi::AssessmentImagePtr)> onDeleteImage{};
    // Without it the thumbnail menu has no "Edit Metadata".
    ImageCallback onEditImage{};
    vondi::AssessmentPtr assessment{};
    // Managed; the panel shows it at the head of its list and owns it from then on.
    SiteVisitCardsSection* siteVisitsSection = nullptr;
};

class GroupedImagePanel : public engine::ui::View<Gtk::Box> {
public:
    GroupedImagePanel(engine::Ref ref, GroupedImagePanelInputs inputs);
    ~GroupedImagePanel() override;

    // The host's new inputs: selected ids of photos no longer listed drop out.
    // A null siteVisitsSection keeps the one shown.
    void setInputs(GroupedImagePanelInputs inputs);

    const std::set<std::string>& selectedImageIds() const { return selectedImageIds_; }
    const vondi::AssessmentImagePtr& draggingImage() const { return draggingImage_; }
    const std::optional<std::string>& dragOverLocation() const { return dragOverLocation_; }
    // The selection bar's opacity, 0 when hidden; it fades over 180 ms.
    double selectionBarOpacity() const;
    // True while files from the desktop are dragged over the panel.
    bool isDraggingFiles() const { return isDraggingFiles_; }

protected:
    void onMount() override;

private:
    struct Tile;
    struct Group;
    struct PressState;

    // --- panel and groups (grouped_image_panel.cpp) ---
    // Runs step on an idle turn while the panel lives.
    void later(std::function<void()> step);
    void buildFrame();
    void rebuildBody();
    // Keeps the tiles and hands them the inputs' records of the same photos.
    void takeRecords();
    Group* groupNamed(const std::string& name);
    vondi::AssessmentImagePtr tileImage(const std::string& id) const;
    Gtk::Widget* buildLocationGroup(const ImageLocationGroup& group);
    Gtk::Widget* buildEmptyState();
    void applyGroupLook(Group& group);
    void styleHeader(const vondi::ColorScheme& scheme);
    void followTheme();
    void applyHeaderWidth(int width);
    void setGridColumns(Group& group, int width);
    bool limitReached() const;
    void uploadImages();
    void uploadImagesToLocation(const ImageLocationGroup& group);
    std::shared_ptr<ViewContext> context();

    // --- thumbnails and legend (grouped_image_panel_thumbnail.cpp) ---
    void installTileStylesheet();
    Gtk::Widget* buildAuthenticityLegend();
    // The tile's frame, with its taps and drags; its content comes with buildTileContent.
    Gtk::Widget* buildImageThumbnail(const vondi::AssessmentImagePtr& image, int side);
    void buildTileContent(Tile& tile);
    vondi::CachedS3ImageParams photoParams(const vondi::AssessmentImage& image, int side);
    void applyTileLook(Tile& tile);
    void ensurePhoto(Tile& tile);
    // Builds the next batch of tiles of the build numbered generation.
    void fillTiles(std::uint64_t generation);
    // Content and photos of the tiles within a page of the visible part of the list, nearest
    // first, a few milliseconds a turn.
    void fillVisibleTiles();
    void queueVisibleFill();
    void openThumbnailMenu(const vondi::AssessmentImagePtr& image, Gtk::Widget& anchor);
    engine::Future<void> showDeleteConfirmation(vondi::AssessmentImagePtr image);
    void toggleImageSelection(const vondi::AssessmentImagePtr& image);
    void tileTapped(const vondi::AssessmentImagePtr& image);

    // --- dropped files and pending uploads (grouped_image_panel_pending.cpp) ---
    void setupFileDrop();
    void setDraggingFiles(bool dragging);
    void filesDropped(const std::vector<std::string>& paths);
    Gtk::Widget* buildFileDropOverlay();
    // Follows the detail state of the inputs' assessment.
    void followDetailState();
    void rebuildPendingUploadsSection(const std::vector<PendingImageUpload>& uploads);
    Gtk::Widget* buildPendingUploadThumbnail(const PendingImageUpload& upload);
    Gtk::Widget* buildPhaseIndicator(const PendingImageUpload& upload);
    void retryUpload(const std::string& uploadId);

    // --- selection, moving, deletion and drags (grouped_image_panel_selection.cpp) ---
    Gtk::Widget* buildSelectionActionBar();
    void selectionChanged();
    void animateSelectionBar(bool show);
    void clearSelection();
    std::vector<vondi::AssessmentImagePtr> selectedImages() const;
    engine::Future<void> deleteSelectedImages();
    engine::Future<void> showMoveSelectedImagesSheet();
    engine::Future<void> showEditLocationDialog(std::string currentLocation,
                                                std::vector<vondi::AssessmentImagePtr> images);
    // True when every photo was written.
    engine::Future<bool> updateGroupLocation(std::vector<vondi::AssessmentImagePtr> images, std::string name);
    engine::Future<void> relocateImage(vondi::AssessmentImagePtr image, std::string groupName);
    void reportMoved(std::vector<vondi::AssessmentImagePtr> images);
    bool tilePressed(const vondi::AssessmentImagePtr& image, Gtk::EventBox& box, double x, double y);
    bool tileMoved(Gtk::EventBox& box, double x, double y);
    bool tileReleased(Gtk::EventBox& box, double x, double y);
    void startDrag(double panelX, double panelY);
    void moveDrag(double panelX, double panelY);
    void endDrag();
    Group* groupAt(double panelX, double panelY);

    GroupedImagePanelInputs inputs_;
    std::set<std::string> selectedImageIds_;
    vondi::AssessmentImagePtr draggingImage_;
    std::optional<std::string> dragOverLocation_;
    bool isDraggingFiles_ = false;

    Gtk::Overlay* root_ = nullptr;
    Gtk::Box* header_ = nullptr;
    // The upload button's wide and narrow forms.
    image_panel::OneOfTwo* upload_ = nullptr;
    Gtk::Box* siteVisits_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    bool fillQueued_ = false;
    std::uint64_t buildGeneration_ = 0;
    Gtk::Box* pending_ = nullptr;
    Gtk::Widget* selectionBar_ = nullptr;
    Gtk::Label* selectionCount_ = nullptr;
    Gtk::Widget* selectionDelete_ = nullptr;
    Gtk::Widget* selectionDivider_ = nullptr;
    Gtk::Widget* dragCard_ = nullptr;
    std::vector<std::unique_ptr<Group>> groups_;
    std::map<std::string, std::unique_ptr<Tile>> tiles_;
    std::unique_ptr<PressState> press_;
    bool wideHeader_ = true;
    int tileSide_ = 120;
    int decodeSide_ = 192;
    engine::PeriodicTimer barFade_;
    double barOpacity_ = 0;
    std::optional<double> barFadeStart_;
    bool barShowing_ = false;
    engine::Subscription openMenu_;  // the one menu open, closed with it
    engine::Subscription themeListener_;
    // The colours the panel's stylesheets were made with.
    vondi::ColorScheme styledWith_{};
    // The tiles' sheet in the panel's theme; each styled part of a tile holds it.
    std::string tileSheet_;
    std::unique_ptr<drop_target::DropZone> dropZone_;
    Gtk::Widget* dropOverlay_ = nullptr;
    std::string followedAssessment_;
    engine::ListenerHandle detailListener_;
    Gtk::Grid* pendingGrid_ = nullptr;
    std::vector<PendingImageUpload> pendingShown_;  // the last uploads given, without their previews
    // The previews by upload id, shared by every rebuild of the section.
    std::map<std::string, std::shared_ptr<const vondi::Bytes>> pendingPreviews_;
    int pendingColumns_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
