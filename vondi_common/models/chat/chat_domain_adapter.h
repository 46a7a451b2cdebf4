#pragma once

// How a screen plugs its own domain into the agent chat: the key and server
// parameters of its session, the controls around the composer, the metadata
// of sent messages, what finished tools and citations do to the screen, and
// the default delivery of messages. Widgets stay opaque here (a build context
// is the caller's widget; built widgets are managed, owned by the container
// they are added to), so records users need no gtkmm.

#include "engine/async/future.h"
#include "engine/async/listenable.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_rest_records.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"
#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace vondi {

struct SessionStateBuffer;

// What an adapter asks the server session to be created with.
struct ChatSessionParams {
    std::optional<AgentType> agentType;
    std::optional<std::string> assessmentUid;
    // "files", "record", "report", "template-extraction", "rate-extraction";
    // none for an assessment or project chat.
    std::optional<std::string> assessmentCategory;
    std::optional<std::string> recordFileUid;
    std::optional<std::string> reportUid;
    std::optional<std::string> templateUid;
    std::optional<FilesScope> filesScope;

    bool operator==(const ChatSessionParams&) const = default;
};

// The message being sent, as buildMessageMetadata sees it.
struct ChatMessageDraft {
    // Uids of the attachments that are not inline images.
    std::vector<std::string> attachmentUids;

    bool operator==(const ChatMessageDraft&) const = default;
};

enum class ChatNotifyLevel : std::uint8_t { info, success, warning, error };

// Other users' chat sessions on the same record; tells its listeners when
// anything below changes.
class ChatPeerSessionsSource : public engine::Listenable {
public:
    virtual std::vector<PeerSession> sessions() const = 0;
    virtual std::optional<PeerSession> selectedPeer() const = 0;
    virtual bool isLoading() const = 0;
    // The selected peer's agent is working.
    virtual bool isProcessing() const = 0;
    // The selected peer's session state; null when none.
    virtual std::shared_ptr<const SessionStateBuffer> stateBuffer() const = 0;
    // Text the selected peer's agent is streaming.
    virtual std::string streamingMessage() const = 0;
    // None goes back to the user's own session.
    virtual void selectPeer(std::optional<PeerSession> peer) = 0;
    // Connects the live event stream of the peers.
    virtual void enableLiveUpdates() = 0;
};

// A value that compares by equality and prints as text (Json::dump).
using ChatFingerprint = Json;
using ChatFingerprintFunction = std::function<engine::Future<ChatFingerprint>(const engine::Ref& ref)>;
using ChatAttachmentPicker =
    std::function<engine::Future<std::vector<ChatAttachment>>(Gtk::Widget& context, const engine::Ref& ref)>;
using ChatSpeechTextCallback = std::function<void(const std::string& text)>;

// Every member but sessionKey and sessionParams has a default. Two adapters
// are equal when their session keys are.
class ChatDomainAdapter {
public:
    virtual ~ChatDomainAdapter();

    // Registry key, session provider family key, equality.
    virtual std::string sessionKey() const = 0;
    virtual ChatSessionParams sessionParams() const = 0;
    // A new signature publishes a new global chat context. Default: none.
    virtual std::optional<std::string> contextSignature() const;
    // Default: false.
    virtual bool showsCompactionDetail() const;
    // Polled every 20 s while the session works. Default: none (an empty function).
    virtual ChatFingerprintFunction fingerprint() const;
    // Default: does nothing.
    virtual void onFingerprintChanged(const engine::Ref& ref) const;
    // Chips shown above the input when not empty; managed widgets. Default: none.
    virtual std::vector<Gtk::Widget*> buildContextChips(Gtk::Widget& context, const engine::Ref& ref) const;
    // A managed widget above the input, or null. Default: null.
    virtual Gtk::Widget* buildAboveInput() const;
    // Default: {"attachment_uids": [...]} when the draft has uids, else {}.
    virtual std::optional<Json> buildMessageMetadata(const engine::Ref& ref, const ChatMessageDraft& draft) const;
    // The composer's completion context. Default: "".
    virtual std::string suggestionContext(const engine::Ref& ref) const;
    // Default: ChatDeliveryImmediate.
    virtual ChatDeliverySelection defaultDelivery(const engine::Ref& ref) const;
    // Whether file indexing still runs, so a message can wait for it. Default: false.
    virtual bool eventTriggerPending(const engine::Ref& ref) const;
    // The composer's attach action; an empty function hides it. Default: empty.
    virtual ChatAttachmentPicker pickAndUploadAttachments() const;
    // Default: does nothing.
    virtual void handleCitationLink(const engine::Ref& ref, Gtk::Widget& context, const std::string& address,
                                    const std::string& label) const;
    // Once per tool call id when a tool finishes; data is the result's data, or
    // "name" and "tool_call_id" alone. Default: does nothing.
    virtual void onToolCompleted(const engine::Ref& ref, const std::string& toolName, const Json& data) const;
    // Default: logged as seen by the user and shown as the installed notice
    // (see ChatAdapterWidgetDefaults: a toast of that level).
    virtual void notify(Gtk::Widget& context, ChatNotifyLevel level, const std::string& message) const;
    // Default: the daily Oxa avatar at size 48 (see ChatAdapterWidgetDefaults).
    virtual Gtk::Widget* buildEmptyStateMascot(const engine::Ref& ref) const;
    // None: the chat has no peer sessions. Default: none.
    virtual std::shared_ptr<ChatPeerSessionsSource> peerSessions(const engine::Ref& ref) const;
    // Default: the speech input button with that flag and callback (see ChatAdapterWidgetDefaults).
    virtual Gtk::Widget* buildSpeechInput(const engine::Ref& ref, bool enabled, ChatSpeechTextCallback onText) const;

    bool operator==(const ChatDomainAdapter& other) const { return sessionKey() == other.sessionKey(); }
    std::size_t hash() const;
};

// The "target" a document-editing tool's result names: its "content" text
// holding a JSON object with a non-empty text "target". None otherwise, also
// for content that is not valid JSON.
std::optional<std::string> documentTargetOf(const Json* toolData);

// The widget defaults that live above this library (the mascot, the speech
// input button and the notice). The chat widgets install them; until then the
// defaults give null and notices are only logged.
struct ChatAdapterWidgetDefaults {
    std::function<Gtk::Widget*(const engine::Ref& ref)> emptyStateMascot;
    std::function<Gtk::Widget*(const engine::Ref& ref, bool enabled, ChatSpeechTextCallback onText)> speechInput;
    // Shows notify's message to the user near context.
    std::function<void(Gtk::Widget& context, ChatNotifyLevel level, const std::string& message)> notice;
};

// Replaces the members that are set in defaults; the others stay.
void installChatAdapterWidgetDefaults(const ChatAdapterWidgetDefaults& defaults);
const ChatAdapterWidgetDefaults& chatAdapterWidgetDefaults();

}  // namespace vondi

template <>
struct std::hash<vondi::ChatDomainAdapter> {
    std::size_t operator()(const vondi::ChatDomainAdapter& adapter) const { return adapter.hash(); }
};
