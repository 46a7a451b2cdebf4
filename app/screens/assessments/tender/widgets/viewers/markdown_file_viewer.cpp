#include "app/screens/assessments/tender/widgets/viewers/markdown_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/markdown/markdown_view.h"

#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <stdexcept>

namespace quillory {

namespace {

// Code blocks get their fill and quotes their muted italic once the body is built.
void styleMarkdownBlocks(Gtk::Widget& widget, const vondi::AppThemeData& theme, bool inQuote) {
    const std::string name = widget.get_name();
    if (widget.get_style_context()->has_class("markdown-code-block")) {
        viewers::setFill(widget, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::sm, 12, 8);
    }
    inQuote = inQuote || name == "markdown_file_quote";
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && inQuote && label->get_use_markup()) {
        label->set_markup("<span style=\"italic\"" +
                          vondi::markdownSpanAttributes(theme.textTheme.bodyMedium.withColor(
                              theme.colorScheme.onSurfaceVariant)) +
                          ">" + std::string(label->get_label()) + "</span>");
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) styleMarkdownBlocks(*child, theme, inQuote);
    }
}

}  // namespace

std::string decodeStrictUtf8(std::string_view bytes) {
    const gchar* end = nullptr;
    if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), &end)) {
        throw std::runtime_error("Invalid UTF-8 byte at offset " + std::to_string(end - bytes.data()));
    }
    return std::string(bytes);
}

vondi::MarkdownStyleSheet markdownFileStyleSheet(const vondi::AppThemeData& theme) {
    const auto& text = theme.textTheme;
    const auto& scheme = theme.colorScheme;
    vondi::MarkdownStyleSheet sheet;
    sheet.p = text.bodyMedium;
    sheet.p.fontSize = 14;
    sheet.headings = {text.headlineSmall.withWeight(700), text.titleLarge.withWeight(700),
                      text.titleMedium.withWeight(700)};
    sheet.code = text.bodySmall;
    sheet.code.fontFamily = "monospace";
    sheet.codeBackground = scheme.surfaceContainerHighest;
    sheet.listBullet = text.bodyMedium;
    return sheet;
}

MarkdownFileViewer::MarkdownFileViewer(engine::Ref ref, MarkdownFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("markdown_file_viewer");
    pack_start(*Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                   .fileName = inputs_.item.name,
                                                   .fallbackTitle = "Markdown",
                                                   .fileType = vondi::SupportedFileType::markdown,
                                                   .badge = std::string("MD")})),
               false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    area_->set_name("markdown_viewer_area");
    pack_start(*area_, true, true);
    show_all();
    showContent();
}

MarkdownFileViewer::~MarkdownFileViewer() { *alive_ = false; }

void MarkdownFileViewer::onMount() { spawn(loadContent(++generation_)); }

void MarkdownFileViewer::setInputs(MarkdownFileViewerInputs inputs) {
    const bool reload = inputs.item.id != inputs_.item.id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    // The toolbar names the new entry.
    if (auto children = get_children(); !children.empty() && children.front() != area_) {
        remove(*children.front());
        delete children.front();
        auto* toolbar = Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                           .fileName = inputs_.item.name,
                                                           .fallbackTitle = "Markdown",
                                                           .fileType = vondi::SupportedFileType::markdown,
                                                           .badge = std::string("MD")}));
        pack_start(*toolbar, false, false);
        reorder_child(*toolbar, 0);
        toolbar->show_all();
    }
    spawn(loadContent(++generation_));
}

engine::Future<void> MarkdownFileViewer::loadContent(std::uint64_t generation) {
    const FileViewerItem item = inputs_.item;
    const std::optional<std::int64_t> storedSize = item.s3Object ? item.s3Object->size : std::nullopt;
    loading_ = true;
    content_.reset();
    error_.reset();
    received_ = 0;
    expected_ = storedSize;
    showContent();
    auto current = [this, generation, id = item.id] { return generation == generation_ && inputs_.item.id == id; };
    std::weak_ptr<bool> alive = alive_;
    auto onProgress = [this, alive, current, storedSize](std::int64_t received, std::optional<std::int64_t> total) {
        const auto shown = alive.lock();
        if (!shown || !*shown || !current()) return;
        received_ = received;
        expected_ = total ? total : storedSize;
        if (loading_) showContent();
    };
    std::optional<std::string> text;
    std::optional<std::string> failure;
    try {
        const vondi::Bytes bytes = co_await item.loadBytes(onProgress);
        text = decodeStrictUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    if (!current()) co_return;
    loading_ = false;
    if (failure) {
        error_ = "Failed to load file: " + *failure;
    } else {
        content_ = std::move(text);
    }
    showContent();
}

void MarkdownFileViewer::showContent() {
    for (auto* child : area_->get_children()) {
        area_->remove(*child);
        delete child;
    }
    const auto& theme = viewers::themeOf(*this);
    Gtk::Widget* shown = nullptr;
    if (loading_) {
        shown = Gtk::manage(new FileTransferLoading("Loading markdown:", received_, expected_));
        shown->set_name("markdown_viewer_loading");
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
        vondi::setOwnStylesheet(*icon, "glyph-colour", "* { color: " + vondi::cssColor(theme.colorScheme.error) + "; }");
        column->pack_start(*icon, false, false);
        auto* text = viewers::styledLabel(*error_, theme.textTheme.bodyMedium, std::nullopt, theme.colorScheme.error);
        text->set_name("markdown_viewer_error");
        text->set_line_wrap(true);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_selectable(true);
        column->pack_start(*text, false, false);
        shown = column;
    } else if (!content_) {
        shown = Gtk::manage(new Gtk::Box());
    } else {
        vondi::MarkdownViewOptions options;
        options.styleSheet = markdownFileStyleSheet(theme);
        options.namePrefix = "markdown_file";
        options.selectable = true;
        // Links do nothing here.
        options.onTapLink = [](const vondi::MarkdownLink&) {};
        Gtk::Widget* body = vondi::makeMarkdownView(*content_, options);
        styleMarkdownBlocks(*body, theme, false);
        auto* inset = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom,
                            &Gtk::Widget::set_margin_start, &Gtk::Widget::set_margin_end}) {
            (inset->*margin)(24);
        }
        inset->pack_start(*body, false, false);
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("markdown_viewer_scroller");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->add(*inset);
        shown = scroller;
    }
    area_->pack_start(*shown, true, true);
    area_->show_all();
}

}  // namespace quillory
