/*
 * Runs each test against a real GTK window while clipboard and link calls end in in-memory lists.
 * SetUp installs the recorders and an error handler, show puts one view in the window and pumps
 * the main loop until it is mapped, and TearDown takes the window down and fails the test if an
 * uncaught error was collected. The free functions read label texts out of a widget tree and set
 * off links.
 */
#pragma once

// A window to show chat views in, with the clipboard and the URL launcher
// replaced by recording stand-ins.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/widget_signals.h"
#include "plugins/clipboard/client/clipboard.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace vondi::chat_testing {

class RecordingClipboard : public clipboard::ClipboardPlatform {
public:
    std::vector<std::string> texts;
    engine::Future<void> setText(std::string text) override {
        texts.push_back(std::move(text));
        return engine::makeReadyFuture();
    }
    engine::Future<std::optional<std::string>> getText() override {
        // Answers with the latest write: after "a" and then "b" it gives "b", while texts keeps
        // both. Before a write it gives nullopt.
        return engine::makeReadyFuture<std::optional<std::string>>(texts.empty() ? std::nullopt
                                                                                 : std::optional(texts.back()));
    }
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    std::vector<std::string> urls;
    engine::Future<bool> launch(std::string url) override {
        urls.push_back(std::move(url));
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

class ChatViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp here, but TearDown still runs, so window_ can be null there.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope_ = std::make_unique<engine::ListenerScope>(container_);
        engine::setUncaughtErrorHandler([this](std::exception_ptr error, const std::string&) {
            failures_.push_back(engine::describeException(error));
        });
        clipboard::ClipboardPlatform::setInstance(clipboard_);
        url_launcher::UrlLauncherPlatform::setInstance(launcher_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(600, 400);
    }
    void TearDown() override {
        if (window_) {
            window_->hide();
            window_.reset();
        }
        // Work queued by the destroyed views runs now, while errors still land in failures_.
        testing_support::pumpUntilIdle();
        // The handler from SetUp captures this, so it has to be replaced before the fixture is
        // destroyed.
        engine::setUncaughtErrorHandler([](std::exception_ptr error, const std::string&) {
            std::fprintf(stderr, "uncaught: %s\n", engine::describeException(error).c_str());
        });
        // front() is evaluated only when the expectation fails, so an empty list is never read.
        EXPECT_TRUE(failures_.empty()) << failures_.front();
    }

    // Shows widget (managed) as the window's only child.
    template <typename W>
    W& show(W* widget) {
        // The window owns its managed child, so a reference from an earlier show must not be used
        // after this.
        if (window_->get_child()) window_->remove();
        window_->add(*Gtk::manage(widget));
        window_->show_all();
        testing_support::pumpUntil([&] { return widget->get_mapped(); });
        testing_support::pumpUntilIdle();
        return *widget;
    }

    engine::Ref ref() { return scope_->ref(); }

    engine::ProviderContainer container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    std::vector<std::string> failures_;
    std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>();
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
};

// Texts of the labels named name under root, and of the texts bubbles draw under that name, in tree order.
inline std::vector<std::string> labelTexts(Gtk::Widget& root, std::string_view name) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        // A label matches by widget name or by test key. Visibility is not checked.
        if (label && (label->get_name().raw() == name || engine::ui::hasTestKey(*label, name))) {
            out.push_back(label->get_text());
        } else if (auto* frame = dynamic_cast<ChatBubbleFrame*>(widget)) {
            for (const std::string& drawn : frame->shownTexts(name)) out.push_back(drawn);
        }
    }
    return out;
}

// Activates a label's link as a click on it would.
inline void activateLink(Gtk::Label& label, const std::string& uri) {
    // The signal returns a gboolean, so the emission needs somewhere to store it; the result is
    // not used.
    gboolean handled = FALSE;
    g_signal_emit_by_name(label.gobj(), "activate-link", uri.c_str(), &handled);
}

}  // namespace vondi::chat_testing
