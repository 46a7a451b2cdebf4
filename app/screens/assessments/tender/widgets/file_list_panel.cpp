/*
 * Draws a titled, scrolling list of files and turns taps and button clicks on a row into callbacks
 * supplied by the owner. New inputs pass through showBody, which filters them into rows_ and gives
 * the list widget one key per row; the list then asks for widgets by index into rows_. updateRow
 * condenses a file into a RowLook, and the row rebuilds its widgets when that look changes. Rows
 * refer to a file by id and look it up at click time, so an id that has left the list does
 * nothing. Deletion waits for a confirmation dialog before the owner's callback runs.
 */
#include "app/screens/assessments/tender/widgets/file_list_panel.h"

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_outline_summary_status.h"

#include <gtkmm/button.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>

#include <unordered_set>

namespace quillory {

namespace {

// These are private-use code points, so the picture that appears depends on the icon font they are
// drawn with.
constexpr char32_t kFolderIcon = 57559;
constexpr char32_t kPdfIcon = 57548;
constexpr char32_t kArchiveIcon = 57409;
constexpr char32_t kDocumentIcon = 57536;
constexpr char32_t kSpreadsheetIcon = 57577;
constexpr char32_t kImageIcon = 57590;
constexpr char32_t kDownloadIcon = 57522;
constexpr char32_t kDeleteIcon = 57742;
constexpr char32_t kMoreIcon = 57527;
constexpr char32_t kAlertIcon = 57463;

// Folds only ASCII A-Z, independent of locale; other bytes, including those of multi-byte UTF-8
// characters, pass through unchanged.
std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Markup is off because the text can be a file name: "a<b>.pdf" or "Q&A.pdf" must appear literally
// instead of being parsed as Pango markup. A long text is cut at its end with an ellipsis and
// stays on one line.
Gtk::Label* ellipsized(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    label->set_single_line_mode(true);
    return label;
}

Gtk::Button* iconButton(char32_t icon, vondi::Argb color, const std::string& tooltip, const std::string& key) {
    auto* button = Gtk::manage(new vondi::DocFlatButton());
    engine::ui::setTestKey(*button, key);
    button->set_tooltip_text(tooltip);
    button->set_size_request(28, 28);
    button->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = vondi::docIcon(icon, 14, color);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    button->add(*glyph);
    return button;
}

// What a row shows; a row whose look is unchanged keeps its widgets.
struct RowLook {
    std::string id;
    std::string name;
    // Stored as the plain enum value so that the defaulted comparison below can use it.
    std::optional<vondi::ProcessingStatus::Value> status;
    // The outline and summary states are not drawn from here: build hands the whole file to
    // FileOutlineSummaryStatus. They are kept so that a change in either one makes the looks
    // differ and triggers that rebuild.
    std::optional<std::string> outline;
    std::optional<std::string> summary;
    std::optional<std::string> iconKey;
    bool selected = false;
    bool deletable = false;
    bool hasMenu = false;
    // Compared by address, so switching to another theme object makes the looks differ even when
    // nothing about the file changed.
    const vondi::AppThemeData* theme = nullptr;
    friend bool operator==(const RowLook&, const RowLook&) = default;
};

// One row of the list. It holds a reference to the panel, which must outlive it, and its handlers
// read look_.id when they fire instead of capturing a file. The wide buttons and the compact menu
// are both built each time, and the row's width decides which of them is visible.
class FileListPanelRow : public Gtk::EventBox {
public:
    explicit FileListPanelRow(FileListPanel& panel) : panel_(panel) {
        // Without a window of its own the event box still receives input, while its drawing lands
        // on the parent's window.
        set_visible_window(false);
        set_app_paintable(true);
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
        tap_ = Gtk::GestureMultiPress::create(*this);
        tap_->set_button(GDK_BUTTON_PRIMARY);
        tap_->signal_released().connect([this](int, double, double) { panel_.rowTapped(look_.id); });
        // The actions are worked out when the menu asks for them, from the panel's current inputs.
        // An unset entryActions callback, or a file that is no longer in the inputs, gives an
        // empty list.
        menu_ = std::make_unique<vondi::FilesEntryMenu>(*this, [this] {
            const auto& actions = panel_.inputs().entryActions;
            for (const auto& file : panel_.inputs().files) {
                if (file && file->id == look_.id) return actions ? actions(file) : std::vector<vondi::FilesEntryAction>{};
            }
            return std::vector<vondi::FilesEntryAction>{};
        });
        // The press became a long press: its release is no tap.
        menu_->onLongPress([this] { tap_->reset(); });
    }

