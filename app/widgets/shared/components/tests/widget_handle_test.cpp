// The weak handle late steps of a screen's work check before touching it.
#include "app/widgets/shared/components/widget_handle.h"

#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "testing/loop.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using quillory::WidgetHandle;

class Screen : public engine::ui::View<Gtk::Box> {
public:
    explicit Screen(engine::Ref ref) : View(std::move(ref)) {}
};

TEST(WidgetHandle, GoneWithTheWidgetOrOnRelease) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    EXPECT_FALSE(WidgetHandle().mounted());
    auto* label = Gtk::manage(new Gtk::Label("x"));
    Gtk::Box box;
    box.pack_start(*label);
    const WidgetHandle handle = WidgetHandle::track(*label);
    const WidgetHandle copy = handle;
    EXPECT_EQ(copy.get(), label);
    delete label;
    EXPECT_FALSE(handle.mounted());
    EXPECT_FALSE(copy.mounted());

    Gtk::Label other("y");
    const WidgetHandle released = WidgetHandle::track(other);
    WidgetHandle(released).release();
    EXPECT_FALSE(released.mounted());
}

TEST(WidgetHandle, AViewCountsAsGoneOnceItsScopesEnd) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    engine::ProviderContainer container;
    engine::ListenerScope root(container);
    Gtk::Window window;
    auto* screen = Gtk::manage(new Screen(root.ref()));
    window.add(*screen);
    window.show_all();
    testing_support::pumpUntilIdle();
    const WidgetHandle handle = WidgetHandle::ofView(*screen, screen->scopes());
    EXPECT_EQ(handle.get(), screen);
    // Its page left the stack: the widget is still there, the view has ended.
    screen->scopes().end();
    EXPECT_FALSE(handle.mounted());
    EXPECT_FALSE(WidgetHandle::ofView(*screen, screen->scopes()).mounted());

    delete screen;
    auto* second = Gtk::manage(new Screen(root.ref()));
    window.add(*second);
    const WidgetHandle destroyed = WidgetHandle::ofView(*second, second->scopes());
    delete second;
    EXPECT_FALSE(destroyed.mounted());
}

}  // namespace
