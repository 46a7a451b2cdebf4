/*
 * Runs the selection bar, the bulk delete and move actions, and the pointer handling that drags a
 * photo onto another location group. Bulk actions wait for a dialog and then look the photos up
 * again in inputs_.images, because the host may change its list meanwhile. Location changes go to
 * the server first and are then reported to the host as modified copies of its records. A press is
 * tracked in press_ from button down to release, and becomes a tap, a long press or a drag. All
 * drag positions are in the coordinates of root_.
 */
#include "app/screens/assessments/widgets/grouped_image_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/grouped_image_panel_parts.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "app/services/api/assessment_images_api.h"
#include "engine/async/clock.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

using namespace image_panel;
using Toasts = BuildContextExtensions;

namespace {

// Time for a full fade between 0 and 1; a fade that starts part way takes a matching share of it.
constexpr engine::Duration kBarFade = std::chrono::milliseconds(180);
// Pointer travel, in pixels, below which a press still counts as a tap.
constexpr double kDragThreshold = 8;

// A copy with the new location: the host's records stay as they were until it takes the report.
vondi::AssessmentImagePtr withLocation(const vondi::AssessmentImage& image, const std::optional<std::string>& value) {
    auto moved = std::make_shared<vondi::AssessmentImage>(image);
    moved->location = value;
    return moved;
}

// The location key stays in the body even when there is no value, so clearing a location is sent
// as a change too.
vondi::Json locationBody(const std::optional<std::string>& value) {
    return vondi::Json::object({{"location", value ? vondi::Json(*value) : vondi::Json()}});
}

}  // namespace

// ---- the selection bar ----

Gtk::Widget* GroupedImagePanel::buildSelectionActionBar() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("image-selection-action-bar");
    bar->set_valign(Gtk::ALIGN_END);
    bar->set_halign(Gtk::ALIGN_FILL);
    vondi::setOwnStylesheet(*bar, "image-selection-bar",
                            "box { padding: 8px 12px; background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-top: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; box-shadow: 0 -2px 6px rgba(0,0,0,0.12); }");
    // The count label, the divider and the delete button are kept as members for selectionChanged,
    // which must not run before this bar is built.
    selectionCount_ = Gtk::manage(new Gtk::Label());
    selectionCount_->set_name("image_selection_count");
    selectionCount_->set_xalign(0);
    selectionCount_->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setOwnStylesheet(*selectionCount_, "image-selection-count", "label { font-weight: 700; }");
    bar->pack_start(*selectionCount_, true, true);
    auto* clear = iconButton("image_selection_clear", "close", "Clear selection", false);
    clear->signal_clicked().connect([this] { clearSelection(); });
    bar->pack_start(*clear, false, false);
    auto* group = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    group->set_name("image_selection_menu_bar");
    vondi::setOwnStylesheet(*group, "image-selection-menu-bar",
                            "box { border: 1px solid " + vondi::cssColor(scheme.outlineVariant) + "; border-radius: 8px; }");
    auto* move = iconButton("image_selection_move", "drive_file_move", "Move selected images", false);
    move->signal_clicked().connect([this] { spawn(showMoveSelectedImagesSheet()); });
    group->pack_start(*move, false, false);
    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
    divider->set_name("image_selection_divider");
    // Kept out of show_all, as is the delete button; selectionChanged shows the two only when the
    // host can delete photos.
    divider->set_no_show_all(true);
    group->pack_start(*divider, false, false);
    selectionDivider_ = divider;
    auto* del = iconButton("image_selection_delete", "delete", "Delete selected images", false);
    del->set_no_show_all(true);
    vondi::setOwnStylesheet(*del, "icon-colour", "* { color: " + vondi::cssColor(scheme.error) + "; }");
    // show_all skips the flagged button together with its icon, so the icon is shown by hand.
    // Otherwise the button would later appear empty.
    del->get_child()->show();
    del->signal_clicked().connect([this] { spawn(deleteSelectedImages()); });
    group->pack_start(*del, false, false);
    selectionDelete_ = del;
    bar->pack_start(*group, false, false);
    // The contents are made visible ahead of time while the bar itself stays hidden at zero
    // opacity until animateSelectionBar shows it.
    bar->set_no_show_all(true);
    bar->show_all_children();
    bar->set_opacity(0);
    return bar;
}

