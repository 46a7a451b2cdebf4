#pragma once

// The assessment views' window and fixture, with what the kit's and the
// header's cases add: a finished layout, themes and dropping a view.

#include "app/screens/assessments/tests/views_fixture.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

namespace assessment_views_testing {

class TenderKitTest : public ViewsTest {
protected:
    // Sizes the window's content now and again after the idle turns that
    // views take to rearrange themselves for their new width.
    void layout() {
        for (int round = 0; round < 4; ++round) {
            settle();
            window->check_resize();
        }
        settle();
    }
    static vondi::AppThemeData themeOf(vondi::Brightness brightness) {
        return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
    }
    void useTheme(vondi::Brightness brightness) {
        vondi::provideAppTheme(*screen, themeOf(brightness));
        settle();
    }
    void drop(Gtk::Widget* widget) {
        screen->remove(*widget);
        engine::ui::destroyOnIdle(*widget);
        settle();
    }
};

}  // namespace assessment_views_testing
