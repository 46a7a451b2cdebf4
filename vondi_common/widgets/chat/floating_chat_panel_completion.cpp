// The chat panel's inline completion: ghost text after the caret, asked for
// after a pause in typing, kept while the user types through it, accepted
// whole or word by word, with each outcome reported; and the opening
// suggestion of the empty composer.
//
// The ghost lives in the text buffer under a non-editable tag, but it is
// never the composer's text: every reader takes modelText().

#include "engine/async/clock.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <gtkmm/label.h>
#include <gtkmm/textview.h>

namespace vondi {

namespace {

// Turns caret and text changes into ghost text and reports what became of it. syncCompletion is
// the hub: it compares the current caret split with the shown ghost, the cache and the gate, then
// moves the ghost, drops it, shows a cached reply or starts a timer that leads to fetchCompletion.
// A growing requestId ties timers and replies to the situation they were made for, so a late one
// finds another number and gives up. Buffer writes run under flags that keep the change and caret
// handlers from taking them for typing.
constexpr const char* kGhostTag = "chat-ghost-text";
constexpr auto kSuppressionReportInterval = std::chrono::seconds(10);
// Counted in characters: updateSuggestionContext cuts with firstChars, so a multi-byte character
// is not split.
constexpr std::size_t kSuggestionContextLimit = 700;
// Names past the twelfth stay out of the context, so adding a thirteenth attachment leaves the
// context as it was and starts nothing new.
constexpr std::size_t kContextAttachments = 12;

// Characters are also the unit of GtkTextBuffer offsets, so the result can go to
// get_iter_at_offset; a byte count would place the caret too far after a multi-byte character.
int charCount(const std::string& text) { return static_cast<int>(g_utf8_strlen(text.c_str(), -1)); }

// A character above U+FFFF takes a surrogate pair and counts 2, the others 1: "a" followed by
// U+1F600 gives 3, where charCount gives 2 and size() 5.
std::int64_t utf16Length(const std::string& text) {
    std::int64_t units = 0;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) units += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    return units;
}

// Stops at the end of the text, so a count larger than the text returns it unchanged.
std::string firstChars(const std::string& text, std::size_t count) {
    const char* p = text.c_str();
    for (std::size_t i = 0; i < count && *p; ++i) p = g_utf8_next_char(p);
    return std::string(text.c_str(), static_cast<std::size_t>(p - text.c_str()));
}

bool occupied(const GoAgentSessionState& state) { return state.isProcessing(); }

std::string serverId(const GoAgentSessionState& state) { return state.session ? state.session->sessionId : ""; }

// Two absent goals are equal, an absent and a present one are not. After the first check both
// sides have the same presence, so testing a is enough before reading b.
bool sameGoal(const std::optional<GoAgentGoalSummary>& a, const std::optional<GoAgentGoalSummary>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->objective == b->objective && a->status == b->status && a->pauseReason == b->pauseReason &&
                  a->blocker == b->blocker);
}

bool samePlan(const std::optional<GoAgentPlanSummary>& a, const std::optional<GoAgentPlanSummary>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->id == b->id && a->name == b->name && a->objective == b->objective && a->status == b->status &&
                  a->markdown == b->markdown && a->completed == b->completed && a->total == b->total);
}

}  // namespace

// ---- the model and the buffer ----

std::string FloatingChatPanel::modelText() const {
    const ChatComposerUi& ui = composerUi_;
    if (ui.completion.ghost) return ui.completion.ghost->modelText();
    return ui.textView->get_buffer()->get_text();
}

// Insert mark first, then the other end of the selection, in characters. Equal offsets mean that
// nothing is selected, which is how syncCompletion tests for it.
std::pair<int, int> FloatingChatPanel::modelSelection() const {
    const ChatComposerUi& ui = composerUi_;
    if (ui.completion.ghost) return ui.completion.ghost->modelSelection();
    auto buffer = ui.textView->get_buffer();
    return {buffer->get_insert()->get_iter().get_offset(), buffer->get_selection_bound()->get_iter().get_offset()};
}

