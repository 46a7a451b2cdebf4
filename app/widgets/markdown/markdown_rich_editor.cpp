#include "app/widgets/markdown/markdown_rich_editor.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_markdown_codec.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>

namespace quillory {

namespace {

std::vector<vondi::RichBlock> blocksOf(const std::string& markdown) {
    if (vondi::trimWhitespace(markdown).empty()) return {vondi::RichBlock{}};
    auto blocks = vondi::importRichMarkdown(markdown);
    if (blocks.empty()) blocks.push_back(vondi::RichBlock{});
    return blocks;
}

vondi::Argb withAlpha(vondi::Argb color, double alpha) {
    return (color & 0x00FFFFFFu) | (static_cast<vondi::Argb>(alpha * 255 + 0.5) << 24);
}

constexpr int kCompactBelow = 600;

struct ToolItem {
    const char* name;
    const char* tooltip;
    const char* icon;   // or a label
    const char* label;
    bool inlineStyle;
    unsigned attribute;
    vondi::RichBlockType type;
    int level;
};

const ToolItem kItems[] = {
    {"bold", "Bold (Ctrl+B)", "format_bold", nullptr, true, vondi::richBold, {}, 0},
    {"italic", "Italic (Ctrl+I)", "format_italic", nullptr, true, vondi::richItalic, {}, 0},
    {"underline", "Underline (Ctrl+U)", "format_underlined", nullptr, true, vondi::richUnderline, {}, 0},
    {"strikethrough", "Strikethrough", "strikethrough_s", nullptr, true, vondi::richStrikethrough, {}, 0},
    {"code", "Inline code", "code", nullptr, true, vondi::richCode, {}, 0},
    {nullptr, nullptr, nullptr, nullptr, false, 0, {}, 0},
    {"h1", "Heading 1", nullptr, "H1", false, 0, vondi::RichBlockType::heading, 1},
    {"h2", "Heading 2", nullptr, "H2", false, 0, vondi::RichBlockType::heading, 2},
    {"h3", "Heading 3", nullptr, "H3", false, 0, vondi::RichBlockType::heading, 3},
    {nullptr, nullptr, nullptr, nullptr, false, 0, {}, 0},
    {"bulleted", "Bulleted list", "format_list_bulleted", nullptr, false, 0, vondi::RichBlockType::bulletedList, 0},
    {"numbered", "Numbered list", "format_list_numbered", nullptr, false, 0, vondi::RichBlockType::numberedList, 0},
    {"quote", "Quote", "format_quote", nullptr, false, 0, vondi::RichBlockType::quote, 0},
    {"todo", "Todo", "check_box", nullptr, false, 0, vondi::RichBlockType::todoList, 0},
};

constexpr const char* kActiveClass = "markdown-toolbar-active";

}  // namespace

struct MarkdownRichEditor::Item {
    const ToolItem* item;
    Gtk::Button* button;
    bool active;
};

MarkdownRichEditorController::MarkdownRichEditorController(const std::string& markdown)
    : editorState_(std::make_shared<vondi::RichTextSurface>(blocksOf(markdown))),
      editorScrollController_(Gtk::Adjustment::create(0, 0, 0)) {}

MarkdownRichEditorController::~MarkdownRichEditorController() = default;

std::string MarkdownRichEditorController::markdown() const {
    if (!editorState_) return {};
    return std::string(vondi::trimWhitespace(vondi::exportRichMarkdown(editorState_->document().blocks())));
}

Glib::RefPtr<Gtk::TextBuffer> MarkdownRichEditorController::buffer() const {
    return editorState_ ? editorState_->buffer() : Glib::RefPtr<Gtk::TextBuffer>();
}

void MarkdownRichEditorController::setMarkdown(const std::string& markdown) {
    if (!editorState_) return;
    auto& document = editorState_->document();
    document.apply({.index = 0,
                    .removeCount = static_cast<int>(document.blocks().size()),
                    .blocks = blocksOf(markdown),
                    .selection = std::nullopt,
                    .userEdit = false});
}

void MarkdownRichEditorController::dispose() {
    if (editorState_) editorState_->dispose();
    editorState_.reset();
    editorScrollController_.reset();
}

MarkdownRichEditor::MarkdownRichEditor(engine::Ref ref, MarkdownRichEditorController& controller, bool editable,
                                       std::optional<int> height)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4),
      state_(controller.editorState()),
      editable_(editable),
      height_(height) {
    set_name("markdown_rich_editor");
    const auto state = controller.editorState();
    if (editable_) {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("markdown_toolbar");
        scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller->set_size_request(-1, 36);
        toolbar_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2));
        toolbar_->set_border_width(3);
        for (const ToolItem& item : kItems) {
            if (!item.name) {
                auto* divider = Gtk::manage(new Gtk::Box());
                divider->set_size_request(1, 20);
                divider->set_valign(Gtk::ALIGN_CENTER);
                divider->set_margin_start(4);
                divider->set_margin_end(4);
                toolbar_->pack_start(*divider, false, false);
                dividers_.push_back(divider);
                continue;
            }
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name(std::string("markdown_toolbar_") + item.name);
            button->set_tooltip_text(item.tooltip);
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_focus_on_click(false);
            button->set_valign(Gtk::ALIGN_CENTER);
            if (item.icon) {
                button->set_size_request(30, 30);
                button->add(*Glib::wrap(vondi::materialIcon(item.icon, 16)));
            } else {
                button->set_size_request(32, 30);
                button->add(*Gtk::manage(new Gtk::Label(item.label)));
            }
            button->signal_clicked().connect([this, &item] {
                const auto surface = state_.lock();
                if (!surface) return;
                if (item.inlineStyle) {
                    surface->document().toggleInline(item.attribute);
                } else {
                    surface->document().toggleBlock(item.type, item.level);
                }
                text_->grab_focus();
            });
            toolbar_->pack_start(*button, false, false);
            items_.push_back({&item, button, false});
        }
        scroller->add(*toolbar_);
        pack_start(*scroller, false, false);
    }
    frame_ = Gtk::manage(state && controller.editorScrollController()
                             ? new Gtk::ScrolledWindow(Gtk::Adjustment::create(0, 0, 0), controller.editorScrollController())
                             : new Gtk::ScrolledWindow());
    frame_->set_name("markdown_rich_editor_frame");
    frame_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    text_ = Gtk::manage(state ? new Gtk::TextView(state->buffer()) : new Gtk::TextView());
    text_->set_name("markdown_rich_editor_text");
    text_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    text_->set_editable(editable_ && state);
    text_->set_cursor_visible(editable_ && state);
    frame_->add(*text_);
    if (height_) {
        frame_->set_size_request(-1, *height_);
        pack_start(*frame_, false, false);
        set_valign(Gtk::ALIGN_START);
    } else {
        pack_start(*frame_, true, true);
        set_vexpand(true);
    }
    set_hexpand(true);
    layOut(0);
    style();
    if (state) {
        state->attach(*text_);
        listener_ = state->document().addListener([this](const vondi::RichChange*) { showActive(); });
    }
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) { layOut(allocation.get_width()); }, false);
    showActive();
    show_all_children();
}

