// The share dialog over a window's overlay and toast layers.
#include "app/widgets/share/share_dialog.h"

#include "app/widgets/share/share_dialog_rules.h"
#include "engine/async/clock.h"
#include "engine/async/uncaught.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/clipboard/client/clipboard.h"
#include "testing/log_capture.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/project_management/widgets/share_commit_controller.h"
#include "vondi_common/project_management/widgets/user_role_team_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>

namespace quillory {
namespace {

using Link = std::optional<std::string>;

// An in-memory clipboard that installs over the platform one. Its text stays nullopt until
// something is copied, which lets a test prove that a closed dialog wrote nothing at all.
class HeldClipboard : public clipboard::ClipboardPlatform {
public:
    std::optional<std::string> text;
    engine::Future<void> setText(std::string value) override {
        text = std::move(value);
        co_return;
    }
    engine::Future<std::optional<std::string>> getText() override { co_return text; }
};

// The link and e-mail callbacks: each call is recorded and waits for the test's answer.
struct Server {
    // One list for every callback, so comparing it checks the order across load, create, revoke
    // and send, and also that nothing else was called.
    std::vector<std::string> calls;
    // Open requests by callback name, oldest first. A queue is needed because one callback may be
    // asked again before its earlier request is answered.
    std::map<std::string, std::deque<engine::Completer<Link>>> links;
    std::deque<engine::Completer<void>> revokes;
    std::deque<engine::Completer<ShareLinkMode>> modes;
    std::deque<engine::Completer<void>> sends;

    // Each call logs the name and then leaves an unanswered request under it. The lambda holds
    // this, so the Server must outlive each dialog that was given the loader.
    ShareLinkSection::LinkLoader loader(std::string name) {
        return [this, name] {
            calls.push_back(name);
            return links[name].emplace_back().future();
        };
    }
    // Changeable, with every callback but the loads.
    ShareLinkSection section(ShareLinkMode initial) {
        // loadMode and loadPublicLink stay unset here, so a dialog opened with this section shows
        // its link card without a loading phase. Tests that want one call withLoads() as well.
        ShareLinkSection s;
        s.initialMode = initial;
        s.createPublicLink = loader("createPublic");
        s.createRestrictedLink = loader("createRestricted");
        s.revokePublicLink = [this] {
            calls.push_back("revoke");
            return revokes.emplace_back().future();
        };
        s.restrictedDescription = "Only the team can open it";
        s.publicDescription = "Anyone with the link can open it";
        return s;
    }
    // Changes the section in place, so it has to run before the section is copied into a
    // ShareConfig. Its "loadPublic" requests are answered with answer(), while mode requests are
    // completed through modes.
    void withLoads(ShareLinkSection& s) {
        s.loadMode = [this] {
            calls.push_back("loadMode");
            return modes.emplace_back().future();
        };
        s.loadPublicLink = loader("loadPublic");
    }
    ShareEmailSection email() {
        return {.send = [this](std::string to, std::string message, ShareLinkMode mode) {
            calls.push_back("send " + to + " [" + message + "] " + std::string(shareLinkModeWire(mode)));
            return sends.emplace_back().future();
        }};
    }
    // Answers the oldest open request of that name and runs the loop until the dialog has reacted.
    // The request must already exist, because front() on an empty queue is undefined. It is popped
    // before completing, so a follow-up request made during the reaction is queued behind requests
    // that are still open.
    void answer(const std::string& name, Link link) {
        auto completer = links[name].front();
        links[name].pop_front();
        completer.complete(std::move(link));
        testing_support::pumpUntilIdle();
    }
    // The counterpart of answer() for errors. The text given here is what the dialog appends to
    // its toast and log line, as in "Failed to update link: quota".
    void fail(const std::string& name, const char* error) {
        auto completer = links[name].front();
        links[name].pop_front();
        completer.completeError(std::runtime_error(error));
        testing_support::pumpUntilIdle();
    }
};

// Builds window > toast layer > overlay layer > content and opens the dialog from content, so the
// dialog finds both layers above it. Members are destroyed in reverse order, which means server
// goes before window; TearDown() therefore closes a dialog that is still open while its callbacks
// can still reach server.
class ShareDialogTest : public ::testing::Test {
public:
    // Time moves only when a test advances it, so a toast stays up until lastToast() lets it run
    // out.
    engine::ScopedVirtualClock clock;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* content = nullptr;
    std::shared_ptr<HeldClipboard> board = std::make_shared<HeldClipboard>();
    Server server;
    // Empty until open() is called, and done once the dialog has closed. TearDown() and closed()
    // both read the dialog's state from it.
    std::optional<engine::Future<void>> shown;