// Joins the stored text with the live caret, so composerText_ has to match the model text when
// this is called.
CaretSplit FloatingChatPanel::currentCaretSplit() const {
    return CaretSplit::fromText(composerText_, modelSelection().first);
}

std::string FloatingChatPanel::shownGhost() const {
    const ChatCompletionUi& c = composerUi_.completion;
    return c.ghost ? c.ghost->ghost() : std::string();
}

// Writes the completion's ghost at the model's caret; none removes it.
void FloatingChatPanel::setActiveCompletion(std::optional<ChatActiveCompletion> completion) {
    // The stored completion is replaced even when the buffer needs no change, since its prefix and
    // counts may differ under the same ghost. No outcome is reported here; that is left to the
    // callers.
    ChatComposerUi& ui = composerUi_;
    ChatCompletionUi& c = ui.completion;
    c.active = std::move(completion);
    std::string ghost = c.active ? c.active->ghostText : std::string();
    // The ghost is hidden for a slash command but the completion stays active, so a visible ghost
    // has to be tested with shownGhost(), not with c.active alone.
    if (composerText_.starts_with('/')) ghost.clear();
    if (!c.ghost || ghost == c.ghost->ghost()) return;
    auto buffer = ui.textView->get_buffer();
    auto tag = buffer->get_tag_table()->lookup(kGhostTag);
    if (!tag) {
        tag = buffer->create_tag(kGhostTag);
        tag->property_editable() = false;
    }
    const ColorScheme& scheme = appThemeOf(*ui.textView).colorScheme;
    Gdk::RGBA faint;
    faint.set_rgba(((scheme.onSurfaceVariant >> 16) & 0xFF) / 255.0, ((scheme.onSurfaceVariant >> 8) & 0xFF) / 255.0,
                   (scheme.onSurfaceVariant & 0xFF) / 255.0, 0.5);
    tag->property_foreground_rgba() = faint;
    // setGhost edits the buffer and so emits the signals of typing. Under this flag
    // onInputTextChanged and onComposerCaretMoved return at once; without it a new ghost would
    // start another sync from inside this one.
    ui.isUpdatingGhostText = true;
    c.ghost->setGhost(ghost, tag->gobj());
    ui.isUpdatingGhostText = false;
}

void FloatingChatPanel::onComposerCaretMoved() {
    ChatComposerUi& ui = composerUi_;
    if (ui.isUpdatingGhostText || ui.isSettingInputText || ui.quietTextChange || !composerLive()) return;
    // A click or caret move into the ghost lands before it.
    if (const int before = ui.completion.ghost ? ui.completion.ghost->caretInGhost() : -1; before >= 0) {
        auto buffer = ui.textView->get_buffer();
        ui.isUpdatingGhostText = true;
        buffer->place_cursor(buffer->get_iter_at_offset(before));
        ui.isUpdatingGhostText = false;
        return;
    }
    syncCompletion();
}

// ---- requests ----

void FloatingChatPanel::cancelPendingCompletion() {
    // Stops the timer, raises the number so that a callback or reply already on its way no longer
    // matches, and aborts a running request. The visible ghost is left alone, which lets
    // syncCompletion call this while keeping it.
    ChatCompletionUi& c = composerUi_.completion;
    if (c.debounce) c.debounce->cancel();
    ++c.requestId;
    if (c.abort) {
        c.abort->abort("superseded");
        c.abort.reset();
    }
}

void FloatingChatPanel::discardActiveCompletion() {
    ChatCompletionUi& c = composerUi_.completion;
    if (!c.active) return;
    // Copied before setActiveCompletion clears c.active, since the report still needs its prefix,
    // counts and latency.
    const ChatActiveCompletion dropped = *c.active;
    setActiveCompletion(std::nullopt);
    const InlineCompletionOutcome outcome =
        dropped.acceptedLength < 1 ? InlineCompletionOutcome::rejected : InlineCompletionOutcome::partial;
    c.gate.recordOutcome(outcome, engine::Clock::current().monotonicNow());
    reportCompletionOutcome(dropped, outcome);
}

