#include "vondi_common/widgets/chat/chat_widgets_indicators.h"

#include "vondi_common/services/chat/spinner_verbs.h"
#include "vondi_common/services/chat/tool_labels.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>

#include <atkmm/object.h>

#include <cmath>
#include <map>

namespace vondi {

namespace {

std::optional<std::int64_t> metadataInt(const SharedJson& metadata, std::string_view key) {
    const Json* value = sharedMember(metadata, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    return value->get<std::int64_t>();
}

std::string labelOr(const std::string& tool, const std::string& verb) {
    const auto label = agentToolLabel(tool);
    return label ? std::string(*label) : verb;
}

double easeInOutCubic(double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }

bool animationsEnabled() {
    auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

constexpr gint64 kCycleMicros = 1400000;

}  // namespace

bool chatUsesSpinnerVerb(const ChatThinkingInputs& in) {
    if (in.isSubagentActive || in.currentTool) return false;
    if (!in.status || *in.status == "thinking" || *in.status == "processing") return true;
    if (*in.status == "calling_ai") {
        const auto iteration = metadataInt(in.stateMetadata, "iteration");
        return !iteration || *iteration <= 1;
    }
    return false;
}

std::string chatThinkingStatusLine(const ChatThinkingInputs& in, const std::string& verb) {
    if (in.status == "waiting_for_subagents") return "Waiting for subagents\u2026";
    if (in.status == "compacting") return "Compacting conversation\u2026";
    if (in.isSubagentActive && in.subagentTool) return "Subagent: " + labelOr(*in.subagentTool, verb) + "...";
    if (in.isSubagentActive) {
        static const std::map<std::string, std::string> subagent = {
            {"calling_ai", "Waiting for AI response"}, {"streaming", "Writing response"},
            {"reasoning", "Processing results"},        {"analyzing", "Analyzing"},
            {"continuing", "Continuing"},              {"compacting", "Compacting context"},
            {"retrying", "Retrying"},                  {"saving", "Saving"}};
        const auto found = in.subagentStatus ? subagent.find(*in.subagentStatus) : subagent.end();
        return "Subagent: " + (found != subagent.end() ? found->second : verb) + "...";
    }
    if (in.currentTool) {
        const std::string label = labelOr(*in.currentTool, verb);
        if (in.toolContext && !in.toolContext->empty()) return label + ": " + *in.toolContext + "...";
        const auto parallel = metadataInt(in.stateMetadata, "parallel_count");
        if (parallel && *parallel > 1) return label + " (" + std::to_string(*parallel) + " parallel)...";
        return label + "...";
    }
    if (chatUsesSpinnerVerb(in)) return verb + "...";
    const std::string& status = *in.status;
    const auto iteration = metadataInt(in.stateMetadata, "iteration");
    if (status == "calling_ai" && iteration && *iteration > 1)
        return "Waiting for AI response (step " + std::to_string(*iteration) + ")...";
    if (status == "reasoning") {
        if (iteration && *iteration >= 2) return "Processing results (step " + std::to_string(*iteration) + ")...";
        return "Processing tool results...";
    }
    static const std::map<std::string, std::string> byStatus = {
        {"reconnecting", "Reconnecting..."},      {"starting", "Starting response..."},
        {"generating", "Generating content..."},  {"sending", "Sending message..."},
        {"analyzing", "Analyzing your request..."}, {"streaming", "Writing response..."},
        {"tool_calling", "Calling tool..."},      {"executing_tool", "Executing action..."},
        {"continuing", "Continuing response..."}, {"resuming", "Resuming after optimization..."},
        {"retrying", "Retrying request..."},      {"saving", "Saving results..."}};
    const auto found = byStatus.find(status);
    return found != byStatus.end() ? found->second : verb + "...";
}

// Activity mark

ChatActivityMark::ChatActivityMark(engine::Ref ref, int size, std::string semanticLabel)
    : View(std::move(ref)), size_(size) {
    set_name("agent_activity_spinner");
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    if (Glib::RefPtr<Atk::Object> access = get_accessible()) {
        access->set_name(semanticLabel);
        access->set_role(Atk::ROLE_ANIMATION);
    }
}

// The tick callback goes with the widget.
ChatActivityMark::~ChatActivityMark() { animationsChanged_.disconnect(); }

void ChatActivityMark::onMount() {
    if (auto settings = Gtk::Settings::get_default())
        animationsChanged_ = settings->property_gtk_enable_animations().signal_changed().connect([this] { sync(); });
    activeChanged_ = scopes().onActiveChanged([this](bool) { sync(); });
    sync();
}

void ChatActivityMark::sync() {
    const bool wanted = animationsEnabled() && active();
    if (!wanted) {
        if (tick_) remove_tick_callback(std::exchange(tick_, 0));
        // Reduced motion shows the mark at rest; hidden it just pauses.
        if (!animationsEnabled()) value_ = 0;
        queue_draw();
        return;
    }
    if (tick_) return;
    start_ = 0;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        ++frames_;
        const gint64 now = clock->get_frame_time();
        if (!start_) start_ = now - static_cast<gint64>(value_ * kCycleMicros);
        value_ = static_cast<double>((now - start_) % kCycleMicros) / kCycleMicros;
        queue_draw();
        return true;
    });
}

double ChatActivityMark::discOpacity() const { return 0.16 + 0.16 * easeInOutCubic(1 - std::abs(2 * value_ - 1)); }
double ChatActivityMark::discScale() const { return 0.78 + 0.22 * easeInOutCubic(1 - std::abs(2 * value_ - 1)); }

bool ChatActivityMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Argb colour = colour_.value_or(appThemeOf(*this).colorScheme.primary);
    const double r = ((colour >> 16) & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = (colour & 0xFF) / 255.0;
    const double centre = size_ / 2.0;
    cr->set_source_rgba(r, g, b, discOpacity());
    cr->arc(centre, centre, centre * discScale(), 0, 2 * M_PI);
    cr->fill();
    // A broken ring of 0.62 of the edge, turning once per cycle.
    cr->save();
    cr->translate(centre, centre);
    cr->rotate(value_ * 2 * M_PI);
    cr->set_source_rgba(r, g, b, 1);
    cr->set_line_width(2);
    cr->arc(0, 0, size_ * 0.31 - 1, 0, 1.5 * M_PI);
    cr->stroke();
    cr->restore();
    return true;
}

// Thinking indicator

ChatThinkingIndicator::ChatThinkingIndicator(engine::Ref ref, ChatThinkingInputs inputs, ChatVerbSource verbs,
                                             std::function<Gtk::Widget*()> avatar)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 8), inputs_(std::move(inputs)), verbs_(std::move(verbs)),
      reasoningArea_(Gtk::ORIENTATION_VERTICAL) {
    set_name("chat_thinking_indicator");
    set_halign(Gtk::ALIGN_START);
    if (!verbs_) verbs_ = [](const std::optional<std::string>& previous) {
            return std::string(getRandomSpinnerVerb(previous ? std::optional<std::string_view>(*previous) : std::nullopt));
        };
    verb_ = verbs_(std::nullopt);
    set_margin_bottom(12);
    pack_start(avatar ? *avatar() : *makeChatAvatar(false), Gtk::PACK_SHRINK);

    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& s = theme.colorScheme;
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("chat_thinking_card");
    // The padding is the margins of one inner column: a container's border width is not kept
    // for a child shown later (the reasoning), which then ran over the card's edge.
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    inner->set_margin_start(12);
    inner->set_margin_end(12);
    inner->set_margin_top(12);
    inner->set_margin_bottom(12);
    card->pack_start(*inner, Gtk::PACK_SHRINK);
    setSharedStylesheet(*card, "chat_thinking", "* { border-radius: 16px 16px 16px 4px; background: " +
                                                 cssColor(withOpacity(s.primaryContainer, 0.32)) + "; border: 1px solid " +
                                                 cssColor(withOpacity(s.primary, 0.24)) + "; }");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 9));
    row->pack_start(*Gtk::manage(new ChatActivityMark(this->ref(), 26, inputs_.agentName + " working")),
                    Gtk::PACK_SHRINK);
    auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    title_.set_name("chat_thinking_title");
    title_.set_xalign(0.0f);
    status_.set_name("chat_thinking_status");
    status_.set_xalign(0.0f);
    status_.set_ellipsize(Pango::ELLIPSIZE_END);
    status_.set_single_line_mode(true);
    setSharedStylesheet(title_, "chat_thinking_title", "label { font-weight: 700; }");
    setSharedStylesheet(status_, "chat_thinking_status",
                     "label { font-size: 12px; color: " + cssColor(s.onSurfaceVariant) + "; }");
    lines->pack_start(title_, Gtk::PACK_SHRINK);
    lines->pack_start(status_, Gtk::PACK_SHRINK);
    row->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    inner->pack_start(*row, Gtk::PACK_SHRINK);
    reasoningArea_.set_name("chat_thinking_reasoning");
    reasoningArea_.set_margin_top(6);
    reasoningArea_.set_no_show_all(true);
    inner->pack_start(reasoningArea_, Gtk::PACK_SHRINK);
    pack_start(*card, Gtk::PACK_SHRINK);
    refresh();
}

