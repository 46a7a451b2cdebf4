#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"


#include <unordered_map>

namespace vondi {

using chat_tools::DiffLineClass;
using chat_tools::ToolPreview;
using chat_tools::ToolPreviewKind;

namespace {

void styleToolWidget(Gtk::Widget& widget, const char* slot, const std::string& css) {
    setSharedStylesheet(widget, slot, "* {" + css + "}");
}

// The text style as the label's own attributes rather than a sheet of its own:
// a widget given a sheet gets a style context and a style cascade of its own
// when built, and a timeline builds hundreds of these labels.
void setToolTextStyle(Gtk::Label& label, const TextStyle& style) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (style.fontSize) pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(*style.fontSize) * PANGO_SCALE));
    if (style.fontWeight) pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(*style.fontWeight)));
    if (style.color) {
        auto channel = [](int value) { return static_cast<guint16>(value * 257); };
        const Argb ink = *style.color;
        pango_attr_list_insert(attributes,
                               pango_attr_foreground_new(channel(redOf(ink)), channel(greenOf(ink)), channel(blueOf(ink))));
        pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(alphaOf(ink))));
    }
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

// Plain text only: agent and tool texts are never markup.
Gtk::Label* toolLabel(const std::string& text, const std::string& name, const TextStyle& style, int lines = 0,
                      bool selectable = false) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0.0f);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_width_chars(10);
    label->set_max_width_chars(80);
    if (lines > 0) {
        label->set_lines(lines);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    if (selectable) {
        label->set_selectable(true);
        label->set_can_focus(false);
    }
    setToolTextStyle(*label, style);
    return label;
}

void makeMonospace(Gtk::Label& label, const std::string& css) {
    // The sheet's colours and weight hold: the text's own attributes would win over them.
    gtk_label_set_attributes(label.gobj(), nullptr);
    label.get_style_context()->add_class("monospace");
    styleToolWidget(label, "chat_tool_label", "font-family: monospace;" + css);
}

Gtk::Widget* toolGlyph(const char* name, int size, Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(materialIcon(name, size)));
    glyph->set_valign(Gtk::ALIGN_START);
    styleToolWidget(*glyph, "chat_tool_glyph", "color: " + cssColor(color) + ";");
    return glyph;
}

void insetTile(Gtk::Widget& widget, int start) {
    widget.set_margin_start(start);
    widget.set_margin_end(12);
    widget.set_margin_bottom(8);
}

Gtk::Widget* codePreview(const std::string& text, Argb background, Argb border, Argb foreground,
                         const AppThemeData& theme) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("chat_tool_preview_code");
    box->set_hexpand(true);
    styleToolWidget(*box, "chat_tool_code", "padding: 10px; background: " + cssColor(background) +
                                                "; border: 1px solid " + cssColor(border) + "; border-radius: 4px;");
    auto* label = toolLabel(text, "chat_tool_preview_text", theme.textTheme.bodySmall.withColor(foreground), 0, true);
    makeMonospace(*label, chatTextStyleCss(theme.textTheme.bodySmall.withColor(foreground)));
    box->pack_start(*label, Gtk::PACK_SHRINK);
    return box;
}

const char* diffLineName(DiffLineClass kind) {
    switch (kind) {
        case DiffLineClass::added: return "chat_diff_line_added";
        case DiffLineClass::removed: return "chat_diff_line_removed";
        case DiffLineClass::header: return "chat_diff_line_header";
        case DiffLineClass::context: return "chat_diff_line_context";
    }
    return "chat_diff_line_context";
}

Gtk::Widget* diffLine(std::string_view line, const AppThemeData& theme, const AppAgentUiColors& colors) {
    const DiffLineClass kind = chat_tools::diffLineClass(line);
    Argb foreground = colors.timelineMuted;
    std::optional<Argb> background;
    int weight = 400;
    if (kind == DiffLineClass::added) {
        foreground = colors.diffAddedText;
        background = colors.diffAddedBackground;
    } else if (kind == DiffLineClass::removed) {
        foreground = colors.diffRemovedText;
        background = colors.diffRemovedBackground;
    } else if (kind == DiffLineClass::header) {
        foreground = colors.diffMetaText;
        weight = 600;
    }
    // An empty line keeps its height.
    auto* label = toolLabel(line.empty() ? std::string(" ") : std::string(line), diffLineName(kind),
                            theme.textTheme.bodySmall, 0, true);
    label->set_hexpand(true);
    makeMonospace(*label, chatTextStyleCss(theme.textTheme.bodySmall.withColor(foreground).withWeight(weight)) +
                              "padding: 1px 10px;" +
                              (background ? "background: " + cssColor(*background) + ";" : std::string()));
    return label;
}