void FloatingChatPanel::discardGhostText() {
    cancelPendingCompletion();
    discardActiveCompletion();
}

void FloatingChatPanel::showCompletion(const std::string& text, Json features, bool fromCache, std::int64_t latencyMs,
                                       const CaretSplit& split) {
    ChatActiveCompletion completion;
    completion.prefix = split.before;
    completion.suffix = split.after;
    completion.ghostText = text;
    completion.completionLength = charCount(text);
    completion.features = std::move(features);
    completion.fromCache = fromCache;
    completion.latencyMs = latencyMs;
    setActiveCompletion(std::move(completion));
}

// Decides what the ghost should be for the current text, caret and conversation. The checks run
// from the broadest reason to stop down to the costly request: changed conversation, busy session,
// command or selection, text just accepted, a ghost that still fits, the cache, the gate and last
// the timer.
void FloatingChatPanel::syncCompletion() {
    ChatComposerUi& ui = composerUi_;
    ChatCompletionUi& c = ui.completion;
    if (args_.sessionKey.empty() || !ui.textView || !composerLive()) return;
    const GoAgentSessionState& state = sessionState();
    const std::string key = chatSuggestionRevision(state) + ":" + c.suggestionContext;
    if (c.contextKey != key) {
        c.contextKey = key;
        c.cache.clear();
        cancelPendingCompletion();
        // Silently: the conversation moved on, the user rejected nothing.
        setActiveCompletion(std::nullopt);
    }
    if (occupied(state) || state.pendingQuestion) return;
    const auto [caret, bound] = modelSelection();
    // Leading blanks are skipped, so a slash after two spaces counts as a command too. npos means
    // empty or blank text and is tested first to keep the index valid.
    const std::size_t first = composerText_.find_first_not_of(" \t\r\n\f\v");
    if ((first != std::string::npos && composerText_[first] == '/') || caret != bound) {
        cancelPendingCompletion();
        discardActiveCompletion();
        return;
    }
    const CaretSplit split = CaretSplit::fromText(composerText_, caret);
    // Right after a full acceptance the text and caret equal the stored split, and no further
    // completion is asked for. The first edit or caret move makes them differ, and the split is
    // forgotten below.
    if (c.lastAcceptedSplit && *c.lastAcceptedSplit == split) {
        cancelPendingCompletion();
        return;
    }
    c.lastAcceptedSplit.reset();
    if (c.active) {
        // The anchor is the split the ghost was last placed for. A result that is not cleared
        // carries the ghost text for the new split, so the completion moves on without a request;
        // a cleared one ends it as rejected or partial.
        const CaretSplit anchor{c.active->prefix, c.active->suffix};
        const GhostAdvance advance = advanceGhost(c.active->ghostText, anchor, split);
        if (!advance.cleared) {
            cancelPendingCompletion();
            if (advance.ghostText == c.active->ghostText && anchor.before == split.before) return;
            setActiveCompletion(c.active->movedTo(split, advance.ghostText));
            return;
        }
        discardActiveCompletion();
    }
    cancelPendingCompletion();
    // No entry means no reply is known for this split; an empty entry means the service had
    // nothing to offer. The empty case ends at the last line, with neither a ghost nor a new
    // request.
    const std::optional<std::string> cached = c.cache.lookup(split.before, split.after);
    if (!cached) {
        const engine::Duration now = engine::Clock::current().monotonicNow();
        const std::optional<std::int64_t> rate = ui.typingRate.msPerChar();
        const InlineCompletionGateDecision decision =
            c.gate.evaluate(ui.typingRate.lastKeystrokeAt(), rate, now, split.before, split.after);
        if (!decision.allowed()) {
            reportSuppression(decision, split);
            return;
        }
        engine::Duration delay = InlineCompletionGate::normalDebounce;
        // The rate is milliseconds per character, so a smaller number is faster typing. Without a
        // measured rate the normal delay stays.
        if (rate && *rate < InlineCompletionGate::fastTypingMsPerChar) delay = InlineCompletionGate::fastTypingDebounce;
        if (rate && *rate > InlineCompletionGate::slowTypingMsPerChar) delay = InlineCompletionGate::slowTypingDebounce;
        if (!c.debounce) c.debounce = std::make_unique<engine::Timer>();
        // Read after cancelPendingCompletion raised it, so the timer holds the current number and
        // a later cancel turns its callback into a no-op.
        const std::int64_t id = c.requestId;
        std::weak_ptr<bool> alive = alive_;
        c.debounce->start(delay, [this, alive, split, features = decision.features.toJson(), id] {
            if (alive.lock() && composerUi_.completion.requestId == id) spawn(fetchCompletion(split, features, id));
        });
        return;
    }
    if (!cached->empty()) showCompletion(*cached, Json::object(), true, 0, split);
}

