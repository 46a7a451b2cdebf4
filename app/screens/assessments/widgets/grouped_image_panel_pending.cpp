/*
 * Shows the panel's drop overlay and the section of uploads still under way. The panel listens to
 * the detail state of its assessment, and each state it reports rebuilds the pending section from
 * scratch, while previews are carried over by upload id. Tiles are built in small batches over
 * several turns, and the grid's measured width then sets their columns and height. Because old
 * grids are destroyed on an idle turn, queued work compares its own grid with pendingGrid_ before
 * touching anything. Drops and retries run on the application's tasks, so they do not end with the
 * panel.
 */
#include "app/screens/assessments/widgets/grouped_image_panel.h"

#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"
#include "app/screens/assessments/widgets/grouped_image_panel_parts.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "app/widgets/shared/view_context.h"
#include "engine/async/subscription.h"
#include "engine/async/task_scope.h"
#include "engine/ui/widget_signals.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

namespace quillory {

using namespace image_panel;

namespace {

// Grid width in pixels from which tiles stand in two columns: 200 gives two, 199 gives one.
constexpr int kPendingTwoColumnWidth = 200;
constexpr int kPendingTileSide = 96;  // until the grid knows its width
// With 10 uploads the turns build 4, 4 and 2 tiles.
constexpr int kPendingTilesPerTurn = 4;

// The tiles of one build of the pending section, made a few at a time.
struct PendingTileBatch {
    // Copies, since later turns still read them when pendingShown_ may already have been replaced
    // by another rebuild.
    std::vector<PendingImageUpload> uploads;  // without their previews
    // Runs parallel to uploads: tiles[i] shows uploads[i], and the size of this list is the index
    // of the next upload to build.
    std::vector<Gtk::Widget*> tiles;
    int columns = 1;
    // Zero means not measured yet; tiles then keep the kPendingTileSide height they are built
    // with.
    int side = 0;  // once the grid knows its width
    // Set when the grid is destroyed, so that steps still queued leave its widgets alone.
    bool gone = false;
    engine::Subscription destroyed;
};

// The top byte of the colour is dropped and the opacity argument takes its place: 0xFF336699 gives
// the channels 51, 102 and 153.
std::string rgba(vondi::Argb colour, double opacity) {
    const unsigned r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return "rgba(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "," +
           std::to_string(opacity) + ")";
}

// Takes bare declarations as css and wraps them in a "label" rule here, so callers pass no
// selector or braces. The label is managed: the container it is packed into owns it.
Gtk::Label* styledLabel(const std::string& name, const std::string& text, const std::string& css) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_text(text);
    vondi::setOwnStylesheet(*label, "pending-text", "label { " + css + " }");
    return label;
}

Gtk::Widget* tintedIcon(const char* icon, int size, vondi::Argb colour) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(colour) + "; }");
    return glyph;
}

Gtk::Spinner* spinnerIn(vondi::Argb colour, int size) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(size, size);
    spinner->start();
    vondi::setOwnStylesheet(*spinner, "pending-spinner", "spinner { color: " + vondi::cssColor(colour) + "; }");
    return spinner;
}

}  // namespace

// The widgets must exist by now, because following the detail state can rebuild the pending
// section at once, and that writes to pending_.
void GroupedImagePanel::onMount() {
    followTheme();
    followDetailState();
}

// Can be called again whenever the inputs change. The same id with a live listener does nothing,
// the same id with a listener that has ended listens again, and another id swaps the listener.
void GroupedImagePanel::followDetailState() {
    const std::string id = inputs_.assessment ? inputs_.assessment->id : std::string();
    if (id == followedAssessment_ && (id.empty() || detailListener_.active())) return;
    // Closed before the new id is taken, so that a state of the previous assessment no longer
    // reaches the section.
    detailListener_.close();
    followedAssessment_ = id;
    if (id.empty()) {
        // With no assessment there is nothing to listen to; an empty list drops the stored
        // previews and hides the section.
        rebuildPendingUploadsSection({});
        return;
    }
    // Fires at once, so uploads already running when the panel opens appear without waiting for
    // the next change.
    detailListener_ = listen(
        assessmentDetailProvider(id),
        [this](const AssessmentDetailState& state) { rebuildPendingUploadsSection(state.pendingUploads); },
        {.fireImmediately = true});
}

