/*
 * Checks which adapter a session key resolves to, how the shared chat context is shown and hidden,
 * which delivery takes effect, what pasted image bytes become, and what an adapter answers when it
 * overrides nothing optional. The cases sit mostly in tables walked in a loop, with a trace naming
 * the row that failed. Tests on the ChatAdaptersTest fixture read providers from the fixture's
 * container, so registrations, choices and leases made early in such a test are still in force
 * later in it. The tests without the fixture build their objects directly. The toast and mascot
 * tests need a display and install the default widgets before they ask an adapter for one.
 */
#include "vondi_common/error/toast_snack_bar_host.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/chat_clipboard_paste.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "testing/widgets.h"
#include "vondi_common/uploads/tests/client_fixture.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/speech_input_button.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chat_adapters_testing {

using namespace vondi;
using namespace std::chrono_literals;

// An adapter whose answers the test changes.
class TestAdapter : public ChatDomainAdapter {
public:
    // Without a signature contextSignature gives nothing, which the state comparison below treats
    // as different from a signature of "sig".
    explicit TestAdapter(std::string key, std::optional<std::string> signature = std::nullopt)
        : key_(std::move(key)), signature_(std::move(signature)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return {.agentType = AgentType::build}; }
    std::optional<std::string> contextSignature() const override { return signature_; }
    // The two answers come from public fields read at the moment of the call. The delivery test
    // therefore sets them before it registers the adapter and reads a provider.
    ChatDeliverySelection defaultDelivery(const engine::Ref&) const override { return delivery; }
    bool eventTriggerPending(const engine::Ref&) const override { return pending; }

    ChatDeliverySelection delivery = ChatDeliveryImmediate{};
    bool pending = false;

private:
    std::string key_;
    std::optional<std::string> signature_;
};

// The defaults of an adapter that overrides nothing optional.
class PlainAdapter : public ChatDomainAdapter {
public:
    std::string sessionKey() const override { return "k"; }
    ChatSessionParams sessionParams() const override { return {}; }
};

