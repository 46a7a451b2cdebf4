#include "app/screens/assessments/widgets/empty_state_upload_widget.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"
#include "app/screens/assessments/widgets/grouped_image_panel_drop.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/widgets/shared/pending_image_upload.h"
#include "app/widgets/shared/view_context.h"
#include "engine/async/task_scope.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_type.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <glib.h>

namespace quillory {
namespace {

Gtk::Label* namedLabel(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    // Plain text: names of dropped files never become markup.
    label->set_text(text);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    return label;
}

bool isRapid(const vondi::AssessmentPtr& assessment) {
    return assessment && vondi::AssessmentType::fromString(assessment->category) == vondi::AssessmentType::basicAssessment;
}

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
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column_->set_halign(Gtk::ALIGN_CENTER);
    column_->set_valign(Gtk::ALIGN_CENTER);
    column_->set_size_request(600, -1);
    column_->set_margin_top(48);
    column_->set_margin_bottom(48);
    pack_start(*column_, true, true);
}

EmptyStateUploadWidget::~EmptyStateUploadWidget() = default;

void EmptyStateUploadWidget::onMount() {
    if (!assessment_) return;
    listen(assessmentDetailProvider(assessment_->id), [this](const AssessmentDetailState&) { rebuild(); },
           {.fireImmediately = true});
}

void EmptyStateUploadWidget::rebuild() {
    zone_.reset();
    zoneBox_ = nullptr;
    dropTitle_ = nullptr;
    for (auto* child : column_->get_children()) column_->remove(*child);
    const bool rapid = isRapid(assessment_);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_DIALOG);
    column_->pack_start(*icon, false, false);
    column_->pack_start(*namedLabel("empty_state_title", "No images uploaded yet"), false, false);
    column_->pack_start(*namedLabel("empty_state_text", std::string(rapid ? "Upload up to 5 images for this assessment."
                                                                          : "Upload images for this assessment.") +
                                                            "\nAI will automatically analyze each image."),
                        false, false);
    column_->pack_start(*dropZone(), false, false);
    if (isDamage(assessment_)) {
        auto* attach = Gtk::manage(new Gtk::Button("Attach from assessments"));
        attach->set_name("empty_state_attach_images");
        attach->set_image_from_icon_name("insert-image-symbolic");
        attach->signal_clicked().connect([this] { spawn(attachImages()); });
        column_->pack_start(*attach, false, false);
    }
    column_->pack_start(
        *namedLabel("empty_state_hint", rapid ? "Rapid assessments allow up to 5 images" : "Multiple images allowed"),
        false, false);
    if (assessment_) {
        const auto& uploads = read(assessmentDetailProvider(assessment_->id)).pendingUploads;
        if (!uploads.empty()) column_->pack_start(*pendingList(uploads), false, false);
    }
    column_->show_all();
}

Gtk::Widget* EmptyStateUploadWidget::dropZone() {
    auto* zone = Gtk::manage(new Gtk::EventBox());
    zone->set_name("empty_state_drop_zone");
    zone->get_style_context()->add_class(dragging_ ? "drop-zone-dragging" : "drop-zone-idle");
    zoneBox_ = zone;
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    content->set_border_width(48);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("document-send-symbolic", Gtk::ICON_SIZE_DIALOG);
    content->pack_start(*icon, false, false);
    dropTitle_ = namedLabel("empty_state_drop_title", dragging_ ? "Drop images here" : "Drag & drop images here");
    content->pack_start(*dropTitle_, false, false);
    content->pack_start(*namedLabel("empty_state_drop_browse", "or click to browse"), false, false);
    zone->add(*content);
    zone->signal_button_release_event().connect([this](GdkEventButton*) {
        pickFiles();
        return true;
    });
    zone_ = std::make_unique<drop_target::DropZone>(
        GTK_WIDGET(zone->gobj()),
        drop_target::DropZone::Handlers{[this](bool hovering) { setDragging(hovering); },
                                        [this](const std::vector<std::string>& paths) { filesDropped(paths); }});
    return zone;
}