    // Anything build shows from the file must also be part of RowLook, because an equal look
    // returns here and leaves the old widgets in place. The content_ test makes the first call
    // build even if the look equals the default one.
    void present(const vondi::AssessmentFile& file, RowLook look) {
        if (look == look_ && content_) return;
        look_ = std::move(look);
        engine::ui::setTestKey(*this, "takeoff_file_" + look_.id);
        build(file);
    }

    const RowLook& look() const { return look_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The highlight is painted before the base class draws the children, so the text and icons
        // end up on top of the tint and the bar.
        if (look_.selected && look_.theme) {
            const auto& scheme = look_.theme->colorScheme;
            auto paint = [&](vondi::Argb c) {
                cr->set_source_rgba(vondi::redOf(c) / 255.0, vondi::greenOf(c) / 255.0, vondi::blueOf(c) / 255.0,
                                    vondi::alphaOf(c) / 255.0);
            };
            paint(vondi::withOpacity(scheme.primaryContainer, 0.3));
            cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
            cr->fill();
            paint(scheme.primary);
            // The 3 px bar takes no layout space. The content's 19 px start margin leaves 16 px
            // clear beside it, matching the end margin, and the text does not shift when the
            // selection changes.
            cr->rectangle(0, 0, 3, get_allocated_height());
            cr->fill();
        }
        return Gtk::EventBox::on_draw(cr);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        // Visibility is switched before the base class divides the space, so the children are
        // placed with the set of actions that fits this width.
        applyWidth(allocation.get_width());
        Gtk::EventBox::on_size_allocate(allocation);
    }

private:
    // Exactly one of the two action widgets is visible after a build: a width equal to
    // kCompactBelow counts as wide, one pixel less as compact. The null checks cover an allocation
    // that arrives before the first build.
    void applyWidth(int width) {
        const bool compact = width < FileListPanel::kCompactBelow;
        if (wide_) wide_->set_visible(!compact);
        if (compactButton_) compactButton_->set_visible(compact);
    }

    void build(const vondi::AssessmentFile& file) {
        // An event box holds a single child, so the old contents must go before new ones are
        // added. wide_ and compactButton_ live inside content_, which means a rebuild has to
        // assign both again before applyWidth uses them.
        if (content_) {
            remove();
            delete content_;
        }
        const auto& theme = look_.theme ? *look_.theme : vondi::appThemeOf(*this);
        const auto& scheme = theme.colorScheme;
        const bool selected = look_.selected;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        row->set_margin_start(19);
        row->set_margin_end(16);
        row->set_margin_top(10);
        row->set_margin_bottom(10);
        // Tests find the marked row by its content.
        if (selected) engine::ui::setTestKey(*row, "takeoff_file_selected");
        auto* icon = vondi::docIcon(FileListPanel::fileIcon(look_.iconKey), 16,
                                    selected ? scheme.primary : scheme.onSurfaceVariant);
        icon->set_valign(Gtk::ALIGN_START);
        row->pack_start(*icon, false, false);

        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_hexpand(true);
        auto* name = ellipsized(look_.name);
        engine::ui::setTestKey(*name, "file_name_" + look_.id);
        vondi::setLabelTextStyle(*name, theme.textTheme.bodySmall.withWeight(selected ? 600 : 500),
                                 selected ? scheme.primary : scheme.onSurface);
        column->pack_start(*name, false, false);
        // A succeeded file, or one without a status, gets no status line at all, so its row is
        // shorter.
        if (file.status && *file.status != vondi::ProcessingStatus::succeeded) {
            column->pack_start(*statusLine(*file.status, theme), false, false);
        }
        column->pack_start(*Gtk::manage(new vondi::FileOutlineSummaryStatus(file)), false, false);
        row->pack_start(*column, true, true);

        wide_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        // Keeps the show_all call at the end of build from revealing the box, leaving that choice
        // to applyWidth. The same flag stops show_all from reaching the buttons inside, which is
        // why each one is shown by hand.
        wide_->set_no_show_all(true);
        auto* download = iconButton(kDownloadIcon, scheme.onSurfaceVariant, "Download file", "file_download_" + look_.id);
        download->signal_clicked().connect([this] { panel_.download(look_.id); });
        wide_->pack_start(*download, false, false);
        download->show_all();
        if (look_.deletable) {
            auto* remove = iconButton(kDeleteIcon, vondi::withOpacity(scheme.error, 0.7), "Delete file",
                                      "file_delete_" + look_.id);
            remove->signal_clicked().connect([this] { confirmDelete(); });
            wide_->pack_start(*remove, false, false);
            remove->show_all();
        }
        row->pack_start(*wide_, false, false);
        compactButton_ = compactActions(scheme);
        row->pack_start(*compactButton_, false, false);

        content_ = row;
        add(*row);
        row->show_all();
        // GTK reports a width of 1 for a widget that has not been allocated yet. Passing
        // kCompactBelow then selects the wide layout until on_size_allocate brings the real width.
        applyWidth(get_allocated_width() > 1 ? get_allocated_width() : FileListPanel::kCompactBelow);
    }