    void SetUp() override {
        // A skip ends SetUp() and leaves out the test body, but TearDown() still runs. It gets by
        // without a window because shown is empty then.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        // Must be in place before a dialog copies anything. Each test has its own board, so no
        // text carries over from the test before.
        clipboard::ClipboardPlatform::setInstance(board);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1024, 720);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box());
        overlay->setContent(*content);
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        // Only a dialog opened through open() is closed here; one that already finished is left
        // alone, and a missing close button is passed over.
        if (shown && !shown->isDone()) {
            if (auto* close = find("share-dialog-close")) testing_support::click(*dynamic_cast<Gtk::Button*>(close));
            testing_support::pumpUntilIdle();
        }
    }
    void open(ShareConfig config) {
        // Has to be worked out before config is moved into show(), after which its link section
        // can no longer be relied on.
        const bool loads = config.link && (config.link->loadMode || config.link->loadPublicLink);
        shown = ShareDialog::show(*content, std::move(config));
        testing_support::pumpUntilIdle();
        // The loads start after the first frame.
        if (loads) EXPECT_TRUE(testing_support::pumpUntil([&] { return !server.calls.empty(); }));
        testing_support::pumpUntilIdle();
    }
    // Searches the whole window, so it also reaches confirmations, menus and toasts outside the
    // dialog. It returns null for a widget that was not built, which is how tests tell "absent"
    // from "hidden".
    Gtk::Widget* find(const char* name) { return testing_support::findByName(*window, name); }
    // ASSERT_NE returns from this helper only. A missing button marks the test as failed, but the
    // calling test goes on with its next line.
    void click(const char* name) {
        auto* button = dynamic_cast<Gtk::Button*>(find(name));
        ASSERT_NE(button, nullptr) << name;
        testing_support::click(*button);
        testing_support::pumpUntilIdle();
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    // is_visible() also takes the parents into account, so a widget inside a hidden container does
    // not count as shown. An absent widget gives false too.
    bool shows(const char* name) {
        auto* widget = find(name);
        return widget && widget->is_visible();
    }
    // Goes through the menu like a user does. When a known public link would be removed, this
    // returns with the confirmation still open, and the test has to answer it.
    void choose(ShareLinkMode mode) {
        click("share-dialog-change");
        click(mode == ShareLinkMode::publicLink ? "share-dialog-mode-public" : "share-dialog-mode-restricted");
    }
    void copy() { click("share-dialog-copy"); }
    // Lists what is in the window right now, without waiting. The static_cast relies on the name
    // "toast-text" being used for labels only.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
    // The toasts shown so far, one after another: each is let run out so the next one shows.
    // A toast queued behind others runs out while it waits, so rows read each one before the next.
    std::vector<std::string> seen;
    // Runs the toasts out in steps of 500 ms of virtual time and stops once none appears within
    // 300 ms; 100 steps cap it at 50 s. The result is the newest text in seen, which grows over
    // the whole test, so a call that meets no new toast returns the text found by an earlier call.
    std::string lastToast() {
        std::vector<std::string> last;
        for (int step = 0; step < 100; ++step) {
            // The next toast may still be on its way in once the last one left.
            if (toasts().empty() &&
                !testing_support::pumpUntil([&] { return !toasts().empty(); }, std::chrono::milliseconds(300))) {
                break;
            }
            const auto now = toasts();
            if (now != last) {
                // A toast stays up for several steps and two may overlap while one replaces the
                // other. Only texts missing from the previous snapshot are added, so each is
                // recorded once while it lasts.
                for (const auto& text : now) {
                    if (std::find(last.begin(), last.end(), text) == last.end()) seen.push_back(text);
                }
                last = now;
            }
            clock->advance(std::chrono::milliseconds(500));
            testing_support::pumpUntilIdle();
        }
        return seen.empty() ? "<none>" : seen.back();
    }
    // Pumps before looking, because the dialog reacts to a completed request through the loop.
    // Tests can thus complete a commit and ask closed() directly afterwards.
    bool closed() {
        testing_support::pumpUntilIdle();
        return shown && shown->isDone();
    }
};

TEST_F(ShareDialogTest, ACopyInFlightHoldsTheButtonAndATapOutsideEndsTheDialog) {
    engine::Completer<std::optional<std::string>> link;
    int loads = 0;
    ShareLinkSection section;
    // With the mode locked to public the card offers no change, but the copy button is still
    // shown.
    section.canChangeMode = false;
    section.initialMode = ShareLinkMode::publicLink;
    section.publicDescription = "Anyone with this link can submit a quote";
    section.createPublicLink = [&] {
        ++loads;
        return link.future();
    };
    auto shown = ShareDialog::show(*content, ShareConfig{.title = "A very long contractor name that runs on", .link = section});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(find("share-dialog-title"))->get_ellipsize(), Pango::ELLIPSIZE_END);
    // The window is 1024 wide, so it is the dialog's own limit of 560 and not the window that
    // holds a long title back.
    EXPECT_LE(find("share-dialog")->get_allocated_width(), ShareDialog::kMaxWidth);

    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-copy")));
    testing_support::pumpUntilIdle();
    // While the link is being made the button is insensitive, which keeps a second press from
    // starting another request.
    EXPECT_FALSE(find("share-dialog-copy")->get_sensitive());
    EXPECT_TRUE(find("share-dialog-copy-progress")->get_visible());
    EXPECT_EQ(loads, 1);

