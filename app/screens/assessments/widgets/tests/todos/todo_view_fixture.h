#pragma once

// A signed-in window over a loopback backend that hosts the to-do views, on a
// virtual clock: no timer fires unless a test moves time.

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "engine/async/clock.h"

namespace quillory::dialog_testing {

class TodoViewTest : public DialogTest {
protected:
    engine::ScopedVirtualClock clock;

    void SetUp() override {
        DialogTest::SetUp();
        if (IsSkipped()) return;
        openWindow();
    }
    template <typename W>
    W& host(W* view) {
        content->pack_start(*Gtk::manage(view), false, false);
        content->show_all();
        testing_support::pumpUntilIdle();
        return *view;
    }
};

}  // namespace quillory::dialog_testing