double GroupedImagePanel::selectionBarOpacity() const { return selectionBar_->get_visible() ? barOpacity_ : 0; }

// Has to follow every change to selectedImageIds_: the count, the tile looks and the bar are
// brought up to date only from here.
void GroupedImagePanel::selectionChanged() {
    const std::size_t n = selectedImageIds_.size();
    selectionCount_->set_text(std::to_string(n) + " selected");
    // Read again each time, since the host's inputs, and with them the delete handler, can change.
    const bool canDelete = static_cast<bool>(inputs_.onDeleteImage);
    selectionDelete_->set_visible(canDelete);
    selectionDivider_->set_visible(canDelete);
    for (auto& [id, tile] : tiles_) applyTileLook(*tile);
    animateSelectionBar(n > 0);
}

void GroupedImagePanel::animateSelectionBar(bool show) {
    // Holds the direction the bar is heading, not whether it is visible, so a repeated request
    // does not restart a running fade.
    if (show == barShowing_) return;
    barShowing_ = show;
    // Must be visible before it can fade in; on the way out it is hidden only once the fade has
    // ended.
    if (show) selectionBar_->show();
    // Starts from the present opacity, so turning round mid-fade does not jump. At 0.5 the way
    // back covers half the range and takes 90 ms.
    const double from = barOpacity_;
    const double to = show ? 1.0 : 0.0;
    const engine::Duration start = engine::Clock::current().monotonicNow();
    const engine::Duration span =
        engine::Duration(static_cast<std::int64_t>(std::llround(std::abs(to - from) * kBarFade.count())));
    barFade_ = engine::PeriodicTimer(std::chrono::milliseconds(16), [this, from, to, start, span](int) {
        const engine::Duration elapsed = engine::Clock::current().monotonicNow() - start;
        // Progress comes from the clock rather than from counting ticks, so late ticks do not
        // lengthen the fade. A span of zero finishes on the first tick.
        const double t = span.count() <= 0 ? 1.0 : std::min(1.0, double(elapsed.count()) / double(span.count()));
        barOpacity_ = from + (to - from) * t;
        selectionBar_->set_opacity(barOpacity_);
        if (t >= 1.0) {
            if (to == 0) selectionBar_->hide();
            barFade_.cancel();
        }
    });
}

void GroupedImagePanel::clearSelection() {
    selectedImageIds_.clear();
    selectionChanged();
}

std::vector<vondi::AssessmentImagePtr> GroupedImagePanel::selectedImages() const {
    std::vector<vondi::AssessmentImagePtr> selected;
    // Walks the host's list, which gives list order and leaves out selected ids whose photos are
    // no longer there.
    for (const auto& image : inputs_.images)
        if (image && selectedImageIds_.contains(image->id)) selected.push_back(image);
    return selected;
}

// ---- deleting ----

engine::Future<void> GroupedImagePanel::deleteSelectedImages() {
    // Copied before the first wait, so the loop keeps its handler even if the inputs are replaced
    // while the dialog is open.
    auto onDelete = inputs_.onDeleteImage;
    // Used only for the question; the number really deleted is counted again after the answer.
    const std::size_t asked = selectedImages().size();
    if (!onDelete || asked == 0) co_return;
    engine::ui::DialogSpec<bool> confirm{
        "Delete " + std::to_string(asked) + " selected image" + plural(asked),
        "This will permanently delete the selected images and cannot be undone.",
        {{"Cancel", "image_bulk_delete_cancel", false}, {"Delete", "image_bulk_delete_confirm", true}},
        "image_bulk_delete_dialog"};
    auto dialog = engine::ui::showDialog(*this, std::move(confirm));
    markDestructive(*this, "image_bulk_delete_confirm");
    const std::optional<bool> answer = co_await dialog;
    // A dialog closed without an answer counts as cancelled.
    if (!answer.value_or(false)) co_return;
    // Taken now: the host may have dropped photos from its list while the dialog was open.
    const auto images = selectedImages();
    if (images.empty()) co_return;
    const std::size_t n = images.size();
    Toasts::showInfoToast(*this, "Deleting " + std::to_string(n) + " image" + plural(n) + "...");
    std::set<std::string> deleted;
    std::size_t failed = 0;
    // One photo at a time. A refusal or an exception adds to the failures, and the remaining
    // photos are still tried.
    for (const auto& image : images) {
        std::exception_ptr failure;
        try {
            // A false result counts as failed without a log entry; only an exception is logged.
            if (co_await onDelete(image))
                deleted.insert(image->id);
            else
                ++failed;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            ++failed;
            vondi::logError("Failed to delete selected image " + image->id + ": " + vondi::errorText(failure));
        }
    }
    // Only deleted photos leave the selection, so the failed ones stay selected and can be tried
    // again.
    for (const auto& id : deleted) selectedImageIds_.erase(id);
    selectionChanged();
    const std::size_t d = deleted.size();
    // Of 5 photos with 2 failures, the warning reads "Deleted 3 images; 2 failed". The error toast
    // is for the case where none was deleted.
    if (failed == 0)
        Toasts::showSuccessToast(*this, "Deleted " + std::to_string(d) + " image" + plural(d));
    else if (d > 0)
        Toasts::showWarningToast(*this, "Deleted " + std::to_string(d) + " image" + plural(d) + "; " +
                                            std::to_string(failed) + " failed");
    else
        Toasts::showErrorToast(*this, "Failed to delete " + std::to_string(failed) + " image" + plural(failed));
}