    Gtk::Widget* statusLine(vondi::ProcessingStatus status, const vondi::AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        engine::ui::setTestKey(*line, "file_status_" + look_.id);
        line->set_margin_top(2);
        const auto kind = FileListPanel::statusLine(status);
        // A status without its own wording still yields the keyed box with its top margin, but
        // with nothing inside.
        if (kind == FileStatusLine::empty || kind == FileStatusLine::none) return line;
        const bool error = kind == FileStatusLine::error;
        const vondi::Argb ink = error ? scheme.error : scheme.primary;
        if (error) {
            line->pack_start(*vondi::docIcon(kAlertIcon, 12, ink), false, false);
        } else {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_size_request(12, 12);
            vondi::setDocInk(*spinner, ink);
            spinner->start();
            line->pack_start(*spinner, false, false);
        }
        // Reaching this point leaves three kinds: error has the alert icon, while indexing and
        // processing share the spinner and differ only in their text.
        auto* label = ellipsized(error ? "Error" : kind == FileStatusLine::indexing ? "Indexing" : "Processing");
        engine::ui::setTestKey(*label, "file_status_text_" + look_.id);
        vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall, ink);
        line->pack_start(*label, true, true);
        return line;
    }

    // Offers the same download and delete actions as the wide buttons, plus the file's id as an
    // insensitive entry that can be read but not chosen.
    Gtk::Widget* compactActions(const vondi::ColorScheme& scheme) {
        auto* button = Gtk::manage(new Gtk::MenuButton());
        engine::ui::setTestKey(*button, "file_actions_" + look_.id);
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_tooltip_text("File actions");
        button->set_size_request(28, 28);
        button->set_valign(Gtk::ALIGN_CENTER);
        // As with wide_, applyWidth alone decides visibility, so the glyph inside has to be shown
        // explicitly.
        button->set_no_show_all(true);
        auto* glyph = vondi::docIcon(kMoreIcon, 14, scheme.onSurfaceVariant);
        button->add(*glyph);
        glyph->show();
        auto* menu = Gtk::manage(new Gtk::Menu());
        // Appends an entry and returns it, so the caller can connect a handler or disable it. The
        // label is built by hand to keep markup off and the text left-aligned.
        auto item = [&](const std::string& text, const std::string& key) {
            auto* entry = Gtk::manage(new Gtk::MenuItem());
            auto* label = Gtk::manage(new Gtk::Label(text));
            label->set_use_markup(false);
            label->set_xalign(0);
            entry->add(*label);
            entry->set_size_request(-1, 48);
            engine::ui::setTestKey(*entry, key);
            menu->append(*entry);
            return entry;
        };
        item("UID: " + look_.id, "file_menu_uid")->set_sensitive(false);
        item("Download", "file_menu_download")->signal_activate().connect([this] { panel_.download(look_.id); });
        if (look_.deletable) {
            item("Delete", "file_menu_delete")->signal_activate().connect([this] { confirmDelete(); });
        }
        // The popup is not a child in the row's widget tree, so the row's show_all does not reach
        // its entries.
        menu->show_all();
        button->set_popup(*menu);
        return button;
    }

    // Finds the file again by id among the current inputs; if it has gone, no dialog opens.
    void confirmDelete() {
        for (const auto& file : panel_.inputs().files) {
            if (file && file->id == look_.id) return panel_.confirmDelete(file);
        }
    }