    // Nothing may reach the clipboard before this point; the copy, the toast and the button's
    // return all follow from this one answer.
    link.complete(std::optional<std::string>("https://quotes.test/s/1"));
    testing_support::pumpUntil([&] { return !toasts().empty(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"Public link copied — anyone who gets it can open this"});
    EXPECT_EQ(board->text, std::optional<std::string>("https://quotes.test/s/1"));
    EXPECT_TRUE(find("share-dialog-copy")->get_sensitive());
    EXPECT_FALSE(find("share-dialog-copy-progress")->get_visible());
    // A finished copy leaves the dialog open. It ends only with the tap on the scrim below.
    EXPECT_FALSE(shown.isDone());

    testing_support::tap(*find("share-dialog-frame-scrim"));
    testing_support::runUntilComplete(shown);
    EXPECT_EQ(find("share-dialog"), nullptr);
}

TEST_F(ShareDialogTest, ADialogClosedMidCopyCopiesAndSaysNothing) {
    engine::Completer<std::optional<std::string>> link;
    ShareLinkSection section;
    section.canChangeMode = false;
    section.initialMode = ShareLinkMode::publicLink;
    section.createPublicLink = [&] { return link.future(); };
    auto shown = ShareDialog::show(*content, ShareConfig{.title = "Acme", .link = section});
    testing_support::pumpUntilIdle();
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-copy")));
    // Done is pressed while the copy is still waiting for its link, so a copy in flight must not
    // hold up closing.
    testing_support::click(*dynamic_cast<Gtk::Button*>(find("share-dialog-done")));
    testing_support::runUntilComplete(shown);
    // The late answer still reaches the code that was waiting for it. That code has to notice the
    // dialog is gone before it touches the clipboard or the toast layer.
    link.complete(std::optional<std::string>("https://quotes.test/s/1"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(board->text, std::nullopt);
    EXPECT_TRUE(toasts().empty());
}

// One row per behaviour of the link and e-mail sections; each row opens its own dialog.
struct DialogCase {
    // Becomes the last part of the test's name, so it must be unique within kCases and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    // Receives the fixture from outside the class, which is why the fixture's members are public.
    // An ASSERT in a row ends that row's lambda.
    std::function<void(ShareDialogTest&)> run;
};

// Adds the row parameter to the dialog fixture. Every row is a test of its own with a new window,
// server and clipboard.
class ShareDialogCases : public ShareDialogTest, public ::testing::WithParamInterface<DialogCase> {};

using Calls = std::vector<std::string>;

const std::vector<DialogCase> kCases = {
    {"FixedPublicLinkCreatesOnceAndReusesIt",
     [](ShareDialogTest& t) {
         ShareLinkSection s;
         s.canChangeMode = false;
         s.initialMode = ShareLinkMode::publicLink;
         s.createPublicLink = t.server.loader("createPublic");
         t.open({.title = "Roof", .link = s});
         EXPECT_EQ(t.find("share-dialog-change"), nullptr);
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         EXPECT_EQ(t.text("share-dialog-copy-label"), "Copy public link");
         t.copy();
         t.server.answer("createPublic", "https://s.test/p1");
         EXPECT_EQ(t.lastToast(), "Public link copied — anyone who gets it can open this");
         // Emptied so that the next check can be met only by a second write, not by the text left
         // from the first copy.
         t.board->text.reset();
         // No answer is given this time: the dialog must reuse the link it already has, and the
         // single "createPublic" in the log confirms it.
         t.copy();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.board->text, Link("https://s.test/p1"));
         EXPECT_EQ(t.lastToast(), "Public link copied — anyone who gets it can open this");
         EXPECT_EQ(t.server.calls, Calls{"createPublic"});
     }},
    {"RestrictedWithoutRestrictedLinksHasNoCopyButton",
     [](ShareDialogTest& t) {
         auto s = t.server.section(ShareLinkMode::restricted);
         // In restricted mode the copy button depends on this callback alone. Without it, and with
         // the mode changeable, copyButtonShown() has no reason left to show the button.
         s.createRestrictedLink = nullptr;
         t.open({.title = "Roof", .link = s});
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Restricted");
         EXPECT_EQ(t.text("share-dialog-link-description"), "Only the team can open it");
         EXPECT_FALSE(t.shows("share-dialog-copy"));
     }},
    {"LoadedPublicLinkIsCopiedWithoutCreating",
     [](ShareDialogTest& t) {
         auto s = t.server.section(ShareLinkMode::restricted);
         t.server.withLoads(s);
         t.open({.title = "Roof", .link = s});
         EXPECT_TRUE(t.shows("share-dialog-link-progress"));
         // The card is not built until loading ends, so nobody can copy or switch on the basis of
         // a mode that may still change.
         EXPECT_EQ(t.find("share-dialog-link-card"), nullptr);
         // The public link is requested only after the mode has arrived, so the "loadPublic"
         // request answered below does not exist before this completes and the loop runs.
         t.server.modes.front().complete(ShareLinkMode::publicLink);
         testing_support::pumpUntilIdle();
         t.server.answer("loadPublic", "https://s.test/loaded");
         EXPECT_FALSE(t.shows("share-dialog-link-progress"));
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         t.copy();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.board->text, Link("https://s.test/loaded"));
         EXPECT_EQ(t.server.calls, (Calls{"loadMode", "loadPublic"}));
     }},
    {"AFailedLoadKeepsTheStartingModeAndWarns",
     [](ShareDialogTest& t) {
         // Has to exist before the dialog opens and the load fails, so that the warning is caught.
         testing_support::LogCapture logs;
         auto s = t.server.section(ShareLinkMode::publicLink);
         t.server.withLoads(s);
         t.open({.title = "Roof", .link = s});
         t.server.modes.front().completeError(std::runtime_error("offline"));
         testing_support::pumpUntilIdle();
         EXPECT_TRUE(logs.hasLine("warn: ShareDialog loadInitialLinkState failed: offline")) << ::testing::PrintToString(logs.lines());
         EXPECT_FALSE(t.shows("share-dialog-link-progress"));
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         // No link known: going restricted revokes without asking.
         t.choose(ShareLinkMode::restricted);
         EXPECT_EQ(t.find("overlay_confirmation"), nullptr);
         // "loadPublic" is missing from the log: a failed mode load ends the loading before the
         // link is asked for.
         EXPECT_EQ(t.server.calls, (Calls{"loadMode", "revoke"}));
     }},
    {"RemovingAKnownPublicLinkAsksFirst",
     [](ShareDialogTest& t) {
         auto s = t.server.section(ShareLinkMode::restricted);
         t.open({.title = "Roof", .link = s});
         t.choose(ShareLinkMode::publicLink);
         // From this answer on the dialog knows a public link, and that is what makes the next
         // switch to restricted ask first.
         t.server.answer("createPublic", "https://s.test/p1");
         EXPECT_EQ(t.lastToast(), "Public link created");
         t.choose(ShareLinkMode::restricted);
         ASSERT_NE(t.find("overlay_confirmation"), nullptr);
         EXPECT_NE(testing_support::findLabelByText(*t.find("overlay_confirmation"), "Remove public link?"), nullptr);
         EXPECT_NE(testing_support::findLabelByText(
                       *t.find("overlay_confirmation"),
                       "Anyone with the current public link will lose access. This cannot be undone."),
                   nullptr);
         // Cancelling must leave both the mode and the link as they were. The copy that follows
         // succeeds without a new request, and no "revoke" is logged.
         t.click("overlay_confirmation_cancel");
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         t.copy();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.board->text, Link("https://s.test/p1"));
         EXPECT_EQ(t.lastToast(), "Public link copied — anyone who gets it can open this");
         EXPECT_EQ(t.server.calls, Calls{"createPublic"});

         t.choose(ShareLinkMode::restricted);
         t.click("overlay_confirmation_confirm");
         // The card shows the new mode as soon as the choice is confirmed, while the revoke is
         // still open. The "revoked" toast waits for the answer.
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Restricted");
         EXPECT_EQ(t.server.calls, (Calls{"createPublic", "revoke"}));
         t.server.revokes.front().complete();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.lastToast(), "Public link revoked");
     }},
    {"AFailedSwitchToPublicEndsRestrictedWithoutALink",
     [](ShareDialogTest& t) {
         testing_support::LogCapture logs;
         t.open({.title = "Roof", .link = t.server.section(ShareLinkMode::restricted)});
         t.choose(ShareLinkMode::publicLink);
         // The mode changes on screen before the server has answered, so a failure has to undo it.
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         t.server.fail("createPublic", "quota");
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Restricted");
         EXPECT_EQ(t.lastToast(), "Failed to update link: quota");
         EXPECT_TRUE(logs.hasLine("error: ShareDialog link mode change failed: quota"));
         // After the rollback a copy asks for a restricted link, which shows that the failed
         // switch left no link behind to be copied. The request stays open and the dialog is
         // closed in TearDown().
         t.copy();
         EXPECT_EQ(t.server.calls, (Calls{"createPublic", "createRestricted"}));
     }},
    {"AFailedSwitchToRestrictedEndsPublicWithoutALink",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof", .link = t.server.section(ShareLinkMode::publicLink)});
         t.choose(ShareLinkMode::restricted);
         // No confirmation came up because the section starts public without a known link, so the
         // revoke request is already waiting here.
         t.server.revokes.front().completeError(std::runtime_error("denied"));
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Anyone with the link");
         EXPECT_EQ(t.lastToast(), "Failed to update link: denied");
         t.copy();
         // The mode is public again but the dialog holds no link, so copying has to create one.
         EXPECT_EQ(t.server.calls, (Calls{"revoke", "createPublic"}));
     }},
    {"ChoosingTheCurrentModeDoesNothing",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof", .link = t.server.section(ShareLinkMode::restricted)});
         t.click("share-dialog-change");
         EXPECT_NE(t.find("share-dialog-mode-check"), nullptr);
         // Picking the checked entry closes the menu and goes no further: no request and no toast.
         t.click("share-dialog-mode-restricted");
         EXPECT_EQ(t.find("share-dialog-mode-menu"), nullptr);
         EXPECT_TRUE(t.server.calls.empty());
         EXPECT_TRUE(t.toasts().empty());
     }},
    {"QuickSwitchesRunInTheOrderChosen",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof", .link = t.server.section(ShareLinkMode::restricted)});
         t.choose(ShareLinkMode::publicLink);
         // Back before the public link exists: no link known, so no question.
         t.choose(ShareLinkMode::restricted);
         EXPECT_EQ(t.find("overlay_confirmation"), nullptr);
         // The second choice is held back while the first is unanswered. Sent at once, the revoke
         // could reach the server before the link it should remove exists.
         EXPECT_EQ(t.server.calls, Calls{"createPublic"});
         t.server.answer("createPublic", "https://s.test/p1");
         EXPECT_EQ(t.server.calls, (Calls{"createPublic", "revoke"}));
         // Read before the revoke is answered, so that "created" and "revoked" are seen as two
         // toasts in that order.
         EXPECT_EQ(t.lastToast(), "Public link created");
         t.server.revokes.front().complete();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.lastToast(), "Public link revoked");
         EXPECT_EQ(t.text("share-dialog-link-mode"), "Restricted");
         EXPECT_EQ(t.text("share-dialog-copy-label"), "Copy restricted link");
         // The public link made along the way must not be offered in restricted mode, so this copy
         // asks for a restricted one.
         t.copy();
         t.server.answer("createRestricted", "https://s.test/r1");
         EXPECT_EQ(t.board->text, Link("https://s.test/r1"));
         EXPECT_EQ(t.lastToast(), "Restricted link copied — only people with access can open it");
     }},
    {"ARecipientWithoutAtIsRefused",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof", .email = t.server.email()});
         // "nobody" is not empty but has no "@", so recipientAccepted() turns it down before the
         // send callback is reached.
         testing_support::typeInto(*t.find("share-dialog"), "share-dialog-email-recipient", "nobody");
         t.click("share-dialog-email-send");
         EXPECT_EQ(t.lastToast(), "Enter a valid email address");
         EXPECT_TRUE(t.server.calls.empty());
     }},
    {"PublicSendIsTrimmedAndSaysEmailSent",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof", .link = t.server.section(ShareLinkMode::publicLink), .email = t.server.email()});
         EXPECT_EQ(t.text("share-dialog-email-title"), "Send via email");
         EXPECT_EQ(t.text("share-dialog-email-send-label"), "Send");
         testing_support::typeInto(*t.find("share-dialog"), "share-dialog-email-recipient", "  a@b.c  ");
         t.click("share-dialog-email-add-message");
         auto* message = dynamic_cast<Gtk::TextView*>(t.find("share-dialog-email-message-field"));
         ASSERT_NE(message, nullptr);
         EXPECT_TRUE(message->has_focus());
         message->get_buffer()->set_text("  see the roof  ");
         t.click("share-dialog-email-send");
         // The button stays insensitive until the send is answered, so a second press cannot mail
         // the same person twice.
         EXPECT_FALSE(t.find("share-dialog-email-send")->get_sensitive());
         EXPECT_TRUE(t.shows("share-dialog-email-progress"));
         EXPECT_EQ(t.server.calls, Calls{"send a@b.c [see the roof] PUBLIC"});
         t.server.sends.front().complete();
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.lastToast(), "Email sent");
         EXPECT_EQ(dynamic_cast<Gtk::Entry*>(t.find("share-dialog-email-recipient"))->get_text(), "");
         // message was looked up before the send, so the check also relies on the field being
         // emptied in place and not rebuilt.
         EXPECT_EQ(message->get_buffer()->get_text(), "");
         EXPECT_TRUE(t.find("share-dialog-email-send")->get_sensitive());
     }},
    {"AFailedSendKeepsTheFields",
     [](ShareDialogTest& t) {
         testing_support::LogCapture logs;
         t.open({.title = "Roof", .email = t.server.email()});
         // Without a link section the e-mail part uses the restricted texts, where sending grants
         // access.
         EXPECT_EQ(t.text("share-dialog-email-title"), "Share by email");
         EXPECT_EQ(t.find("share-dialog-email-subline")->get_tooltip_text(),
                   "Grants access now and emails a link. The recipient signs in or registers with this address to open it.");
         testing_support::typeInto(*t.find("share-dialog"), "share-dialog-email-recipient", "a@b.c");
         t.click("share-dialog-email-send");
         t.server.sends.front().completeError(std::runtime_error("smtp down"));
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.lastToast(), "Failed to send email");
         EXPECT_TRUE(logs.hasLine("error: ShareDialog send email failed: smtp down"));
         // The address stays after a failure, so the user can press the button again without
         // typing it anew; after a success it is cleared.
         EXPECT_EQ(dynamic_cast<Gtk::Entry*>(t.find("share-dialog-email-recipient"))->get_text(), "a@b.c");
         EXPECT_TRUE(t.find("share-dialog-email-send")->get_sensitive());
     }},
    {"NoSectionsShowsHeaderAndFooterOnly",
     [](ShareDialogTest& t) {
         t.open({.title = "Roof"});
         EXPECT_EQ(t.text("share-dialog-title"), "Share \"Roof\"");
         // Sections left out of the config are not built at all, so each lookup must give null and
         // not merely a hidden widget.
         for (const char* part : {"share-dialog-access", "share-dialog-link", "share-dialog-email", "share-dialog-divider"}) {
             EXPECT_EQ(t.find(part), nullptr) << part;
         }
         EXPECT_FALSE(t.shows("share-dialog-copy"));
         // No view has registered a commit, so there is nothing to wait for and Done closes the
         // dialog right away.
         t.click("share-dialog-done");
         EXPECT_TRUE(t.closed());
     }},
    {"ClosingMidLoadChangesNothingAfterwards",
     [](ShareDialogTest& t) {
         auto s = t.server.section(ShareLinkMode::restricted);
         t.server.withLoads(s);
         t.open({.title = "Roof", .link = s});
         t.click("share-dialog-close");
         EXPECT_TRUE(t.closed());
         // The mode arrives after the dialog has gone. The loading must stop there: no
         // "loadPublic" request follows and no toast appears.
         t.server.modes.front().complete(ShareLinkMode::publicLink);
         testing_support::pumpUntilIdle();
         EXPECT_EQ(t.server.calls, Calls{"loadMode"});
         EXPECT_TRUE(t.toasts().empty());
     }},
};

