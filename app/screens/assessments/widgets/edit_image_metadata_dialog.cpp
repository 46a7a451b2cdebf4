#include "app/screens/assessments/widgets/edit_image_metadata_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/api/assessment_images_api.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

namespace quillory {
namespace {

constexpr int kPreviewHeight = 160;
constexpr int kDescriptionLineHeight = 20;

Gtk::Label* textLabel(const std::string& name, const std::string& text, const std::string& css = {}) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_text(text);
    label->set_xalign(0);
    if (!css.empty()) vondi::setOwnStylesheet(*label, "metadata-text", "label { " + css + " }");
    return label;
}

Gtk::Widget* icon(const char* name, int size, vondi::Argb colour) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(colour) + "; }");
    return glyph;
}

// A filled field: a label over a box with a leading icon and the input.
Gtk::Box* filledField(const std::string& name, const std::string& label, const char* leading, Gtk::Widget& input,
                      const vondi::ColorScheme& scheme, bool iconAtTop = false) {
    auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    field->set_name(name + "_field");
    field->pack_start(*textLabel(name + "_label", label, "font-size: 12px;"), false, false);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    vondi::setOwnStylesheet(*row, "metadata-filled",
                            "box { padding: 6px 10px; border-radius: 8px; background-color: " +
                                vondi::cssColor(scheme.surfaceContainerHighest) + "; }");
    auto* glyph = icon(leading, 18, scheme.onSurfaceVariant);
    glyph->set_valign(iconAtTop ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER);
    row->pack_start(*glyph, false, false);
    row->pack_start(input, true, true);
    field->pack_start(*row, false, false);
    return field;
}

std::string trimmedText(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }

}  // namespace

const std::vector<std::string>& imageLocationSuggestions() {
    static const std::vector<std::string> names = {
        "Living Room", "Master Bedroom", "Bedroom",        "Kitchen",       "Bathroom", "Toilet",
        "Dining Room", "Entry",          "Lounge",         "Office",        "Master Ensuite",
        "Laundry",     "Garage",         "Walk-in Wardrobe", "Walk-in Pantry", "Rumpus Room",
        "Driveway",    "Patio",          "Deck",           "Sun Room",      "Stairwell", "General",
        "Other"};
    return names;
}

std::vector<std::string> locationSuggestionsFor(std::string_view typed) {
    if (typed.empty()) return imageLocationSuggestions();
    const std::string needle = vondi::lowerCaseForMatching(typed);
    std::vector<std::string> out;
    for (const auto& name : imageLocationSuggestions())
        if (vondi::lowerCaseForMatching(name).find(needle) != std::string::npos) out.push_back(name);
    return out;
}

std::optional<std::string> imageNameError(std::string_view name) {
    const std::string trimmed = trimmedText(name);
    if (g_utf8_strlen(trimmed.data(), static_cast<gssize>(trimmed.size())) > kImageNameMaxLength)
        return std::string("Name must be 100 characters or less");
    return std::nullopt;
}

vondi::Json imageMetadataBody(std::string_view name, std::string_view description, std::string_view location) {
    auto value = [](std::string_view text) {
        const std::string trimmed = trimmedText(text);
        return trimmed.empty() ? vondi::Json(nullptr) : vondi::Json(trimmed);
    };
    return vondi::Json::object({{"name", value(name)}, {"description", value(description)}, {"location", value(location)}});
}

EditImageMetadataDialog::EditImageMetadataDialog(engine::Ref ref, vondi::AssessmentImagePtr image, ImageUpdated onUpdated)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), image_(std::move(image)), onUpdated_(std::move(onUpdated)) {
    set_name("image_metadata_dialog");
    build();
}

EditImageMetadataDialog::~EditImageMetadataDialog() = default;

