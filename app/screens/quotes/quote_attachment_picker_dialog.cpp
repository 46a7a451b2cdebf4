/*
 * Lets the user tick images and files of an assessment and resolves a future with the chosen ids,
 * or with none when dismissed. show() fits the view to the overlay layer, opens it and joins its
 * buttons and the overlay's dismissal to one completer. Once mounted, the view listens to the
 * files provider; showFiles() turns each value into one of four stack pages and, for data, into
 * rows_, which the virtual list reads by index through buildRow() and updateRow(). Ticks go from a
 * tile through toggle() into two id sets. Those sets hold the selection, not the widgets, so it
 * outlasts reused rows and reloaded data.
 */
#include "app/screens/quotes/quote_attachment_picker_dialog.h"

#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/services/providers/assessment_files_providers.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

constexpr int kMaxWidth = 620;
constexpr int kMaxHeight = 700;
// The space left free in total along each axis, not per side.
constexpr int kLayerMargin = 48;

// Ids in the order first added, each once.
class IdSet {
public:
    explicit IdSet(const std::vector<std::string>& ids) {
        for (const std::string& id : ids) add(id);
    }
    bool contains(const std::string& id) const { return members_.count(id) > 0; }
    // insert() reports whether the id was new, so adding a, b, a leaves the order a, b.
    void add(const std::string& id) {
        if (members_.insert(id).second) order_.push_back(id);
    }
    // Searches the order only when the id was a member. An id removed and added again moves to the
    // end.
    void remove(const std::string& id) {
        if (members_.erase(id)) std::erase(order_, id);
    }
    std::size_t size() const { return order_.size(); }
    const std::vector<std::string>& ids() const { return order_; }

private:
    std::vector<std::string> order_;
    std::unordered_set<std::string> members_;
};

struct TileTexts {
    std::string title;
    std::string subtitle;
};

// An empty string counts as missing, so the fallbacks below also cover it.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// The subtitle is the first of these that has text: the location, the content type, the plain word
// "Image". An image with location "" and content type "image/png" therefore shows "image/png".
TileTexts imageTexts(const vondi::AssessmentImage& image) {
    TileTexts texts{hasText(image.name) ? *image.name : "Unnamed image", "Image"};
    if (hasText(image.location)) {
        texts.subtitle = *image.location;
    } else if (image.image && hasText(image.image->contentType)) {
        texts.subtitle = *image.image->contentType;
    }
    return texts;
}

// Falls back the same way, with the path in place of the location.
TileTexts fileTexts(const vondi::AssessmentFile& file) {
    TileTexts texts{hasText(file.name) ? *file.name : "Unnamed file", "File"};
    if (hasText(file.path)) {
        texts.subtitle = *file.path;
    } else if (file.file && hasText(file.file->contentType)) {
        texts.subtitle = *file.file->contentType;
    }
    return texts;
}

enum class RowKind { imagesHeader, image, filesHeader, file };
// Points into data_ by position, so it is meaningful only together with the data it was built
// from. For the two headers the index stays 0 and is not read.
struct RowItem {
    RowKind kind;
    std::size_t index = 0;  // into the images or the files
};