TEST_P(ShareDialogCases, Runs) { GetParam().run(*this); }

// The generator puts the row's name in place of its index, giving
// "Rows/ShareDialogCases.Runs/AFailedSendKeepsTheFields", so a single row can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Rows, ShareDialogCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// An access view that holds people pending until "Done" commits them.
struct PendingPeople {
    // One entry for each press of Done that reached the handler. Entries are never removed, so the
    // size counts the presses and back() is the latest.
    std::deque<engine::Completer<bool>> commits;
    vondi::ShareCommitController::CommitHandler handler;

    ShareAccessSection section() {
        return {.builder = [this](Gtk::Widget& context) -> Gtk::Widget* {
            handler = std::make_shared<const std::function<engine::Future<bool>()>>(
                [this] { return commits.emplace_back().future(); });
            // The scope is looked up from the widget passed to the builder and used without a null
            // check, so the dialog must provide it before it runs the builder.
            vondi::ShareCommitScope::maybeOf(context)->setCommitHandler(handler);
            auto* label = Gtk::manage(new Gtk::Label("2 people selected"));
            label->set_name("pending-people");
            return label;
        }};
    }
};

TEST_F(ShareDialogTest, DoneCommitsThePendingPeopleFirst) {
    PendingPeople people;
    open({.title = "Roof", .access = people.section()});
    click("share-dialog-done");
    // Fatal, because front() below needs an entry. Exactly one shows that a single press asks for
    // one commit.
    ASSERT_EQ(people.commits.size(), 1u);
    EXPECT_FALSE(find("share-dialog-done")->get_sensitive());
    EXPECT_TRUE(shows("share-dialog-done-progress"));
    // An answer of false means the people were not committed: the dialog stays open and gives the
    // Done button back for another try.
    people.commits.front().complete(false);
    EXPECT_FALSE(closed());
    EXPECT_TRUE(find("share-dialog-done")->get_sensitive());
    EXPECT_FALSE(shows("share-dialog-done-progress"));

    click("share-dialog-done");
    // The second press made a new request while the answered one is still at the front, hence
    // back().
    people.commits.back().complete(true);
    EXPECT_TRUE(closed());
}

