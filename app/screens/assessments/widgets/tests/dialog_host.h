#pragma once

// A window whose dialog layer holds one label standing for the calling view,
// optionally under a toast layer; dialogs opened from the view land on it.

#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/loop.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>

namespace link_dialog_testing {

struct DialogHost {
    explicit DialogHost(bool withToasts = false) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        view = Gtk::manage(new Gtk::Label("view"));
        layer->setContent(*view);
        if (withToasts) {
            toasts = Gtk::manage(new engine::ui::ToastLayer());
            toasts->setContent(*layer);
            window->add(*toasts);
        } else {
            window->add(*layer);
        }
        window->show_all();
        testing_support::pumpUntilIdle();
    }
    ~DialogHost() {
        window.reset();
        testing_support::pumpUntilIdle();
    }

    std::unique_ptr<Gtk::Window> window;
    Gtk::Label* view = nullptr;
    engine::ui::ToastLayer* toasts = nullptr;
};

}  // namespace link_dialog_testing
