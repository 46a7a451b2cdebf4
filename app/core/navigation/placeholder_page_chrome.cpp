#include "app/core/navigation/placeholder_page_chrome.h"

#include "app/core/build_context_extensions.h"
#include "app/core/navigation/navigation_sidebar.h"
#include "app/core/navigation/unified_app_bar.h"
#include "engine/ui/view.h"
#include "vondi_common/widgets/page_frame.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <utility>

namespace quillory {

namespace {

class PlaceholderPageChrome : public engine::ui::View<Gtk::Box> {
public:
    PlaceholderPageChrome(const engine::Ref& ref, Gtk::Widget& page, PlaceholderChromeOptions options)
        : View(ref, Gtk::ORIENTATION_HORIZONTAL, 0), options_(std::move(options)) {
        set_name("placeholder_page");
        set_hexpand(true);
        set_vexpand(true);
        column_.set_hexpand(true);
        column_.set_vexpand(true);
        page.set_hexpand(true);
        page.set_vexpand(true);
        body_.pack_start(page, true, true);
        column_.pack_end(body_, true, true);
        // Packed from the end, so a sidebar packed from the start at any later time still lands on
        // the left.
        pack_end(column_, true, true);
        show_all();
    }
    // The idle callback captures this, so a pending one must not outlive the object.
    ~PlaceholderPageChrome() override { pendingWidth_.disconnect(); }

private:
    void onMount() override {
        column_.pack_start(
            *makeUnifiedAppBar(ref(), {.showBackButton = true, .location = options_.location}), false, false);
        placeSidebar();
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        View::on_size_allocate(allocation);
        if (!options_.withNavigation || pendingWidth_.connected()) return;
        // The sidebar already matches the width: present when wide, or absent when narrow.
        if ((sidebar_ != nullptr) == BuildContextExtensions::hasSidebarNav(*this)) return;
        // Never change children inside a size allocation.
        pendingWidth_ = Glib::signal_idle().connect([this] {
            placeSidebar();
            return false;
        });
    }

    // Reads the width again, since it may have changed back before the idle ran; a second call
    // then changes nothing.
    void placeSidebar() {
        const bool wide = options_.withNavigation && BuildContextExtensions::hasSidebarNav(*this);
        if (wide && !sidebar_) {
            sidebar_ = makeNavigationSidebar(ref(), options_.location);
            pack_start(*sidebar_, false, false);
        } else if (!wide && sidebar_) {
            // Deleting the widget also takes it out of the box; the null pointer lets a later
            // widening build a new one.
            delete sidebar_;
            sidebar_ = nullptr;
        }
    }

    PlaceholderChromeOptions options_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* sidebar_ = nullptr;
    sigc::connection pendingWidth_;
};

}  // namespace

Gtk::Widget* withPlaceholderChrome(const engine::Ref& ref, Gtk::Widget* page, PlaceholderChromeOptions options) {
    // A null page fails the cast too and is handed back as null.
    if (!dynamic_cast<vondi::PageFrame*>(page)) return page;
    return Gtk::manage(new PlaceholderPageChrome(ref, *page, std::move(options)));
}

}  // namespace quillory