// The split and features are taken by value because the coroutine outlives the timer callback that
// starts it. The session is tested again, as the agent may have begun to work during the delay.
engine::Future<void> FloatingChatPanel::fetchCompletion(CaretSplit split, Json features, std::int64_t requestId) {
    ChatCompletionUi& c = composerUi_.completion;
    const std::string key = args_.sessionKey;
    if (key.empty() || isProcessing()) co_return;
    const std::optional<std::string> sessionId = read(goAgentSessionIdProvider(key));
    if (!sessionId) co_return;
    const std::int64_t id = requestId + 1;
    c.requestId = id;
    c.abort = std::make_unique<engine::AbortController>();
    engine::AbortSignal signal = c.abort->signal();
    const engine::Duration started = engine::Clock::current().monotonicNow();
    std::weak_ptr<bool> alive = alive_;
    std::string reply;
    try {
        std::shared_ptr<GoAgentRestService> rest = co_await read(goAgentRestServiceProvider.future());
        // alive_ is tested before the member access: once the panel is gone, composerUi_ must not
        // be read.
        if (!alive.lock() || composerUi_.completion.requestId != id) co_return;
        reply = co_await rest->getCompletion(*sessionId, signal, composerUi_.completion.suggestionContext, split.before,
                                             split.after);
    } catch (...) {
        // Failure and abort end alike: the ghost is untouched and nothing is cached, so the same
        // split can be requested again.
        co_return;
    }
    if (!alive.lock()) co_return;
    ChatCompletionUi& now = composerUi_.completion;
    if (now.requestId != id) co_return;
    now.abort.reset();
    // Stored before the caret check and also when empty: the reply belongs to its split even if it
    // cannot be shown now, and an empty one saves asking again.
    now.cache.store(reply, split.before, split.after);
    if (!(currentCaretSplit() == split) || reply.empty()) co_return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(engine::Clock::current().monotonicNow() - started);
    showCompletion(reply, std::move(features), false, elapsed.count(), split);
}

// Returns false when there is nothing to accept, and the key press then goes on to the text view.
bool FloatingChatPanel::acceptInlineCompletion(bool wordOnly) {
    ChatComposerUi& ui = composerUi_;
    ChatCompletionUi& c = ui.completion;
    if (!c.active || c.active->ghostText.empty()) return false;
    const std::string ghost = c.active->ghostText;
    // n counts characters while substr counts bytes, so the cut uses the byte length of accepted:
    // for the ghost "naïve plan" and n = 5, accepted has 6 bytes and rest is " plan".
    const std::int64_t n = wordOnly ? nextWordAcceptLength(ghost) : charCount(ghost);
    if (n <= 0) return false;
    const std::string accepted = firstChars(ghost, static_cast<std::size_t>(n));
    const std::string rest = ghost.substr(accepted.size());
    const std::string newPrefix = c.active->prefix + accepted;
    const std::string suffix = c.active->suffix;
    // Raised before the copy, so both the report and the moved completion start from the new
    // total.
    c.active->acceptedLength += n;
    const ChatActiveCompletion current = *c.active;
    // The ghost leaves the buffer first, so the new text is written without it.
    setActiveCompletion(std::nullopt);
    // Nothing left means fully accepted. The split must be stored before onInputTextChanged below,
    // whose syncCompletion would otherwise ask for more right behind the accepted text.
    if (rest.empty()) {
        cancelPendingCompletion();
        c.lastAcceptedSplit = CaretSplit{newPrefix, suffix};
        c.gate.recordOutcome(InlineCompletionOutcome::accepted, engine::Clock::current().monotonicNow());
        reportCompletionOutcome(current, InlineCompletionOutcome::accepted);
    }
    auto buffer = ui.textView->get_buffer();
    // Both buffer handlers stay quiet during the replacement, so composerText_ is set by hand. It
    // must be current before setActiveCompletion, which reads it.
    ui.quietTextChange = true;
    buffer->set_text(newPrefix + suffix);
    buffer->place_cursor(buffer->get_iter_at_offset(charCount(newPrefix)));
    ui.quietTextChange = false;
    composerText_ = newPrefix + suffix;
    // The rest stays as ghost after the new caret; the sync then finds it in place.
    if (!rest.empty()) setActiveCompletion(current.movedTo(CaretSplit{newPrefix, suffix}, rest));
    onInputTextChanged();
    ui.textView->grab_focus();
    return true;
}

