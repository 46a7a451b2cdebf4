/*
 * Builds the tile of one file, as a list row or a grid card, from a set of FileTileParams. A card
 * also carries a CardBinding, through which rebind() points it at another file with the same
 * parts: it compares keys of what is shown and redoes the parts whose key differs. Card callbacks
 * read their params from the binding and the action menu reads a shared copy, so replacing those
 * values re-aims them without connecting signals again. Tooltip bodies and action menus are made
 * on first use. build() needs params.file to be set; rebind() tests it.
 */
#include "vondi_common/widgets/files/file_tile.h"

#include "engine/async/future.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/tile_check.h"
#include "vondi_common/widgets/files/tile_text_field.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/tooltip.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vondi {

namespace {

constexpr char32_t kMenuGlyph = 0xE0B7;             // ellipsis-vertical
constexpr char32_t kGenerateSummaryGlyph = 0xE412;  // sparkles
constexpr char32_t kEditTagsGlyph = 0xE35C;         // tags
constexpr char32_t kShareGlyph = 0xE156;            // share-2

char32_t statusGlyph(FileStatusGlyph glyph) {
    switch (glyph) {
        case FileStatusGlyph::neutral: return 0xE076;   // circle
        case FileStatusGlyph::existed: return 0xE3FB;   // copy-check
        case FileStatusGlyph::waiting: return 0xE296;   // hourglass
        case FileStatusGlyph::ring: return 0xE076;      // drawn as a spinner
        case FileStatusGlyph::success: return 0xE226;   // circle-check
        case FileStatusGlyph::failure: return 0xE084;   // circle-x
        case FileStatusGlyph::stopped: return 0xE083;   // circle-stop
        case FileStatusGlyph::archive: return 0xE041;   // archive
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status glyph is left out.
    return 0xE076;
}

Argb toneColor(FileStatusTone tone, const AppThemeData& theme) {
    const AppSemanticColors colors = semanticColors(theme);
    switch (tone) {
        case FileStatusTone::onSurfaceVariant: return theme.colorScheme.onSurfaceVariant;
        case FileStatusTone::blue: return colors.info;
        case FileStatusTone::amber: return colors.warning;
        case FileStatusTone::primary: return theme.colorScheme.primary;
        case FileStatusTone::green: return colors.success;
        case FileStatusTone::error: return theme.colorScheme.error;
    }
    return theme.colorScheme.onSurfaceVariant;
}

// The stored object's content type and key join the name as evidence when the file has one;
// otherwise the name alone decides.
SupportedFileType typeOf(const AssessmentFile& file) {
    return FileTypeUtils::detect(file.name, file.file ? file.file->contentType : std::nullopt,
                                 file.file ? std::optional(file.file->key) : std::nullopt);
}

// Missing, empty and blank text all come out as "", so callers have one case to test.
std::string trimmed(const std::optional<std::string>& text) {
    return text ? std::string(trimWhitespace(*text)) : std::string();
}

// Takes the address by value: the coroutine's frame then owns it across the await, after the link
// it came from may be gone.
engine::Future<void> openLink(std::string url) {
    try {
        co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        // The launcher refused or failed: the tooltip stays as it is.
    }
}

// The description tooltip's body, built on the first hover and kept with the tile.
struct TooltipHolder {
    // The Markdown source. A change shows only after body is reset, as rebind() does, because
    // get() keeps returning a body once made.
    std::string description;
    // Held here instead of being managed by a container: the same widget is handed to the tooltip
    // on each hover and has to last in between.
    std::unique_ptr<Gtk::ScrolledWindow> body;

    // Returns a pointer that the holder owns, valid until body is reset or the holder ends.
    Gtk::Widget* get() {
        if (body) return body.get();
        const AppThemeData& theme = tileTheme();
        const ColorScheme& scheme = theme.colorScheme;
        const TextStyle p = theme.textTheme.bodySmall.withColor(scheme.onInverseSurface);
        MarkdownViewOptions options;
        options.namePrefix = "file_description";
        options.selectable = false;
        MarkdownStyleSheet& sheet = options.styleSheet;
        sheet.p = p;
        sheet.strong = p.withWeight(600);
        sheet.em = p;
        sheet.a = p.withColor(scheme.inversePrimary);
        sheet.linkUnderline = scheme.inversePrimary;
        sheet.listBullet = p;
        sheet.headings = {theme.textTheme.titleSmall.withWeight(600).withColor(scheme.onInverseSurface),
                          theme.textTheme.bodyMedium.withWeight(600).withColor(scheme.onInverseSurface),
                          theme.textTheme.bodySmall.withWeight(600).withColor(scheme.onInverseSurface)};
        TextStyle code = p;
        code.fontFamily = "monospace";
        sheet.code = code;
        sheet.codeBackground = withOpacity(scheme.onInverseSurface, 0.12);
        sheet.blockSpacing = 4;
        sheet.listIndent = 12;
        options.onTapLink = [](const MarkdownLink& link) {
            // Only through the launcher's allow-list, and only after a click.
            if (descriptionLinkOpens(link.href)) engine::unawaited(openLink(link.href));
        };
        body = std::make_unique<Gtk::ScrolledWindow>();
        body->set_name("file_description_tooltip");
        body->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        body->set_propagate_natural_width(true);
        body->set_propagate_natural_height(true);
        // The tooltip takes the text's natural size up to these limits. Taller text scrolls; wider
        // text has to wrap, as there is no horizontal scrolling.
        body->set_max_content_width(360);
        body->set_max_content_height(320);
        Gtk::Widget* markdown = makeMarkdownView(description, options);
        // As tall as the text: the tooltip window takes the body's height.
        markdown->set_vexpand(false);
        markdown->set_valign(Gtk::ALIGN_START);
        markdown->set_margin_start(4);
        markdown->set_margin_end(4);
        markdown->set_margin_top(4);
        markdown->set_margin_bottom(4);
        body->add(*markdown);
        body->show_all();
        return body.get();
    }
};

const Glib::Quark& tooltipQuark() {
    static const Glib::Quark quark("quillory-file-tile-tooltip");
    return quark;
}

// Returns null for a blank description and leaves the widget without a tooltip. The card keeps the
// result so it can change the text later; the row ignores it.
std::shared_ptr<TooltipHolder> wrapInDescriptionTooltip(Gtk::Widget& outer, const std::optional<std::string>& description) {
    std::string text = trimmed(description);
    if (text.empty()) return nullptr;
    auto holder = std::make_shared<TooltipHolder>();
    holder->description = std::move(text);
    // A bare pointer without a deleter, read by FileTile::tooltipBody(). The handler connected
    // below holds the shared pointer and so keeps the holder alive with the widget.
    outer.set_data(tooltipQuark(), holder.get());
    outer.set_has_tooltip(true);
    outer.signal_query_tooltip().connect(
        [holder](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            tooltip->set_custom(*holder->get());
            return true;
        });
    return holder;
}

Gtk::Widget* fileBadge(const AssessmentFile& file, int size) {
    const SupportedFileType type = typeOf(file);
    return Gtk::manage(new FileIconBadge(supportedFileTypeGlyph(type), supportedFileTypeTint(type), size));
}

Gtk::Widget* placeholderView(SupportedFileType type) {
    // The badge paints the surface it sits on: one widget.
    auto* badge = Gtk::manage(new FileIconBadge(supportedFileTypeGlyph(type), supportedFileTypeTint(type), 56));
    badge->set_name("file_grid_placeholder");
    badge->setSurface(tileTheme().colorScheme.surfaceContainerHighest);
    // FileIconBadge has a show(glyph, tint) of its own that hides the plain one, so the base is
    // named.
    badge->Gtk::Widget::show();
    return badge;
}

// Tries the sources in turn: the stored thumbnail, the file's own object if it is an image, the
// caller's builder, then the type's badge. cardPreviewKey() follows the same order, and the two
// must change together.
Gtk::Widget* thumbnailPreview(const AssessmentFile& file, SupportedFileType type, const FileThumbnailBuilder& builder,
                              Gtk::Widget& context) {
    // Captures the type by value, as the image widget keeps this callback beyond the present call.
    auto placeholder = [type] { return placeholderView(type); };
    auto errorView = [] {
        const ColorScheme& scheme = tileTheme().colorScheme;
        auto* view = tileGlyphSurface(kTileErrorGlyph, 32, scheme.error, scheme.surfaceContainerHighest,
                                      "file_grid_error");
        view->show_all();
        return view;
    };
    const S3Object* object = nullptr;
    std::optional<std::string> fileId;
    std::string name;
    if (file.thumbnail) {
        object = &*file.thumbnail;
        fileId = file.id;
        name = "file_grid_thumb_" + file.thumbnail->id;
    } else if (file.file && type == SupportedFileType::image) {
        object = &*file.file;
        name = "file_grid_img_" + file.file->id;
    }
    if (object) {
        // A new object id is a new preview: the tile is rebuilt, never updated.
        auto* image = Gtk::manage(new CachedS3Image({.s3Object = *object,
                                                     .assessmentFileId = fileId,
                                                     .fit = ImageFit::cover,
                                                     .placeholder = placeholder,
                                                     .errorView = errorView}));
        image->set_name(name);
        return image;
    }
    if (builder) {
        // A builder may decline by returning null; the type's placeholder then stands in.
        if (Gtk::Widget* built = builder(context, file)) return built;
    }
    return placeholderView(type);
}

// The badge's circle, border and soft shadow painted by the box itself: a
// stylesheet of its own would style it apart from every other widget.
class StatusBadgeCircle : public Gtk::Box {
public:
    StatusBadgeCircle(Argb fill, Argb border) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), fill_(fill), border_(border) {}

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        // The circle fits the shorter side: a 28 by 28 badge gives a radius of 14.
        const double r = std::min(w, h) / 2;
        auto source = [&](Argb c, double scale = 1) {
            cr->set_source_rgba(redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0, alphaOf(c) / 255.0 * scale);
        };
        // A soft shadow 2 px below: rings fading outwards.
        for (int ring = 3; ring >= 1; --ring) {
            // With a radius of 14 the rings are 16, 15 and 14 wide from the centre, the largest
            // first. They overlap, so the darkness adds up inwards from one layer of 4% black to
            // three.
            cr->arc(w / 2, h / 2 + 2, r - 1 + ring, 0, 2 * M_PI);
            cr->set_source_rgba(0, 0, 0, 0.04);
            cr->fill();
        }
        cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
        source(fill_);
        cr->fill();
        // Half a pixel in, so the 1 px line covers 13 to 14 on a radius of 14 and does not stick
        // out of the fill.
        cr->arc(w / 2, h / 2, r - 0.5, 0, 2 * M_PI);
        cr->set_line_width(1);
        source(border_);
        cr->stroke();
        // Drawn last: the box paints its child, the glyph or the spinner, on top of the circle.
        return Gtk::Box::on_draw(cr);
    }

private:
    Argb fill_;
    Argb border_;
};