// --- the drop target ---

void GroupedImagePanel::setupFileDrop() {
    // The overlay comes before the drop zone, whose hover handler ends in setDraggingFiles and
    // needs dropOverlay_ to be set. Pass-through leaves pointer input to the panel beneath it.
    dropOverlay_ = buildFileDropOverlay();
    root_->add_overlay(*dropOverlay_);
    root_->set_overlay_pass_through(*dropOverlay_, true);
    dropZone_ = std::make_unique<drop_target::DropZone>(
        GTK_WIDGET(root_->gobj()),
        drop_target::DropZone::Handlers{[this](bool hovering) { setDraggingFiles(hovering); },
                                        [this](const std::vector<std::string>& paths) { filesDropped(paths); }});
}

// Expects to be built once and kept: setDraggingFiles only switches its visibility.
Gtk::Widget* GroupedImagePanel::buildFileDropOverlay() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* cover = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    cover->set_name("image_panel_drop_overlay");
    vondi::setOwnStylesheet(*cover, "image-panel-drop-overlay",
                            "box { background-color: " + rgba(scheme.primary, 0.08) + "; border: 2px solid " +
                                vondi::cssColor(scheme.primary) + "; }");
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->set_name("image_panel_drop_card");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_vexpand(true);
    vondi::setOwnStylesheet(*card, "image-panel-drop-card",
                            "box { padding: 20px 28px; border-radius: 12px; background-color: " +
                                vondi::cssColor(scheme.surface) + "; }");
    card->pack_start(*tintedIcon("upload", 40, scheme.primary), false, false);
    card->pack_start(*styledLabel("image_panel_drop_title", "Drop images to upload",
                                  "font-weight: 600; font-size: 15px; color: " + vondi::cssColor(scheme.primary) + ";"),
                     false, false);
    cover->pack_start(*card, true, true);
    cover->show_all();
    // The order matters. show_all skips a widget flagged no-show-all together with its children,
    // so the contents are shown first; after that the flag keeps a show_all on the panel from
    // revealing the hidden cover.
    cover->set_no_show_all(true);
    cover->hide();
    return cover;
}

void GroupedImagePanel::setDraggingFiles(bool dragging) {
    // Repeated reports of the same hover state end here without touching the widget.
    if (dragging == isDraggingFiles_) return;
    isDraggingFiles_ = dragging;
    dropOverlay_->set_visible(dragging);
}

void GroupedImagePanel::filesDropped(const std::vector<std::string>& paths) {
    // Comes before the assessment check, so the overlay goes away even when the drop is then
    // ignored.
    setDraggingFiles(false);
    if (!inputs_.assessment) return;
    std::vector<DroppedImageItem> items;
    // Every path goes on in drop order; nothing is filtered by file type here.
    for (const auto& path : paths) items.push_back(DroppedImageItem{path});
    // Not awaited, and not ended with the panel: the uploads belong to the controller.
    engine::applicationTasks().spawn(
        processDroppedImageFiles(inputs_.assessment, context(), ref(), std::move(items), droppedImageToastsOn(*this)));
}

// --- the pending uploads ---