// ---- telemetry ----

void FloatingChatPanel::reportCompletionOutcome(const ChatActiveCompletion& completion,
                                                InlineCompletionOutcome outcome) {
    CompletionTelemetry event;
    event.features = completion.features;
    event.outcome = outcome;
    event.prefix = completion.prefix;
    event.suffix = completion.suffix;
    event.completionLength = completion.completionLength;
    event.acceptedLength = completion.acceptedLength;
    event.fromCache = completion.fromCache;
    event.latencyMs = completion.latencyMs;
    sendCompletionTelemetry(std::move(event));
}

// Sends at most one report per interval and lets it stand for those held back. Suppressions at 0,
// 3, 7 and 11 seconds give two reports: the first represents 1, the one at 11 seconds represents 3
// and carries the features and reason of the latest.
void FloatingChatPanel::reportSuppression(const InlineCompletionGateDecision& decision, const CaretSplit& split) {
    ChatCompletionUi& c = composerUi_.completion;
    ++c.suppressionsRepresented;
    const engine::Duration now = engine::Clock::current().monotonicNow();
    if (c.lastSuppressionReportAt && now - *c.lastSuppressionReportAt < kSuppressionReportInterval) return;
    c.lastSuppressionReportAt = now;
    const std::int64_t represented = c.suppressionsRepresented;
    c.suppressionsRepresented = 0;
    CompletionTelemetry event;
    event.features = decision.features.toJson();
    event.features["suppressions_represented"] = static_cast<double>(represented);
    event.outcome = InlineCompletionOutcome::suppressed;
    event.reason = decision.reason;
    event.prefix = split.before;
    event.suffix = split.after;
    sendCompletionTelemetry(std::move(event));
}

void FloatingChatPanel::sendCompletionTelemetry(CompletionTelemetry event) {
    if (args_.sessionKey.empty() || !composerLive()) return;
    const std::optional<std::string> sessionId = read(goAgentSessionIdProvider(args_.sessionKey));
    if (!sessionId) return;
    CompletionOutcomeReport report;
    report.outcome = std::string(event.outcome.name());
    if (event.reason) report.reason = std::string(event.reason->name());
    // The service counts UTF-16 units; the composer counts characters.
    report.prefixLength = utf16Length(event.prefix);
    report.suffixLength = utf16Length(event.suffix);
    // The completion length was counted in characters when received.
    report.completionLength = event.completionLength;
    report.acceptedLength = event.acceptedLength;
    report.latencyMs = event.latencyMs;
    report.fromCache = event.fromCache;
    report.features = event.features.is_object() ? event.features : Json::object();
    // The coroutine gets its data as parameters, which are kept in its frame. Captures would live
    // in the local lambda object and be gone when it resumes after this method has returned.
    auto send = [](engine::Future<std::shared_ptr<GoAgentRestService>> rest, std::string id,
                   CompletionOutcomeReport report) -> engine::Future<void> {
        try {
            auto service = co_await rest;
            co_await service->reportCompletionOutcome(std::move(id), std::move(report));
        } catch (...) {
            // Telemetry never disturbs the composer.
        }
    };
    // Not awaited and not tied to the panel: a report outlives a closed panel.
    engine::unawaited(send(read(goAgentRestServiceProvider.future()), *sessionId, std::move(report)));
}

