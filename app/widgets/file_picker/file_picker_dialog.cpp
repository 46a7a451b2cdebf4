/*
 * Shows a modal picker that walks from folders to files and answers with the ticked files, or with
 * none when it is closed. Three fields (the path folder, the assessments flag and the assessment
 * subfolder) decide the level; each navigation step changes them, clears the selection and calls
 * showLevel. That method swaps the provider being listened to, and its values fill the body with a
 * list, a message or a spinner. Ticks live in selectedKeys_ and rows merely mirror them, so rows
 * can be rebuilt freely. Listening starts on mount, not in the constructor.
 */
#include "app/widgets/file_picker/file_picker_dialog.h"

#include "app/services/providers/assessment_files_providers.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_type_utils.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr char32_t kPickerBackIcon = 57416;
constexpr char32_t kPickerCloseIcon = 57778;
constexpr char32_t kPickerFolderIcon = 57559;
constexpr char32_t kPickerChevronIcon = 57455;
constexpr char32_t kPickerDocumentIcon = 57536;

// Long names are cut with an ellipsis on a single line so that they cannot widen the dialog.
// Markup is off because folder and file names may contain characters such as & or <. An empty key
// leaves the label without a test key.
Gtk::Label* pickerLabel(const std::string& text, const std::string& key) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    if (!key.empty()) engine::ui::setTestKey(*label, key);
    return label;
}

// Cairo wants channels from 0 to 1, hence the division: 51 becomes 0.2. The rectangle starts at
// the origin of the context it is given.
void paintRect(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb c, double w, double h) {
    cr->set_source_rgba(vondi::redOf(c) / 255.0, vondi::greenOf(c) / 255.0, vondi::blueOf(c) / 255.0,
                        vondi::alphaOf(c) / 255.0);
    cr->rectangle(0, 0, w, h);
    cr->fill();
}

// A row the whole of which takes a primary tap.
class PickerRow : public Gtk::EventBox {
public:
    // Folder and file rows share this class. The row has no visible window of its own, so it
    // paints its background itself in on_draw.
    explicit PickerRow(std::function<void()> onTap) : onTap_(std::move(onTap)) {
        set_visible_window(false);
        set_app_paintable(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        // The gesture must be kept in tap_: GTK does not own it on the widget's behalf, and taps
        // would stop once the last reference went.
        tap_ = Gtk::GestureMultiPress::create(*this);
        tap_->set_button(GDK_BUTTON_PRIMARY);
        tap_->signal_released().connect([this](int, double, double) {
            if (onTap_) onTap_();
        });
    }
    void setFill(vondi::Argb fill) {
        // Refreshing a row whose tick has not changed costs no redraw.
        if (fill == fill_) return;
        fill_ = fill;
        queue_draw();
    }

    // Set on file rows only, as are check and name; folder rows leave them empty or null, so users
    // of these fields have to test the pointers.
    std::string id;
    Gtk::CheckButton* check = nullptr;
    Gtk::Label* name = nullptr;
    // True while the code itself sets the check button, so that its toggled handler can tell this
    // from a click by the user.
    bool syncing = false;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The fill goes down before the base class draws the children, otherwise it would cover
        // the text and icons.
        if (fill_ != vondi::kTransparent) paintRect(cr, fill_, get_allocated_width(), get_allocated_height());
        return Gtk::EventBox::on_draw(cr);
    }

private:
    std::function<void()> onTap_;
    Glib::RefPtr<Gtk::GestureMultiPress> tap_;
    vondi::Argb fill_ = vondi::kTransparent;
};

Gtk::Box* rowBox() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(10);
    row->set_margin_bottom(10);
    return row;
}

vondi::Argb selectedFill(const vondi::ColorScheme& scheme) { return vondi::withOpacity(scheme.primaryContainer, 0.2); }

}  // namespace

engine::Future<std::optional<PickedFiles>> FilePickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                  std::optional<std::string> startInFolder) {
    return vondi::showOverlayDialog<PickedFiles>(
        context,
        [&](std::function<void(std::optional<PickedFiles>)> complete) -> Gtk::Widget* {
            auto* dialog = Gtk::manage(new FilePickerDialog(ref, startInFolder, std::move(complete)));
            // At most 500 wide and 70 % of the window high.
            const auto* top = context.get_toplevel();
            const int width = top ? top->get_allocated_width() : 0;
            const int height = top ? top->get_allocated_height() : 0;
            // In a 1280 by 800 window this gives 500 by 560; a window 400 wide gives 352. The
            // lower limits of 280 and 240 also cover the case without a toplevel, where both sizes
            // are 0.
            dialog->set_size_request(std::min(500, std::max(280, width - 48)), std::max(240, height * 7 / 10));
            dialog->show_all();
            return dialog;
        },
        {.name = "file_picker"});
}