TEST_F(ShareDialogTest, AThrowingCommitReachesTheHookAndTheDialogStaysOpen) {
    std::vector<std::string> uncaught;
    // Set for the whole program and holding a reference to the local uncaught, so it is replaced
    // by an empty handler before this test returns.
    engine::setUncaughtErrorHandler([&](std::exception_ptr error, const std::string&) {
        uncaught.push_back(engine::exceptionMessage(error));
    });
    PendingPeople people;
    open({.title = "Roof", .access = people.section()});
    click("share-dialog-done");
    // A commit that throws must act like one that says no and free the button again, while the
    // error itself goes to the handler instead of getting lost.
    people.commits.front().completeError(std::runtime_error("add failed"));
    EXPECT_FALSE(closed());
    EXPECT_TRUE(find("share-dialog-done")->get_sensitive());
    EXPECT_EQ(uncaught, std::vector<std::string>{"add failed"});
    engine::setUncaughtErrorHandler(engine::UncaughtErrorHandler{});
}

TEST_F(ShareDialogTest, ClosingMidCopyLeavesTheClipboardAndStateAlone) {
    auto s = server.section(ShareLinkMode::publicLink);
    open({.title = "Roof", .link = s});
    copy();
    // Closes with the header's button instead of Done, so no commit is involved. The copy still
    // waiting for its link has to give up all the same.
    click("share-dialog-close");
    EXPECT_TRUE(closed());
    server.answer("createPublic", "https://s.test/p1");
    EXPECT_EQ(board->text, std::nullopt);
    EXPECT_TRUE(toasts().empty());
}