void EditImageMetadataDialog::build() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    set_size_request(460, -1);

    auto* title = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    auto* badge = Gtk::manage(new Gtk::Box());
    vondi::setOwnStylesheet(*badge, "metadata-badge",
                            "box { padding: 6px; border-radius: 8px; background-color: " +
                                vondi::cssColor(scheme.primaryContainer) + "; }");
    badge->pack_start(*icon("edit_note", 20, scheme.primary), false, false);
    title->pack_start(*badge, false, false);
    title->pack_start(*textLabel("image_metadata_title", "Edit Image Metadata", "font-size: 20px; font-weight: 600;"),
                      false, false);
    pack_start(*title, false, false);

    if (auto* preview = buildPreview()) pack_start(*preview, false, false);

    name_ = Gtk::manage(new Gtk::Entry());
    name_->set_name("image_metadata_name");
    name_->set_placeholder_text("Enter a descriptive name for this image");
    name_->set_has_frame(false);
    // A longer stored name is kept whole, so that saving can refuse it; typing stops at the limit.
    const Glib::ustring storedName = image_->name.value_or("");
    name_->set_max_length(std::max<int>(kImageNameMaxLength, static_cast<int>(storedName.length())));
    name_->set_text(storedName);
    auto* nameField = filledField("image_metadata_name", "Name", "label", *name_, scheme);
    auto* nameFoot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    nameError_ = textLabel("image_metadata_name_error", "", "font-size: 12px; color: " + vondi::cssColor(scheme.error) + ";");
    nameError_->set_no_show_all(true);
    nameFoot->pack_start(*nameError_, true, true);
    nameCounter_ = textLabel("image_metadata_name_counter", "", "font-size: 12px;");
    nameCounter_->set_xalign(1);
    nameFoot->pack_end(*nameCounter_, false, false);
    nameField->pack_start(*nameFoot, false, false);
    auto countName = [this] {
        if (name_->get_text().length() <= static_cast<Glib::ustring::size_type>(kImageNameMaxLength))
            name_->set_max_length(kImageNameMaxLength);
        nameCounter_->set_text(std::to_string(name_->get_text().length()) + "/" + std::to_string(kImageNameMaxLength));
    };
    countName();
    name_->signal_changed().connect(countName);
    pack_start(*nameField, false, false);

    pack_start(*buildLocationField(), false, false);

    description_ = Gtk::manage(new Gtk::TextView());
    description_->set_name("image_metadata_description");
    description_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    description_->get_buffer()->set_text(image_->description.value_or(""));
    description_->set_tooltip_text("What do you want to do");
    auto* descriptionScroll = Gtk::manage(new Gtk::ScrolledWindow());
    descriptionScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Four lines at first, growing to six before it scrolls.
    descriptionScroll->set_min_content_height(4 * kDescriptionLineHeight);
    descriptionScroll->set_max_content_height(6 * kDescriptionLineHeight);
    descriptionScroll->set_propagate_natural_height(true);
    descriptionScroll->add(*description_);
    pack_start(*filledField("image_metadata_description", "Describe the task", "description", *descriptionScroll, scheme,
                            true),
               false, false);
    for (Gtk::Widget* other : {static_cast<Gtk::Widget*>(name_), static_cast<Gtk::Widget*>(description_)})
        other->signal_focus_in_event().connect([this](GdkEventFocus*) {
            showSuggestions(false);
            return false;
        });

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    cancel_ = Gtk::manage(new Gtk::Button("Cancel"));
    cancel_->set_name("image_metadata_cancel");
    cancel_->set_relief(Gtk::RELIEF_NONE);
    save_ = Gtk::manage(new Gtk::Button());
    save_->set_name("image_metadata_save");
    save_->get_style_context()->add_class("suggested-action");
    auto* saveBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    content->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("save", 16))), false, false);
    content->pack_start(*textLabel("image_metadata_save_label", "Save Changes"), false, false);
    saveContent_ = content;
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("image_metadata_saving");
    spinner->set_size_request(16, 16);
    vondi::setOwnStylesheet(*spinner, "metadata-spinner", "spinner { color: " + vondi::cssColor(scheme.onPrimary) + "; }");
    spinner->set_no_show_all(true);
    saveSpinner_ = spinner;
    saveBox->pack_start(*content, false, false);
    saveBox->pack_start(*spinner, false, false);
    save_->add(*saveBox);
    actions->pack_start(*cancel_, false, false);
    actions->pack_start(*save_, false, false);
    pack_start(*actions, false, false);

    cancel_->signal_clicked().connect([this] {
        if (!isSaving_) close();
    });
    save_->signal_clicked().connect([this] {
        if (!isSaving_) spawn(submit());
    });
    show_all();
    showSuggestions(false);
}

