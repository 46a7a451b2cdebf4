#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"

#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/assessment_list_providers.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {
namespace {

bool blank(const std::optional<std::string>& text) { return !text || vondi::trimWhitespace(*text).empty(); }

Gtk::Label* lineLabel(const std::string& name, const std::string& text, const std::string& css = {}) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_text(text);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    if (!css.empty()) vondi::setOwnStylesheet(*label, "picker-text", "label { " + css + " }");
    return label;
}

Gtk::Widget* tinted(const char* icon, int size, vondi::Argb colour) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(colour) + "; }");
    return glyph;
}

// Rows are many: their parts take their looks by class from one parsed sheet that each part holds;
// on the screen, the sheet restyled the whole window when first added.
std::string rowStylesheet(const vondi::ColorScheme& scheme) {
    return ".picker-row-icon { color: " + vondi::cssColor(scheme.primary) + "; }\n" +
           ".picker-image-icon { color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }\n" +
           ".picker-subtitle { font-size: 12px; color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }\n" +
           ".picker-image { padding: 4px 8px; }\n";
}

void addRowClass(Gtk::Widget& widget, const char* styleClass, const std::string& sheet) {
    widget.get_style_context()->add_class(styleClass);
    vondi::setSharedStylesheet(widget, "image-picker-row", sheet);
}

Gtk::Widget* classedIcon(const char* icon, int size, const char* styleClass, const std::string& sheet) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, size)));
    addRowClass(*glyph, styleClass, sheet);
    return glyph;
}

Gtk::Widget* centred(Gtk::Widget& child, const std::string& name) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name(name);
    child.set_valign(Gtk::ALIGN_CENTER);
    child.set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(child, true, true);
    return box;
}

Gtk::Spinner* ring(const std::string& name) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(name);
    spinner->set_size_request(24, 24);
    spinner->start();
    return spinner;
}

}  // namespace

std::vector<vondi::AssessmentPtr> pickableAssessments(const std::vector<vondi::AssessmentPtr>& all,
                                                      const std::string& currentAssessmentId) {
    std::vector<vondi::AssessmentPtr> out;
    for (const auto& assessment : all)
        if (assessment && assessment->id != currentAssessmentId && !assessment->deletedAt) out.push_back(assessment);
    return out;
}

std::vector<vondi::AssessmentImagePtr> pickableImages(const std::vector<vondi::AssessmentImagePtr>& images,
                                                      const ImageObjectIds& excludedObjectIds) {
    std::vector<vondi::AssessmentImagePtr> out;
    for (const auto& image : images)
        if (image && image->image && !excludedObjectIds.contains(image->image->id)) out.push_back(image);
    return out;
}

std::string pickerImageTitle(const vondi::AssessmentImage& image) {
    return blank(image.name) ? std::string("Unnamed image") : *image.name;
}

std::optional<std::string> pickerImageSubtitle(const vondi::AssessmentImage& image) {
    if (blank(image.location)) return std::nullopt;
    return image.location;
}

void PickedImages::toggle(const vondi::AssessmentImagePtr& image) {
    if (!image) return;
    if (byId_.erase(image->id)) {
        std::erase(order_, image->id);
        return;
    }
    byId_.emplace(image->id, image);
    order_.push_back(image->id);
}

bool PickedImages::contains(const std::string& imageId) const { return byId_.contains(imageId); }

std::vector<vondi::AssessmentImagePtr> PickedImages::values() const {
    std::vector<vondi::AssessmentImagePtr> out;
    for (const auto& id : order_) out.push_back(byId_.at(id));
    return out;
}

std::string pickedCountText(std::size_t count) { return std::to_string(count) + " selected"; }

std::string attachButtonText(std::size_t count) {
    return count == 0 ? std::string("Attach images") : "Attach " + std::to_string(count);
}

struct AssessmentImagePickerDialog::Row {
    vondi::AssessmentPtr assessment;
    Gtk::Box* frame = nullptr;
    Gtk::Widget* chevron = nullptr;
    Gtk::Box* body = nullptr;
    engine::ListenerHandle images;
    engine::AsyncValue<AssessmentFilesData> files{};
    std::map<std::string, Gtk::CheckButton*> ticks;
};