// One dense row with a check box; the list gives it another item through set().
class AttachmentTile : public Gtk::CheckButton {
public:
    // The kind is fixed for the tile's life: it picks the icon here and the name prefix in set(),
    // while id, texts and tick can change.
    AttachmentTile(bool image, const vondi::AppThemeData& theme) : image_(image) {
        set_margin_start(12);
        set_margin_end(12);
        set_margin_top(2);
        set_margin_bottom(2);
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(image ? "image" : "description", 20)));
        vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::onSurfaceVariant);
        icon->set_valign(Gtk::ALIGN_CENTER);
        line->pack_start(*icon, false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        title_ = quote_dialogs::plainLabel("", "", theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
        // An ellipsized label can shrink below the width of its text, so a long name or path does
        // not widen the dialog.
        title_->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle_ = quote_dialogs::plainLabel("", "", theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        subtitle_->set_ellipsize(Pango::ELLIPSIZE_END);
        texts->pack_start(*title_, false, false);
        texts->pack_start(*subtitle_, false, false);
        line->pack_start(*texts, true, true);
        add(*line);
        // Reads id_ when the toggle happens and not when connecting, so a reused tile reports the
        // item it shows now.
        signal_toggled().connect([this] {
            if (!syncing_ && onToggle_) onToggle_(id_, get_active());
        });
        show_all();
    }

    bool image() const { return image_; }
    void onToggle(std::function<void(const std::string&, bool)> callback) { onToggle_ = std::move(callback); }

    // Binds the tile to an item. Each value is compared first, so a repeated call with the same
    // item changes no widget.
    void set(const std::string& id, const TileTexts& texts, bool ticked) {
        if (id != id_) {
            id_ = id;
            const std::string prefix = image_ ? "quote-attachment-image-" : "quote-attachment-file-";
            set_name(prefix + id);
            title_->set_name(prefix + "title-" + id);
            subtitle_->set_name(prefix + "subtitle-" + id);
        }
        if (title_->get_text() != texts.title) title_->set_text(texts.title);
        if (subtitle_->get_text() != texts.subtitle) subtitle_->set_text(texts.subtitle);
        if (get_active() != ticked) {
            // set_active() emits the toggled signal before it returns. Without the flag, showing a
            // ticked item in a reused tile would be reported as the user's own tick.
            syncing_ = true;
            set_active(ticked);
            syncing_ = false;
        }
    }

private:
    bool image_;
    std::string id_;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    std::function<void(const std::string&, bool)> onToggle_;
    bool syncing_ = false;
};

// The footer's count, drawn in place: a tick repaints it alone, where a
// label's new text would lay the whole dialog out again. Its text is also its
// accessible name.
class CountText : public Gtk::DrawingArea {
public:
    // Reserves the size of a four-digit count in the same style, so "7 selected" and "1200
    // selected" both fit without a new size request.
    CountText(const vondi::TextStyle& style, vondi::Argb colour) : style_(style), colour_(colour) {
        auto layout = makeLayout("9999 selected");
        int width = 0;
        int height = 0;
        layout->get_pixel_size(width, height);
        set_size_request(width, height);
    }
    // Asks for a redraw and not a resize, which is enough because the requested size does not
    // follow the text.
    void setText(const std::string& text) {
        if (text == text_) return;
        text_ = text;
        get_accessible()->set_name(text);
        queue_draw();
    }

private:
    // Used both for measuring and for drawing, so the two agree on the style. Pango counts
    // attribute ranges in bytes, which is what text.size() gives.
    Glib::RefPtr<Pango::Layout> makeLayout(const std::string& text) {
        auto layout = create_pango_layout(text);
        PangoAttrList* attributes = pango_attr_list_new();
        vondi::insertTextStyle(attributes, style_, colour_, 0, static_cast<unsigned>(text.size()));
        pango_layout_set_attributes(layout->gobj(), attributes);
        // The layout holds its own reference to the list, so the one from pango_attr_list_new() is
        // given up here.
        pango_attr_list_unref(attributes);
        return layout;
    }
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        auto layout = makeLayout(text_);
        int width = 0;
        int height = 0;
        layout->get_pixel_size(width, height);
        // Centres the text vertically: an allocated height of 20 and a text height of 14 start it
        // at 3.
        cr->move_to(0, (get_allocated_height() - height) / 2.0);
        layout->show_in_cairo_context(cr);
        return true;
    }

    vondi::TextStyle style_;
    vondi::Argb colour_;
    std::string text_;
};

class AttachmentPickerView : public engine::ui::View<vondi::DocBox> {
public:
    using Close = std::function<void(std::optional<QuoteAttachmentSelection>)>;

    // The ids passed in become the starting selection, copied into the sets. The caller's vectors
    // are not changed; the result arrives only through close_.
    AttachmentPickerView(engine::Ref ref, const vondi::AppThemeData& theme, std::string assessmentId,
                         const std::vector<std::string>& fileIds, const std::vector<std::string>& imageIds,
                         int height)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          assessmentId_(std::move(assessmentId)),
          fileIds_(fileIds),
          imageIds_(imageIds) {
        build(height);
    }

