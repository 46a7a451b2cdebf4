/*
 * Gives each test a real GTK window that it drives step by step. A test puts its view in with
 * show(), acts on it, moves virtual time with advance() and looks widgets up by name. show(),
 * resize() and advance() end in settle(), so checks run once layout has caught up. Errors that
 * reach the uncaught handler are collected in failures_ and fail the test in TearDown(). SetUp()
 * builds the window these calls need, and skips the test when there is no display.
 */
#pragma once

// A window with the overlay and toast layers, a container, the virtual clock
// and memory records for the memory views' tests.

#include "engine/async/clock.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/memory/memory.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace vondi::memory_testing {

inline Memory memory(std::string id, std::string name, std::string content = "Body", std::string description = "") {
    Memory m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.content = std::move(content);
    m.description = std::move(description);
    m.createdAt = DateTime::utc(2026, 1, 5, 10);
    // The same instant as updatedAtText. Nothing ties the two fields together, so a test that
    // changes one leaves the other as it was.
    m.updatedAt = DateTime::utc(2026, 1, 6, 10);
    m.updatedAtText = "2026-01-06T10:00:00Z";
    return m;
}

class MemoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        scope_ = std::make_unique<engine::ListenerScope>(container_);
        engine::setUncaughtErrorHandler([this](std::exception_ptr error, const std::string&) {
            failures_.push_back(engine::describeException(error));
        });
        window_ = std::make_unique<Gtk::Window>();
        toasts_ = Gtk::manage(new engine::ui::ToastLayer());
        layer_ = Gtk::manage(new engine::ui::OverlayLayer());
        toasts_->setContent(*layer_);
        window_->add(*toasts_);
    }
    void TearDown() override {
        // Still null when SetUp() skipped, since gtest runs TearDown() in that case too.
        if (window_) {
            window_->hide();
            window_.reset();
        }
        // Runs what closing the window left queued while failures are still being collected. After
        // that the handler is replaced, because it captures this fixture.
        testing_support::pumpUntilIdle();
        engine::setUncaughtErrorHandler([](std::exception_ptr error, const std::string&) {
            std::fprintf(stderr, "uncaught: %s\n", engine::describeException(error).c_str());
        });
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(failures_.empty()) << failures_.front();
    }

    // Shows content in a window of that size.
    void show(Gtk::Widget& content, int width, int height) {
        layer_->setContent(content);
        window_->set_default_size(width, height);
        window_->resize(width, height);
        window_->show_all();
        // Waits for the width, which decides the columns; the height is not checked.
        testing_support::pumpUntil([&] { return content.get_mapped() && content.get_allocated_width() == width; });
        settle();
    }
    void settle() {
        // Frames and idle turns of the lists come after allocations.
        for (int i = 0; i < 12; ++i) {
            testing_support::pumpUntilIdle();
            g_usleep(4000);
        }
        testing_support::pumpUntilIdle();
    }
    void resize(int width, int height) {
        window_->resize(width, height);
        testing_support::pumpUntil([&] { return window_->get_allocated_width() == width; });
        settle();
    }
    void advance(int ms) {
        clock_->advance(std::chrono::milliseconds(ms));
        settle();
    }
    Gtk::Widget* find(std::string_view name) { return testing_support::findByName(*window_, name); }
    bool shown(std::string_view name) {
        Gtk::Widget* w = find(name);
        // False for a missing widget as well as for one that is hidden or not mapped.
        return w && w->is_visible() && w->get_mapped();
    }

    engine::ScopedVirtualClock clock_;
    engine::ProviderContainer container_;
    // Declared after container_, so it is destroyed first and the container outlives the scope
    // that listens to it.
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    // Both layers belong to the window's widget tree, so these pointers are dead once window_ is
    // reset.
    engine::ui::ToastLayer* toasts_ = nullptr;
    engine::ui::OverlayLayer* layer_ = nullptr;
    std::vector<std::string> failures_;
};

}  // namespace vondi::memory_testing
