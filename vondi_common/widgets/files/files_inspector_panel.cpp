/*
 * Builds the whole inspector column once, in the constructor: header, metric tiles, description
 * and summary, then the action buttons, all in a scrolling card. The helpers above it work out the
 * entry's file type, make the tiles and style the summary's Markdown. Nothing here refreshes the
 * widgets afterwards, so showing another entry takes a new panel. The button handlers capture the
 * panel and read params_ when clicked, which is why the parameters are kept as a member.
 */
#include "vondi_common/widgets/files/files_inspector_panel.h"

#include "engine/async/future.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_tile_texts.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_panel_rules.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>
#include <string>
#include <utility>

namespace vondi {

namespace {

// An unset text and one of blanks only both come out empty, so callers need a single empty() test.
std::string inspectorTrimmed(const std::optional<std::string>& text) {
    return text ? std::string(trimWhitespace(*text)) : std::string();
}

// An image entry is settled at once, whatever its name says. For a file entry the content type and
// key come from the nested file record; without that record both stay unset and detection has only
// the name to go by.
SupportedFileType inspectorType(const FilesEntry& entry) {
    if (entry.isImage()) return SupportedFileType::image;
    std::optional<std::string> contentType, key;
    if (const auto* file = entry.file(); file && file->file) {
        contentType = file->file->contentType;
        key = file->file->key;
    }
    return FileTypeUtils::detect(entry.name(), contentType, key);
}

// The URL is taken by value because the coroutine can outlive the caller's string; a reference
// could dangle after the first suspension. Exceptions end here since the caller does not await the
// result.
engine::Future<void> openSummaryLink(std::string url) {
    try {
        co_await url_launcher::launchUrl(std::move(url));
    } catch (const std::exception&) {
        // Refused or failed: the summary stays as it is.
    }
}

// The key only completes the widget name: "size" gives "inspector_metric_size". The value is
// repeated as a tooltip so that a text too long for the tile can still be read in full.
Gtk::Widget* metricTile(char32_t icon, const std::string& value, const std::string& caption, const std::string& key) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    tile->set_name("inspector_metric_" + key);
    tile->set_size_request(96, -1);
    auto* glyph = docIcon(icon, 16, scheme.onSurfaceVariant);
    glyph->set_halign(Gtk::ALIGN_START);
    tile->pack_start(*glyph, false, false);
    auto* text = tileText(value, theme.textTheme.bodySmall.withWeight(500), scheme.onSurface, 1,
                          "inspector_metric_value");
    text->set_margin_top(2);
    text->set_tooltip_text(value);
    tile->pack_start(*text, false, false);
    tile->pack_start(*tileText(caption, theme.textTheme.labelSmall, withOpacity(scheme.onSurface, 0.55), 1,
                               "inspector_metric_caption"),
                     false, false);
    return tile;
}

// Derives the styles from the theme's small body text, so the summary matches the description
// above it; only headings, links and code depart from it.
Gtk::Widget* summaryView(const std::string& summary) {
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    const TextStyle p = theme.textTheme.bodySmall.withColor(scheme.onSurface);
    MarkdownViewOptions options;
    options.namePrefix = "inspector_summary";
    options.selectable = true;
    MarkdownStyleSheet& sheet = options.styleSheet;
    sheet.p = p;
    sheet.strong = p.withWeight(600);
    sheet.em = p;
    sheet.a = p.withColor(scheme.primary);
    sheet.linkUnderline = scheme.primary;
    sheet.listBullet = p;
    sheet.headings = {theme.textTheme.titleMedium.withColor(scheme.onSurface),
                      theme.textTheme.titleSmall.withColor(scheme.onSurface),
                      theme.textTheme.bodyMedium.withWeight(600).withColor(scheme.onSurface)};
    // A copy of the body style with just the font family changed, so code keeps the size and
    // colour of the text around it.
    TextStyle code = p;
    code.fontFamily = "monospace";
    sheet.code = code;
    sheet.codeBackground = withOpacity(scheme.onSurface, 0.08);
    sheet.blockSpacing = 0;
    sheet.listIndent = 12;
    // Links open only through the launcher's allow-list, after a click; images keep their alt text.
    options.onTapLink = [](const MarkdownLink& link) {
        // The tap handler cannot wait for the launcher, so the launch is started and left to run.
        // A link that descriptionLinkOpens turns down does nothing.
        if (descriptionLinkOpens(link.href)) engine::unawaited(openSummaryLink(link.href));
    };
    return makeMarkdownView(summary, options);
}

}  // namespace