// Takes a plain status, so a caller first asks fileStatusBadgeShown() and then reads the file's
// optional one.
Gtk::Widget* statusBadge(ProcessingStatus status) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const FileStatusLook look = fileStatusLook(status);
    auto* badge = Gtk::manage(
        new StatusBadgeCircle(withOpacity(scheme.surface, 0.92), withOpacity(scheme.outlineVariant, 0.7)));
    badge->set_name("file_status_badge");
    badge->set_size_request(28, 28);
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_margin_top(8);
    badge->set_margin_end(8);
    badge->set_tooltip_text(look.label);
    const Argb color = toneColor(look.tone, theme);
    // The running state is animated, hence a spinner widget; the other looks are one icon
    // character in the tone's colour.
    if (look.glyph == FileStatusGlyph::ring) {
        auto* ring = Gtk::manage(new Gtk::Spinner());
        ring->set_name("file_status_ring");
        ring->set_size_request(16, 16);
        ring->set_halign(Gtk::ALIGN_CENTER);
        ring->set_valign(Gtk::ALIGN_CENTER);
        setDocInk(*ring, color);
        ring->start();
        badge->pack_start(*ring, true, true);
    } else {
        auto* glyph = docIcon(statusGlyph(look.glyph), 14, color);
        glyph->set_name("file_status_glyph");
        glyph->set_halign(Gtk::ALIGN_CENTER);
        glyph->set_valign(Gtk::ALIGN_CENTER);
        badge->pack_start(*glyph, true, true);
    }
    return badge;
}