// ---- moving ----

engine::Future<void> GroupedImagePanel::showMoveSelectedImagesSheet() {
    const std::size_t asked = selectedImages().size();
    if (asked == 0) co_return;
    std::vector<std::string> locations;
    // Offers the same names in the same order as the grouping rules give, so "No Location" is
    // listed only when some photo has none.
    for (const auto& group : groupImagesByLocation(inputs_.images)) locations.push_back(group.name);
    const std::optional<std::string> name =
        co_await image_panel::showMoveImagesLocationSheet(*this, std::move(locations), asked);
    // Cancelling the sheet leaves the selection as it was.
    if (!name) co_return;
    // Taken now: the host may have dropped photos from its list while the sheet was open.
    const auto images = selectedImages();
    if (!images.empty()) co_await updateGroupLocation(images, *name);
    // The result of the move is not looked at; the selection is cleared in either case.
    clearSelection();
}

engine::Future<void> GroupedImagePanel::showEditLocationDialog(std::string currentLocation,
                                                               std::vector<vondi::AssessmentImagePtr> images) {
    const std::optional<std::string> name =
        co_await image_panel::showEditLocationDialog(*this, std::move(currentLocation), images.size());
    // An empty name is treated like a cancelled dialog, so nothing is sent.
    if (!name || name->empty()) co_return;
    // The host's records as they are now: it may have dropped or changed some while the dialog was open.
    std::set<std::string> ids;
    // Only ids are carried over the wait, and the images passed in must not be null.
    for (const auto& image : images) ids.insert(image->id);
    std::vector<vondi::AssessmentImagePtr> current;
    for (const auto& image : inputs_.images)
        if (image && ids.contains(image->id)) current.push_back(image);
    if (!current.empty()) co_await updateGroupLocation(std::move(current), *name);
}

// Calls one handler at most: the one for updates if it is set, else the one for uploads. With
// neither set, the copies are dropped and the host hears nothing.
void GroupedImagePanel::reportMoved(std::vector<vondi::AssessmentImagePtr> images) {
    if (inputs_.onImagesUpdated)
        inputs_.onImagesUpdated(std::move(images));
    else if (inputs_.onImagesUploaded)
        inputs_.onImagesUploaded(std::move(images));
}

engine::Future<bool> GroupedImagePanel::updateGroupLocation(std::vector<vondi::AssessmentImagePtr> images,
                                                            std::string name) {
    // "No Location" becomes an absent value here, so that text is never stored as a location.
    const std::optional<std::string> value = storedLocationValue(name);
    const std::string count = std::to_string(images.size());
    Toasts::showInfoToast(*this, "Updating location for " + count + " image(s)...");
    std::vector<vondi::AssessmentImagePtr> updated;
    bool reported = false;
    std::exception_ptr failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        AssessmentImagesApi api(http);
        for (const auto& image : images) {
            // A copy joins updated only after the server took its change. If the third of five
            // fails, the first two are in the list, the last two are not tried, and the catch path
            // reports those two.
            co_await api.update(image->id, locationBody(value));
            updated.push_back(withLocation(*image, value));
        }
        // Set before the call, so that an exception thrown by the host's handler does not lead to
        // a second report of the same photos.
        reported = true;
        reportMoved(updated);
        Toasts::showSuccessToast(*this, "Successfully updated location for " + count + " image(s)");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    // What the server already holds is shown, not the old locations.
    if (!reported && !updated.empty()) {
        // An exception from the host is swallowed here, so the toast about the original failure
        // still appears.
        try {
            reportMoved(updated);
        } catch (...) {
        }
    }
    Toasts::showErrorToast(*this, "Failed to update location: " + vondi::errorText(failure));
    co_return false;
}