    FileListPanel& panel_;
    RowLook look_;
    // Null until the first build, and afterwards the root of everything the row shows.
    Gtk::Widget* content_ = nullptr;
    Gtk::Box* wide_ = nullptr;
    Gtk::Widget* compactButton_ = nullptr;
    Glib::RefPtr<Gtk::GestureMultiPress> tap_;
    std::unique_ptr<vondi::FilesEntryMenu> menu_;
};

// Builds the dialog's contents and reports the answer through complete: false from Cancel, true
// from Delete. The click handlers copy complete because they run long after this function has
// returned and its reference parameter is gone.
Gtk::Widget* deleteDialog(const vondi::AssessmentFile& file, const vondi::AppThemeData& theme,
                          const std::function<void(std::optional<bool>)>& complete) {
    const auto& scheme = theme.colorScheme;
    auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 16));
    card->set_name("file_delete_dialog");
    card->setLook({.fill = scheme.surfaceContainerHigh, .radius = 28});
    card->set_size_request(320, -1);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    inner->set_margin_start(24);
    inner->set_margin_end(24);
    inner->set_margin_top(24);
    inner->set_margin_bottom(20);
    auto* title = Gtk::manage(new Gtk::Label("Delete File"));
    title->set_name("file_delete_title");
    title->set_xalign(0);
    vondi::setLabelTextStyle(*title, theme.textTheme.headlineSmall, scheme.onSurface);
    inner->pack_start(*title, false, false);
    auto* message = Gtk::manage(new Gtk::Label(FileListPanel::deleteMessage(file)));
    message->set_name("file_delete_message");
    // The message contains the file name, which must not be read as markup.
    message->set_use_markup(false);
    message->set_xalign(0);
    message->set_line_wrap(true);
    message->set_max_width_chars(44);
    vondi::setLabelTextStyle(*message, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
    inner->pack_start(*message, false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("file_delete_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([complete] { complete(false); });
    actions->pack_start(*cancel, false, false);
    auto* confirm = Gtk::manage(new vondi::DocFlatButton());
    confirm->set_name("file_delete_confirm");
    auto* fill = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    fill->setLook({.fill = scheme.error, .radius = 20});
    auto* text = Gtk::manage(new Gtk::Label("Delete"));
    text->set_margin_start(20);
    text->set_margin_end(20);
    text->set_margin_top(9);
    text->set_margin_bottom(9);
    vondi::setLabelTextStyle(*text, theme.textTheme.labelLarge, scheme.onError);
    fill->pack_start(*text, false, false);
    confirm->add(*fill);
    confirm->signal_clicked().connect([complete] { complete(true); });
    actions->pack_start(*confirm, false, false);
    inner->pack_start(*actions, false, false);
    card->pack_start(*inner, false, false);
    card->show_all();
    return card;
}

}  // namespace

FileListPanel::FileListPanel(engine::Ref ref, FileListPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("file_list_panel");
    surface_ = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 0));
    pack_start(*surface_, true, true);

    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    heading->set_margin_start(16);
    heading->set_margin_end(16);
    heading->set_margin_top(16);
    heading->set_margin_bottom(16);
    headingIcon_ = vondi::docIcon(kFolderIcon, 16);
    heading->pack_start(*headingIcon_, false, false);
    // Starts empty; showBody fills in the title and count.
    heading_ = ellipsized("");
    heading_->set_name("file_list_title");
    heading->pack_start(*heading_, true, true);
    surface_->pack_start(*heading, false, false);
    surface_->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    empty->set_name("file_list_empty");
    empty->set_halign(Gtk::ALIGN_CENTER);
    empty->set_valign(Gtk::ALIGN_CENTER);
    emptyIcon_ = vondi::docIcon(kFolderIcon, 32);
    emptyIcon_->set_halign(Gtk::ALIGN_CENTER);
    empty->pack_start(*emptyIcon_, false, false);
    emptyText_ = Gtk::manage(new Gtk::Label("No files uploaded"));
    emptyText_->set_name("file_list_empty_text");
    empty->pack_start(*emptyText_, false, false);
    // The empty notice and the scroller both carry this flag with their children already shown. A
    // show_all on the panel therefore reveals neither, and showBody can pick one with a single
    // set_visible.
    empty->set_no_show_all(true);
    empty->show_all_children();
    empty_ = empty;
    surface_->pack_start(*empty, true, true);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("file_list_scroller");
    // With no horizontal scrolling, rows are held to the panel's width, so long names are
    // ellipsized instead of widening the list.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_margin_top(8);
    scroller->set_margin_bottom(8);
    scroller->set_vexpand(true);
    list_ = Gtk::manage(new engine::ui::VirtualList(this->ref(), [this](std::size_t index) { return buildRow(index); },
                                                    {.estimatedRowHeight = 40}));
    list_->set_name("file_list_rows");
    // Lets the list refresh an existing row widget in place, where the builder above creates a new
    // one.
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateRow(widget, index); });
    scroller->add(*list_);
    scroller->set_no_show_all(true);
    scroller->show_all_children();
    scroller_ = scroller;
    surface_->pack_start(*scroller, true, true);

    // Created after the widgets because restyle dereferences the surface, heading, empty notice
    // and list, all of which must exist by the time a theme is delivered.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    showBody();
}