TEST(ShareDialogRules, AccessHeightCap) {
    // 300 * 0.38 = 114 is raised to 140, 600 * 0.38 = 228 lies within the range, and 1200 * 0.38 =
    // 456 is cut to 360. No height at all also gives 360.
    const std::vector<std::pair<std::optional<double>, int>> rows = {{300.0, 140}, {600.0, 228}, {1200.0, 360}, {std::nullopt, 360}};
    for (const auto& [available, cap] : rows) EXPECT_EQ(share_rules::accessHeightCap(available), cap);
}

TEST(ShareDialogRules, CopyButtonShows) {
    ShareLinkSection fixed{.canChangeMode = false, .initialMode = ShareLinkMode::publicLink};
    ShareLinkSection restricted;
    ShareLinkSection restrictedLinks;
    // Only whether the callback is set counts here; copyButtonShown() does not call it.
    restrictedLinks.createRestrictedLink = []() -> engine::Future<Link> { co_return std::nullopt; };
    EXPECT_FALSE(share_rules::copyButtonShown(nullptr, ShareLinkMode::publicLink));
    EXPECT_TRUE(share_rules::copyButtonShown(&fixed, ShareLinkMode::publicLink));
    EXPECT_FALSE(share_rules::copyButtonShown(&restricted, ShareLinkMode::restricted));
    EXPECT_TRUE(share_rules::copyButtonShown(&restricted, ShareLinkMode::publicLink));
    EXPECT_TRUE(share_rules::copyButtonShown(&restrictedLinks, ShareLinkMode::restricted));
}