FilePickerDialog::FilePickerDialog(engine::Ref ref, std::optional<std::string> startInFolder, Complete complete)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), complete_(std::move(complete)) {
    set_name("file_picker_dialog");
    if (startInFolder) {
        // A start folder of blanks only is ignored and the picker opens at the top level.
        // Otherwise the trimmed name becomes the label, which is also what folderFilesProvider is
        // asked for.
        const std::string trimmed(vondi::trimWhitespace(*startInFolder));
        if (!trimmed.empty()) currentFolder_ = vondi::FolderItem{.label = trimmed};
    }
    const auto& theme = vondi::appThemeOf(*this);
    auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 0));
    card->setLook({.fill = theme.colorScheme.surfaceContainerHigh, .radius = 28});
    pack_start(*card, true, true);
    header_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    header_->set_margin_start(16);
    header_->set_margin_end(16);
    header_->set_margin_top(12);
    header_->set_margin_bottom(12);
    card->pack_start(*header_, false, false);
    card->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body_->set_name("picker_body");
    body_->set_vexpand(true);
    card->pack_start(*body_, true, true);
    card->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_margin_start(16);
    bar->set_margin_end(16);
    bar->set_margin_top(12);
    bar->set_margin_bottom(12);
    bar->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("picker_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this] { close(); });
    bar->pack_start(*cancel, false, false);
    select_ = Gtk::manage(new Gtk::Button());
    select_->set_name("picker_select");
    select_->get_style_context()->add_class("suggested-action");
    selectLabel_ = Gtk::manage(new Gtk::Label("Select"));
    selectLabel_->set_name("picker_select_label");
    select_->add(*selectLabel_);
    select_->signal_clicked().connect([this] { confirmSelection(); });
    bar->pack_start(*select_, false, false);
    card->pack_start(*bar, false, false);
    // Header and action bar depend only on the fields set above, so they can be filled now; the
    // body stays empty until onMount.
    showHeader();
    showActionBar();
}

FilePickerDialog::~FilePickerDialog() = default;

// The first showLevel waits for the mount because it starts listening to a provider.
void FilePickerDialog::onMount() { showLevel(); }

// The subfolder is tested before the container flag, which stays true inside a subfolder. In a
// subfolder labelled "Roof" the result is "Assessments / Roof"; at the top level there is no name
// and the header leaves out its second line.
std::optional<std::string> FilePickerDialog::currentLocationName() const {
    if (assessmentFolder_) return "Assessments / " + assessmentFolder_->label;
    if (inAssessmentsContainer_) return std::string("Assessments");
    if (currentFolder_) return currentFolder_->label;
    return std::nullopt;
}

// Files are tested first for the same reason: inside an assessment subfolder the container flag is
// still set and would otherwise win.
FilePickerDialog::Level FilePickerDialog::level() const {
    if (isViewingFiles()) return Level::files;
    if (inAssessmentsContainer_) return Level::container;
    return Level::top;
}