void GroupedImagePanel::rebuildPendingUploadsSection(const std::vector<PendingImageUpload>& uploads) {
    // The previews are copied once per upload; the rest is kept without them.
    std::map<std::string, std::shared_ptr<const vondi::Bytes>> previews;
    // Holds every upload of the state, also those with a result that get no tile.
    std::vector<PendingImageUpload> kept;
    for (const auto& upload : uploads) {
        // A preview stored for this id wins over the bytes in the new state. An upload that
        // brought bytes in one state and none in the next therefore keeps its picture, and one
        // that never brought any has no entry.
        auto known = pendingPreviews_.find(upload.id);
        if (known != pendingPreviews_.end())
            previews.emplace(upload.id, known->second);
        else if (upload.previewBytes && !upload.previewBytes->empty())
            previews.emplace(upload.id, std::make_shared<const vondi::Bytes>(*upload.previewBytes));
        kept.push_back(pendingUploadWithoutPreview(upload));
    }
    // Only ids in the current list were carried over, so this lets go of the previews of uploads
    // that have left it. It must come before any tile is built, since buildPendingUploadThumbnail
    // looks its preview up here.
    pendingPreviews_ = std::move(previews);
    pendingShown_ = std::move(kept);
    // Points into pendingShown_, which must stay unchanged until the uploads are copied into the
    // batch below.
    std::vector<const PendingImageUpload*> shown;
    // An upload that has its result is no longer pending for the user: it gets no tile and is not
    // counted in the header.
    for (const auto& upload : pendingShown_)
        if (!upload.result) shown.push_back(&upload);
    // The old widgets live on until an idle turn. Clearing pendingGrid_ right away makes their
    // queued steps fail the grid comparison and stop.
    engine::ui::destroyChildrenOnIdle(*pending_);
    pendingGrid_ = nullptr;
    if (shown.empty()) {
        pending_->hide();
        return;
    }
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    card->set_name("image_panel_pending_card");
    vondi::setOwnStylesheet(*card, "image-panel-pending-card",
                            "box { border-radius: 12px; padding-bottom: 12px; background-color: " +
                                vondi::cssColor(scheme.surfaceContainer) + "; }");
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_name("image_panel_pending_header");
    vondi::setOwnStylesheet(*header, "image-panel-pending-header",
                            "box { padding: 8px 12px; border-radius: 12px 12px 0 0; background-color: " +
                                vondi::cssColor(scheme.surfaceContainerHigh) + "; }");
    header->pack_start(*spinnerIn(scheme.primary, 14), false, false);
    auto* title = styledLabel("image_panel_pending_title", "Uploading", "font-weight: 600;");
    auto* count = styledLabel("image_panel_pending_count", imageCountText(shown.size()),
                              "font-size: 11px; padding: 1px 8px; border-radius: 10px; color: " +
                                  vondi::cssColor(scheme.onPrimaryContainer) + "; background-color: " +
                                  vondi::cssColor(scheme.primaryContainer) + ";");
    // Cut rather than hold the card wider than a narrow pane.
    for (auto* label : {title, count}) label->set_ellipsize(Pango::ELLIPSIZE_END);
    header->pack_start(*title, false, false);
    header->pack_start(*count, false, false);
    card->pack_start(*header, false, false);

    // The local pointer is what the closures capture; comparing it with the member tells them
    // whether a later rebuild has replaced their grid.
    auto* grid = pendingGrid_ = Gtk::manage(new Gtk::Grid());
    grid->set_name("image_panel_pending_grid");
    // Equal columns, which the tile side worked out from half the width relies on.
    grid->set_column_homogeneous(true);
    grid->set_column_spacing(kGridGap);
    grid->set_row_spacing(kGridGap);
    grid->set_margin_start(12);
    grid->set_margin_end(12);
    // Square tiles in list order, 2 columns from 200 px, else 1: a change of columns moves the tiles.
    auto batch = std::make_shared<PendingTileBatch>();
    for (const auto* upload : shown) batch->uploads.push_back(*upload);
    // The callback takes a raw pointer because the batch itself holds this subscription; a shared
    // pointer here would keep the batch alive through its own member.
    batch->destroyed = engine::ui::onWidgetDestroy(*grid, [raw = batch.get()] { raw->gone = true; });
    // Starts from the column count measured last, so a rebuild at an unchanged width does not have
    // to move its tiles afterwards.
    batch->columns = pendingColumns_;
    // A few tiles a turn, the rest on idle turns: many photos dropped at once never hold the loop for a frame.
    auto addTiles = std::make_shared<std::function<void()>>();
    *addTiles = [this, grid, batch, weakAdd = std::weak_ptr<std::function<void()>>(addTiles)] {
        // The flag covers a grid already destroyed, the comparison one that was replaced and still
        // waits for its idle turn.
        if (batch->gone || grid != pendingGrid_) return;
        // Picks up where the last turn stopped, as the number of tiles made is also the next
        // index.
        for (int made = 0; made < kPendingTilesPerTurn && batch->tiles.size() < batch->uploads.size(); ++made) {
            const std::size_t i = batch->tiles.size();
            auto* tile = buildPendingUploadThumbnail(batch->uploads[i]);
            // A tile made after the grid was measured takes the measured side at once; the resize
            // step only reaches tiles that exist when it runs.
            if (batch->side > 0) tile->set_size_request(-1, batch->side);
            batch->tiles.push_back(tile);
            // Fills row by row: with 2 columns, index 5 lands in column 1 of row 2.
            grid->attach(*tile, static_cast<int>(i) % batch->columns, static_cast<int>(i) / batch->columns);
            // Tiles from later turns arrive after the section's own show_all and would stay hidden
            // without this.
            tile->show_all();
        }
        // The function holds only a weak pointer to itself, as a strong one would be a cycle that
        // is never freed. The queued step holds the strong pointer, so the function lives exactly
        // as long as there are turns left.
        if (batch->tiles.size() < batch->uploads.size())
            if (auto next = weakAdd.lock()) later([next] { (*next)(); });
    };
    (*addTiles)();
    // No real width equals -1, so the first allocation always gets through.
    auto lastWidth = std::make_shared<int>(-1);
    grid->signal_size_allocate().connect([this, grid, batch, lastWidth](Gtk::Allocation& allocation) {
        // Giving the tiles a new height brings another allocation, usually at the same width;
        // stopping here keeps that from going round in circles.
        if (allocation.get_width() == *lastWidth) return;
        *lastWidth = allocation.get_width();
        // Not within the allocation: the tiles ask for new sizes.
        later([this, grid, batch] {
            if (batch->gone || grid != pendingGrid_) return;
            // Read again on the later turn, since the width may have changed after the step was
            // queued.
            const int width = grid->get_allocated_width();
            const int count = width >= kPendingTwoColumnWidth ? 2 : 1;
            if (count != batch->columns) {
                // The tiles move to their new places; none is built again.
                pendingColumns_ = batch->columns = count;
                // Positions follow from the index alone: going from 2 columns to 1, tile 3 moves
                // from column 1, row 1 to column 0, row 3.
                for (std::size_t i = 0; i < batch->tiles.size(); ++i)
                    gtk_container_child_set(GTK_CONTAINER(grid->gobj()), batch->tiles[i]->gobj(), "left-attach",
                                            static_cast<int>(i) % count, "top-attach", static_cast<int>(i) / count,
                                            nullptr);
            }
            // In two columns a tile gets half of what the gap leaves, in one column the whole
            // width. The floor of 40 keeps a very narrow grid from asking for tiny or negative
            // heights: a width of 30 still gives 40. The side is stored for tiles not built yet.
            batch->side = std::max(40, count == 2 ? (width - kGridGap) / 2 : width);
            for (auto* tile : batch->tiles) tile->set_size_request(-1, batch->side);
        });
    });
    card->pack_start(*grid, false, false);
    pending_->pack_start(*card, false, false);
    // The flag is lifted only for this call, because show_all would otherwise skip the section.
    // Set again, it keeps a show_all on the panel from revealing the section after it has been
    // hidden.
    pending_->set_no_show_all(false);
    pending_->show_all();
    pending_->set_no_show_all(true);
}