FilesInspectorPanel::FilesInspectorPanel(FilesInspectorPanelParams params)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), params_(std::move(params)) {
    set_name("files_inspector_panel");
    set_size_request(320, -1);
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    // Read from the member, because the params argument has already been moved from. The reference
    // stays valid as long as the panel does.
    const FilesEntry& entry = params_.entry;
    const AssessmentFile* file = entry.file();
    const AssessmentImage* image = entry.image();
    // A voice record shows no description, no summary and no action to generate one; sharing and
    // deleting remain possible.
    const bool voice = isVoiceRecordEntry(entry);
    const SupportedFileType type = inspectorType(entry);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    auto* badge = Gtk::manage(new FileIconBadge(supportedFileTypeGlyph(type), supportedFileTypeTint(type), 44));
    badge->set_name("inspector_badge");
    badge->set_valign(Gtk::ALIGN_START);
    header->pack_start(*badge, false, false);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    titles->set_margin_start(12);
    titles->set_valign(Gtk::ALIGN_CENTER);
    titles->pack_start(*tileText(entry.name(), theme.textTheme.titleSmall.withWeight(600), scheme.onSurface, 2,
                                 "inspector_name"),
                       false, false);
    // Trimming only decides whether the line appears; the path is shown as stored. A path of
    // blanks adds no line, while " a/b" keeps its leading blank.
    if (file && !inspectorTrimmed(file->path).empty()) {
        titles->pack_start(*tileText(*file->path, theme.textTheme.bodySmall, withOpacity(scheme.onSurface, 0.6), 1,
                                     "inspector_path"),
                           false, false);
    }
    header->pack_start(*titles, true, true);
    auto* close = compactGlyphButton(kPanelCloseGlyph, 18, scheme.onSurfaceVariant, "Close", "inspector_close", [this] {
        if (params_.onClose) params_.onClose();
    });
    close->set_valign(Gtk::ALIGN_START);
    header->pack_start(*close, false, false);
    column->pack_start(*header, false, false);

    auto* metrics = Gtk::manage(new Gtk::FlowBox());
    metrics->set_name("inspector_metrics");
    metrics->set_selection_mode(Gtk::SELECTION_NONE);
    metrics->set_column_spacing(12);
    metrics->set_row_spacing(12);
    metrics->set_homogeneous(false);
    metrics->set_margin_top(16);
    // Between two and four tiles go on a line, depending on the width. Two tiles at their least
    // width need 96 + 12 + 96 = 204 pixels.
    metrics->set_min_children_per_line(2);
    metrics->set_max_children_per_line(4);
    metrics->set_halign(Gtk::ALIGN_START);
    metrics->add(*metricTile(supportedFileTypeGlyph(type), inspectorTypeText(entry), "Type", "type"));
    metrics->add(*metricTile(kPanelStorageGlyph, inspectorSizeText(entry), "Size", "size"));
    metrics->add(*metricTile(kPanelCalendarGlyph, inspectorDateText(entry), "Date", "date"));
    metrics->add(*metricTile(kPanelHashGlyph, inspectorUidText(entry), "UID", "uid"));
    column->pack_start(*metrics, false, false);

    // Appends straight to the column, so it is called only once the section's text is known not to
    // be empty; otherwise a heading would stand alone. The captures by reference hold because it
    // is used only within the constructor.
    auto heading = [&](const char* text, const char* name) {
        auto* label = tileText(text, theme.textTheme.labelMedium.withWeight(600), scheme.onSurface, 1, name);
        label->set_margin_top(16);
        label->set_margin_bottom(4);
        column->pack_start(*label, false, false);
    };
    if (!voice) {
        // Takes the file's text, else the image's, else none, which trims to an empty string and
        // leaves the section out.
        const std::string description =
            inspectorTrimmed(file ? file->description : image ? image->description : std::nullopt);
        if (!description.empty()) {
            heading("Description", "inspector_description_heading");
            auto* text = tileText(description, theme.textTheme.bodySmall, scheme.onSurface, 1, "inspector_description");
            // These settings undo the one-line look of the label, so a long description wraps in
            // full; WRAP_WORD_CHAR also breaks a word that is wider than the column.
            text->set_ellipsize(Pango::ELLIPSIZE_NONE);
            text->set_single_line_mode(false);
            text->set_line_wrap(true);
            text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            column->pack_start(*text, false, false);
        }
        const std::string summary = inspectorTrimmed(file ? file->summary : image ? image->summary : std::nullopt);
        if (!summary.empty()) {
            heading("Summary", "inspector_summary_heading");
            column->pack_start(*summaryView(summary), false, false);
        }
    }

    auto* actions = Gtk::manage(new Gtk::FlowBox());
    actions->set_name("inspector_actions");
    actions->set_selection_mode(Gtk::SELECTION_NONE);
    actions->set_column_spacing(8);
    actions->set_row_spacing(8);
    actions->set_homogeneous(false);
    actions->set_margin_top(16);
    actions->set_min_children_per_line(2);
    actions->set_max_children_per_line(4);
    actions->set_halign(Gtk::ALIGN_START);
    auto addAction = [&](char32_t glyph, const std::string& label, Argb color, const char* name,
                         std::function<void()> onClick) {
        auto* button = outlinedGlyphButton(glyph, 14, label, color, name, std::move(onClick));
        button->set_halign(Gtk::ALIGN_START);
        actions->add(*button);
    };
    // This button is always present, and its callback is checked on the click. The actions below
    // check theirs while building, so their handlers call without a test.
    addAction(kPanelEyeGlyph, "Open preview", scheme.primary, "inspector_open", [this] {
        if (params_.callbacks.onOpen) params_.callbacks.onOpen(*this, params_.entry);
    });
    // Null when the entry holds anything but a file, so an image gets neither Share nor the
    // summary action. Both handlers keep their own copy of the file pointer.
    const auto* filePtr = std::get_if<AssessmentFilePtr>(&entry.item);
    if (file && filePtr && params_.capabilities.canShare && params_.callbacks.onShare) {
        addAction(kPanelShareGlyph, "Share", scheme.primary, "inspector_share", [this, f = *filePtr] {
            params_.callbacks.onShare(*this, f);
        });
    }
    if (file && filePtr && !voice && params_.callbacks.onGenerateSummary) {
        addAction(kPanelSparklesGlyph, generateSummaryLabel(*file), scheme.primary, "inspector_summary_action",
                  [this, f = *filePtr] { params_.callbacks.onGenerateSummary(*this, f); });
    }
    // Despite the name, a true result allows deletion. An unset function allows it too, so with
    // canDelete and onDelete set, the button is missing only if the function returns false for
    // this entry. It is asked once, while building.
    const auto& veto = params_.capabilities.canDeleteEntry;
    if (params_.capabilities.canDelete && (!veto || veto(entry)) && params_.callbacks.onDelete) {
        addAction(kTileDeleteGlyph, "Delete", scheme.error, "inspector_delete", [this] {
            params_.callbacks.onDelete(*this, params_.entry);
        });
    }
    column->pack_start(*actions, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    // With no horizontal scrolling the content has to fit the panel's width, which is why long
    // texts wrap or are cut; only the height scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->add(*column);
    auto* card = Gtk::manage(new AppCard(*scroller, {.padding = EdgeInsets::all(16),
                                                     .margin = EdgeInsets{0, 8, 8, 8},
                                                     .clip = CardClip::antiAlias}));
    pack_start(*card, true, true);
    // Comes last so that it reaches every child added above; GTK 3 widgets start hidden.
    show_all();
}

}  // namespace vondi