Gtk::Widget* EditImageMetadataDialog::buildPreview() {
    if (!image_->image || !image_->image->url || image_->image->url->empty()) return nullptr;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("image_metadata_preview");
    frame->set_size_request(-1, kPreviewHeight);
    vondi::setOwnStylesheet(*frame, "metadata-preview",
                            "box { border-radius: 12px; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) + "; }");
    auto shownOn = [highest = scheme.surfaceContainerHighest](const char* glyph, vondi::Argb colour) {
        return [highest, glyph, colour] {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            vondi::setOwnStylesheet(*box, "metadata-preview-fill",
                                    "box { border-radius: 12px; background-color: " + vondi::cssColor(highest) + "; }");
            auto* mark = icon(glyph, 40, colour);
            mark->set_vexpand(true);
            box->pack_start(*mark, true, true);
            return static_cast<Gtk::Widget*>(box);
        };
    };
    vondi::CachedS3ImageParams params;
    params.s3Object = image_->image;
    params.height = kPreviewHeight;
    params.fit = vondi::ImageFit::cover;
    params.borderRadius = vondi::CornerRadius::all(12);
    params.placeholder = shownOn("image", scheme.outline);
    params.errorView = shownOn("broken_image", scheme.error);
    auto* photo = Gtk::manage(new vondi::CachedS3Image(std::move(params)));
    photo->set_name("image_metadata_preview_photo");
    frame->pack_start(*photo, true, true);
    return frame;
}

Gtk::Widget* EditImageMetadataDialog::buildLocationField() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    location_ = Gtk::manage(new Gtk::Entry());
    location_->set_name("image_metadata_location");
    location_->set_placeholder_text("Enter or select location");
    location_->set_has_frame(false);
    location_->set_text(image_->location.value_or(""));
    location_->set_max_length(kImageLocationMaxLength);
    auto* field = filledField("image_metadata_location", "Location", "location_on", *location_, scheme);

    suggestions_ = Gtk::manage(new Gtk::ListBox());
    suggestions_->set_name("image_metadata_location_suggestions");
    suggestions_->set_selection_mode(Gtk::SELECTION_SINGLE);
    suggestions_->set_activate_on_single_click(true);
    suggestions_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index >= 0 && index < static_cast<int>(shownSuggestions_.size())) pickSuggestion(shownSuggestions_[index]);
    });
    suggestionsFrame_ = Gtk::manage(new Gtk::ScrolledWindow());
    suggestionsFrame_->set_name("image_metadata_location_popover");
    suggestionsFrame_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    suggestionsFrame_->set_max_content_height(200);
    suggestionsFrame_->set_propagate_natural_height(true);
    suggestionsFrame_->set_halign(Gtk::ALIGN_START);
    suggestionsFrame_->set_size_request(260, -1);
    vondi::setOwnStylesheet(*suggestionsFrame_, "metadata-suggestions",
                            "scrolledwindow { border-radius: 8px; border: 1px solid " +
                                vondi::cssColor(scheme.outlineVariant) + "; background-color: " +
                                vondi::cssColor(scheme.surfaceContainer) + "; }");
    suggestionsFrame_->add(*suggestions_);
    field->pack_start(*suggestionsFrame_, false, false);

    location_->signal_changed().connect([this] {
        refreshSuggestions();
        showSuggestions(!shownSuggestions_.empty());
    });
    location_->signal_focus_in_event().connect([this](GdkEventFocus*) {
        refreshSuggestions();
        showSuggestions(!shownSuggestions_.empty());
        return false;
    });
    location_->signal_activate().connect([this] {
        if (!suggestionsFrame_->get_visible()) return;
        if (auto* row = suggestions_->get_selected_row()) {
            const int index = row->get_index();
            if (index >= 0 && index < static_cast<int>(shownSuggestions_.size())) pickSuggestion(shownSuggestions_[index]);
        }
    });
    location_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (!suggestionsFrame_->get_visible()) return false;
            if (event->keyval == GDK_KEY_Down) return moveHighlight(1), true;
            if (event->keyval == GDK_KEY_Up) return moveHighlight(-1), true;
            if (event->keyval == GDK_KEY_Escape) return showSuggestions(false), true;
            return false;
        },
        false);
    refreshSuggestions();
    return field;
}

