#include "app/screens/assessments/widgets/empty_state_upload_widget.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"
#include "app/screens/assessments/widgets/attach_existing_site_visits.h"
#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "app/widgets/shared/view_context.h"
#include "engine/async/task_scope.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <glib.h>

#include <algorithm>

namespace quillory {
namespace {

constexpr int kTileSide = 80;
// Previews are decoded off the loop to twice the tile, for scaled displays.
constexpr int kPreviewDecodeSide = 2 * kTileSide;

Gtk::Label* namedLabel(const std::string& name, const std::string& text, const std::string& css) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    // Plain text: names of dropped files never become markup.
    label->set_text(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    if (!css.empty()) vondi::setOwnStylesheet(*label, "empty-state-text", "label { " + css + " }");
    return label;
}

Gtk::Widget* stateGlyph(const char* icon, int size, vondi::Argb colour) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    vondi::setOwnStylesheet(*glyph, "empty-state-icon", "* { color: " + vondi::cssColor(colour) + "; }");
    return glyph;
}

Gtk::Button* stateOutlinedButton(const std::string& name, const char* icon, const std::string& text, vondi::Argb colour) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*stateGlyph(icon, 18, colour), false, false);
    row->pack_start(*namedLabel(name + "_label", text, "color: " + vondi::cssColor(colour) + ";"), false, false);
    button->add(*row);
    button->set_halign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*button, "empty-state-outlined",
                            "button { background: none; border-radius: 20px; padding: 6px 16px; border: 1px solid " +
                                vondi::cssColor(vondi::withOpacity(colour, 0.5)) + "; }");
    return button;
}

bool isRapid(const vondi::AssessmentPtr& assessment) { return assessment && isBasicAssessment(*assessment); }

bool isDamage(const vondi::AssessmentPtr& assessment) {
    return assessment && assessment->category &&
           vondi::AssessmentType::fromString(assessment->category) == vondi::AssessmentType::damageAssessment;
}

const char* phaseName(ImageUploadPhase phase) {
    switch (phase) {
        case ImageUploadPhase::uploading: return "uploading";
        case ImageUploadPhase::analyzing: return "analyzing";
        case ImageUploadPhase::completed: return "completed";
        case ImageUploadPhase::error: return "error";
    }
    return "uploading";
}

}  // namespace

std::vector<std::string> localDroppedPaths(const std::vector<std::string>& dropped) {
    std::vector<std::string> out;
    for (const auto& entry : dropped) {
        if (!entry.empty() && entry.front() == '/') {
            out.push_back(entry);
            continue;
        }
        // Only local file URIs: any other scheme, or a file URI naming another host, is never fetched.
        if (g_ascii_strncasecmp(entry.c_str(), "file:", 5) != 0) continue;
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(entry.c_str(), &host, nullptr);
        const bool local = path && (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0);
        if (local) out.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    return out;
}

EmptyStateUploadWidget::EmptyStateUploadWidget(engine::Ref ref, vondi::AssessmentPtr assessment)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessment_(std::move(assessment)) {
    set_name("empty_state_upload");
    set_hexpand(true);
    set_vexpand(true);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*this, "empty-state-area",
                            "box#empty_state_upload { background-color: " +
                                vondi::cssColor(scheme.surfaceContainerLowest) + "; }");
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // As tall as the card where there is room; scrolls only when the area is shorter.
    scroller->set_propagate_natural_height(true);
    pack_start(*scroller, true, true);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("empty_state_card");
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_size_request(600, -1);
    card->set_margin_top(24);
    card->set_margin_bottom(24);
    card->set_margin_start(24);
    card->set_margin_end(24);
    vondi::setOwnStylesheet(*card, "empty-state-card",
                            "box#empty_state_card { padding: 48px; border-radius: 24px; background-color: " +
                                vondi::cssColor(scheme.surface) + "; box-shadow: 0 8px 20px " +
                                vondi::cssColor(vondi::withOpacity(scheme.shadow, 0.1)) + "; }");
    scroller->add(*card);

    auto* circle = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    circle->set_name("empty_state_icon");
    circle->set_size_request(80, 80);
    circle->set_halign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*circle, "empty-state-circle",
                            "box { border-radius: 40px; background-color: " +
                                vondi::cssColor(vondi::withOpacity(scheme.primaryContainer, 0.5)) + "; }");
    circle->pack_start(*stateGlyph("image", 36, scheme.primary), true, false);
    card->pack_start(*circle, false, false);
    auto* title = namedLabel("empty_state_title", "No images uploaded yet", "font-size: 24px; font-weight: 600;");
    title->set_margin_top(24);
    card->pack_start(*title, false, false);
    text_ = namedLabel("empty_state_text", "",
                       "font-size: 16px; color: " + vondi::cssColor(scheme.onSurfaceVariant) + ";");
    text_->set_margin_top(12);
    card->pack_start(*text_, false, false);
    auto* zone = buildDropZone();
    zone->set_margin_top(32);
    card->pack_start(*zone, false, false);
    auto* images = stateOutlinedButton("empty_state_attach_images", "photo_library", "Attach from assessments", scheme.primary);
    images->set_margin_top(12);
    images->signal_clicked().connect([this] { spawn(attachImages()); });
    attachImages_ = images;
    card->pack_start(*images, false, false);
    auto* visits = stateOutlinedButton("empty_state_attach_site_visit", "assignment_turned_in", "Attach site visit",
                                  scheme.primary);
    visits->set_margin_top(12);
    visits->signal_clicked().connect([this] { spawn(attachSiteVisits()); });
    attachSiteVisit_ = visits;
    card->pack_start(*visits, false, false);
    hint_ = namedLabel("empty_state_hint", "",
                       "font-size: 12px; color: " +
                           vondi::cssColor(vondi::withOpacity(scheme.onSurfaceVariant, 0.7)) + ";");
    hint_->set_margin_top(24);
    card->pack_start(*hint_, false, false);

    pending_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    pending_->set_name("empty_state_pending");
    pending_->set_margin_top(32);
    pendingTitle_ = namedLabel("empty_state_pending_title", "", "font-size: 14px; font-weight: 500;");
    pendingTitle_->set_halign(Gtk::ALIGN_START);
    pending_->pack_start(*pendingTitle_, false, false);
    pendingRow_ = Gtk::manage(new Gtk::FlowBox());
    pendingRow_->set_selection_mode(Gtk::SELECTION_NONE);
    pendingRow_->set_column_spacing(8);
    pendingRow_->set_row_spacing(8);
    pendingRow_->set_homogeneous(true);
    pending_->pack_start(*pendingRow_, false, false);
    card->pack_start(*pending_, false, false);
    show_all();
    for (auto* part : {static_cast<Gtk::Widget*>(pending_), attachImages_, attachSiteVisit_}) {
        part->set_no_show_all(true);
        part->hide();
    }
    updateTexts();
}