// The stand-in people panel inside the dialog: its reload is the e-mail step's.
class SharePeoplePanelTest : public ShareDialogTest {
public:
    // Counts the reads of the member list, so a test can tell a real reload from one that was
    // merely announced.
    int memberReads = 0;
    std::deque<engine::Completer<void>> refreshes;

    // The two callbacks are the halves of a reload: refresh stays open until the test completes
    // it, and loadMembers then reads the list at once.
    vondi::UserRoleTeamPanelInputs inputs() {
        vondi::UserRoleTeamPanelInputs in;
        in.title = "People with access";
        in.emptyText = "No one yet";
        in.loadMembers = [this] {
            ++memberReads;
            return std::vector<vondi::UserRolePtr>{};
        };
        in.refresh = [this] { return refreshes.emplace_back().future(); };
        return in;
    }
};

TEST_F(SharePeoplePanelTest, ARestrictedSendWaitsForTheMembersToReload) {
    vondi::UserRoleTeamPanel* panel = nullptr;
    ShareAccessSection access{.builder = [&](Gtk::Widget&) -> Gtk::Widget* {
        // Keeps the pointer while handing the widget over, so the end of the test can check that
        // the very same panel is still in the dialog.
        return panel = Gtk::manage(new vondi::UserRoleTeamPanel(engine::Ref(), inputs()));
    }};
    open({.title = "Roof", .access = access, .link = server.section(ShareLinkMode::restricted), .email = server.email()});
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(find("share-dialog-access"));
    ASSERT_NE(scroller, nullptr);
    // The window is 720 high and the dialog leaves a margin of 24 above and below: 672 * 0.38 =
    // 255.36, cut to 255.
    EXPECT_EQ(scroller->get_max_content_height(), share_rules::accessHeightCap(720.0 - 48));
    // Three sections have two gaps, so dividers stand between the sections and not before the
    // first or after the last.
    EXPECT_EQ(testing_support::findAllByName(*window, "share-dialog-divider").size(), 2u);
    // Opening the panel may already have read the members, so the check below counts from here.
    const int readsBefore = memberReads;

    testing_support::typeInto(*find("share-dialog"), "share-dialog-email-recipient", "  a@b.c ");
    click("share-dialog-email-send");
    EXPECT_EQ(server.calls, Calls{"send a@b.c [] RESTRICTED"});
    server.sends.front().complete();
    testing_support::pumpUntilIdle();
    ASSERT_EQ(refreshes.size(), 1u);
    // The send has succeeded but the reload has not. Until it has, the success toast is held back
    // and the button stays insensitive, so the message never appears above an outdated list.
    EXPECT_TRUE(toasts().empty());
    EXPECT_TRUE(find("share-dialog-email-send")->get_sensitive() == false);
    refreshes.front().complete();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(memberReads, readsBefore + 1);
    EXPECT_EQ(lastToast(), "Access granted and email sent to a@b.c");
    // A mode change or a send rebuilds the link card and texts, never the people panel.
    EXPECT_EQ(find("UserRoleTeamPanel"), panel);
}