// ---- evidence, context and the opening suggestion ----

bool FloatingChatPanel::suggestionEvidenceChanged(const GoAgentSessionState& previous, const GoAgentSessionState& next) {
    // The short comparisons come first and || stops at the first difference, so the message lists
    // are compared only when session and run state are equal.
    return serverId(previous) != serverId(next) || occupied(previous) != occupied(next) ||
           previous.messages != next.messages || !(previous.toolTimelineParts == next.toolTimelineParts) ||
           !sameGoal(previous.goal, next.goal) || !samePlan(previous.plan, next.plan) || previous.todos != next.todos ||
           previous.pendingQuestion != next.pendingQuestion;
}

// One line from the adapter, then one per attachment. The cut at the limit takes from the tail, so
// attachment names are lost before the adapter's text.
void FloatingChatPanel::updateSuggestionContext() {
    ChatCompletionUi& c = composerUi_.completion;
    std::vector<std::string> lines;
    if (args_.adapter) lines.push_back(args_.adapter->suggestionContext(ref()));
    for (std::size_t i = 0; i < attachments_.size() && i < kContextAttachments; ++i) {
        lines.push_back("Attached: " + attachments_[i].name);
    }
    std::string context;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!context.empty()) context += "\n";
        context += line;
    }
    context = firstChars(context, kSuggestionContextLimit);
    if (context == c.suggestionContext) return;
    // Stored before listenToOpeningSuggestion, which builds its key from it.
    c.suggestionContext = context;
    cancelPendingCompletion();
    listenToOpeningSuggestion();
    std::weak_ptr<bool> alive = alive_;
    c.contextHook = afterFrame([this, alive] {
        if (alive.lock()) syncCompletion();
    });
}

// Keeps one subscription for the pair of session and context. An unchanged pair returns early; a
// new one clears the old text first, so it is not offered for the wrong conversation.
void FloatingChatPanel::listenToOpeningSuggestion() {
    ChatCompletionUi& c = composerUi_.completion;
    const std::string listenKey = args_.sessionKey + "\n" + c.suggestionContext;
    if (args_.sessionKey.empty()) {
        c.openingListener.close();
        c.openingListenKey.clear();
        c.openingSuggestion.clear();
        return;
    }
    if (listenKey == c.openingListenKey) return;
    c.openingListenKey = listenKey;
    c.openingSuggestion.clear();
    c.openingListener.close();
    c.openingListener = listen(
        goAgentOpeningSuggestionProvider(GoAgentOpeningSuggestionKey{args_.sessionKey, c.suggestionContext}),
        [this](const engine::AsyncValue<std::string>& value) {
            const std::string* text = value.valueOrNull();
            // During a reload an earlier value may still be present; it counts as no suggestion.
            composerUi_.completion.openingSuggestion = text && !value.isLoading() ? *text : std::string();
            updateComposerHint();
        },
        {.fireImmediately = true, .onError = [](auto, auto) {}});
}

// The hint, the key cap and the Tab key all ask here, so what is offered is also what gets
// accepted.
std::string FloatingChatPanel::openingSuggestion() const {
    const ChatComposerUi& ui = composerUi_;
    if (args_.sessionKey.empty() || !composerLive() || isProcessing() || questionPending() || ui.hasInputText || useSpeechInput_) return "";
    return ui.completion.openingSuggestion;
}

// The stored split is what setChatInputText leaves behind, the whole text before the caret and
// nothing after it. It must be set first, as that call already runs syncCompletion.
void FloatingChatPanel::acceptInlineSuggestion(const std::string& text) {
    ChatComposerUi& ui = composerUi_;
    cancelPendingCompletion();
    ui.completion.lastAcceptedSplit = CaretSplit{text, ""};
    setChatInputText(text);
    ui.textView->grab_focus();
}

}  // namespace vondi