void ChatThinkingIndicator::onMount() {
    verbTimer_ = every(std::chrono::seconds(3), [this] {
        if (!chatUsesSpinnerVerb(inputs_)) return;
        verb_ = verbs_(verb_);
        refresh();
    });
}

void ChatThinkingIndicator::setInputs(ChatThinkingInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void ChatThinkingIndicator::refresh() {
    title_.set_text(inputs_.agentName + " is working");
    status_.set_text(chatThinkingStatusLine(inputs_, verb_));
    std::string reasoning = inputs_.reasoning.value_or("");
    const auto first = reasoning.find_first_not_of(" \t\r\n");
    reasoning = first == std::string::npos ? "" : reasoning.substr(first, reasoning.find_last_not_of(" \t\r\n") - first + 1);
    if (reasoning.empty()) {
        reasoningArea_.hide();
        return;
    }
    if (!reasoning_) {
        const AppThemeData& theme = appThemeOf(*this);
        reasoning_ = Gtk::manage(new ChatMarkdownContent(
            ref(), reasoning, theme.textTheme.bodySmall.withColor(theme.colorScheme.onSurfaceVariant)));
        reasoningArea_.pack_start(*reasoning_, Gtk::PACK_SHRINK);
        reasoning_->show_all();
    } else {
        reasoning_->setMarkdown(reasoning);
    }
    reasoningArea_.show();
}

// Streaming message

ChatStreamingMessage::ChatStreamingMessage(engine::Ref ref, ChatStreamingInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("chat_streaming_message");
    bubble_ = Gtk::manage(new ChatMessageBubble(this->ref(), bubbleInputs()));
    pack_start(*bubble_, Gtk::PACK_SHRINK);
}

void ChatStreamingMessage::setInputs(ChatStreamingInputs inputs) {
    inputs_ = std::move(inputs);
    bubble_->setInputs(bubbleInputs());
}

ChatMessageBubbleInputs ChatStreamingMessage::bubbleInputs() const {
    ChatMessage message;
    message.id = "streaming";
    message.role = "assistant";
    message.content = inputs_.text;
    return {message, !inputs_.isStreaming, inputs_.assistantAvatar, inputs_.onNotify, inputs_.onCitationTap,
            inputs_.isStreaming};
}

}  // namespace vondi