// Rebuilds the whole header, because the back button and the location line come and go with the
// level. It must therefore run again after any change to the folder fields.
void FilePickerDialog::showHeader() {
    for (auto* child : header_->get_children()) delete child;
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto iconButton = [&](char32_t icon, const char* tooltip, const char* name) {
        auto* button = Gtk::manage(new vondi::DocFlatButton());
        button->set_name(name);
        button->set_tooltip_text(tooltip);
        button->set_size_request(32, 32);
        button->set_valign(Gtk::ALIGN_CENTER);
        auto* glyph = vondi::docIcon(icon, 18, scheme.onSurface);
        glyph->set_halign(Gtk::ALIGN_CENTER);
        button->add(*glyph);
        return button;
    };
    if (isInFolder()) {
        auto* back = iconButton(kPickerBackIcon, "Back", "picker_back");
        back->set_margin_end(4);
        back->signal_clicked().connect([this] { goBack(); });
        header_->pack_start(*back, false, false);
    }
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* title = pickerLabel("Select Files", "picker_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium.withWeight(600), scheme.onSurface);
    column->pack_start(*title, false, false);
    if (auto location = currentLocationName()) {
        auto* line = pickerLabel(*location, "picker_location");
        vondi::setLabelTextStyle(*line, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        column->pack_start(*line, false, false);
    }
    header_->pack_start(*column, true, true);
    auto* closeButton = iconButton(kPickerCloseIcon, "Close", "picker_close");
    closeButton->signal_clicked().connect([this] { close(); });
    header_->pack_start(*closeButton, false, false);
    header_->show_all();
}

// Must be called after each change to the selection or the level. Three ticked files give "Select
// (3)"; with none the label is plain "Select" and the button is disabled.
void FilePickerDialog::showActionBar() {
    const auto n = selectedKeys_.size();
    selectLabel_->set_text(n == 0 ? std::string("Select") : "Select (" + std::to_string(n) + ")");
    select_->set_sensitive(n > 0 && isViewingFiles());
}

// Replaces whatever the body shows; null leaves it empty. The new widget has to be managed, as the
// body box takes it over.
void FilePickerDialog::setBody(Gtk::Widget* body) {
    if (bodyChild_) {
        body_->remove(*bodyChild_);
        // Destruction is put off because this can run from a tap on a row inside the old body,
        // whose handler has not returned yet.
        engine::ui::destroyOnIdle(*bodyChild_);
    }
    // list_ points into the body just removed. Clearing it here makes showFolders and showFiles
    // build a new list, and it is why they set list_ only after calling setBody.
    list_ = nullptr;
    bodyChild_ = body;
    if (body) {
        body_->pack_start(*body, true, true);
        body->show_all();
    }
}

// A reload keeps the level's list (and its rows) until the new value comes.
void FilePickerDialog::keepListOrSpin() {
    // A message also leaves list_ null, so loading again after an error shows the spinner in its
    // place.
    if (!list_) showSpinner();
}

// The one way to enter a level. The folder fields and the selection must be settled before the
// call, since the header, the action bar and the choice of provider are all read from them here.
void FilePickerDialog::showLevel() {
    ++generation_;
    // Ends the old listening before anything else is shown, so a late value of the previous level
    // cannot fill the new one.
    watching_.close();
    setBody(nullptr);
    showHeader();
    showActionBar();
    switch (level()) {
        case Level::top:
            watching_ = listen(
                foldersProvider,
                [this](const engine::AsyncValue<std::vector<vondi::FolderItem>>& value) {
                    // An error counts only once loading has ended; during a retry the code goes on
                    // to the value or the spinner. The icon 0 means that the message has none.
                    if (value.hasError() && !value.isLoading()) return showMessage("Failed to load folders", true, 0);
                    // No value yet is different from an empty one: the first waits, the second
                    // gets its own message below.
                    if (!value.hasValue()) return keepListOrSpin();
                    if (value.value().empty()) return showMessage("No folders found", false, kPickerFolderIcon);
                    showFolders(value.value());
                },
                {.fireImmediately = true});
            break;
        case Level::container:
            watching_ = listen(
                assessmentSubFoldersProvider,
                [this](const engine::AsyncValue<std::vector<vondi::FolderItem>>& value) {
                    if (value.hasError() && !value.isLoading()) return showMessage("Failed to load assessments", true, 0);
                    if (!value.hasValue()) return keepListOrSpin();
                    if (value.value().empty()) return showMessage("No assessment files found", false, kPickerFolderIcon);
                    showFolders(value.value());
                },
                {.fireImmediately = true});
            break;
        case Level::files: {
            // Both file providers deliver the same type, so one handler serves path folders and
            // assessment subfolders.
            auto onFiles = [this](const engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>>& value) {
                if (value.hasError() && !value.isLoading()) return showMessage("Failed to load files", true, 0);
                if (!value.hasValue()) return keepListOrSpin();
                if (value.value().empty()) return showMessage("No files in this folder", false, kPickerDocumentIcon);
                showFiles(value.value());
            };
            // The path folder takes precedence.
            if (currentFolder_) {
                watching_ = listen(folderFilesProvider(currentFolder_->label), onFiles, {.fireImmediately = true});
            } else {
                // At this level without a path folder, assessmentFolder_ must be set, as it is
                // dereferenced here.
                watching_ = listen(assessmentFolderFilesProvider(assessmentFolder_->assessmentId.value_or("")), onFiles,
                                   {.fireImmediately = true});
            }
            break;
        }
    }
}

void FilePickerDialog::showSpinner() {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("picker_spinner");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    setBody(spinner);
}

// Takes the place of a list as well, so the next value with rows builds its list anew. An icon of
// 0 leaves the text alone in the column.
void FilePickerDialog::showMessage(const std::string& text, bool error, char32_t icon) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    if (icon) {
        auto* glyph = vondi::docIcon(icon, 40, vondi::withOpacity(scheme.onSurfaceVariant, 0.4));
        glyph->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*glyph, false, false);
    }
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name("picker_message");
    label->set_justify(Gtk::JUSTIFY_CENTER);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, error ? scheme.error : scheme.onSurfaceVariant);
    column->pack_start(*label, false, false);
    setBody(column);
}