Gtk::Widget* diffPreview(const std::string& text, const AppThemeData& theme, const AppAgentUiColors& colors) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("chat_tool_preview_diff");
    box->set_hexpand(true);
    styleToolWidget(*box, "chat_tool_diff", "background: " + cssColor(colors.codeBlockBackground) +
                                                "; border: 1px solid " + cssColor(colors.codeBlockBorder) +
                                                "; border-radius: 4px;");
    std::string_view rest = trimTrailingWhitespace(text);
    while (true) {
        const std::size_t end = rest.find('\n');
        box->pack_start(*diffLine(rest.substr(0, end), theme, colors), Gtk::PACK_SHRINK);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return box;
}

}  // namespace

std::optional<std::string> processFoldTimeRange(const std::optional<DateTime>& startedAt,
                                                const std::optional<DateTime>& endedAt) {
    if (!startedAt) return std::nullopt;
    const std::string start = formatChatTimestamp(*startedAt);
    if (!endedAt || *endedAt == *startedAt) return start;
    return start + " \u2013 " + formatChatClockTime(*endedAt);
}

ChatCollapsibleTile::ChatCollapsibleTile(const std::string& name, bool open)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), name_(name), headerRow_(Gtk::ORIENTATION_HORIZONTAL, 10),
      titles_(Gtk::ORIENTATION_VERTICAL, 2) {
    set_name(name + "_tile");
    header_.set_name(name + "_header");
    headerRow_.set_border_width(6);
    headerRow_.set_margin_start(4);
    headerRow_.set_margin_end(4);
    titles_.set_valign(Gtk::ALIGN_CENTER);
    headerRow_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
    header_.add(headerRow_);
    header_.signal_button_release_event().connect([this](GdkEventButton*) {
        toggle();
        return true;
    });
    pack_start(header_, Gtk::PACK_SHRINK);
    open_ = !open;
    setExpanded(open);
}

void ChatCollapsibleTile::setLeading(Gtk::Widget& widget) {
    widget.set_valign(Gtk::ALIGN_CENTER);
    headerRow_.pack_start(widget, Gtk::PACK_SHRINK);
    headerRow_.reorder_child(widget, 0);
}

Gtk::Box& ChatCollapsibleTile::body() {
    if (!body_) {
        revealer_ = Gtk::manage(new Gtk::Revealer());
        revealer_->set_name(name_ + "_body");
        revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_NONE);
        revealer_->set_reveal_child(open_);
        body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        revealer_->add(*body_);
        pack_start(*revealer_, Gtk::PACK_SHRINK);
        revealer_->show_all();
    }
    return *body_;
}

void ChatCollapsibleTile::fillBodyOnOpen(std::function<void(Gtk::Box&)> fill) {
    fill_ = std::move(fill);
    if (open_) {
        open_ = false;
        setExpanded(true);
    }
}

void ChatCollapsibleTile::setExpanded(bool open) {
    if (open == open_) return;
    open_ = open;
    if (open && fill_) {
        auto fill = std::move(fill_);
        fill_ = nullptr;
        fill(body());
        body_->show_all();
    }
    if (revealer_) revealer_->set_reveal_child(open);
    if (chevron_) engine::ui::destroyOnIdle(*chevron_);
    chevron_ = Gtk::manage(Glib::wrap(materialIcon(open ? "expand_less" : "expand_more", 18)));
    chevron_->set_valign(Gtk::ALIGN_CENTER);
    headerRow_.pack_end(*chevron_, Gtk::PACK_SHRINK);
    chevron_->show();
}

Gtk::Widget* makeChatToolPreviewSurface(const ToolPreview& preview, bool isFailure) {
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    holder->set_name("chat_tool_preview");
    holder->set_halign(Gtk::ALIGN_FILL);
    const AppThemeData& theme = appThemeOf(*holder);
    const AppAgentUiColors colors = agentUiColors(*holder);
    Gtk::Widget* body = nullptr;
    switch (preview.kind) {
        case ToolPreviewKind::diff: body = diffPreview(preview.text, theme, colors); break;
        case ToolPreviewKind::shell:
        case ToolPreviewKind::json:
            body = codePreview(preview.text, colors.previewBackground, colors.previewBorder, colors.previewText, theme);
            break;
        case ToolPreviewKind::error:
            body = codePreview(preview.text, withOpacity(colors.toolFailed, 0.08), withOpacity(colors.toolFailed, 0.28),
                               colors.toolFailed, theme);
            break;
        case ToolPreviewKind::text:
            body = toolLabel(preview.text, "chat_tool_preview_text",
                             theme.textTheme.bodySmall.withColor(isFailure ? colors.toolFailed : colors.timelineMuted), 0,
                             true);
            break;
    }
    holder->pack_start(*body, Gtk::PACK_SHRINK);
    return holder;
}