struct MenuEntry {
    const char* value;
    std::string text;
    char32_t glyph;
    // Points into the params the menu is being built from, so an entry serves during the building
    // and is not kept.
    const std::function<void()>* callback;
    bool danger;
};

// The menu is made on its first opening: a page of tiles pays for a button
// only (a popover is a window of its own once its toplevel is shown).
// The popover's window owns it (it ends with its toplevel); a button that goes
// first takes it along. Cleared when the popover is finalised.
struct ActionsPopover {
    // Not cleared when the popover goes. Test widget before using it.
    Gtk::Popover* popover = nullptr;
    // Registered as a GObject weak pointer, which sets it to null when the popover is finalised;
    // the next click then makes a new menu.
    GtkWidget* widget = nullptr;
    ~ActionsPopover() {
        // GObject holds the address of the widget field. Left registered, it would write null into
        // freed memory when the popover ended after this struct.
        if (widget) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    }
};

// shared and holder, when given, receive what the menu reads on its opening
// and the popover it made, so a rebound card can point them at another file.
Gtk::Button* actionsMenu(const FileTileParams& params, std::shared_ptr<FileTileParams>* sharedOut = nullptr,
                         std::shared_ptr<ActionsPopover>* holderOut = nullptr) {
    const AppThemeData& theme = tileTheme();
    auto* button = tileGlyphButton(kMenuGlyph, 16, theme.colorScheme.onSurfaceVariant, "File actions", "file_actions", {});
    // A copy that the click handler reads on opening. rebind() writes the new file's params into
    // it through sharedOut.
    auto shared = std::make_shared<FileTileParams>(params);
    // Held by the handler, so it goes with the button.
    auto holder = std::make_shared<ActionsPopover>();
    if (sharedOut) *sharedOut = shared;
    if (holderOut) *holderOut = holder;
    // The handler's data is a heap copy of the shared pointer, deleted by the closure's own
    // notify. The holder is therefore still there when "destroy" runs, whatever became of the
    // click handler.
    g_signal_connect_data(
        button->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            const auto& held = *static_cast<std::shared_ptr<ActionsPopover>*>(data);
            if (held->widget) gtk_widget_destroy(held->widget);
        }),
        new std::shared_ptr<ActionsPopover>(holder),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<ActionsPopover>*>(data); }, GConnectFlags(0));
    button->signal_clicked().connect([button, holder, shared] {
        // A menu that still exists is shown again as it is; its labels and callbacks date from its
        // making.
        if (holder->widget) {
            holder->popover->popup();
            return;
        }
        auto* popover = Gtk::manage(new Gtk::Popover(*button));
        holder->popover = popover;
        holder->widget = GTK_WIDGET(popover->gobj());
        g_object_add_weak_pointer(G_OBJECT(holder->widget), reinterpret_cast<gpointer*>(&holder->widget));
        popover->set_name("file_actions_menu");
        const AppThemeData& theme = appThemeOf(*button);
        const ColorScheme& scheme = theme.colorScheme;
        // Read at the click, not when the button was made, so the entries belong to the file the
        // card shows now.
        const FileTileParams& p = *shared;
        const MenuEntry entries[] = {
            {"generate_summary", generateSummaryLabel(*p.file), kGenerateSummaryGlyph, &p.onGenerateSummary, false},
            {"edit_tags", "Edit tags", kEditTagsGlyph, &p.onEditTags, false},
            {"share", "Share", kShareGlyph, &p.onShare, false},
            {"download", "Download", kTileDownloadGlyph, &p.onDownload, false},
            {"delete", "Delete", kTileDeleteGlyph, &p.onDelete, true},
        };
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        list->set_margin_top(4);
        list->set_margin_bottom(4);
        for (const MenuEntry& entry : entries) {
            // An action without a callback gets no item. The button itself is made only when
            // hasActions() is true, so at least one item remains.
            if (!*entry.callback) continue;
            const Argb color = entry.danger ? scheme.error : scheme.onSurface;
            auto* item = Gtk::manage(new DocFlatButton());
            item->set_name(std::string("file_action_") + entry.value);
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            line->set_margin_start(12);
            line->set_margin_end(16);
            line->set_margin_top(8);
            line->set_margin_bottom(8);
            line->pack_start(*docIcon(entry.glyph, 16, entry.danger ? scheme.error : scheme.onSurfaceVariant), false,
                             false);
            line->pack_start(*tileText(entry.text, theme.textTheme.bodyMedium, color, 1, "file_action_text"), true,
                             true);
            item->add(*line);
            // Copied into the handler: the entry is a local that ends with this click, and the
            // params it points into can be overwritten by rebind().
            const std::function<void()> callback = *entry.callback;
            item->signal_clicked().connect([popover, callback] {
                popover->popdown();
                runDocCallback(callback);
            });
            list->pack_start(*item, false, false);
        }
        popover->add(*list);
        list->show_all();
        popover->popup();
    });
    return button;
}