engine::Future<void> GroupedImagePanel::relocateImage(vondi::AssessmentImagePtr image, std::string groupName) {
    const std::optional<std::string> value = storedLocationValue(groupName);
    std::exception_ptr failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        co_await AssessmentImagesApi(http).update(image->id, locationBody(value));
        // Reached only after the server accepted the change. It is inside the try, so an exception
        // from the host's handler also ends in the error toast.
        reportMoved({withLocation(*image, value)});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Toasts::showErrorToast(*this, "Failed to move image: " + vondi::errorText(failure));
        co_return;
    }
    Toasts::showSuccessToast(*this, "Moved image to " + groupName);
}

// ---- pointer: taps, long presses and drags ----

bool GroupedImagePanel::tilePressed(const vondi::AssessmentImagePtr& image, Gtk::EventBox& box, double x, double y) {
    int px = 0, py = 0;
    // Turned into panel coordinates, which the drag card and groupAt work in and which do not
    // depend on the tile.
    box.translate_coordinates(*root_, static_cast<int>(x), static_cast<int>(y), px, py);
    // A new press replaces whatever is left of an earlier one, along with its moved and long-press
    // marks.
    press_ = std::make_unique<PressState>();
    press_->image = image;
    press_->box = &box;
    press_->startX = px;
    press_->startY = py;
    return true;
}

bool GroupedImagePanel::tileMoved(Gtk::EventBox& box, double x, double y) {
    // Motion with no press, or from a tile other than the pressed one, is left unhandled.
    if (!press_ || press_->box != &box) return false;
    int px = 0, py = 0;
    box.translate_coordinates(*root_, static_cast<int>(x), static_cast<int>(y), px, py);
    if (!press_->dragging) {
        // A move of 3 by 4 pixels is a distance of 5 and stays a tap; 6 by 8 is 10 and goes past
        // the threshold.
        if (std::hypot(px - press_->startX, py - press_->startY) < kDragThreshold) return true;
        // Set before the check below, so releasing a photo that may not be dragged does not count
        // as a tap either.
        press_->moved = true;
        // Asked again on every motion, so a photo whose processing ends during the press can still
        // start to move.
        if (press_->longPressed || !imageDraggable(press_->image->id, inputs_.processingStatus)) return true;
        // The press goes straight on to moveDrag, which puts the new card under the pointer.
        startDrag(px, py);
    }
    moveDrag(px, py);
    return true;
}

bool GroupedImagePanel::tileReleased(Gtk::EventBox& box, double x, double y) {
    if (!press_ || press_->box != &box) return false;
    // Taken out of the member first, so the press is over before any of the steps below run.
    auto press = std::move(press_);
    if (press->dragging) {
        int px = 0, py = 0;
        box.translate_coordinates(*root_, static_cast<int>(x), static_cast<int>(y), px, py);
        Group* target = groupAt(px, py);
        const vondi::AssessmentImagePtr image = press->image;
        std::optional<std::string> name;
        // The name is copied rather than the group kept, since groupAt returns a pointer into
        // groups_ and the move outlives this call.
        if (target && groupAcceptsImage(*image, target->name)) name = target->name;
        // Clears the drag state and the highlights before the move starts; the photo is still held
        // by the local copy.
        endDrag();
        if (auto window = box.get_window()) window->set_cursor(Gdk::Cursor::create(box.get_display(), "grab"));
        if (name) spawn(relocateImage(image, *name));
        return true;
    }
    // A tap is a release without travel beyond the threshold and without a long press.
    if (!press->longPressed && !press->moved) tileTapped(press->image);
    return true;
}