EmptyStateUploadWidget::~EmptyStateUploadWidget() = default;

void EmptyStateUploadWidget::onMount() { followAssessment(); }

void EmptyStateUploadWidget::setAssessment(vondi::AssessmentPtr assessment) {
    if (assessment == assessment_) return;
    assessment_ = std::move(assessment);
    updateTexts();
    followAssessment();
}

void EmptyStateUploadWidget::followAssessment() {
    const std::string id = assessment_ ? assessment_->id : std::string();
    if (id == followed_ && (id.empty() || detailListener_.active())) return;
    detailListener_.close();
    followed_ = id;
    if (id.empty()) {
        showPendingUploads({});
        return;
    }
    detailListener_ = listen(
        assessmentDetailProvider(id),
        [this](const AssessmentDetailState& state) { showPendingUploads(state.pendingUploads); },
        {.fireImmediately = true});
}

void EmptyStateUploadWidget::updateTexts() {
    const bool rapid = isRapid(assessment_);
    text_->set_text(std::string(rapid ? "Upload up to 5 images for this assessment."
                                      : "Upload images for this assessment.") +
                    "\nAI will automatically analyze each image.");
    hint_->set_text(rapid ? "Rapid assessments allow up to 5 images" : "Multiple images allowed");
    attachImages_->set_visible(isDamage(assessment_));
    // Not for the placeholder shown while the record loads.
    attachSiteVisit_->set_visible(assessment_ && !assessment_->id.empty());
}

Gtk::Widget* EmptyStateUploadWidget::buildDropZone() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* zone = Gtk::manage(new Gtk::EventBox());
    zone->set_name("empty_state_drop_zone");
    zone->set_visible_window(true);
    zoneBox_ = zone;
    // The frame draws the zone's border and fill: an event box draws neither.
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    zoneFrame_ = content;
    content->set_name("empty_state_drop_frame");
    auto* circle = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    circle->set_halign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*circle, "empty-state-zone-circle",
                            "box { padding: 16px; border-radius: 36px; background-color: " +
                                vondi::cssColor(vondi::withOpacity(scheme.primary, 0.1)) + "; }");
    circle->pack_start(*stateGlyph("file_upload", 40, scheme.primary), false, false);
    content->pack_start(*circle, false, false);
    dropTitle_ = namedLabel("empty_state_drop_title", "Drag & drop images here",
                            "font-size: 16px; font-weight: 600; color: " + vondi::cssColor(scheme.onSurface) + ";");
    dropTitle_->set_margin_top(16);
    content->pack_start(*dropTitle_, false, false);
    auto* browse = namedLabel("empty_state_drop_browse", "or click to browse",
                              "font-size: 14px; color: " +
                                  vondi::cssColor(vondi::withOpacity(scheme.onSurface, 0.7)) + ";");
    browse->set_margin_top(8);
    content->pack_start(*browse, false, false);
    zone->add(*content);
    zone->signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1) return false;
        pickFiles();
        return true;
    });
    styleDropZone();
    zone_ = std::make_unique<drop_target::DropZone>(
        GTK_WIDGET(zone->gobj()),
        drop_target::DropZone::Handlers{[this](bool hovering) { setDragging(hovering); },
                                        [this](const std::vector<std::string>& paths) { filesDropped(paths); }});
    return zone;
}

