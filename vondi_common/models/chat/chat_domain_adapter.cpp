/*
 * Supplies the default behaviour of a chat adapter, most of it inert: empty values, null widgets
 * and empty handlers. Notices, the empty-state mascot and speech input go through one shared table
 * of callbacks instead, which installChatAdapterWidgetDefaults fills. Until a callback is
 * installed, the matching widget is null and a notice is only logged. Apart from the adapter,
 * documentTargetOf digs a document target out of a tool's result.
 */
#include "vondi_common/models/chat/chat_domain_adapter.h"

#include "vondi_common/logging/user_notification_logger.h"

#include <gtkmm/widget.h>


namespace vondi {

namespace {

// The table is created on the first call and shared by all adapters, so an install changes the
// defaults of those that already exist too.
ChatAdapterWidgetDefaults& widgetDefaults() {
    static ChatAdapterWidgetDefaults defaults;
    return defaults;
}

UserNotificationSeverity severityOf(ChatNotifyLevel level) {
    switch (level) {
        case ChatNotifyLevel::success: return UserNotificationSeverity::success;
        case ChatNotifyLevel::warning: return UserNotificationSeverity::warning;
        case ChatNotifyLevel::error: return UserNotificationSeverity::error;
        // Info leaves the switch for the final return, which also covers a value outside the
        // enumerators.
        case ChatNotifyLevel::info: break;
    }
    return UserNotificationSeverity::info;
}

}  // namespace

ChatDomainAdapter::~ChatDomainAdapter() = default;

std::optional<std::string> ChatDomainAdapter::contextSignature() const { return std::nullopt; }

bool ChatDomainAdapter::showsCompactionDetail() const { return false; }

ChatFingerprintFunction ChatDomainAdapter::fingerprint() const { return {}; }

void ChatDomainAdapter::onFingerprintChanged(const engine::Ref&) const {}

std::vector<Gtk::Widget*> ChatDomainAdapter::buildContextChips(Gtk::Widget&, const engine::Ref&) const { return {}; }

Gtk::Widget* ChatDomainAdapter::buildAboveInput() const { return nullptr; }

// Returns an object even without attachments, so the default result is an empty object and not
// none. Uids "a" and "b" give {"attachment_uids": ["a", "b"]}, in the draft's order.
std::optional<Json> ChatDomainAdapter::buildMessageMetadata(const engine::Ref&, const ChatMessageDraft& draft) const {
    Json metadata = Json::object();
    if (!draft.attachmentUids.empty()) {
        Json uids = Json::array();
        for (const auto& uid : draft.attachmentUids) uids.push_back(uid);
        metadata["attachment_uids"] = std::move(uids);
    }
    return metadata;
}

std::string ChatDomainAdapter::suggestionContext(const engine::Ref&) const { return {}; }

ChatDeliverySelection ChatDomainAdapter::defaultDelivery(const engine::Ref&) const { return ChatDeliveryImmediate{}; }

bool ChatDomainAdapter::eventTriggerPending(const engine::Ref&) const { return false; }

ChatAttachmentPicker ChatDomainAdapter::pickAndUploadAttachments() const { return {}; }

void ChatDomainAdapter::handleCitationLink(const engine::Ref&, Gtk::Widget&, const std::string&,
                                           const std::string&) const {}

void ChatDomainAdapter::onToolCompleted(const engine::Ref&, const std::string&, const Json&) const {}

void ChatDomainAdapter::notify(Gtk::Widget& context, ChatNotifyLevel level, const std::string& message) const {
    // Logged as seen by the user; the widgets show it.
    UserNotificationLogger::log(message, severityOf(level), "quillory.toast");
    // The log entry above is written whether or not a callback is installed to show the notice.
    if (const auto& show = widgetDefaults().notice) show(context, level, message);
}

// The callback is looked up at each call, so one installed later takes effect at the next build.
// Callers must be ready for null.
Gtk::Widget* ChatDomainAdapter::buildEmptyStateMascot(const engine::Ref& ref) const {
    const auto& build = widgetDefaults().emptyStateMascot;
    return build ? build(ref) : nullptr;
}

std::shared_ptr<ChatPeerSessionsSource> ChatDomainAdapter::peerSessions(const engine::Ref&) const { return nullptr; }

Gtk::Widget* ChatDomainAdapter::buildSpeechInput(const engine::Ref& ref, bool enabled,
                                                 ChatSpeechTextCallback onText) const {
    const auto& build = widgetDefaults().speechInput;
    return build ? build(ref, enabled, std::move(onText)) : nullptr;
}

// Depends on the session key alone: adapters with equal keys hash alike whatever else differs. An
// equality used with this hash must not treat adapters with different keys as equal.
std::size_t ChatDomainAdapter::hash() const { return std::hash<std::string>{}(sessionKey()); }

// The content member is a text that itself holds JSON, hence the second parse: a content text of
// {"target": "notes"} gives "notes". Any step that does not fit, including an empty target, gives
// none.
std::optional<std::string> documentTargetOf(const Json* toolData) {
    if (!toolData || !toolData->is_object()) return std::nullopt;
    const Json* content = toolData->findMember("content");
    if (!content || !content->is_string() || content->get_ref<const std::string&>().empty()) return std::nullopt;
    Json decoded;
    try {
        decoded = Json::parse(content->get_ref<const std::string&>());
    } catch (const Json::parse_error&) {
        // Content that is ordinary prose fails to parse, which here just means there is no target.
        return std::nullopt;
    }
    // Valid JSON may still be a list or a bare number, so the member is looked up only in an
    // object.
    const Json* target = decoded.is_object() ? decoded.findMember("target") : nullptr;
    if (!target || !target->is_string() || target->get_ref<const std::string&>().empty()) return std::nullopt;
    return target->get<std::string>();
}

// Merges rather than replaces: a callback left empty keeps the one installed before. Installing a
// mascot and later only a notice leaves both in place, and passing an empty callback cannot remove
// one.
void installChatAdapterWidgetDefaults(const ChatAdapterWidgetDefaults& defaults) {
    auto& current = widgetDefaults();
    if (defaults.emptyStateMascot) current.emptyStateMascot = defaults.emptyStateMascot;
    if (defaults.speechInput) current.speechInput = defaults.speechInput;
    if (defaults.notice) current.notice = defaults.notice;
}

// Hands out the live table, not a copy, so a reference kept by the caller shows later installs.
const ChatAdapterWidgetDefaults& chatAdapterWidgetDefaults() { return widgetDefaults(); }

}  // namespace vondi