// The stages drawn as one wrapping line, 4 apart and 2 between lines, failures in the error colour.
TileTextLine stagesTextLine(const AssessmentFile& file) {
    const ColorScheme& scheme = tileTheme().colorScheme;
    TileTextLine line{.gap = 4, .wraps = true, .lineGap = 2};
    for (const FileStageLabel& label : fileStageLabels(file)) {
        // rfind with position 0 is a starts-with test. The widget's name thus hangs on the label's
        // wording: a label not beginning with "Outline" is named as a summary.
        line.texts.push_back({.name = label.text.rfind("Outline", 0) == 0 ? "file_stage_outline" : "file_stage_summary",
                              .text = label.text,
                              .style = TextStyle{.fontSize = 11},
                              .ink = label.failed ? scheme.error : scheme.onSurfaceVariant});
    }
    return line;
}

// A row's text column: lines drawn one after another share one field; a
// widget between them (the UID line, the tag chips) starts another.
class TileColumn {
public:
    TileColumn(Gtk::Box& column, TileWidthSwitch& tile) : column_(column), tile_(tile) {}
    // A line of empty texts only is left out unless kept (an empty name is still the name).
    void add(TileTextLine line, bool keep = false) {
        // One non-empty text keeps the whole line, so callers can add the page roles or the owner
        // without first testing for empty strings.
        for (const auto& text : line.texts) keep = keep || !text.text.empty();
        if (keep) lines_.push_back(std::move(line));
    }
    void addWidget(Gtk::Widget& widget) {
        // Lines still waiting are placed first, so the order of the calls is the order on the
        // tile.
        end();
        column_.pack_start(widget, false, false);
    }
    void end() {
        if (lines_.empty()) return;
        // exchange() hands the waiting lines over and leaves the list empty for the next group. A
        // last end() is needed after the last add(), or those lines would not appear.
        auto* field = Gtk::manage(new TileTextField(std::exchange(lines_, {}), 2));
        field->set_name("file_tile_texts");
        column_.pack_start(*field, false, false);
        tile_.addSwitched(*field);
    }

private:
    Gtk::Box& column_;
    TileWidthSwitch& tile_;
    std::vector<TileTextLine> lines_;
};

// A card's owner chip over its stages, drawn in one field; null with neither.
TileTextField* cardOwnerAndStages(const FileTileParams& p) {
    // The conditions here are the ones behind the 'o' and 'g' marks in cardShape(), so cards of
    // one shape agree on whether this field exists.
    std::vector<TileTextLine> lines;
    if (p.ownerLabel && !p.ownerLabel->empty()) {
        lines.push_back(tileTextLine(tileOwnerChipPart(*p.ownerLabel, p.ownerIsTask)));
    }
    if (p.showStatus && fileStagesShown(*p.file)) lines.push_back(stagesTextLine(*p.file));
    if (lines.empty()) return nullptr;
    auto* field = Gtk::manage(new TileTextField(std::move(lines), 3));
    field->set_name("file_tile_owner_stages");
    return field;
}