// Tool entries

ChatToolTimelineEntry::ChatToolTimelineEntry(engine::Ref ref, std::string key, Part part)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), part_(std::move(part)) {
    set_name(key);
    if (part_.tool) summary_ = chat_tools::memoToolPartSummary(part_);
    rebuild();
}

void ChatToolTimelineEntry::setPart(Part part) {
    if (chat_tools::sameToolPartInputs(part_, part)) return;
    part_ = std::move(part);
    summary_ = part_.tool ? chat_tools::memoToolPartSummary(part_) : nullptr;
    rebuild();
}

void ChatToolTimelineEntry::rebuild() {
    const bool wasOpen = tile_ && tile_->expanded();
    const bool hadTile = tile_ != nullptr;
    // A removed managed widget stays alive: the old tile must go with its texts.
    engine::ui::destroyChildrenOnIdle(*this);
    tile_ = nullptr;
    stateColor_.reset();
    set_margin_start(0);
    set_margin_end(0);
    set_margin_bottom(0);
    if (!summary_) return;
    const chat_tools::ToolPartSummary& s = *summary_;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    const Argb state = s.failed    ? colors.toolFailed
                       : s.blocked ? colors.toolBlocked
                       : !s.terminal ? colors.toolRunning
                                     : colors.toolDone;
    stateColor_ = state;
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_tool_entry", hadTile ? wasOpen : s.failed));
    if (!s.terminal)
        styleToolWidget(*tile_, "chat_tool_tile", "background: " + cssColor(withOpacity(state, 0.08)) +
                                                      "; border: 1px solid " + cssColor(withOpacity(state, 0.28)) +
                                                      "; border-radius: 8px;");
    if (s.terminal) {
        Gtk::Widget* glyph = toolGlyph(s.failed ? "error" : s.blocked ? "block" : "check_circle", 16, state);
        glyph->set_name(s.failed ? "chat_tool_entry_failed" : s.blocked ? "chat_tool_entry_blocked"
                                                                         : "chat_tool_entry_done");
        tile_->setLeading(*glyph);
    } else {
        auto* mark = Gtk::manage(new ChatActivityMark(ref(), 24, "Oxa working"));
        mark->set_name("chat_tool_entry_running");
        mark->setColour(state);
        tile_->setLeading(*mark);
    }
    tile_->titleColumn().pack_start(
        *toolLabel(s.title, "chat_tool_entry_title", theme.textTheme.bodySmall.withWeight(600).withColor(colors.timelineText), 2),
        Gtk::PACK_SHRINK);
    const TextStyle muted = theme.textTheme.labelSmall.withColor(colors.timelineMuted);
    if (s.detail)
        tile_->titleColumn().pack_start(*toolLabel(*s.detail, "chat_tool_entry_detail", muted, 2), Gtk::PACK_SHRINK);
    if (s.durationLabel)
        tile_->titleColumn().pack_start(*toolLabel(*s.durationLabel, "chat_tool_entry_duration", muted),
                                        Gtk::PACK_SHRINK);
    if (part_.createdAt)
        tile_->titleColumn().pack_start(
            *toolLabel(formatChatTimestamp(*part_.createdAt), "chat_tool_entry_time", muted), Gtk::PACK_SHRINK);
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    // Most finished entries are never opened: their previews are built on the first opening.
    tile_->fillBodyOnOpen([summary = summary_, primary = theme.colorScheme.primary,
                           style = theme.textTheme.labelSmall](Gtk::Box& body) {
        body.set_border_width(8);
        if (summary->preview)
            body.pack_start(*makeChatToolPreviewSurface(*summary->preview, summary->failed), Gtk::PACK_SHRINK);
        if (summary->storedOutput) {
            auto* note = toolLabel("Full output available via read_tool_output", "chat_tool_entry_stored",
                                   style.withColor(primary));
            note->set_margin_top(6);
            body.pack_start(*note, Gtk::PACK_SHRINK);
        }
    });
}

// Process folds