void GroupedImagePanel::startDrag(double panelX, double panelY) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    press_->dragging = true;
    // Set before the tile's look is refreshed below, and read by moveDrag to decide which groups
    // accept the photo.
    draggingImage_ = press_->image;
    if (auto window = press_->box->get_window())
        window->set_cursor(Gdk::Cursor::create(press_->box->get_display(), "grabbing"));
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("image_drag_card");
    card->set_size_request(kDragCardSide, kDragCardSide);
    // Aligned to the top left corner, so that the margins set in moveDrag act as the card's
    // position.
    card->set_halign(Gtk::ALIGN_START);
    card->set_valign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*card, "image-drag-card",
                            "box { border: 2px solid " + vondi::cssColor(scheme.primary) +
                                "; border-radius: 8px; background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) +
                                "; box-shadow: 0 4px 10px rgba(0,0,0,0.3); }");
    if (draggingImage_->image) {
        vondi::CachedS3ImageParams params;
        params.s3Object = draggingImage_->image;
        // The card's side less its 2 px border on both edges.
        params.width = kDragCardSide - 4;
        params.height = kDragCardSide - 4;
        // The tiles' decode: the picture a tile holds already, not a load of its own.
        params.decodeMaxSide = photoDecodeSide(decodeSide_);
        card->pack_start(*Gtk::manage(new vondi::CachedS3Image(std::move(params))), true, true);
    } else {
        card->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("image", 32))), true, true);
    }
    dragCard_ = card;
    root_->add_overlay(*card);
    // The card sits under the pointer and must not take the input meant for what lies below it.
    root_->set_overlay_pass_through(*card, true);
    card->show_all();
    if (auto it = tiles_.find(draggingImage_->id); it != tiles_.end()) applyTileLook(*it->second);
    (void)panelX;
    (void)panelY;
}

void GroupedImagePanel::moveDrag(double panelX, double panelY) {
    if (dragCard_) {
        // Centres the card on the pointer. Margins cannot be negative, so near the left and top
        // edges the card stops at 0.
        dragCard_->set_margin_start(std::max(0, static_cast<int>(panelX) - kDragCardSide / 2));
        dragCard_->set_margin_top(std::max(0, static_cast<int>(panelY) - kDragCardSide / 2));
    }
    Group* over = groupAt(panelX, panelY);
    std::optional<std::string> next;
    if (over && draggingImage_ && groupAcceptsImage(*draggingImage_, over->name)) next = over->name;
    // Most motions stay over the same group and need no restyling.
    if (next == dragOverLocation_) return;
    // Stored before the looks are refreshed, so that they are worked out from the new target.
    dragOverLocation_ = next;
    // Touches only groups that are highlighted now or are about to be.
    for (auto& group : groups_)
        if (group->highlighted || (next && group->name == *next)) applyGroupLook(*group);
}

void GroupedImagePanel::endDrag() {
    // Kept aside because the tile must be restyled after draggingImage_ is cleared, and its id is
    // needed to find it.
    const vondi::AssessmentImagePtr was = draggingImage_;
    draggingImage_.reset();
    dragOverLocation_.reset();
    if (dragCard_) {
        // Destruction waits for an idle turn; the member is cleared at once, so no later step uses
        // the card.
        engine::ui::destroyOnIdle(*dragCard_);
        dragCard_ = nullptr;
    }
    for (auto& group : groups_)
        if (group->highlighted) applyGroupLook(*group);
    if (was)
        if (auto it = tiles_.find(was->id); it != tiles_.end()) applyTileLook(*it->second);
}

GroupedImagePanel::Group* GroupedImagePanel::groupAt(double panelX, double panelY) {
    for (auto& group : groups_) {
        // Groups that are not on screen cannot be a target.
        if (!group->card->get_mapped()) continue;
        int x = 0, y = 0;
        if (!root_->translate_coordinates(*group->card, static_cast<int>(panelX), static_cast<int>(panelY), x, y))
            continue;
        // The right and bottom edges are excluded: a card 200 wide takes x from 0 to 199. The
        // first match wins, and the pointer returned belongs to groups_.
        if (x >= 0 && y >= 0 && x < group->card->get_allocated_width() && y < group->card->get_allocated_height())
            return group.get();
    }
    return nullptr;
}

}  // namespace quillory