FileListPanel::~FileListPanel() = default;

void FileListPanel::setInputs(FileListPanelInputs inputs) {
    inputs_ = std::move(inputs);
    showBody();
}

// Rebuilds rows_ and the list's keys in step, so that index i means the same file in both. Null
// entries are dropped and the first file with a given id wins: inputs A, null, B, A give rows A,
// B. Keys have to be unique because widgets are looked up by id.
void FileListPanel::showBody() {
    rows_.clear();
    std::vector<std::string> keys;
    keys.reserve(inputs_.files.size());
    std::unordered_set<std::string> seen;
    for (const auto& file : inputs_.files) {
        if (!file || !seen.insert(file->id).second) continue;
        rows_.push_back(file);
        keys.push_back(file->id);
    }
    heading_->set_text(inputs_.title + " (" + std::to_string(inputs_.files.size()) + ")");
    const bool none = inputs_.files.empty();
    empty_->set_visible(none);
    scroller_->set_visible(!none);
    // Comes last because the list's callbacks index into rows_, which must already describe the
    // new files.
    list_->setRows(keys);
}

void FileListPanel::restyle(const vondi::AppThemeData& theme) {
    const auto& scheme = theme.colorScheme;
    surface_->setLook({.fill = scheme.surfaceContainerLowest});
    vondi::setDocInk(*headingIcon_, scheme.primary);
    vondi::setLabelTextStyle(*heading_, theme.textTheme.titleSmall.withWeight(600), scheme.onSurface);
    vondi::setDocInk(*emptyIcon_, vondi::withOpacity(scheme.onSurfaceVariant, 0.5));
    vondi::setLabelTextStyle(*emptyText_, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
    // Rows restyle with the next update of their look.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Rows without a widget at the moment are skipped; they pick up the current theme when
        // buildRow creates them.
        if (auto* widget = list_->widgetFor(rows_[i]->id)) updateRow(*widget, i);
    }
}

// Compares ids, not pointers, so a reloaded copy of the selected file is still marked.
bool FileListPanel::selected(const vondi::AssessmentFile& file) const {
    return inputs_.selectedFile && inputs_.selectedFile->id == file.id;
}

Gtk::Widget* FileListPanel::buildRow(std::size_t index) {
    auto* row = Gtk::manage(new FileListPanelRow(*this));
    updateRow(*row, index);
    row->show();
    return row;
}

// Ignores a widget that is not one of our rows and an index past the end of rows_. Otherwise it
// gathers the row's whole look afresh and leaves it to present to decide whether anything needs
// rebuilding.
void FileListPanel::updateRow(Gtk::Widget& widget, std::size_t index) {
    auto* row = dynamic_cast<FileListPanelRow*>(&widget);
    if (!row || index >= rows_.size()) return;
    const auto& file = *rows_[index];
    row->present(file, RowLook{.id = file.id,
                            .name = file.name && !file.name->empty() ? *file.name : "Unnamed file",
                            .status = file.status ? std::optional(static_cast<vondi::ProcessingStatus::Value>(*file.status))
                                                  : std::nullopt,
                            .outline = file.outlineStatus,
                            .summary = file.summaryStatus,
                            .iconKey = fileIconKey(file),
                            .selected = selected(file),
                            .deletable = static_cast<bool>(inputs_.onDeleteFile),
                            .hasMenu = static_cast<bool>(inputs_.entryActions),
                            .theme = &vondi::appThemeOf(*this)});
}

// Searches rows_, which showBody keeps free of nulls, so each entry can be dereferenced unchecked.
// Returns null for an unknown id, and callers must test for that.
vondi::AssessmentFilePtr FileListPanel::fileById(const std::string& id) const {
    for (const auto& file : rows_) {
        if (file->id == id) return file;
    }
    return nullptr;
}