ChatProcessFold::ChatProcessFold(engine::Ref ref, std::string key, ChatProcessFoldInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name(key);
    build(false);
}

void ChatProcessFold::setInputs(ChatProcessFoldInputs inputs) {
    const bool open = expanded();
    engine::ui::destroyChildrenOnIdle(*this);
    tile_ = nullptr;
    set_margin_start(0);
    set_margin_end(0);
    set_margin_bottom(0);
    inputs_ = std::move(inputs);
    build(open);
    engine::ui::queueResizeAfterChildChange(*this);
}

void ChatProcessFold::build(bool open) {
    if (!inputs_.children) return;
    const AppThemeData& theme = appThemeOf(*this);
    const Argb variant = theme.colorScheme.onSurfaceVariant;
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_process_fold", open));
    styleToolWidget(*tile_, "chat_tool_tile", "border-radius: 8px;");
    tile_->setLeading(*toolGlyph("unfold_more", 16, variant));
    tile_->titleColumn().pack_start(
        *toolLabel(summary(), "chat_process_fold_title", theme.textTheme.bodySmall.withWeight(600).withColor(variant)),
        Gtk::PACK_SHRINK);
    if (auto line = subtitle())
        tile_->titleColumn().pack_start(
            *toolLabel(*line, "chat_process_fold_subtitle", theme.textTheme.labelSmall.withColor(variant)),
            Gtk::PACK_SHRINK);
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    tile_->fillBodyOnOpen([children = inputs_.children](Gtk::Box& body) {
        body.set_margin_top(4);
        for (Gtk::Widget* child : children()) {
            child->set_hexpand(true);
            body.pack_start(*child, Gtk::PACK_SHRINK);
        }
    });
}

std::string ChatProcessFold::summary() const {
    return chat_tools::processFoldSummary(inputs_.reasoningCount, inputs_.toolCount);
}

std::optional<std::string> ChatProcessFold::subtitle() const {
    const auto range = processFoldTimeRange(inputs_.startedAt, inputs_.endedAt);
    const auto duration = inputs_.durationMs >= 1 ? chat_tools::durationLabelOf(inputs_.durationMs) : std::nullopt;
    if (range && duration) return *range + " \u00b7 " + *duration;
    if (range) return range;
    return duration;
}

// Reasoning

ChatReasoningTimelineEntry::ChatReasoningTimelineEntry(engine::Ref ref, std::string key, std::string text,
                                                       std::optional<DateTime> timestamp)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
    set_name(key);
    const std::string trimmed(trimWhitespace(text));
    if (trimmed.empty()) return;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    insetTile(*this, 36);
    tile_ = Gtk::manage(new ChatCollapsibleTile("chat_reasoning_entry", false));
    styleToolWidget(*tile_, "chat_tool_tile", "border-radius: 8px;");
    tile_->setLeading(*toolGlyph("lightbulb", 16, colors.timelineMuted));
    tile_->titleColumn().pack_start(
        *toolLabel("Thinking", "chat_reasoning_entry_title",
                   theme.textTheme.bodySmall.withWeight(600).withColor(colors.timelineText)),
        Gtk::PACK_SHRINK);
    const TextStyle muted = theme.textTheme.labelSmall.withColor(colors.timelineMuted);
    tile_->titleColumn().pack_start(
        *toolLabel(chat_tools::collapseToolPreview(trimmed, chat_tools::kReasoningLineLimit),
                   "chat_reasoning_entry_line", muted, 2),
        Gtk::PACK_SHRINK);
    if (timestamp)
        tile_->titleColumn().pack_start(*toolLabel(formatChatTimestamp(*timestamp), "chat_reasoning_entry_time", muted),
                                        Gtk::PACK_SHRINK);
    pack_start(*tile_, Gtk::PACK_SHRINK);
    show_all();
    tile_->fillBodyOnOpen([trimmed, style = theme.textTheme.bodySmall.withColor(colors.timelineMuted)](Gtk::Box& box) {
        auto* body = toolLabel(trimmed, "chat_reasoning_entry_text", style, 0, true);
        body->set_margin_start(10);
        body->set_margin_end(10);
        body->set_margin_bottom(10);
        box.pack_start(*body, Gtk::PACK_SHRINK);
    });
}

// Answered questions