TEST_F(SharePeoplePanelTest, APanelUnregistersOnlyItsOwnReload) {
    auto controller = std::make_shared<vondi::ShareCommitController>();
    Gtk::Box holder;
    // Provides a controller without any dialog. Panels placed under holder find it there, while
    // content lies outside the scope.
    vondi::ShareCommitScope::provide(holder, controller);
    content->pack_start(holder);
    auto* first = Gtk::manage(new vondi::UserRoleTeamPanel(engine::Ref(), inputs()));
    holder.pack_start(*first);
    window->show_all();
    testing_support::pumpUntilIdle();
    const auto firstHandler = controller->reloadHandler();
    ASSERT_NE(firstHandler, nullptr);

    // A second panel takes over the controller; the first one going leaves it in place.
    auto* second = Gtk::manage(new vondi::UserRoleTeamPanel(engine::Ref(), inputs()));
    holder.pack_start(*second);
    window->show_all();
    testing_support::pumpUntilIdle();
    const auto secondHandler = controller->reloadHandler();
    ASSERT_NE(secondHandler, firstHandler);
    // The first panel's reload has already been replaced. On leaving it must compare what is
    // registered with its own handler, or it would remove the second panel's.
    holder.remove(*first);
    // In gtkmm, remove() keeps a managed widget alive, so the test has to delete it itself.
    delete first;
    EXPECT_EQ(controller->reloadHandler(), secondHandler);

    // Moved out of the scope, the panel takes its reload with it.
    holder.remove(*second);
    // content is the parent of holder and has no scope above it, so after this move the panel has
    // no controller to register with.
    content->pack_start(*second);
    EXPECT_EQ(controller->reloadHandler(), nullptr);
    content->remove(*second);
    delete second;
    // holder lives on the stack, so it is taken out of content before it is destroyed at the end
    // of the test.
    content->remove(holder);
}

TEST(ShareCommitControllerTest, CommitsAndReloadsThroughWhatIsRegistered) {
    auto controller = std::make_shared<vondi::ShareCommitController>();
    // With nothing registered a commit counts as successful and a reload completes at once, so a
    // dialog without pending people can still close.
    EXPECT_TRUE(testing_support::runUntilComplete(controller->commit()));
    testing_support::runUntilComplete(controller->reload());

    auto commit = std::make_shared<const std::function<engine::Future<bool>()>>([] {
        engine::Completer<bool> answer;
        answer.complete(false);
        return answer.future();
    });
    controller->setCommitHandler(commit);
    EXPECT_FALSE(testing_support::runUntilComplete(controller->commit()));
    // Passes an equal function in a different shared_ptr. Handlers are told apart by pointer, so
    // this removes nothing and the commit still answers false.
    controller->unregisterCommit(std::make_shared<const std::function<engine::Future<bool>()>>(*commit));
    EXPECT_FALSE(testing_support::runUntilComplete(controller->commit()));
    // The pointer that was registered does remove the handler, and commit() is back to its default
    // of true.
    controller->unregisterCommit(commit);
    EXPECT_TRUE(testing_support::runUntilComplete(controller->commit()));
}

}  // namespace
}  // namespace quillory