// Stacks three layers in one overlay: an empty base, the photo, and a translucent shade carrying
// the phase indicator. The previews must already be stored in pendingPreviews_, as the upload
// passed in comes without its own.
Gtk::Widget* GroupedImagePanel::buildPendingUploadThumbnail(const PendingImageUpload& upload) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // An event box: its own window clips the preview to the tile.
    auto* tile = Gtk::manage(new Gtk::EventBox());
    tile->set_name("pending_upload_" + upload.id);
    // The width is left to the grid column, and the height is provisional until the grid has been
    // measured.
    tile->set_size_request(-1, kPendingTileSide);
    auto* square = Gtk::manage(new Gtk::Overlay());
    tile->add(*square);
    vondi::CachedS3ImageParams params;
    if (auto preview = pendingPreviews_.find(upload.id); preview != pendingPreviews_.end()) params.bytes = preview->second;
    params.fit = vondi::ImageFit::cover;
    params.decodeMaxSide = decodeSide_;
    // The preview fills the tile at any width, never asking for its pixel size.
    params.width = params.height = 1;
    // Captures the two colours by value, since the image may call it after this function has
    // returned. Each call makes a new widget, so it can serve as both placeholder and error view.
    auto placeholder = [highest = scheme.surfaceContainerHighest, outline = scheme.outline] {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        vondi::setOwnStylesheet(*box, "pending-placeholder", "box { background-color: " + vondi::cssColor(highest) + "; }");
        auto* glyph = tintedIcon("image", 32, outline);
        glyph->set_vexpand(true);
        box->pack_start(*glyph, true, true);
        return static_cast<Gtk::Widget*>(box);
    };
    params.placeholder = placeholder;
    params.errorView = placeholder;
    auto* photo = Gtk::manage(new vondi::CachedS3Image(std::move(params)));
    photo->set_name("pending_upload_photo_" + upload.id);
    // The column decides the width, never the preview's own size.
    auto* frame = Gtk::manage(new ThumbnailPhotoFrame());
    frame->add(*photo);
    // The photo and its shade are both layers over an empty base, so they always share one size.
    square->add(*Gtk::manage(new Gtk::Box()));
    square->add_overlay(*frame);

    // Only the error phase tints the shade with the theme's error colour; every other phase gets
    // half-transparent black.
    const bool failed = upload.phase == ImageUploadPhase::error;
    auto* shade = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    shade->set_name("pending_upload_shade_" + upload.id);
    vondi::setOwnStylesheet(*shade, "pending-shade",
                            "box { background-color: " +
                                (failed ? rgba(scheme.error, 0.6) : std::string("rgba(0,0,0,0.5)")) + "; }");
    auto* indicator = buildPhaseIndicator(upload);
    indicator->set_halign(Gtk::ALIGN_CENTER);
    indicator->set_valign(Gtk::ALIGN_CENTER);
    // Expanding without filling centres the indicator in the tile instead of stretching it.
    shade->pack_start(*indicator, true, false);
    square->add_overlay(*shade);
    return tile;
}