// Does nothing if the id is no longer listed or the owner set no callback. The file pointer is
// held locally, so it does not depend on rows_ staying unchanged during the callback.
void FileListPanel::rowTapped(const std::string& id) {
    auto file = fileById(id);
    if (file && inputs_.onFileSelected) inputs_.onFileSelected(file);
}

void FileListPanel::download(const std::string& id) {
    auto file = fileById(id);
    if (file && inputs_.onDownloadFile) inputs_.onDownloadFile(file);
}

void FileListPanel::confirmDelete(const vondi::AssessmentFilePtr& file) {
    if (!file) return;
    // The file pointer is captured by value because the argument may refer to an element of
    // inputs_.files, and setInputs can replace that list while the dialog is open.
    spawn([this, file]() -> engine::Future<void> {
        const auto& theme = vondi::appThemeOf(*this);
        auto chosen = co_await vondi::showOverlayDialog<bool>(
            *this, [&](std::function<void(std::optional<bool>)> complete) { return deleteDialog(*file, theme, complete); },
            {.name = "file_delete"});
        // The dialog is closed by now; the deletion reports its own outcome.
        if (chosen.value_or(false) && inputs_.onDeleteFile) inputs_.onDeleteFile(file);
    });
}

// Derives a lower-case type key, preferring the name's extension to the content type. "Plan.PDF"
// gives "pdf" and "backup.tar.gz" gives "gz". A name with no dot, or ending in one such as
// "notes.", falls through to the content type.
std::optional<std::string> FileListPanel::fileIconKey(const vondi::AssessmentFile& file) {
    if (file.name) {
        const auto dot = file.name->rfind('.');
        if (dot != std::string::npos && dot + 1 < file.name->size()) return lower(file.name->substr(dot + 1));
    }
    if (file.file && file.file->contentType) {
        std::string type = lower(*file.file->contentType);
        // Parameters after the semicolon are cut off, and the whole string stays when there is
        // none. "Image/PNG ; q=1" becomes "image/png ", then "png " after the slash, and the loop
        // below trims it to "png".
        type = type.substr(0, type.find(';'));
        const auto slash = type.find('/');
        if (slash != std::string::npos && slash + 1 < type.size()) {
            auto subtype = type.substr(slash + 1);
            while (!subtype.empty() && subtype.back() == ' ') subtype.pop_back();
            if (!subtype.empty()) return subtype;
        }
    }
    return std::nullopt;
}

// Expects a key already in lower case, as fileIconKey returns it, since the comparisons are exact.
// A missing or unlisted key, such as "docx", gets the general document icon.
char32_t FileListPanel::fileIcon(const std::optional<std::string>& key) {
    if (!key) return kDocumentIcon;
    const std::string& k = *key;
    if (k == "pdf") return kPdfIcon;
    for (const char* archive : {"zip", "7z", "tar", "gz", "tgz", "rar"}) {
        if (k == archive) return kArchiveIcon;
    }
    if (k == "xls" || k == "xlsx") return kSpreadsheetIcon;
    if (k == "jpg" || k == "jpeg" || k == "png") return kImageIcon;
    return kDocumentIcon;
}

// Maps the processing states to what a row can say: queued, inPreProcessing and inProgress all
// read as processing. Both none and empty show no text, but none stands for no status or success,
// while empty catches the values not listed here.
FileStatusLine FileListPanel::statusLine(const std::optional<vondi::ProcessingStatus>& status) {
    if (!status || *status == vondi::ProcessingStatus::succeeded) return FileStatusLine::none;
    switch (*status) {
        case vondi::ProcessingStatus::queued:
        case vondi::ProcessingStatus::inPreProcessing:
        case vondi::ProcessingStatus::inProgress: return FileStatusLine::processing;
        case vondi::ProcessingStatus::indexing: return FileStatusLine::indexing;
        case vondi::ProcessingStatus::errored: return FileStatusLine::error;
        default: return FileStatusLine::empty;
    }
}

// A missing or empty name is replaced by "this file", placed inside the same quotation marks.
std::string FileListPanel::deleteMessage(const vondi::AssessmentFile& file) {
    const std::string subject = file.name && !file.name->empty() ? *file.name : "this file";
    return "Are you sure you want to delete \"" + subject + "\"?\n\nThis action cannot be undone.";
}

}  // namespace quillory