void EmptyStateUploadWidget::styleDropZone() {
    const auto& primary = vondi::appThemeOf(*this).colorScheme.primary;
    auto style = zoneBox_->get_style_context();
    style->remove_class(dragging_ ? "drop-zone-idle" : "drop-zone-dragging");
    style->add_class(dragging_ ? "drop-zone-dragging" : "drop-zone-idle");
    vondi::setOwnStylesheet(*zoneFrame_, "empty-state-zone",
                            "box#empty_state_drop_frame { padding: 48px; border-radius: 24px; border: 2px solid " +
                                vondi::cssColor(dragging_ ? primary : vondi::withOpacity(primary, 0.4)) +
                                "; background-color: " +
                                vondi::cssColor(vondi::withOpacity(primary, dragging_ ? 0.1 : 0.05)) + "; }");
}

void EmptyStateUploadWidget::setDragging(bool dragging) {
    if (dragging == dragging_) return;
    dragging_ = dragging;
    // In place: a new zone under the pointer would not be the one the drop lands on.
    styleDropZone();
    dropTitle_->set_text(dragging ? "Drop images here" : "Drag & drop images here");
}

void EmptyStateUploadWidget::filesDropped(const std::vector<std::string>& paths) {
    setDragging(false);
    if (!assessment_ || assessment_->id.empty()) return;
    std::vector<DroppedImageItem> items;
    for (auto& path : localDroppedPaths(paths)) items.push_back(DroppedImageItem{std::move(path)});
    if (items.empty()) return;
    // The uploads belong to the controller: they go on when the page closes.
    engine::applicationTasks().spawn(processDroppedImageFiles(assessment_, viewContextOf(*this), ref(),
                                                              std::move(items), droppedImageToastsOn(*this)));
}

void EmptyStateUploadWidget::pickFiles() {
    if (!assessment_ || assessment_->id.empty()) return;
    auto controller = read(assessmentDetailControllerProvider(assessment_->id).notifier());
    engine::applicationTasks().spawn(controller->pickAndUploadImages(assessment_, viewContextOf(*this)));
}

engine::Future<void> EmptyStateUploadWidget::attachSiteVisits() {
    if (!assessment_ || assessment_->id.empty() || attachingVisits_) co_return;
    attachingVisits_ = true;
    try {
        co_await attachExistingSiteVisits(viewContextOf(*this), ref(), assessment_->id);
    } catch (...) {
        attachingVisits_ = false;
        throw;
    }
    attachingVisits_ = false;
}

engine::Future<void> EmptyStateUploadWidget::attachImages() {
    // One picker at a time: two would each offer, and attach, the same photos.
    if (attachingImages_) co_return;
    attachingImages_ = true;
    try {
        co_await attachImagesOnce();
    } catch (...) {
        attachingImages_ = false;
        throw;
    }
    attachingImages_ = false;
}

engine::Future<void> EmptyStateUploadWidget::attachImagesOnce() {
    if (!assessment_ || assessment_->id.empty()) co_return;
    const auto assessment = assessment_;
    const auto& state = read(assessmentDetailProvider(assessment->id));
    ImageObjectIds present;
    for (const auto& image : state.images) {
        if (image && image->image) present.insert(image->image->id);
    }
    auto picked = co_await AssessmentImagePickerDialog::show(*this, ref(), assessment->id, std::move(present));
    if (!picked || picked->empty()) co_return;
    auto controller = read(assessmentDetailControllerProvider(assessment->id).notifier());
    int count = 0;
    std::exception_ptr failure;
    try {
        count = co_await controller->attachExistingImages(assessment, viewContextOf(*this), std::move(*picked));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged only: the user sees no message.
        vondi::CentralizedErrorHandler::instance().handleException(failure, "Failed to attach assessment images");
        co_return;
    }
    if (count == 0) co_return;
    BuildContextExtensions::showSuccessToast(*this, count == 1 ? std::string("1 image attached")
                                                               : std::to_string(count) + " images attached");
}


struct EmptyStateUploadWidget::Tile {
    Gtk::Widget* root = nullptr;
    Gtk::Box* shade = nullptr;
    std::optional<ImageUploadPhase> phase;
};