// Running phases show a spinner with a status text, a completed one only a check mark, and a
// failed one a text with a retry button.
Gtk::Widget* GroupedImagePanel::buildPhaseIndicator(const PendingImageUpload& upload) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    column->set_name("pending_upload_indicator_" + upload.id);
    const std::string status = "pending_upload_status_" + upload.id;
    switch (upload.phase) {
        case ImageUploadPhase::uploading:
            column->pack_start(*spinnerIn(scheme.primary, 24), false, false);
            column->pack_start(*styledLabel(status, "Uploading...", "color: white; font-size: 12px;"), false, false);
            break;
        case ImageUploadPhase::analyzing:
            column->pack_start(*spinnerIn(semantic.warning, 24), false, false);
            column->pack_start(*styledLabel(status, "Analyzing...", "color: white; font-size: 12px;"), false, false);
            break;
        case ImageUploadPhase::completed: {
            auto* done = tintedIcon("check_circle", 32, 0xFFFFFFFF);
            done->set_name("pending_upload_done_" + upload.id);
            column->pack_start(*done, false, false);
            break;
        }
        case ImageUploadPhase::error: {
            const std::string onError = vondi::cssColor(scheme.onError);
            column->pack_start(*tintedIcon("error_outline", 24, scheme.onError), false, false);
            column->pack_start(*styledLabel(status, "Error", "font-weight: 600; color: " + onError + ";"), false, false);
            auto* retry = Gtk::manage(new Gtk::Button());
            retry->set_name("pending_upload_retry_" + upload.id);
            retry->add(*styledLabel("pending_upload_retry_label_" + upload.id, "Retry",
                                    "font-size: 11px; color: " + onError + ";"));
            vondi::setOwnStylesheet(*retry, "pending-retry",
                                    "button { background: none; min-height: 0; padding: 2px 10px; border: 1px solid " +
                                        onError + "; border-radius: 6px; }");
            // Copied for the click handler, which runs long after the reference to the upload has
            // ended.
            const std::string id = upload.id;
            retry->signal_clicked().connect([this, id] { retryUpload(id); });
            column->pack_start(*retry, false, false);
            break;
        }
    }
    return column;
}

// Starts the retry and returns without redrawing anything; the tile changes when the listener set
// up in followDetailState reports a new state. Like a drop, the task goes on if the panel is
// closed.
void GroupedImagePanel::retryUpload(const std::string& uploadId) {
    if (!inputs_.assessment) return;
    auto controller = read(assessmentDetailControllerProvider(inputs_.assessment->id).notifier());
    engine::applicationTasks().spawn(controller->retryPendingUpload(inputs_.assessment, uploadId));
}

}  // namespace quillory