// Sorts by date, newest first, then drops repeated keys. folders_ and the keys given to the list
// must match position by position, because folderRow looks a row up by its index. Keys a, b, a
// leave a and b, with folders 0 and 1.
void FilePickerDialog::showFolders(const std::vector<vondi::FolderItem>& folders) {
    folders_ = vondi::sortFolderItems(folders, vondi::FilesSortField::date, vondi::SortDirection::descending);
    std::vector<std::string> keys;
    for (const auto& folder : folders_) keys.push_back(folder.selectionKey());
    // Keys once each: a later folder of the same key is left out.
    std::vector<std::string> unique;
    std::vector<vondi::FolderItem> kept;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // insert reports false for a key already seen, so the first folder in sorted order is the
        // one kept.
        if (!seen.insert(keys[i]).second) continue;
        unique.push_back(keys[i]);
        kept.push_back(folders_[i]);
    }
    folders_ = std::move(kept);
    // An existing list is kept and only gets new rows, so a reload does not tear down the
    // scroller.
    if (!list_) {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_margin_top(8);
        scroller->set_margin_bottom(8);
        auto* list = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t i) { return folderRow(i); },
                                                            {.estimatedRowHeight = 60}));
        list->set_name("picker_folders");
        scroller->add(*list);
        // Has to come before list_ is set, because setBody clears that pointer.
        setBody(scroller);
        list_ = list;
    }
    // Comes last: the row builder reads folders_, which must already hold the new folders.
    list_->setRows(unique);
}

Gtk::Widget* FilePickerDialog::folderRow(std::size_t index) {
    // A copy, because the tap handler keeps it and a reload replaces folders_ underneath the row.
    const auto folder = folders_.at(index);
    // Fixed when the row is built. That holds for the row's lifetime, since changing level
    // discards the list.
    const bool container = level() == Level::container;
    auto* row = Gtk::manage(new PickerRow([this, folder, container] {
        if (container) {
            openAssessmentSubFolder(folder);
        } else {
            openFolder(folder);
        }
    }));
    engine::ui::setTestKey(*row, "picker_folder_" + folder.label);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* box = rowBox();
    box->pack_start(*Gtk::manage(new vondi::FileIconBadge(kPickerFolderIcon, scheme.primary, 36)), false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_margin_start(12);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* name = pickerLabel(folder.label, "picker_folder_name");
    vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium.withWeight(500), scheme.onSurface);
    column->pack_start(*name, false, false);
    auto* count = pickerLabel(fileCountText(folder.itemCount), "picker_folder_count");
    vondi::setLabelTextStyle(*count, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    column->pack_start(*count, false, false);
    box->pack_start(*column, true, true);
    auto* chevron = vondi::docIcon(kPickerChevronIcon, 16, scheme.onSurfaceVariant);
    chevron->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*chevron, false, false);
    row->add(*box);
    row->show_all();
    return row;
}

// Keeps files_ and the keys in step in the same way as showFolders does for folders, skipping null
// entries and repeated ids. Ticks are not touched, so a reload of the same folder keeps the
// selection.
void FilePickerDialog::showFiles(const std::vector<vondi::AssessmentFilePtr>& files) {
    files_.clear();
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const auto& file : sortAssessmentFiles(files)) {
        if (!file || !seen.insert(file->id).second) continue;
        files_.push_back(file);
        keys.push_back(file->id);
    }
    if (!list_) {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_margin_top(8);
        scroller->set_margin_bottom(8);
        auto* list = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t i) { return fileRow(i); },
                                                            {.estimatedRowHeight = 60}));
        list->set_name("picker_files");
        // A file row changes in place when its tick or name changes, so this list gets an updater
        // as well; folder rows have no such state.
        list->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateFileRow(widget, index); });
        scroller->add(*list);
        setBody(scroller);
        list_ = list;
    }
    list_->setRows(keys);
}