// A key has one plain slot and a stack of owners, and whichever registration is newest is the
// current one. Removing the newest must uncover the next newest, whether that is plain or an
// owner.
TEST(ChatAdapterRegistry, NewestRegistrationWinsAndOwnersStack) {
    // Each step acts on key K, then the adapter K resolves to ("" for none).
    enum class Op { plain, unplain, owner, unowner };
    struct Step {
        Op op;
        std::string adapter;       // plain, unplain, owner: which adapter object
        // Ids count up from 1 over plain and owner registrations alike, so an owner's id is its
        // position among all registrations of the case.
        std::int64_t id = 0;       // unowner: the registration id
        std::string expected;
        // What hasOwnerRegistration must say after the step. Rows that leave a plain registration
        // alone, or nothing, pass false.
        bool ownerLeft = true;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case A takes 1, B 2 and C 3, so removing owner 2 leaves C current. Removing C
    // then leaves nothing, because C replaced A in the plain slot instead of stacking on it. In
    // the last case A is 1, P 2 and B 3: without B, the plain P is newer than owner A and wins,
    // while A still counts as an owner.
    const Case cases[] = {
        {"plain then owner then plain",
         {{Op::plain, "A", 0, "A", false},
          {Op::owner, "B", 0, "B"},
          {Op::plain, "C", 0, "C"},
          {Op::unowner, "", 2, "C", false},
          {Op::unplain, "C", 0, "", false}}},
        {"owners stack",
         {{Op::owner, "A", 0, "A"}, {Op::owner, "B", 0, "B"}, {Op::unowner, "", 2, "A"}, {Op::unowner, "", 1, "", false}}},
        {"an equal adapter that is another object leaves the registration",
         {{Op::plain, "A", 0, "A", false}, {Op::unplain, "A2", 0, "A", false}}},
        {"unknown ids and keys do nothing",
         {{Op::unowner, "", 7, "", false}, {Op::owner, "A", 0, "A"}, {Op::unowner, "", 9, "A"}}},
        {"removing the newest owner makes the newer of plain and the next owner current",
         {{Op::owner, "A", 0, "A"}, {Op::plain, "P", 0, "P"}, {Op::owner, "B", 0, "B"}, {Op::unowner, "", 3, "P"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatAdapterRegistry registry;
        // A and A2 are equal (same key) but different objects.
        std::map<std::string, std::shared_ptr<ChatDomainAdapter>> adapters;
        for (const char* name : {"A", "A2", "B", "C", "P"}) adapters[name] = std::make_shared<TestAdapter>("K");
        // Compares pointers, not adapters: all five are equal by key, so an equality test could
        // not tell A from A2. A null adapter matches no entry and gives "", the mark for an
        // unresolved key.
        auto nameOf = [&](const std::shared_ptr<ChatDomainAdapter>& adapter) -> std::string {
            for (const auto& [name, a] : adapters) {
                if (a == adapter) return name;
            }
            return "";
        };
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            switch (step.op) {
            case Op::plain: registry.registerAdapter("K", adapters[step.adapter]); break;
            case Op::unplain: registry.unregister("K", adapters[step.adapter].get()); break;
            case Op::owner: registry.registerOwner("K", adapters[step.adapter]); break;
            case Op::unowner: registry.unregisterOwner("K", step.id); break;
            }
            EXPECT_EQ(nameOf(registry.maybeAdapterFor("K")), step.expected);
            EXPECT_EQ(registry.hasOwnerRegistration("K"), step.ownerLeft);
            // An empty expected name means nothing is registered, so the one column also gives the
            // answer here.
            EXPECT_EQ(registry.hasAnyRegistration("K"), !step.expected.empty());
        }
        EXPECT_EQ(registry.maybeAdapterFor("other"), nullptr);
    }
    // The ids come from the counter the plain registrations raise too.
    ChatAdapterRegistry registry;
    // The plain registration takes 1, so the first owner gets 2 and not 1.
    registry.registerAdapter("K", std::make_shared<PlainAdapter>());
    EXPECT_EQ(registry.registerOwner("K", std::make_shared<PlainAdapter>()), 2);
}

// The helpers go back to the container at each call, so a test sees the state left by its last
// step. published() is empty until a context has been shown for the first time.
class ChatAdaptersTest : public client_testing::ClientTest {
protected:
    std::shared_ptr<ChatAdapterRegistry> registry() { return container->read(chatAdapterRegistryProvider); }
    std::shared_ptr<GlobalChatContext> context() { return container->read(globalChatContextProvider.notifier()); }
    std::optional<GlobalChatContextState> published() { return container->read(globalChatContextProvider); }
};

// show hands out a rising lease number, and release hides the panel only for the newest lease. The
// two opening calls give 1 and 2, and the show among the steps takes 3, so the closing release(3)
// meets a context that hide has already hidden.
TEST_F(ChatAdaptersTest, LeasesHideOnlyTheNewestContextAndHideHidesAny) {
    auto first = std::make_shared<TestAdapter>("K1");
    auto second = std::make_shared<TestAdapter>("K2");
    EXPECT_FALSE(published());
    EXPECT_EQ(context()->show(first, ChatPanelMode::primary, "K1"), 1);
    // Showing a context also registers its adapter under the key, with no separate call to the
    // registry.
    EXPECT_EQ(registry()->maybeAdapterFor("K1"), first);
    EXPECT_EQ(context()->show(second, ChatPanelMode::document, "K2", true), 2);

    struct Step {
        std::function<void()> act;
        bool visible;
    };
    // The order matters, as each step starts from the state the one before it left.
    const Step steps[] = {
        {[&] { context()->release(1); }, true},  // a screen that left earlier cannot hide the newer context
        {[&] { context()->release(2); }, false},
        {[&] { context()->show(first, ChatPanelMode::primary, "K1"); }, true},
        {[&] { context()->hide(); }, false},
        {[&] { context()->release(3); }, false},  // stays hidden, never none
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        step.act();
        // Hiding leaves a state with visible false in place, so from the first show on there must
        // be a state to look at.
        ASSERT_TRUE(published());
        EXPECT_EQ(published()->visible, step.visible);
    }
    EXPECT_EQ(published()->sessionKey, "K1");
    // Neither release nor hide removes the registration.
    EXPECT_EQ(registry()->maybeAdapterFor("K2"), second);
}

// The adapter pointer is not what counts: two adapters built apart with the same key and signature
// make equal states with equal hashes.
TEST(GlobalChatContextState, EqualByKeyModeFlagsAndTheAdaptersSignatures) {
    auto state = [](std::shared_ptr<ChatDomainAdapter> adapter) {
        return GlobalChatContextState{"K", std::move(adapter), ChatPanelMode::primary, true, false};
    };
    const auto base = state(std::make_shared<TestAdapter>("K", "sig"));
    EXPECT_EQ(base, state(std::make_shared<TestAdapter>("K", "sig")));
    EXPECT_EQ(base.hash(), state(std::make_shared<TestAdapter>("K", "sig")).hash());
    EXPECT_NE(base, state(std::make_shared<TestAdapter>("K", "other")));
    EXPECT_NE(base, state(std::make_shared<TestAdapter>("K")));
    // A bare copyWith does not return an equal state, because visible comes out false in the copy.
    EXPECT_NE(base, base.copyWith());
    EXPECT_FALSE(base.copyWith().visible);
    // Copied from base so that the mode is the one thing that differs.
    auto document = base;
    document.mode = ChatPanelMode::document;
    EXPECT_NE(base, document);
    // Adapters compare by session key.
    EXPECT_TRUE(TestAdapter("K", "a") == TestAdapter("K", "b"));
    // The hash has to follow the key alone, as equality does. If the signature went into it, the
    // two equal adapters above could land in different hash buckets.
    EXPECT_EQ(TestAdapter("K").hash(), std::hash<std::string>{}("K"));
}

// A choice made for the message comes first, then the default of the registered adapter, then
// immediate delivery. A file-index delivery from either source holds only while indexing is
// pending and otherwise becomes immediate: the choice "index" with pending false yields "now".
TEST_F(ChatAdaptersTest, EffectiveDeliveryFollowsChoiceDefaultAndIndexing) {
    const ChatDeliverySelection now = ChatDeliveryImmediate{};
    const ChatDeliverySelection index = ChatDeliveryFileIndex{};
    const ChatDeliverySelection later = ChatDeliveryDelay{{10, AgentTriggerDelayUnit::minutes}};
    struct Case {
        const char* name;
        bool adapter;
        ChatDeliverySelection defaultDelivery;
        bool pending;
        std::optional<ChatDeliverySelection> choice;
        ChatDeliverySelection expected;
    };
    const Case cases[] = {
        {"no adapter", false, index, true, std::nullopt, now},
        {"default file index while indexing", true, index, true, std::nullopt, index},
        {"default file index, nothing indexing", true, index, false, std::nullopt, now},
        {"default delay", true, later, false, std::nullopt, later},
        {"a choice wins over the default", true, index, true, later, later},
        {"a file-index choice with nothing indexing", true, now, false, index, now},
        {"a file-index choice while indexing", true, now, true, index, index},
        {"a file-index choice without adapter", false, now, false, index, now},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A key of its own for each case keeps earlier choices and registrations out of the later
        // ones. The keys run from key-0 to key-7 in table order.
        const std::string key = "key-" + std::to_string(n++);
        auto adapter = std::make_shared<TestAdapter>(key);
        adapter->delivery = c.defaultDelivery;
        adapter->pending = c.pending;
        // In the rows without an adapter the object exists but stays unregistered. Its pending
        // flag then has no effect, which is why the first row expects false from the pending
        // provider although pending is true.
        if (c.adapter) registry()->registerAdapter(key, adapter);
        if (c.choice) container->read(chatDeliverySelectionControllerProvider(key).notifier())->select(*c.choice);
        EXPECT_EQ(container->read(effectiveChatDeliveryProvider(key)), c.expected);
        EXPECT_EQ(container->read(chatFileIndexPendingProvider(key)), c.adapter && c.pending);
    }
    // A choice applies to one message: clearing it falls back to the default.
    auto controller = container->read(chatDeliverySelectionControllerProvider("key-4").notifier());
    controller->clear();
    EXPECT_FALSE(container->read(chatDeliverySelectionControllerProvider("key-4")));
    // Case 4 registered an adapter whose default is the file index and whose indexing is pending.
    // With the delay choice gone, that default applies again.
    EXPECT_EQ(container->read(effectiveChatDeliveryProvider("key-4")), index);
    EXPECT_EQ(chatDefaultDeliveryProvider("k").toString(), "chatDefaultDeliveryProvider(k)");
}

// The leading bytes decide the format and the length decides whether the image is taken. Data that
// is refused gives one warning and no attachment, while an absent or zero-length clipboard gives
// neither.
TEST_F(ChatAdaptersTest, PastedImagesByFormatAndSize) {
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    // Pads the head with filler up to an exact length, so that a case can sit right at the limit
    // or one byte past it.
    auto sized = [](std::string head, std::size_t size) {
        head.resize(size, '\x01');
        return head;
    };
    const std::string kTooLarge = "ChatDomainAdapter: pasted image exceeds 10485760 bytes (10485761), skipping";
    const std::string kUnsupported = "ChatDomainAdapter: pasted clipboard data is not a supported image";
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        std::string attachmentName;  // "" for none
        std::string warning;         // "" for none
    };
    // The strings holding zero bytes pass their length explicitly. Built from the literal alone
    // they would end at the first zero, and the WebP row would shrink to four bytes.
    const Case cases[] = {
        {"PNG at the limit", sized(png, kMaxPastedImageBytes), "clipboard-image.png", ""},
        {"one byte more", sized(png, kMaxPastedImageBytes + 1), "", kTooLarge},
        {"JPEG", std::string("\xff\xd8\xff"), "clipboard-image.jpg", ""},
        {"GIF87a", std::string("GIF87a"), "clipboard-image.gif", ""},
        {"GIF89a", sized("GIF89a", 20), "clipboard-image.gif", ""},
        {"GIF whose sixth byte is not a", std::string("GIF89b"), "", kUnsupported},
        {"WebP", std::string("RIFF\0\0\0\0WEBP", 12), "clipboard-image.webp", ""},
        {"RIFF too short", std::string("RIFF\0\0\0\0WEB", 11), "", kUnsupported},
        {"PNG signature cut short", png.substr(0, 7), "", kUnsupported},
        {"BMP", sized("BM", 64), "", kUnsupported},
        {"no image", std::nullopt, "", ""},
        {"zero bytes", std::string(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log each time: the service suppresses repeats.
        logs = std::make_shared<AppLoggingService>();
        AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        Gtk::Box widget;
        // The reader takes the place of the real clipboard and holds its own copy of the bytes,
        // already wrapped in a finished future.
        auto reader = [bytes = c.bytes] { return engine::makeReadyFuture(bytes); };
        auto attachments = settle(pasteClipboardImage(widget, engine::Ref(), reader));
        EXPECT_EQ(messages("warn"), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        if (c.attachmentName.empty()) {
            EXPECT_TRUE(attachments.empty());
            // The rows without an attachment stop here. Further down the bytes are dereferenced,
            // and the "no image" row has none.
            continue;
        }
        ASSERT_EQ(attachments.size(), 1u);
        const auto& a = attachments[0];
        EXPECT_EQ(a.name, c.attachmentName);
        // The uid is built from the name and the byte count. The three-byte JPEG gives
        // "inline_clipboard-image.jpg_3".
        EXPECT_EQ(a.uid, "inline_" + c.attachmentName + "_" + std::to_string(c.bytes->size()));
        EXPECT_TRUE(a.isImage);
        EXPECT_FALSE(a.previewImageDataUrl);
        const auto format = clipboardImageFormat(*c.bytes);
        ASSERT_TRUE(format);
        ASSERT_TRUE(a.imageDataUrl);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the URL begins with this prefix.
        EXPECT_EQ(a.imageDataUrl->rfind("data:" + format->mimeType + ";base64,", 0), 0u);
    }
    // The data is the standard Base64 of the bytes.
    auto one = attachmentsFromClipboardImage(std::string("\xff\xd8\xff\xfe", 4));
    ASSERT_EQ(one.size(), 1u);
    // Four bytes are one group of three plus one left over, so the text has eight characters and
    // ends in two padding signs. These bytes also produce "/", which the URL-safe alphabet would
    // write as "_".
    EXPECT_EQ(one[0].imageDataUrl, "data:image/jpeg;base64,/9j//g==");
    // A reader that fails is nothing to paste.
    Gtk::Box widget;
    // This reader throws when called and never returns a future, so the paste has to catch the
    // throw itself as well as cope with failed futures.
    auto failing = []() -> engine::Future<std::optional<std::string>> { throw std::runtime_error("no clipboard"); };
    EXPECT_TRUE(settle(pasteClipboardImage(widget, engine::Ref(), failing)).empty());
}

TEST(ChatAdapterContract, DocumentTargetOfToolResults) {
    struct Case {
        const char* name;
        std::optional<Json> data;
        std::optional<std::string> expected;
    };
    // Wraps the value the way a tool result carries it. In the first case content is a text that
    // itself holds JSON, so it has to be parsed a second time. An object put there directly is not
    // accepted, even when it has a target.
    auto content = [](Json value) { return Json::object({{"content", std::move(value)}}); };
    const Case cases[] = {
        {"an object naming the target", content(R"({"target":"report_template","ok":true})"), "report_template"},
        {"a JSON array", content("[1,2]"), std::nullopt},
        {"an empty text", content(""), std::nullopt},
        {"invalid JSON", content("{target:"), std::nullopt},
        {"an empty target", content(R"({"target":""})"), std::nullopt},
        {"a target that is no text", content(R"({"target":3})"), std::nullopt},
        {"content that is no text", content(Json::object({{"target", "x"}})), std::nullopt},
        {"no content", Json::object(), std::nullopt},
        {"no map", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer stands for a result without a data map, and the answer is then none.
        EXPECT_EQ(documentTargetOf(c.data ? &*c.data : nullptr), c.expected);
    }
}

// The key is a compact JSON array of a fixed word, the owner, the scope kind and the scope value.
// The root scope keeps its empty value as a fourth element, and the owner keeps the same folder of
// two users apart.
TEST(ChatAdapterContract, FilesChatSessionKeys) {
    struct Case {
        FilesScope scope;
        std::string owner;
        std::string expected;
    };
    const Case cases[] = {
        {{FilesScopeKind::root, ""}, "u1", R"(["user-files","u1","root",""])"},
        {{FilesScopeKind::path, "Jobs/2026"}, "u1", R"(["user-files","u1","path","Jobs/2026"])"},
        {{FilesScopeKind::assessment, "a-9"}, "u2", R"(["user-files","u2","assessment","a-9"])"},
        // Quotes in a value stay inside their string: no two scopes share a key.
        {{FilesScopeKind::path, R"(a","b)"}, "u1", R"(["user-files","u1","path","a\",\"b"])"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.scope.sessionKeyFor(c.owner), c.expected);
}

TEST(ChatAdapterContract, PeerLabels) {
    struct Case {
        const char* name;
        std::string userName;
        std::optional<std::string> firstName;
        std::string email;
        std::string displayName;
        std::string firstNameLabel;
    };
    // displayName returns a non-empty user name untouched, then falls back to the e-mail's local
    // part and then the uid. firstNameLabel takes the trimmed first name, or else the first word
    // of the display name. A user name of three blanks shows the difference: displayName gives the
    // blanks back, firstNameLabel finds no word in them and gives the uid.
    const Case cases[] = {
        {"e-mail local part", "", "  ", "bo@example.test", "bo", "bo"},
        {"user name with blanks", "  Ann Lee  ", std::nullopt, "ann@example.test", "  Ann Lee  ", "Ann"},
        {"first name wins", "Ann Lee", " Annie ", "", "Ann Lee", "Annie"},
        {"runs of white space", "Ann\t\n Lee", std::nullopt, "", "Ann\t\n Lee", "Ann"},
        {"nothing but the uid", "", std::nullopt, "", "uid-1", "uid-1"},
        {"blank user name", "   ", std::nullopt, "", "   ", "uid-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSession peer;
        peer.userUid = "uid-1";
        peer.userName = c.userName;
        peer.firstName = c.firstName;
        peer.userEmail = c.email;
        EXPECT_EQ(peer.displayName(), c.displayName);
        EXPECT_EQ(peer.firstNameLabel(), c.firstNameLabel);
    }
    PeerSession peer;
    peer.sessionId = "s1";
    peer.messageCount = 4;
    auto copy = peer.copyWith("Bo", SessionRuntimeStatus::running);
    EXPECT_EQ(copy.firstName, "Bo");
    EXPECT_EQ(copy.status, SessionRuntimeStatus::running);
    EXPECT_EQ(copy.sessionId, "s1");
    EXPECT_EQ(copy.messageCount, 4);
    // Here a bare copy keeps the fields as they are, unlike copyWith on the chat context state,
    // which drops visible.
    EXPECT_EQ(copy.copyWith().firstName, "Bo");
}

TEST(ChatAdapterContract, DefaultsOfAnAdapterThatOverridesNothing) {
    PlainAdapter adapter;
    engine::Ref ref;
    // Without attachments the metadata is an empty object. The attachment_uids key is left out and
    // not sent as an empty array.
    EXPECT_EQ(adapter.buildMessageMetadata(ref, {}), Json::object());
    EXPECT_EQ(adapter.buildMessageMetadata(ref, {{"f1", "f2"}}),
              Json::object({{"attachment_uids", Json::array({"f1", "f2"})}}));
    EXPECT_FALSE(adapter.contextSignature());
    EXPECT_FALSE(adapter.showsCompactionDetail());
    EXPECT_FALSE(adapter.fingerprint());
    EXPECT_FALSE(adapter.pickAndUploadAttachments());
    EXPECT_EQ(adapter.suggestionContext(ref), "");
    EXPECT_EQ(adapter.defaultDelivery(ref), ChatDeliverySelection(ChatDeliveryImmediate{}));
    EXPECT_FALSE(adapter.eventTriggerPending(ref));
    EXPECT_EQ(adapter.peerSessions(ref), nullptr);
    EXPECT_EQ(adapter.buildAboveInput(), nullptr);
}

// GTK widgets cannot be created without a display, so the widget tests ask this first and skip
// themselves on a machine that has none.
bool haveDisplay() { return gdk_display_get_default() != nullptr; }

TEST_F(ChatAdaptersTest, DefaultNotifyShowsOneToastOfTheLevelAskedOnceInstalled) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    struct Case {
        ChatNotifyLevel level;
        const char* styleClass;
        std::chrono::seconds shown;
        const char* logged;  // "" when nothing is logged
    };
    // Errors stay two seconds longer than the other levels. Warnings and errors are also written
    // to the log, with a prefix in front of the message.
    const Case cases[] = {
        {ChatNotifyLevel::info, "toast-info", 3s, ""},
        {ChatNotifyLevel::success, "toast-success", 3s, ""},
        {ChatNotifyLevel::warning, "toast-warning", 3s, "User-visible warning: Heads up"},
        {ChatNotifyLevel::error, "toast-error", 5s, "User-visible error: Heads up"},
    };
    PlainAdapter adapter;
    installDefaultChatAdapterWidgets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styleClass);
        // Window and host are built anew for each level, so the count of one toast belongs to this
        // level. They are declared from the outside in, which destroys the inner widgets first.
        Gtk::Window window;
        ToastSnackBarHost host;
        Gtk::Box screen;
        Gtk::Label inside("screen");
        screen.add(inside);
        host.setContent(screen);
        window.add(host);
        window.show_all();

        // notify gets a label deep inside the screen, and the toast appears in the host around it.
        adapter.notify(inside, c.level, "Heads up");
        ASSERT_EQ(host.visibleCount(), 1u);
        std::vector<Gtk::Widget*> toasts;
        for (auto* widget : testing_support::findAllByName(host, "toast")) toasts.push_back(widget);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_TRUE(toasts[0]->get_style_context()->has_class(c.styleClass));
        // The general "error" class comes on top of the level's own class, for the error level
        // alone.
        EXPECT_EQ(toasts[0]->get_style_context()->has_class("error"), c.level == ChatNotifyLevel::error);
        if (*c.logged) {
            EXPECT_TRUE(record(c.logged));
        }
        // Moves the virtual clock to one millisecond before the end, then onto it. An info toast
        // is still there at 2999 ms and gone at 3000 ms. Pumping after each move lets the due
        // timers run before the count is read.
        clock->advance(c.shown - 1ms);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(host.visibleCount(), 1u);
        clock->advance(1ms);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(host.visibleCount(), 0u);
    }
}

TEST_F(ChatAdaptersTest, DefaultMascotIsTheDailyOxaAvatarOnceInstalled) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    // Declared ahead of the window so that it is destroyed after it, and the widgets built with
    // its ref do not outlive it.
    engine::ListenerScope scope(*container);
    PlainAdapter adapter;
    installDefaultChatAdapterWidgets();
    // The second call shows that installing again leaves the defaults working.
    installDefaultChatAdapterWidgets();
    Gtk::Window window;
    Gtk::Widget* mascot = adapter.buildEmptyStateMascot(scope.ref());
    ASSERT_NE(mascot, nullptr);
    window.add(*mascot);
    EXPECT_NE(dynamic_cast<DailyOxaAvatar*>(mascot), nullptr);
    int width = 0, height = 0;
    // Reads the requested size and not the allocated one, so the window need not be shown or laid
    // out first.
    mascot->get_size_request(width, height);
    EXPECT_EQ(width, 48);
    // The speech control is the chat's own button.
    Gtk::Widget* speech = adapter.buildSpeechInput(scope.ref(), true, [](const std::string&) {});
    ASSERT_NE(speech, nullptr);
    Gtk::Box holder;
    holder.pack_start(*speech);
    EXPECT_NE(dynamic_cast<SpeechInputButton*>(speech), nullptr);
}

}  // namespace chat_adapters_testing