// What that field shows, to tell whether another file needs it made again.
std::string cardOwnerAndStagesKey(const FileTileParams& p) {
    // Has to cover whatever cardOwnerAndStages() draws, or a rebound card would keep old text.
    // Owner "A" as a task with one failed stage "S" gives "A", the separator and "t", then "S!" on
    // a line of its own.
    std::string key = p.ownerLabel.value_or("");
    key += p.ownerIsTask ? "\x01t" : "\x01-";
    if (p.showStatus && fileStagesShown(*p.file)) {
        for (const FileStageLabel& label : fileStageLabels(*p.file)) key += '\n' + label.text + (label.failed ? "!" : "");
    }
    return key;
}

// What a card keeps of itself so it can show another file in place: a page
// of results then reuses its cards instead of making, realising and taking
// down forty of them. Its callbacks read params, never a copy.
struct CardBinding {
    // Replaced whole by rebind().
    FileTileParams params;
    // The parts a card of this file has; another shape is a new card.
    std::string shape;
    // This key, chipsKey and ownerStagesKey describe what the card shows at present. rebind()
    // compares them with the new file's keys and leaves a part alone when they are equal.
    std::string previewKey;
    std::string chipsKey;
    // The name and the subtitle under it, drawn in one field.
    TileTextField* texts = nullptr;
    Gtk::Box* chips = nullptr;
    // The footer's text column: the texts, the chips row, then the owner and stages if there are
    // any.
    Gtk::Box* column = nullptr;
    // The owner chip and the stages, and what they show.
    TileTextField* ownerStages = nullptr;
    std::string ownerStagesKey;
    TileStack* preview = nullptr;
    // The picture or placeholder at the bottom of the preview. The status badge and the check lie
    // over it and stay when it is replaced.
    Gtk::Widget* base = nullptr;
    TileCheck* check = nullptr;
    // Null when the description is blank.
    std::shared_ptr<TooltipHolder> tooltip;
    // The params the action menu reads. Null, like popover, on a card without actions.
    std::shared_ptr<FileTileParams> menu;
    std::shared_ptr<ActionsPopover> popover;
    // True while rebind() sets the check, so its callback can tell that from a click by the user.
    bool binding = false;
};

const Glib::Quark& cardBindingQuark() {
    static const Glib::Quark quark("quillory-file-tile-card-binding");
    return quark;
}

// One mark for each part that rebind() cannot add or take away, in a fixed order. A card with
// subtitle, tags, actions and a tap, but no owner, stages, active state or description, gives
// "cardst--ap--". The selected state is left out, since rebind() sets the check itself.
std::string cardShape(const FileTileParams& p, const FileTile& tile) {
    const AssessmentFile& file = *p.file;
    std::string shape = "card";
    shape += (p.subtitle && !p.subtitle->empty()) ? 's' : '-';
    shape += file.displayTags().empty() ? '-' : 't';
    shape += p.ownerLabel && !p.ownerLabel->empty() ? 'o' : '-';
    shape += p.showStatus && fileStagesShown(file) ? 'g' : '-';
    shape += tile.hasActions() ? 'a' : '-';
    shape += p.onTap ? 'p' : '-';
    shape += p.active ? 'A' : '-';
    shape += trimmed(file.description).empty() ? '-' : 'd';
    // rebind() does not touch the status badge, so its glyph, tone and label belong to the shape:
    // a card with another status is built anew.
    if (fileStatusBadgeShown(file.status, p.showStatus)) {
        const FileStatusLook look = fileStatusLook(*file.status);
        shape += "|" + std::to_string(int(look.glyph)) + ":" + std::to_string(int(look.tone)) + ":" + look.label;
    }
    return shape;
}

// What the preview shows: a stored picture by its object, or the builder's or the type's placeholder.
std::string cardPreviewKey(const FileTileParams& p) {
    const AssessmentFile& file = *p.file;
    // The prefix tells the sources apart, so a thumbnail and an image object with equal ids still
    // have different keys.
    if (file.thumbnail) return "t:" + file.thumbnail->id;
    const SupportedFileType type = typeOf(file);
    if (file.file && type == SupportedFileType::image) return "i:" + file.file->id;
    // A builder's preview belongs to its file.
    if (p.thumbnailBuilder) return "b:" + file.id;
    return "p:" + std::to_string(int(type));
}

// A type's placeholder shown as another type's: the badge is redrawn, nothing made.
bool showPlaceholderType(CardBinding& b, const std::string& previewKey, const AssessmentFile& file) {
    // Both the shown and the wanted preview have to be plain type placeholders. A builder's card
    // has a "b:" key even if the builder returned null, so it goes the longer way.
    if (b.previewKey.rfind("p:", 0) != 0 || previewKey.rfind("p:", 0) != 0 || !b.base) return false;
    auto* badge = dynamic_cast<FileIconBadge*>(b.base);
    if (!badge || b.base->get_name() != "file_grid_placeholder") return false;
    const SupportedFileType type = typeOf(file);
    badge->show(supportedFileTypeGlyph(type), supportedFileTypeTint(type));
    return true;
}

// Null without tags, which leaves the type chip alone in its row. The limit of 2 keeps a card to
// one line: 5 tags show as two chips and "+3".
Gtk::Widget* cardChipsTags(const AssessmentFile& file) {
    auto tags = file.displayTags();
    if (tags.empty()) return nullptr;
    return FileTagChips{.tags = std::move(tags), .maxVisible = 2, .manualTags = file.tags, .inferredTags = file.autoTags}
        .build();
}