void EmptyStateUploadWidget::setDragging(bool dragging) {
    if (dragging == dragging_) return;
    dragging_ = dragging;
    // In place: a new zone under the pointer would not be the one the drop lands on.
    if (!zoneBox_ || !dropTitle_) return;
    auto style = zoneBox_->get_style_context();
    style->remove_class(dragging ? "drop-zone-idle" : "drop-zone-dragging");
    style->add_class(dragging ? "drop-zone-dragging" : "drop-zone-idle");
    dropTitle_->set_text(dragging ? "Drop images here" : "Drag & drop images here");
}

void EmptyStateUploadWidget::filesDropped(const std::vector<std::string>& paths) {
    setDragging(false);
    if (!assessment_) return;
    std::vector<DroppedImageItem> items;
    for (auto& path : localDroppedPaths(paths)) items.push_back(DroppedImageItem{std::move(path)});
    if (items.empty()) return;
    // The uploads belong to the controller: they go on when the page closes.
    engine::applicationTasks().spawn(processDroppedImageFiles(assessment_, viewContextOf(*this), ref(),
                                                              std::move(items), droppedImageToastsOn(*this)));
}

void EmptyStateUploadWidget::pickFiles() {
    if (!assessment_) return;
    auto controller = read(assessmentDetailControllerProvider(assessment_->id).notifier());
    engine::applicationTasks().spawn(controller->pickAndUploadImages(assessment_, viewContextOf(*this)));
}

engine::Future<void> EmptyStateUploadWidget::attachImages() {
    if (!assessment_) co_return;
    const auto& state = read(assessmentDetailProvider(assessment_->id));
    ImageObjectIds present;
    for (const auto& image : state.images) {
        if (image && image->image) present.insert(image->image->id);
    }
    auto picked = co_await AssessmentImagePickerDialog::show(*this, ref(), assessment_->id, std::move(present));
    if (!picked || picked->empty()) co_return;
    auto controller = read(assessmentDetailControllerProvider(assessment_->id).notifier());
    int count = 0;
    std::exception_ptr failure;
    try {
        count = co_await controller->attachExistingImages(assessment_, viewContextOf(*this), std::move(*picked));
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

Gtk::Widget* EmptyStateUploadWidget::pendingList(const std::vector<PendingImageUpload>& uploads) {
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    list->set_name("empty_state_pending");
    list->pack_start(*namedLabel("empty_state_pending_title", "Uploading " + std::to_string(uploads.size()) + " image" +
                                                                  (uploads.size() == 1 ? "" : "s") + "..."),
                     false, false);
    auto* row = Gtk::manage(new Gtk::FlowBox());
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_column_spacing(8);
    row->set_row_spacing(8);
    for (const auto& upload : uploads) {
        auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        tile->set_name("empty_state_pending_tile");
        tile->set_size_request(80, 80);
        tile->get_style_context()->add_class(upload.phase == ImageUploadPhase::error ? "pending-tile-error"
                                                                                      : "pending-tile");
        Gtk::Widget* indicator = nullptr;
        if (upload.phase == ImageUploadPhase::uploading || upload.phase == ImageUploadPhase::analyzing) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->start();
            indicator = spinner;
        } else {
            auto* icon = Gtk::manage(new Gtk::Image());
            icon->set_from_icon_name(upload.phase == ImageUploadPhase::completed ? "object-select-symbolic"
                                                                                 : "dialog-error-symbolic",
                                     Gtk::ICON_SIZE_LARGE_TOOLBAR);
            indicator = icon;
        }
        indicator->set_name(std::string("empty_state_pending_") + phaseName(upload.phase));
        indicator->set_size_request(24, 24);
        tile->pack_start(*indicator, true, false);
        row->add(*tile);
    }
    list->pack_start(*row, false, false);
    return list;
}

}  // namespace quillory