AssessmentImagePickerDialog::AssessmentImagePickerDialog(engine::Ref ref, std::string assessmentId,
                                                         ImageObjectIds excludedObjectIds)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      assessmentId_(std::move(assessmentId)),
      excludedObjectIds_(std::move(excludedObjectIds)) {
    set_name("image_picker_dialog");
    set_size_request(520, 560);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    rowSheet_ = rowStylesheet(scheme);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    vondi::setOwnStylesheet(*header, "picker-header", "box { padding: 12px 16px; }");
    header->pack_start(*tinted("photo_library", 22, scheme.primary), false, false);
    header->pack_start(*lineLabel("image_picker_title", "From Assessments", "font-size: 16px; font-weight: 600;"), true,
                       true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("image_picker_close");
    close->set_tooltip_text("Close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    close->signal_clicked().connect([this] { finish(std::nullopt); });
    header->pack_end(*close, false, false);
    pack_start(*header, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->set_name("image_picker_body");
    body_->set_vexpand(true);
    pack_start(*body_, true, true);
    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    vondi::setOwnStylesheet(*footer, "picker-footer", "box { padding: 12px 16px; }");
    count_ = lineLabel("image_picker_count", pickedCountText(0),
                       "font-size: 12px; color: " + vondi::cssColor(scheme.onSurfaceVariant) + ";");
    footer->pack_start(*count_, true, true);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("image_picker_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this] { finish(std::nullopt); });
    attach_ = Gtk::manage(new Gtk::Button());
    attach_->set_name("image_picker_attach");
    attach_->get_style_context()->add_class("suggested-action");
    attachLabel_ = lineLabel("image_picker_attach_label", attachButtonText(0));
    attach_->add(*attachLabel_);
    attach_->set_sensitive(false);
    attach_->signal_clicked().connect([this] {
        if (selected_.size() > 0) finish(selected_.values());
    });
    footer->pack_end(*attach_, false, false);
    footer->pack_end(*cancel, false, false);
    pack_start(*footer, false, false);
    showBodyMessage("image_picker_loading", "", false);
    show_all();
}

AssessmentImagePickerDialog::~AssessmentImagePickerDialog() { alive_.reset(); }

void AssessmentImagePickerDialog::onMount() {
    listen(
        allAssessmentsProvider,
        [this](const engine::AsyncValue<std::vector<vondi::AssessmentPtr>>& all) {
            if (all.hasError())
                showBodyMessage("image_picker_error", "Could not load assessments", true);
            else if (all.hasValue())
                showAssessments(all.value());
            else
                showBodyMessage("image_picker_loading", "", false);
        },
        {.fireImmediately = true});
}

void AssessmentImagePickerDialog::showBodyMessage(const std::string& name, const std::string& text, bool error) {
    ++listGeneration_;
    for (auto& [id, row] : rows_) row->images.close();
    rows_.clear();
    engine::ui::destroyChildrenOnIdle(*body_);
    Gtk::Widget* content = nullptr;
    if (text.empty()) {
        content = ring(name);
    } else {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        content = lineLabel(name, text, error ? "color: " + vondi::cssColor(scheme.error) + ";" : std::string());
    }
    body_->pack_start(*centred(*content, name + "_frame"), true, true);
    body_->show_all();
}

void AssessmentImagePickerDialog::showAssessments(const std::vector<vondi::AssessmentPtr>& all) {
    const auto offered = pickableAssessments(all, assessmentId_);
    if (offered.empty()) {
        showBodyMessage("image_picker_empty", "No other assessments are available", false);
        return;
    }
    for (auto& [id, row] : rows_) row->images.close();
    rows_.clear();
    engine::ui::destroyChildrenOnIdle(*body_);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("image_picker_list");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    scroller->add(*list);
    body_->pack_start(*scroller, true, true);
    body_->show_all();
    appendRows(list, std::make_shared<std::vector<vondi::AssessmentPtr>>(offered), 0, ++listGeneration_);
}

void AssessmentImagePickerDialog::appendRows(Gtk::Box* list, std::shared_ptr<std::vector<vondi::AssessmentPtr>> offered,
                                             std::size_t from, std::uint64_t generation) {
    if (generation != listGeneration_) return;
    // About a dialog's height at a time, so the first rows paint before the rest are built.
    constexpr std::size_t kBatch = 30;
    const std::size_t end = std::min(offered->size(), from + kBatch);
    for (std::size_t i = from; i < end; ++i) {
        auto* row = buildRow((*offered)[i]);
        list->pack_start(*row, false, false);
        row->show_all();
        auto& built = *rows_[(*offered)[i]->id];
        built.body->set_visible(expanded_[(*offered)[i]->id]);
    }
    if (end >= offered->size()) return;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_), list, offered, end, generation] {
        if (alive.lock()) appendRows(list, offered, end, generation);
    });
}

Gtk::Widget* AssessmentImagePickerDialog::buildRow(const vondi::AssessmentPtr& assessment) {
    auto row = std::make_unique<Row>();
    Row* r = row.get();
    r->assessment = assessment;
    const std::string id = assessment->id;
    r->frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    r->frame->set_name("image_picker_row_" + id);
    auto* toggle = Gtk::manage(new Gtk::Button());
    toggle->set_name("image_picker_row_toggle_" + id);
    toggle->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    line->pack_start(*classedIcon("folder_open", 20, "picker-row-icon", rowSheet_), false, false);
    const std::string name = assessment->name && !assessment->name->empty() ? *assessment->name : "Assessment";
    line->pack_start(*lineLabel("image_picker_row_title_" + id, name), true, true);
    r->chevron = Gtk::manage(Glib::wrap(vondi::materialIcon("expand_more", 20)));
    line->pack_end(*r->chevron, false, false);
    toggle->add(*line);
    toggle->signal_clicked().connect([this, r] { setExpanded(*r, !expanded_[r->assessment->id]); });
    r->frame->pack_start(*toggle, false, false);
    r->body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    r->body->set_name("image_picker_row_body_" + id);
    r->body->set_margin_start(24);
    r->body->set_no_show_all(true);
    r->frame->pack_start(*r->body, false, false);
    rows_[id] = std::move(row);
    if (expanded_[id]) setExpanded(*r, true);
    return r->frame;
}

void AssessmentImagePickerDialog::setExpanded(Row& row, bool expanded) {
    const std::string id = row.assessment->id;
    expanded_[id] = expanded;
    row.body->set_visible(expanded);
    row.chevron->set_state_flags(expanded ? Gtk::STATE_FLAG_CHECKED : Gtk::STATE_FLAG_NORMAL, true);
    if (!expanded) {
        // A closed row watches nothing.
        row.images.close();
        row.files = {};
        fillRowBody(row);
        return;
    }
    if (row.images.active()) return;
    row.images = listen(
        assessmentFilesProvider(id),
        [this, id](const engine::AsyncValue<AssessmentFilesData>& files) {
            auto it = rows_.find(id);
            if (it == rows_.end()) return;
            it->second->files = files;
            fillRowBody(*it->second);
        },
        {.fireImmediately = true});
}

void AssessmentImagePickerDialog::fillRowBody(Row& row) {
    engine::ui::destroyChildrenOnIdle(*row.body);
    row.ticks.clear();
    if (!expanded_[row.assessment->id]) return;
    const std::string id = row.assessment->id;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    if (row.files.hasError()) {
        row.body->pack_start(*lineLabel("image_picker_row_error_" + id, "Could not load images",
                                        "padding: 8px; color: " + vondi::cssColor(scheme.error) + ";"),
                             false, false);
    } else if (!row.files.hasValue()) {
        row.body->pack_start(*ring("image_picker_row_loading_" + id), false, false);
    } else {
        const auto images = pickableImages(row.files.value().images, excludedObjectIds_);
        if (images.empty())
            row.body->pack_start(*lineLabel("image_picker_row_empty_" + id, "No images available", "padding: 8px;"),
                                 false, false);
        for (const auto& image : images) {
            auto* item = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            item->set_name("image_picker_image_" + image->id);
            addRowClass(*item, "picker-image", rowSheet_);
            auto* tick = Gtk::manage(new Gtk::CheckButton());
            tick->set_name("image_picker_tick_" + image->id);
            tick->set_active(selected_.contains(image->id));
            tick->signal_toggled().connect([this, tick, image] {
                if (tick->get_active() != selected_.contains(image->id)) toggleImage(image);
            });
            item->pack_start(*tick, false, false);
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            texts->pack_start(*lineLabel("image_picker_image_title_" + image->id, pickerImageTitle(*image)), false, false);
            if (auto subtitle = pickerImageSubtitle(*image)) {
                auto* line = lineLabel("image_picker_image_subtitle_" + image->id, *subtitle);
                addRowClass(*line, "picker-subtitle", rowSheet_);
                texts->pack_start(*line, false, false);
            }
            item->pack_start(*texts, true, true);
            item->pack_end(*classedIcon("image", 18, "picker-image-icon", rowSheet_), false, false);
            row.body->pack_start(*item, false, false);
            row.ticks[image->id] = tick;
        }
    }
    // The body itself keeps no_show_all, so its own visibility stays the row's.
    for (auto* child : row.body->get_children()) child->show_all();
}

void AssessmentImagePickerDialog::toggleImage(const vondi::AssessmentImagePtr& image) {
    selected_.toggle(image);
    selectionChanged();
}

void AssessmentImagePickerDialog::selectionChanged() {
    const std::size_t n = selected_.size();
    count_->set_text(pickedCountText(n));
    attachLabel_->set_text(attachButtonText(n));
    attach_->set_sensitive(n > 0);
}

void AssessmentImagePickerDialog::finish(PickedImagesResult result) {
    if (auto close = std::exchange(close_, nullptr)) close(std::move(result));
}

engine::Future<PickedImagesResult> AssessmentImagePickerDialog::show(Gtk::Widget& opener, engine::Ref ref,
                                                                     std::string assessmentId,
                                                                     ImageObjectIds excludedObjectIds) {
    auto* dialog =
        Gtk::manage(new AssessmentImagePickerDialog(std::move(ref), std::move(assessmentId), std::move(excludedObjectIds)));
    detail::styleDialogCard(opener, *dialog, 16);
    engine::ui::OverlayEntryOptions options;
    options.name = "image_picker_dialog_frame";
    auto chosen = co_await openEntryDialog<std::vector<vondi::AssessmentImagePtr>>(
        opener, *dialog, options, [dialog](EntryClose<std::vector<vondi::AssessmentImagePtr>> close) {
            dialog->close_ = [close](PickedImagesResult result) { close(std::move(result)); };
        });
    co_return chosen;
}

}  // namespace quillory