MarkdownRichEditor::~MarkdownRichEditor() {
    if (const auto state = state_.lock(); state && listener_) state->document().removeListener(listener_);
}

void MarkdownRichEditor::onMount() { style(); }

void MarkdownRichEditor::layOut(int width) {
    const bool compact = width > 0 && width < kCompactBelow;
    if (compact == compact_ && text_->get_left_margin() != 0) return;
    compact_ = compact;
    const int sides = compact ? 10 : 16;
    const int ends = compact ? 8 : 12;
    text_->set_left_margin(sides);
    text_->set_right_margin(sides);
    // Above and below the text view, not its own top and bottom margins: with
    // those, its first frame lays out every line of a long text, not only
    // those shown.
    text_->set_margin_top(ends);
    text_->set_margin_bottom(ends);
}

// A style sheet loaded again, even the same, lays out the whole text again.
void MarkdownRichEditor::restyle(Gtk::Widget& widget, const char* slot, const std::string& css) {
    std::string& loaded = sheets_[slot];
    if (loaded == css) return;
    loaded = css;
    vondi::setOwnStylesheet(widget, slot, css);
}

void MarkdownRichEditor::style() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);
    if (const auto state = state_.lock()) state->applyTheme(theme);
    // A line height of 1.5, the extra leading split above and below.
    const int leading = static_cast<int>(body * 0.5 + 0.5);
    text_->set_pixels_above_lines(leading / 2);
    text_->set_pixels_below_lines(leading - leading / 2);
    text_->set_pixels_inside_wrap(leading);
    const vondi::Argb fill = scheme.dark || !scheme.surfaceContainerLowest ? scheme.surface : scheme.surfaceContainerLowest;
    restyle(*text_, "markdown-rich-editor-text",
                            "textview { background-color: transparent; font-size: " + std::to_string(static_cast<int>(body)) +
                                "px; } text { background-color: transparent; color: " + vondi::cssColor(scheme.onSurface) +
                                "; caret-color: " + vondi::cssColor(scheme.primary) +
                                "; } text selection { background-color: " +
                                vondi::cssColor(withAlpha(scheme.primary, 0.25)) + "; }");
    restyle(*frame_, "markdown-rich-editor-frame",
                            "scrolledwindow { border: 1px solid " + vondi::cssColor(withAlpha(scheme.outline, 0.5)) +
                                "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::sm)) +
                                "px; background-color: " + vondi::cssColor(fill) + "; }");
    if (!toolbar_) return;
    const auto decorations = vondi::dec(*this);
    restyle(*toolbar_->get_parent(), "markdown-toolbar",
                            "scrolledwindow { " +
                                vondi::boxDecorationCss(decorations->solidSurface(scheme.surfaceContainerLow)) + " }");
    const std::string buttons =
        "button { min-width: 0; min-height: 0; padding: 0; border: none; box-shadow: none; border-radius: " +
        std::to_string(static_cast<int>(vondi::AppShape::xs)) + "px; background: transparent; color: " +
        vondi::cssColor(withAlpha(scheme.onSurface, 0.65)) + "; } button." + kActiveClass + " { color: " +
        vondi::cssColor(scheme.primary) + "; background: " + vondi::cssColor(withAlpha(scheme.primary, 0.12)) +
        "; } label { font-size: 11px; font-weight: bold; }";
    for (auto& item : items_) vondi::setSharedStylesheet(*item.button, "markdown-toolbar-button", buttons);
    const std::string divider = "box { background-color: " + vondi::cssColor(withAlpha(scheme.outline, 0.4)) + "; }";
    for (auto* widget : dividers_) vondi::setSharedStylesheet(*widget, "markdown-toolbar-divider", divider);
}

void MarkdownRichEditor::showActive() {
    const auto state = state_.lock();
    for (auto& item : items_) {
        bool active = false;
        if (state) {
            const auto& document = state->document();
            active = item.item->inlineStyle ? document.isInlineActive(item.item->attribute)
                                            : document.isBlockActive(item.item->type, item.item->level);
        }
        if (active == item.active) continue;
        item.active = active;
        auto context = item.button->get_style_context();
        if (active) {
            context->add_class(kActiveClass);
        } else {
            context->remove_class(kActiveClass);
        }
    }
}

}  // namespace quillory
