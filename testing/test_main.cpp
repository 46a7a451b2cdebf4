// Test entry: initialises GTK when a display is present so widget tests can
// build real widgets; pure tests run without one.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/async/uncaught.h"
#include "engine/ui/view.h"
#include "testing/loop.h"

namespace {

// Every test ends with no view alive once its windows are gone: a view kept
// past its test is a view whose listeners and tasks a screen would keep too.
class ViewLeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before_ = engine::ui::liveViewCount(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (engine::ui::liveViewCount() <= before_) return;
        // Pages and removed views go on the idle turn after their test let them go.
        testing_support::pumpUntilIdle();
        const std::size_t alive = engine::ui::liveViewCount();
        if (alive <= before_) return;
        std::fprintf(stderr, "[ VIEW LEAK ] %s.%s ended with %zu view(s) alive\n", test.test_suite_name(),
                     test.name(), alive - before_);
        leaks_.push_back(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        for (const auto& name : leaks_) std::fprintf(stderr, "[ VIEW LEAK ] %s\n", name.c_str());
    }
    bool leaked() const { return !leaks_.empty(); }

private:
    std::vector<std::string> leaks_;
    std::size_t before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Tests talk only to loopback servers. The system's proxy lookup runs on a
    // GIO worker thread, so under load a request could still be on its way when
    // a test moves the virtual clock on; the dummy resolver answers in-thread.
    setenv("GIO_USE_PROXY_RESOLVER", "dummy", /*overwrite=*/1);
    // GTK's accessibility bridge would start an accessibility bus per program
    // and keep a hold on the session bus, so a test's private bus could not go
    // down until GLib's 30 s wait for it ran out.
    setenv("NO_AT_BRIDGE", "1", /*overwrite=*/1);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
        gtk_init_check(&argc, &argv);
        // Wrapping widgets that GTK created itself needs gtkmm's type table.
        Gtk::Main::init_gtkmm_internals();
    }
    engine::installGlibExceptionHandler();
    // Own the default context for the whole run, as the application does: a
    // worker's g_main_context_invoke must queue to the loop, never run inline.
    g_main_context_acquire(g_main_context_default());
    auto* leakCheck = new ViewLeakCheck();  // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(leakCheck);
    const int status = RUN_ALL_TESTS();
    return status != 0 ? status : (leakCheck->leaked() ? 1 : 0);
}
