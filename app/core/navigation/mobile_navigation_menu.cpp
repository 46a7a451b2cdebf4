#include "app/core/navigation/mobile_navigation_menu.h"

#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <utility>

namespace quillory {

namespace {

class MobileNavigationMenu : public engine::ui::View<Gtk::Box> {
public:
    MobileNavigationMenu(const engine::Ref& ref, std::function<void()> closeDrawer)
        : View(ref, Gtk::ORIENTATION_VERTICAL), closeDrawer_(std::move(closeDrawer)) {
        set_name("mobile_navigation_menu");
        show();
    }

private:
    std::function<void()> closeDrawer_;
};

}  // namespace

Gtk::Widget* makeMobileNavigationMenu(const engine::Ref& ref, std::function<void()> closeDrawer) {
    return Gtk::manage(new MobileNavigationMenu(ref, std::move(closeDrawer)));
}

}  // namespace quillory