Gtk::Widget* FilePickerDialog::fileRow(std::size_t index) {
    const auto& file = *files_.at(index);
    // The handlers keep the id and not the index or the file, as both can change with a reload
    // while the row lives on.
    const std::string id = file.id;
    auto* row = Gtk::manage(new PickerRow([this, id] { toggleKey(id); }));
    row->id = id;
    engine::ui::setTestKey(*row, "picker_file_" + id);
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    // Read from the selection, so a row that is built again comes back with its tick.
    const bool ticked = selectedKeys_.count(id) > 0;
    auto* box = rowBox();
    auto* check = Gtk::manage(new Gtk::CheckButton());
    engine::ui::setTestKey(*check, "picker_check_" + id);
    check->set_valign(Gtk::ALIGN_CENTER);
    // Set before the handler is connected; the other way round, building a ticked row would toggle
    // its file off again.
    check->set_active(ticked);
    check->signal_toggled().connect([this, row, id] {
        // Lets clicks through and ignores changes made by updateFileRow.
        if (!row->syncing) toggleKey(id);
    });
    row->check = check;
    box->pack_start(*check, false, false);
    // A record without a stored object is judged by its name alone.
    const auto type = vondi::FileTypeUtils::detect(file.name, file.file ? file.file->contentType : std::nullopt,
                                                   file.file ? std::optional<std::string>(file.file->key) : std::nullopt);
    auto* badge = Gtk::manage(new vondi::FileIconBadge(vondi::supportedFileTypeGlyph(type),
                                                       vondi::supportedFileTypeTint(type), 36));
    engine::ui::setTestKey(*badge, "picker_badge_" + id);
    badge->set_margin_start(8);
    box->pack_start(*badge, false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_margin_start(12);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* name = pickerLabel(file.name.value_or("Unnamed file"), "picker_file_name_" + id);
    vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium.withWeight(ticked ? 600 : 500), scheme.onSurface);
    row->name = name;
    column->pack_start(*name, false, false);
    auto* sub = pickerLabel(subtitle(file), "picker_subtitle_" + id);
    vondi::setLabelTextStyle(*sub, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    column->pack_start(*sub, false, false);
    box->pack_start(*column, true, true);
    row->add(*box);
    // Tick, fill and the heavier name all express the same state; updateFileRow has to keep the
    // three together.
    row->setFill(ticked ? selectedFill(scheme) : vondi::kTransparent);
    row->show_all();
    return row;
}

// Brings a built row in line with the selection and the current file. The tick goes by the row's
// own id, the name by the index, so the index passed in must belong to that same row.
void FilePickerDialog::updateFileRow(Gtk::Widget& widget, std::size_t index) {
    auto* row = dynamic_cast<PickerRow*>(&widget);
    // Ignores widgets of another type and indexes beyond the current files.
    if (!row || index >= files_.size()) return;
    const bool ticked = selectedKeys_.count(row->id) > 0;
    // Without this guard set_active would fire toggled and undo the choice: a tap adds the id, the
    // box is ticked, the handler calls toggleKey again and the id is erased.
    row->syncing = true;
    // After a click on the box itself the two already agree, so nothing is set.
    if (row->check && row->check->get_active() != ticked) row->check->set_active(ticked);
    row->syncing = false;
    const auto& theme = vondi::appThemeOf(*this);
    row->setFill(ticked ? selectedFill(theme.colorScheme) : vondi::kTransparent);
    if (row->name) {
        const auto& file = *files_[index];
        row->name->set_text(file.name.value_or("Unnamed file"));
        vondi::setLabelTextStyle(*row->name, theme.textTheme.bodyMedium.withWeight(ticked ? 600 : 500),
                                 theme.colorScheme.onSurface);
    }
}

// Only 1 takes the singular: "0 files", "1 file", "2 files".
std::string FilePickerDialog::fileCountText(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

// Joins size and creation time with a middle dot. The dot appears only when both are known; with
// neither the text is empty.
std::string FilePickerDialog::subtitle(const vondi::AssessmentFile& file) {
    std::string text;
    if (file.file && file.file->size) text = vondi::BaseUploadService::formatFileSize(*file.file->size);
    if (file.createdAt) {
        if (!text.empty()) text += "  \u00b7  ";
        text += vondi::formatMonthDayYearTime24(*file.createdAt);
    }
    return text;
}

void FilePickerDialog::openFolder(const vondi::FolderItem& folder) {
    // The container is no path folder: it sets a flag and clears both folder fields, which puts
    // level() at the container. Any other folder is stored and leads straight to its files.
    if (folder.isContainer) {
        inAssessmentsContainer_ = true;
        assessmentFolder_.reset();
        currentFolder_.reset();
    } else {
        currentFolder_ = folder;
    }
    // Ticks belong to the folder being left, and confirmSelection looks only in the current one.
    // They are cleared before showLevel so that the button's count is right.
    selectedKeys_.clear();
    showLevel();
}

void FilePickerDialog::openAssessmentSubFolder(const vondi::FolderItem& folder) {
    // The container flag is left set, which is what lets goBack return to the list of assessments
    // and not to the top.
    assessmentFolder_ = folder;
    selectedKeys_.clear();
    showLevel();
}

// Undoes one step, innermost first: from "Assessments / Roof" to "Assessments", then to the top
// level. Resetting the flag first would skip the middle step.
void FilePickerDialog::goBack() {
    if (assessmentFolder_) {
        assessmentFolder_.reset();
    } else if (inAssessmentsContainer_) {
        inAssessmentsContainer_ = false;
    } else {
        currentFolder_.reset();
    }
    selectedKeys_.clear();
    showLevel();
}

// Reached from a tap on the row and from its check button. erase returns 0 for an id that was not
// selected, and only then is it inserted, so two calls cancel out.
void FilePickerDialog::toggleKey(const std::string& id) {
    if (!selectedKeys_.erase(id)) selectedKeys_.insert(id);
    if (list_ && level() == Level::files) {
        // Only the row concerned is refreshed. If the list has no widget for the id, nothing needs
        // doing, since fileRow reads the selection when it builds one.
        if (auto* widget = list_->widgetFor(id)) {
            if (auto index = list_->indexOf(id)) updateFileRow(*widget, *index);
        }
    }
    showActionBar();
}

// Picks the provider in the same order as showLevel, so it reads the files the user is looking at.
// One of the two folders must be set; confirmSelection makes sure by checking the level first.
std::vector<vondi::AssessmentFilePtr> FilePickerDialog::currentFiles() const {
    const engine::AsyncValue<std::vector<vondi::AssessmentFilePtr>> value =
        currentFolder_ ? read(folderFilesProvider(currentFolder_->label))
                       : read(assessmentFolderFilesProvider(assessmentFolder_->assessmentId.value_or("")));
    // This points into the local value, so the files are returned as a copy. Without a value the
    // result is an empty list.
    const auto* files = value.valueOrNull();
    return files ? *files : std::vector<vondi::AssessmentFilePtr>{};
}

void FilePickerDialog::confirmSelection() {
    // Repeats the button's own condition, because currentFiles may not be called at the other
    // levels.
    if (selectedKeys_.empty() || !isViewingFiles()) return;
    PickedFiles picked;
    // Walks the provider's files, not the ticks, so picks follow the provider's order and not the
    // order of tapping. A ticked file that has since left the folder is not included.
    for (const auto& file : currentFiles()) {
        if (!file || !selectedKeys_.count(file->id)) continue;
        PickedFile one{.id = file->id, .name = file->name.value_or("Unnamed file")};
        // Without a stored object the pick keeps the defaults of PickedFile; with one, an unknown
        // type becomes empty and an unknown size 0.
        if (file->file) {
            one.contentType = file->file->contentType.value_or("");
            one.size = file->file->size.value_or(0);
        }
        picked.push_back(std::move(one));
    }
    if (complete_) complete_(std::move(picked));
}

// Serves both Cancel and the close button. Answering none marks a cancelled pick; removing the
// dialog is left to the overlay behind complete_.
void FilePickerDialog::close() {
    if (complete_) complete_(std::nullopt);
}

}  // namespace quillory