ChatAskUserExchangeCard::ChatAskUserExchangeCard(engine::Ref ref, std::string key, AskUserExchange exchange)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), exchange_(std::move(exchange)) {
    set_name(key);
    const AppThemeData& theme = appThemeOf(*this);
    const Argb primary = theme.colorScheme.primary;
    insetTile(*this, 12);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("chat_ask_user_card");
    const BoxDecoration tint =
        dec(*this)->tintedSurface(primary, {.fillAlpha = 0.06, .borderAlpha = 0.2, .radius = AppShape::smBorder});
    setOwnStylesheet(*card, "chat_ask_user", "* { padding: 12px;" + boxDecorationCss(tint) + "}");
    if (exchange_.header) {
        auto* header = toolLabel(*exchange_.header, "chat_ask_user_header",
                                 theme.textTheme.labelSmall.withWeight(600).withColor(primary));
        header->set_margin_bottom(4);
        card->pack_start(*header, Gtk::PACK_SHRINK);
    }
    auto* question = toolLabel(exchange_.question, "chat_ask_user_question",
                               theme.textTheme.bodySmall.withColor(theme.colorScheme.onSurfaceVariant));
    question->set_margin_bottom(8);
    card->pack_start(*question, Gtk::PACK_SHRINK);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    Gtk::Widget* glyph = toolGlyph("question_answer", 14, primary);
    glyph->set_margin_top(2);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    row->pack_start(*toolLabel(exchange_.answer, "chat_ask_user_answer", theme.textTheme.bodyMedium.withWeight(500)),
                    Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    show_all();
}

// Subagent timelines

ChatSubagentTimelinePart::ChatSubagentTimelinePart(engine::Ref ref, std::string key, Part part)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 8), part_(std::move(part)) {
    set_name(key);
    rebuild();
}

void ChatSubagentTimelinePart::setPart(Part part) {
    if (chat_tools::sameToolPartInputs(part_, part)) return;
    part_ = std::move(part);
    rebuild();
}

void ChatSubagentTimelinePart::rebuild() {
    engine::ui::destroyChildrenOnIdle(*this);
    const bool isTool = part_.type == PartType::tool && part_.tool;
    const bool blocked = part_.status == ToolPartState::blocked;
    failed_ = part_.status == ToolPartState::error || (part_.tool && part_.tool->error && !part_.tool->error->empty());
    const bool done = isTool ? chat_tools::isTerminalToolPart(part_, *part_.tool)
                             : part_.status == ToolPartState::completed || part_.status == ToolPartState::error ||
                                   blocked;
    icon_ = failed_    ? Icon::failed
            : blocked  ? Icon::blocked
            : done     ? Icon::done
            : part_.type == PartType::llmRequest || part_.type == PartType::llmResponse ? Icon::reasoning
                                                                                          : Icon::step;
    const AppThemeData& theme = appThemeOf(*this);
    const AppAgentUiColors colors = agentUiColors(*this);
    iconColor_ = failed_ ? colors.toolFailed : blocked ? colors.toolBlocked : theme.colorScheme.onSurfaceVariant;
    title_ = chat_tools::subagentPartTitle(part_);
    preview_ = chat_tools::subagentPartDetail(part_);
    static constexpr const char* glyphs[] = {"error", "block", "check_circle", "lightbulb", "radio_button_unchecked"};
    Gtk::Widget* glyph = toolGlyph(glyphs[static_cast<int>(icon_)], 14, iconColor_);
    glyph->set_margin_top(2);
    pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->pack_start(*toolLabel(title_, "subagent_part_title",
                                  theme.textTheme.labelMedium.withWeight(600).withColor(theme.colorScheme.onSurfaceVariant),
                                  2),
                       Gtk::PACK_SHRINK);
    if (preview_) column->pack_start(*makeChatToolPreviewSurface(*preview_, failed_), Gtk::PACK_SHRINK);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    set_valign(Gtk::ALIGN_START);
    set_margin_bottom(6);
    show_all();
}

ChatSubagentTimeline::ChatSubagentTimeline(engine::Ref scopeRef, std::vector<Part> parts)
    : View(std::move(scopeRef), Gtk::ORIENTATION_VERTICAL) {
    set_name("chat_subagent_timeline");
    if (parts.empty()) return;
    set_hexpand(true);
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    styleToolWidget(*this, "chat_subagent_line",
                    "border-left: 1px solid " + cssColor(scheme.outlineVariant) + "; padding-left: 10px;");
    for (Part& part : parts) {
        const std::string key = "subagent_part_" + part.id;
        pack_start(*Gtk::manage(new ChatSubagentTimelinePart(ref(), key, std::move(part))), Gtk::PACK_SHRINK);
    }
    show_all();
}

}  // namespace vondi