// What the chips row shows: the type and the tags with their kinds.
std::string cardChipsKey(const AssessmentFile& file) {
    // The shown, manual and inferred tags go in as three lists with separators between them. A tag
    // moving from inferred to manual changes the key though the shown text is the same, because
    // its icon and tooltip differ.
    std::string key = std::to_string(int(typeOf(file)));
    for (const auto& tag : file.displayTags()) key += '\n' + tag;
    key += '\x01';
    for (const auto& tag : file.tags) key += '\n' + tag;
    key += '\x01';
    for (const auto& tag : file.autoTags) key += '\n' + tag;
    return key;
}

// showCardChips() relies on this order: the type chip first, then one widget for the tags if there
// are any.
void fillCardChips(Gtk::Box& chips, const AssessmentFile& file) {
    const SupportedFileType type = typeOf(file);
    chips.pack_start(*tileTypeChip(supportedFileTypeLabel(type), supportedFileTypeTint(type), "file_type_chip"), false,
                     false);
    if (auto* tags = cardChipsTags(file)) chips.pack_start(*tags, true, true);
}

// Another file's type and tags on the chips a card has (its type chip, then
// its tag chips when it has tags): nothing is made or taken down.
bool showCardChips(Gtk::Box& chips, const AssessmentFile& file) {
    const auto children = chips.get_children();
    auto tags = file.displayTags();
    // False sends rebind() to empty and refill the row, so it does not matter that the type chip
    // may already have been changed when a later step fails.
    if (children.size() != (tags.empty() ? 1u : 2u)) return false;
    const SupportedFileType type = typeOf(file);
    if (!tileShowTypeChip(*children[0], supportedFileTypeLabel(type), supportedFileTypeTint(type))) return false;
    if (tags.empty()) return true;
    return FileTagChips{.tags = std::move(tags), .maxVisible = 2, .manualTags = file.tags, .inferredTags = file.autoTags}
        .update(*children[1]);
}

void dropChild(Gtk::Container& parent, Gtk::Widget*& child) {
    if (!child) return;
    // gtkmm's remove() leaves even a managed widget alive once it has no parent, so it is deleted
    // here. The caller's pointer is cleared, and a second call does nothing.
    parent.remove(*child);
    delete child;
    child = nullptr;
}

}  // namespace

FileTile::FileTile(FileTileParams params) : params_(std::move(params)) {}

// On false the tile is unchanged and the caller needs a new one from build(). Rows always give
// false, having no binding.
bool FileTile::rebind(Gtk::Widget& tile) const {
    if (params_.viewMode == FilesViewMode::list || !params_.file) return false;
    auto* binding = static_cast<CardBinding*>(tile.get_data(cardBindingQuark()));
    // Tested before the first change. The steps below count on it: the card has the same optional
    // parts as the new file.
    if (!binding || binding->shape != cardShape(params_, *this)) return false;
    CardBinding& b = *binding;
    const AssessmentFile& file = *params_.file;
    // Has to be read before the params are overwritten. It compares which file object is meant,
    // not its contents: with the same one, the work ends after the params, the menu and the check.
    const bool sameFile = b.params.file == params_.file;
    b.params = params_;
    if (b.menu) {
        *b.menu = params_;
        // A menu made for the last file is made again on its next opening.
        if (b.popover && b.popover->widget) gtk_widget_destroy(b.popover->widget);
    }
    // set_active() runs the check's callback at once. The flag keeps that from being reported to
    // onSelectedChanged as a choice.
    b.binding = true;
    if (b.check->get_active() != params_.selected) b.check->set_active(params_.selected);
    b.binding = false;
    if (sameFile) return true;
    b.texts->setText("file_tile_name", fileTileDisplayName(file.name, file.file, "Unnamed file"));
    if (params_.subtitle) b.texts->setText("file_tile_subtitle", *params_.subtitle);
    // The key holds the file's type as well as its tags, so two files of one type with equal tags
    // and kinds skip this part.
    if (std::string chipsKey = cardChipsKey(file); chipsKey != b.chipsKey) {
        b.chipsKey = std::move(chipsKey);
        if (!showCardChips(*b.chips, file)) {
            for (auto* child : b.chips->get_children()) {
                b.chips->remove(*child);
                delete child;
            }
            fillCardChips(*b.chips, file);
            b.chips->show_all();
        }
    }
    // The owner chip and the stages end the column.
    if (std::string key = cardOwnerAndStagesKey(params_); key != b.ownerStagesKey) {
        b.ownerStagesKey = std::move(key);
        // dropChild() clears this local copy, not the binding's pointer; that one is overwritten
        // in the next step, with the new field or with null.
        Gtk::Widget* old = b.ownerStages;
        dropChild(*b.column, old);
        if ((b.ownerStages = cardOwnerAndStages(params_))) {
            b.column->pack_start(*b.ownerStages, false, false);
            b.ownerStages->show();
        }
    }
    const std::string previewKey = cardPreviewKey(params_);
    // Three outcomes: an equal key leaves the preview alone, one placeholder turns into another by
    // redrawing its badge, and everything else gets a new base widget.
    if (previewKey != b.previewKey && showPlaceholderType(b, previewKey, file)) {
        b.previewKey = previewKey;
    } else if (previewKey != b.previewKey) {
        b.previewKey = previewKey;
        // The old base leaves the stack before the new one is set, and the badge and check over it
        // are not touched.
        dropChild(*b.preview, b.base);
        b.base = thumbnailPreview(file, typeOf(file), params_.thumbnailBuilder, *b.preview);
        b.preview->setBase(*b.base);
        b.base->show_all();
    }
    if (b.tooltip) {
        b.tooltip->description = trimmed(file.description);
        // The body made for the last description is dropped; the next hover builds one from the
        // new text. The shape has made sure that a card with a tooltip gets a description that is
        // not blank.
        b.tooltip->body.reset();
    }
    return true;
}