void EmptyStateUploadWidget::showPendingUploads(const std::vector<PendingImageUpload>& uploads) {
    // Tiles are kept by upload: a phase change restyles one, and a preview is decoded once.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        const bool listed = std::any_of(uploads.begin(), uploads.end(),
                                        [&](const PendingImageUpload& upload) { return upload.id == it->first; });
        if (listed) {
            ++it;
            continue;
        }
        if (auto* child = it->second->root->get_parent()) pendingRow_->remove(*child);
        it = tiles_.erase(it);
    }
    for (const auto& upload : uploads) {
        auto it = std::find_if(tiles_.begin(), tiles_.end(), [&](const auto& entry) { return entry.first == upload.id; });
        if (it == tiles_.end()) {
            auto tile = std::make_unique<Tile>(makeTile(upload));
            pendingRow_->add(*tile->root);
            tile->root->show_all();
            tiles_.emplace_back(upload.id, std::move(tile));
            it = std::prev(tiles_.end());
        }
        setTilePhase(*it->second, upload);
    }
    const std::size_t count = uploads.size();
    pendingTitle_->set_text("Uploading " + std::to_string(count) + " image" + (count == 1 ? "" : "s") + "...");
    pending_->set_no_show_all(false);
    if (count == 0) {
        pending_->hide();
    } else {
        pending_->show_all();
    }
    pending_->set_no_show_all(true);
}

EmptyStateUploadWidget::Tile EmptyStateUploadWidget::makeTile(const PendingImageUpload& upload) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    Tile tile;
    auto* square = Gtk::manage(new Gtk::Overlay());
    square->set_name("empty_state_pending_tile");
    square->set_size_request(kTileSide, kTileSide);
    square->set_halign(Gtk::ALIGN_START);
    square->set_valign(Gtk::ALIGN_START);
    vondi::CachedS3ImageParams params;
    if (upload.previewBytes && !upload.previewBytes->empty())
        params.bytes = std::make_shared<const vondi::Bytes>(*upload.previewBytes);
    params.fit = vondi::ImageFit::cover;
    params.width = params.height = kTileSide;
    params.borderRadius = vondi::CornerRadius::all(8);
    // Decoded on a worker under the program's pixel cap; too large or broken bytes show the icon.
    params.decodeMaxSide = kPreviewDecodeSide;
    auto placeholder = [highest = scheme.surfaceContainerHighest, outline = scheme.onSurfaceVariant] {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->set_name("empty_state_pending_icon");
        vondi::setOwnStylesheet(*box, "empty-state-pending-icon",
                                "box { border-radius: 8px; background-color: " + vondi::cssColor(highest) + "; }");
        box->pack_start(*stateGlyph("image", 32, outline), true, false);
        return static_cast<Gtk::Widget*>(box);
    };
    params.placeholder = placeholder;
    params.errorView = placeholder;
    auto* preview = Gtk::manage(new vondi::CachedS3Image(std::move(params)));
    preview->set_name("empty_state_pending_preview");
    square->add(*preview);
    tile.shade = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    tile.shade->set_name("empty_state_pending_shade");
    square->add_overlay(*tile.shade);
    tile.root = square;
    return tile;
}

void EmptyStateUploadWidget::setTilePhase(Tile& tile, const PendingImageUpload& upload) {
    if (tile.phase == upload.phase) return;
    tile.phase = upload.phase;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const bool failed = upload.phase == ImageUploadPhase::error;
    vondi::setOwnStylesheet(*tile.shade, "empty-state-pending-shade",
                            "box { border-radius: 8px; background-color: " +
                                vondi::cssColor(failed ? vondi::withOpacity(scheme.error, 0.6) : 0x66000000u) + "; }");
    for (auto* child : tile.shade->get_children()) delete child;
    Gtk::Widget* indicator = nullptr;
    switch (upload.phase) {
        case ImageUploadPhase::uploading:
        case ImageUploadPhase::analyzing: {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_size_request(24, 24);
            spinner->start();
            const vondi::Argb colour =
                upload.phase == ImageUploadPhase::uploading ? 0xFFFFFFFFu : vondi::semanticColors(*this).warning;
            vondi::setOwnStylesheet(*spinner, "empty-state-spinner",
                                    "spinner { color: " + vondi::cssColor(colour) + "; }");
            indicator = spinner;
            break;
        }
        case ImageUploadPhase::completed: indicator = stateGlyph("check_circle", 24, 0xFFFFFFFFu); break;
        case ImageUploadPhase::error: indicator = stateGlyph("error_outline", 24, scheme.onError); break;
    }
    indicator->set_name(std::string("empty_state_pending_") + phaseName(upload.phase));
    indicator->set_halign(Gtk::ALIGN_CENTER);
    indicator->set_valign(Gtk::ALIGN_CENTER);
    tile.shade->pack_start(*indicator, true, false);
    tile.shade->show_all();
}

}  // namespace quillory