void EditImageMetadataDialog::refreshSuggestions() {
    const auto names = locationSuggestionsFor(location_->get_text().raw());
    if (names == shownSuggestions_ && !suggestions_->get_children().empty()) return;
    shownSuggestions_ = names;
    for (auto* child : suggestions_->get_children()) {
        suggestions_->remove(*child);
        delete child;
    }
    for (const auto& name : shownSuggestions_) {
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("image_metadata_suggestion_" + name);
        auto* text = textLabel("image_metadata_suggestion_text_" + name, name);
        vondi::setOwnStylesheet(*text, "metadata-suggestion", "label { padding: 6px 10px; }");
        row->add(*text);
        suggestions_->append(*row);
    }
    suggestions_->show_all();
    // The first row is the one Enter takes.
    if (auto* first = suggestions_->get_row_at_index(0)) suggestions_->select_row(*first);
}

void EditImageMetadataDialog::showSuggestions(bool shown) {
    suggestionsFrame_->set_visible(shown);
}

void EditImageMetadataDialog::moveHighlight(int step) {
    const int count = static_cast<int>(shownSuggestions_.size());
    if (count == 0) return;
    auto* selected = suggestions_->get_selected_row();
    int index = selected ? selected->get_index() + step : 0;
    index = std::clamp(index, 0, count - 1);
    if (auto* row = suggestions_->get_row_at_index(index)) suggestions_->select_row(*row);
}

void EditImageMetadataDialog::pickSuggestion(const std::string& name) {
    location_->set_text(name);
    location_->set_position(-1);
    showSuggestions(false);
}

void EditImageMetadataDialog::setSaving(bool saving) {
    isSaving_ = saving;
    cancel_->set_sensitive(!saving);
    save_->set_sensitive(!saving);
    saveContent_->set_visible(!saving);
    saveSpinner_->set_visible(saving);
    if (auto* spinner = dynamic_cast<Gtk::Spinner*>(saveSpinner_)) saving ? spinner->start() : spinner->stop();
}

engine::Future<void> EditImageMetadataDialog::submit() {
    if (auto error = imageNameError(name_->get_text().raw())) {
        nameError_->set_text(*error);
        nameError_->show();
        co_return;
    }
    nameError_->hide();
    setSaving(true);
    vondi::Json body = imageMetadataBody(name_->get_text().raw(), description_->get_buffer()->get_text().raw(),
                                         location_->get_text().raw());
    vondi::AssessmentImagePtr updated;
    std::exception_ptr failure;
    try {
        auto http = co_await ref().read(vondi::httpClientProvider.future());
        updated = co_await AssessmentImagesApi(http).update(image_->id, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed meanwhile, the task does not come back here: nothing reaches the host.
    if (failure) {
        setSaving(false);
        BuildContextExtensions::showErrorToast(*this, "Failed to update metadata: " + vondi::errorText(failure));
        co_return;
    }
    BuildContextExtensions::showSuccessToast(*this, "Image metadata updated successfully");
    auto onUpdated = onUpdated_;
    close();
    if (onUpdated) onUpdated(updated);
}

void EditImageMetadataDialog::close() {
    if (auto close = std::exchange(close_, nullptr)) close();
}

engine::Future<void> EditImageMetadataDialog::show(Gtk::Widget& opener, engine::Ref ref, vondi::AssessmentImagePtr image,
                                                   ImageUpdated onUpdated) {
    if (!image) co_return;
    auto* dialog = Gtk::manage(new EditImageMetadataDialog(std::move(ref), std::move(image), std::move(onUpdated)));
    detail::styleDialogCard(opener, *dialog, 24);
    engine::ui::OverlayEntryOptions options;
    options.name = "image_metadata_dialog_frame";
    co_await openEntryDialog<bool>(opener, *dialog, options, [dialog](EntryClose<bool> close) {
        dialog->close_ = [close] { close(true); };
    });
}

}  // namespace quillory