    void setClose(Close close) { close_ = std::move(close); }

private:
    void build(int height);
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& widget, std::size_t index);
    void fillTile(AttachmentTile& tile, const RowItem& item);
    void showFiles(const engine::AsyncValue<AssessmentFilesData>& files);
    void toggle(bool image, const std::string& id, bool ticked);
    void updateCount();

    // The widgets that showFiles() uses already exist, since build() ran in the constructor.
    // Firing at once shows the provider's present state without waiting for its next change.
    void onMount() override {
        listen(assessmentFilesProvider(assessmentId_),
               [this](const engine::AsyncValue<AssessmentFilesData>& files) { showFiles(files); },
               {.fireImmediately = true});
    }

    const vondi::AppThemeData theme_;
    std::string assessmentId_;
    IdSet fileIds_;
    IdSet imageIds_;
    Close close_;

    Gtk::Stack* body_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* error_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    CountText* count_ = nullptr;

    // What the list shows: the last data and its rows in order.
    AssessmentFilesData data_;
    // Row n of the list is rows_[n], and its index leads into data_; the two have to be replaced
    // together.
    std::vector<RowItem> rows_;
};

void AttachmentPickerView::build(int height) {
    const auto& scheme = theme_.colorScheme;
    const auto& text = theme_.textTheme;
    set_name("quote-attachment-picker");
    // Only the height is set here; show() later sets the width along with it.
    set_size_request(-1, height);
    setLook({.fill = scheme.surfaceContainerHigh, .radius = vondi::AppShape::lgRounded.radius.topLeft});

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    header->set_border_width(16);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("attach_file", 22)));
    icon->set_name("quote-attachment-icon");
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::primary);
    header->pack_start(*icon, false, false);
    auto* title = quote_dialogs::plainLabel("Attach assessment files", "quote-attachment-title", text.titleMedium,
                                            scheme.onSurface);
    vondi::TextStyle semiBold = text.titleMedium;
    semiBold.fontWeight = PANGO_WEIGHT_SEMIBOLD;
    vondi::setLabelTextStyle(*title, semiBold, scheme.onSurface);
    header->pack_start(*title, true, true);
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("quote-attachment-close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_tooltip_text("Close");
    closeButton->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
    closeButton->signal_clicked().connect([this] {
        if (close_) close_(std::nullopt);
    });
    header->pack_end(*closeButton, false, false);
    pack_start(*header, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    // Holds four pages, of which one shows at a time. showFiles() picks them by the names given
    // below, so a renamed page must be changed there too.
    body_ = Gtk::manage(new Gtk::Stack());
    body_->set_name("quote-attachment-body");
    body_->set_vexpand(true);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("quote-attachment-loading");
    spinner_->set_size_request(28, 28);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    body_->add(*spinner_, "loading");
    error_ = quote_dialogs::plainLabel("", "quote-attachment-error", text.bodySmall, scheme.error);
    error_->set_line_wrap(true);
    error_->set_valign(Gtk::ALIGN_START);
    error_->set_margin_start(16);
    error_->set_margin_end(16);
    error_->set_margin_top(16);
    body_->add(*error_, "error");
    auto* empty = quote_dialogs::plainLabel("No files or images are available on this assessment.",
                                            "quote-attachment-empty", text.bodyMedium, scheme.onSurfaceVariant);
    empty->set_line_wrap(true);
    empty->set_xalign(0.5);
    empty->set_justify(Gtk::JUSTIFY_CENTER);
    empty->set_margin_start(16);
    empty->set_margin_end(16);
    body_->add(*empty, "empty");
    // The builder makes a widget for a row and the updater below refreshes one that exists; both
    // get an index into rows_.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 44}));
    list_->set_name("quote-attachment-list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateRow(widget, index); });
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // With no horizontal scrolling the rows have to fit the dialog's width, which the ellipsized
    // labels allow.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*list_);
    body_->add(*scroller, "list");
    pack_start(*body_, true, true);

    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_border_width(12);
    count_ = Gtk::manage(new CountText(text.bodySmall, scheme.onSurfaceVariant));
    count_->set_name("quote-attachment-count");
    count_->set_valign(Gtk::ALIGN_CENTER);
    count_->set_halign(Gtk::ALIGN_START);
    footer->pack_start(*count_, true, true);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("quote-attachment-cancel");
    cancel->get_style_context()->add_class("flat");
    cancel->signal_clicked().connect([this] {
        if (close_) close_(std::nullopt);
    });
    auto* apply = Gtk::manage(new Gtk::Button("Apply"));
    apply->set_name("quote-attachment-apply");
    apply->get_style_context()->add_class("filled");
    apply->get_style_context()->add_class("suggested-action");
    // Passes on the ids in the order of the sets: those the dialog was opened with come first,
    // then those ticked since.
    apply->signal_clicked().connect([this] {
        if (close_) close_(QuoteAttachmentSelection{fileIds_.ids(), imageIds_.ids()});
    });
    footer->pack_end(*apply, false, false);
    footer->pack_end(*cancel, false, false);
    pack_start(*footer, false, false);
    // Shows the count of the starting selection even before the files have loaded.
    updateCount();
}

// Expects an index within rows_; at() throws for one beyond it, whereas updateRow() ignores it.
Gtk::Widget* AttachmentPickerView::buildRow(std::size_t index) {
    const RowItem& item = rows_.at(index);
    if (item.kind == RowKind::imagesHeader || item.kind == RowKind::filesHeader) {
        const bool images = item.kind == RowKind::imagesHeader;
        auto* label = quote_dialogs::plainLabel(images ? "Images" : "Files",
                                                images ? "quote-attachment-images-header" : "quote-attachment-files-header",
                                                theme_.textTheme.titleSmall, theme_.colorScheme.primary);
        label->set_margin_start(16);
        label->set_margin_top(12);
        label->set_margin_bottom(4);
        // Rows can be built after the view's show_all() has run, so each has to show itself. A
        // tile does so in its constructor.
        label->show();
        return label;
    }
    auto* tile = Gtk::manage(new AttachmentTile(item.kind == RowKind::image, theme_));
    // The kind is captured by value, as item refers into rows_, which a later load clears.
    // Connecting before fillTile() is harmless because set() mutes the signal.
    tile->onToggle([this, image = item.kind == RowKind::image](const std::string& id, bool ticked) {
        toggle(image, id, ticked);
    });
    fillTile(*tile, item);
    return tile;
}

// A header is a plain label, so the cast yields null and it is left alone; its text does not
// depend on the data.
void AttachmentPickerView::updateRow(Gtk::Widget& widget, std::size_t index) {
    auto* tile = dynamic_cast<AttachmentTile*>(&widget);
    if (tile && index < rows_.size()) fillTile(*tile, rows_[index]);
}

// Takes the tick from the id sets, which restores it when a row is scrolled away and built anew.
// The pointers need no null check here, because showFiles() makes no row for a null item.
void AttachmentPickerView::fillTile(AttachmentTile& tile, const RowItem& item) {
    if (item.kind == RowKind::image) {
        const vondi::AssessmentImage& image = *data_.images[item.index];
        tile.set(image.id, imageTexts(image), imageIds_.contains(image.id));
    } else {
        const vondi::AssessmentFile& file = *data_.files[item.index];
        tile.set(file.id, fileTexts(file), fileIds_.contains(file.id));
    }
}

// Data comes first: whenever the value carries some, it is shown, whatever else the state says.
// The error and loading pages are for a value without data.
void AttachmentPickerView::showFiles(const engine::AsyncValue<AssessmentFilesData>& files) {
    const AssessmentFilesData* data = files.valueOrNull();
    if (!data) {
        // An error that is being loaded again shows the spinner and not the old message.
        if (files.hasError() && !files.isLoading()) {
            error_->set_text("Failed to load files: " + vondi::errorText(files.error()));
            spinner_->stop();
            body_->set_visible_child("error");
        } else {
            spinner_->start();
            body_->set_visible_child("loading");
        }
        return;
    }
    spinner_->stop();
    // Returns before data_ and rows_ change, so they still match the rows the hidden list holds.
    if (data->isEmpty()) {
        body_->set_visible_child("empty");
        return;
    }
    // Copied before the rows are built, since their indexes and any row drawn from them refer to
    // this copy and not to the provider's value.
    data_ = *data;
    rows_.clear();
    std::vector<engine::ui::RowKey> keys;
    std::unordered_set<std::string> seen;
    // One row per id: the list keys its rows by them.
    auto addSection = [&](RowKind header, RowKind kind, const auto& items, const char* prefix) {
        // A section without items gets no header either.
        if (items.empty()) return;
        rows_.push_back({header});
        keys.emplace_back(std::string(prefix) + "header");
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Skips null items and repeated ids, but i keeps counting: images a, null, a, b give
            // rows with the indexes 0 and 3. The prefix is part of the key, so an image and a file
            // with the same id each get a row.
            if (!items[i] || !seen.insert(std::string(prefix) + items[i]->id).second) continue;
            rows_.push_back({kind, i});
            keys.emplace_back(std::string(prefix) + items[i]->id);
        }
    };
    addSection(RowKind::imagesHeader, RowKind::image, data_.images, "image:");
    addSection(RowKind::filesHeader, RowKind::file, data_.files, "file:");
    // Comes after both sections are complete, because the list calls back with indexes into rows_.
    list_->setRows(std::move(keys));
    body_->set_visible_child("list");
}

// Changes the selection and the footer only; the tile already shows its new state, so the list is
// not rebuilt.
void AttachmentPickerView::toggle(bool image, const std::string& id, bool ticked) {
    IdSet& set = image ? imageIds_ : fileIds_;
    if (ticked) {
        set.add(id);
    } else {
        set.remove(id);
    }
    updateCount();
}

// Counts the sets and not the rows, so an id passed in that the loaded data does not contain is
// included.
void AttachmentPickerView::updateCount() {
    count_->setText(std::to_string(fileIds_.size() + imageIds_.size()) + " selected");
}

}  // namespace