// One answer for three users: the row, the card and the shape. Which actions exist does not matter
// to the shape, as the menu's items are made on opening.
bool FileTile::hasActions() const {
    return params_.onGenerateSummary || params_.onEditTags || params_.onShare || params_.onDownload ||
           params_.onDelete;
}

Gtk::Widget* FileTile::build() const {
    return params_.viewMode == FilesViewMode::list ? buildRow() : buildCard();
}

// Null for a row or another widget, since the binding exists on cards alone.
TileCheck* FileTile::cardCheck(Gtk::Widget& tile) {
    auto* binding = static_cast<CardBinding*>(tile.get_data(cardBindingQuark()));
    return binding ? binding->check : nullptr;
}

// Builds the body if no hover has done so yet. Null when the tile has no description.
Gtk::Widget* FileTile::tooltipBody(Gtk::Widget& tile) {
    auto* holder = static_cast<TooltipHolder*>(tile.get_data(tooltipQuark()));
    return holder ? holder->get() : nullptr;
}

// Builds a tile that is not rebound, so it passes its callbacks on directly and keeps no binding.
Gtk::Widget* FileTile::buildRow() const {
    const AssessmentFile& file = *params_.file;
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const SupportedFileType type = typeOf(file);
    const std::string size = fileTileSizeText(file.file);
    const std::string date = fileTileDateText(file.createdAt);

    auto* tile = Gtk::manage(new TileWidthSwitch());
    tile->set_name("file_tile_row");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*tileCheckbox(params_.selected, params_.onSelectedChanged), false, false);
    row->pack_start(*fileBadge(file, 32), false, false);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->set_valign(Gtk::ALIGN_CENTER);
    TileColumn texts(*column, *tile);
    texts.add(tileTextLine({.name = "file_tile_name",
                            .text = fileTileDisplayName(file.name, file.file, "Unnamed file"),
                            .style = theme.textTheme.bodyMedium.withWeight(500),
                            .ink = scheme.onSurface}),
              true);
    // Size and date are on the row twice: in this line, marked for narrow tiles, and in the
    // columns registered below as wide-only.
    TileText sizeAndDate = tileSecondaryPart(joinSizeAndDate(size, date), "file_tile_size_date");
    sizeAndDate.shown = TileTextShown::narrowOnly;
    texts.add(tileTextLine(std::move(sizeAndDate)));
    // The subtitle takes the place of the UID line; a row shows one or the other.
    if (params_.subtitle && !params_.subtitle->empty()) {
        texts.add(tileTextLine(tileSecondaryPart(*params_.subtitle, "file_tile_subtitle")));
    } else {
        texts.addWidget(*tileUidLine(file.id, params_.onMessage));
    }
    // A file without known page roles gives an empty text here, which add() leaves out.
    texts.add(tileTextLine(tileSecondaryPart(formatPageRoleSummary(file.pageRoles), "file_page_roles")));
    // No limit is set, so a row shows all its tags and lets them wrap, where a card stops at two.
    if (auto tags = file.displayTags(); !tags.empty()) {
        texts.addWidget(
            *FileTagChips{.tags = std::move(tags), .manualTags = file.tags, .inferredTags = file.autoTags}.build());
    }
    texts.add(tileTextLine(tileOwnerChipPart(params_.ownerLabel.value_or(""), params_.ownerIsTask)));
    if (params_.showStatus && fileStagesShown(file)) texts.add(stagesTextLine(file));
    // Places the lines added since the last widget.
    texts.end();
    row->pack_start(*column, true, true);

    // Type, size and date in fixed columns, drawn in one field.
    TileText typeText = tileSecondaryPart(supportedFileTypeLabel(type), "file_tile_type");
    // Fixed widths of 140, 80 and 110 with gaps of 12 take 354 in all, whatever the texts, so the
    // columns line up from row to row.
    typeText.width = 140;
    TileText sizeText = tileSecondaryPart(size, "file_tile_size");
    sizeText.width = 80;
    sizeText.xalign = 1;
    TileText dateText = tileSecondaryPart(date, "file_tile_date");
    dateText.width = 110;
    dateText.xalign = 1;
    // An empty size keeps its column: the date stays in its place.
    if (sizeText.text.empty()) sizeText.text = " ";
    auto* columns = Gtk::manage(new TileTextField(
        {TileTextLine{.texts = {std::move(typeText), std::move(sizeText), std::move(dateText)}, .gap = 12}}, 0));
    columns->set_name("file_tile_columns");
    columns->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*columns, false, false);
    tile->addWideOnly(*columns);
    // Button and empty slot are both given 36.
    if (hasActions()) {
        auto* menu = actionsMenu(params_);
        tileGlyphButtonSlot(*menu, 36);
        row->pack_start(*menu, false, false);
    } else {
        // Kept empty: the columns stay where other rows have them.
        row->pack_start(*tileSlot(36, "file_tile_menu_slot"), false, false);
    }

    auto* card = Gtk::manage(new AppCard(*row, {.padding = EdgeInsets::symmetric(12, 8),
                                                .onTap = params_.onTap,
                                                .selected = params_.active}));
    tile->pack_start(*card, true, true);
    wrapInDescriptionTooltip(*tile, file.description);
    tile->show_all();
    return tile;
}