engine::Future<std::optional<QuoteAttachmentSelection>> QuoteAttachmentPickerDialog::show(
    Gtk::Widget& context, engine::Ref ref, std::string assessmentId, const std::vector<std::string>& fileIds,
    const std::vector<std::string>& imageIds) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Without an overlay layer there is nowhere to open, and the caller gets none at once, as if
    // cancelled.
    if (!layer) return engine::makeReadyFuture(std::optional<QuoteAttachmentSelection>());
    const int layerWidth = layer->get_allocated_width();
    const int layerHeight = layer->get_allocated_height();
    // A layer 500 wide gives 452, one 1000 wide is capped at 620, and one 200 wide is raised to
    // 240. GTK reports a size of 1 before the first allocation, and the maximum is used then.
    const int width = layerWidth > 1 ? std::min(kMaxWidth, std::max(240, layerWidth - kLayerMargin)) : kMaxWidth;
    const int height = layerHeight > 1 ? std::min(kMaxHeight, std::max(240, layerHeight - kLayerMargin)) : kMaxHeight;
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    AttachmentPickerView* view = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        view = Gtk::manage(
            new AttachmentPickerView(std::move(ref), theme, std::move(assessmentId), fileIds, imageIds, height));
    }
    // Replaces the request made in build(), which left the width open.
    view->set_size_request(width, height);
    engine::Completer<std::optional<QuoteAttachmentSelection>> completer;
    auto close = quote_dialogs::openGuardedEntry(context, *view, "quote-attachment-overlay", {},
                                                 [completer]() mutable {
                                                     if (!completer.isCompleted()) completer.complete(std::nullopt);
                                                 });
    // The view was never placed in an overlay, so it is discarded here and the result is none.
    if (!close) {
        engine::ui::destroyOnIdle(*view);
        return engine::makeReadyFuture(std::optional<QuoteAttachmentSelection>());
    }
    // Completes before closing, so that a dismissal callback run by close() finds the completer
    // done and cannot turn an applied selection into none. The first check makes a second click do
    // nothing.
    view->setClose([completer, close](std::optional<QuoteAttachmentSelection> selection) mutable {
        if (completer.isCompleted()) return;
        completer.complete(std::move(selection));
        close();
    });
    view->show_all();
    return completer.future();
}

}  // namespace quillory