// Fills a CardBinding alongside the widgets, so that rebind() later finds the parts and the keys
// they were made from.
Gtk::Widget* FileTile::buildCard() const {
    const AssessmentFile& file = *params_.file;
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const SupportedFileType type = typeOf(file);
    // The unique_ptr owns the binding until the card exists and takes it over at the end. The
    // callbacks made in between hold the bare pointer b.
    auto binding = std::make_unique<CardBinding>();
    CardBinding* b = binding.get();
    b->params = params_;
    b->shape = cardShape(params_, *this);
    b->previewKey = cardPreviewKey(params_);
    b->chipsKey = cardChipsKey(file);

    auto* preview = Gtk::manage(new TileStack());
    preview->set_name("file_card_preview");
    preview->set_vexpand(true);
    preview->set_size_request(-1, 96);
    b->preview = preview;
    b->base = thumbnailPreview(file, type, params_.thumbnailBuilder, *preview);
    preview->setBase(*b->base);
    if (fileStatusBadgeShown(file.status, params_.showStatus)) preview->addOver(*statusBadge(*file.status));
    b->check = tileCardCheckbox(params_.selected, [b](bool on) {
        // Reads the callback at the time of the change, so a rebound card reports to the owner of
        // the file it now shows.
        if (!b->binding && b->params.onSelectedChanged) b->params.onSelectedChanged(on);
    });
    preview->addOver(*b->check);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    footer->set_margin_start(10);
    footer->set_margin_end(6);
    footer->set_margin_top(8);
    footer->set_margin_bottom(8);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 3));
    b->column = column;
    // Without a subtitle the name may take two lines, with one it has a single line. Since the
    // subtitle is part of the shape, the line count still fits after a rebind.
    const bool subtitled = params_.subtitle && !params_.subtitle->empty();
    std::vector<TileTextLine> lines{tileTextLine({.name = "file_tile_name",
                                                  .text = fileTileDisplayName(file.name, file.file, "Unnamed file"),
                                                  .style = theme.textTheme.bodySmall.withWeight(500),
                                                  .ink = scheme.onSurface,
                                                  .lines = subtitled ? 1 : 2})};
    if (subtitled) lines.push_back(tileTextLine(tileSecondaryPart(*params_.subtitle, "file_tile_subtitle")));
    b->texts = Gtk::manage(new TileTextField(std::move(lines), 3));
    b->texts->set_name("file_tile_texts");
    column->pack_start(*b->texts, false, false);
    auto* chips = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    b->chips = chips;
    fillCardChips(*chips, file);
    column->pack_start(*chips, false, false);
    // Stored even when no field is made, so the next rebind() compares like with like.
    b->ownerStagesKey = cardOwnerAndStagesKey(params_);
    if ((b->ownerStages = cardOwnerAndStages(params_))) column->pack_start(*b->ownerStages, false, false);
    footer->pack_start(*column, true, true);
    if (hasActions()) {
        // The two out-pointers give rebind() the params the menu reads and the popover to take
        // down when the file changes.
        auto* menu = actionsMenu(params_, &b->menu, &b->popover);
        tileGlyphButtonSlot(*menu, 32);
        menu->set_valign(Gtk::ALIGN_START);
        footer->pack_start(*menu, false, false);
    }

    // The preview fills the card above the footer.
    auto* card = Gtk::manage(new AppCard(*preview, {.onTap = params_.onTap ? std::function<void()>([b] {
                                                        // Looks the callback up on each tap, for the file
                                                        // then shown. Whether there is a tap at all is fixed
                                                        // when the card is made, and is therefore part of
                                                        // the shape.
                                                        if (b->params.onTap) b->params.onTap();
                                                    })
                                                                           : std::function<void()>(),
                                                   .selected = params_.active,
                                                   .clip = CardClip::antiAlias}));
    card->appendBelow(*footer);
    card->set_name("file_tile_card");
    // Kept so rebind() can change the description. The handler on the card shares the same holder.
    b->tooltip = wrapInDescriptionTooltip(*card, file.description);
    // The card owns its binding: the callbacks above end with it.
    card->set_data(cardBindingQuark(), binding.release(),
                   +[](gpointer data) { delete static_cast<CardBinding*>(data); });
    card->show_all();
    return card;
}

}  // namespace vondi
