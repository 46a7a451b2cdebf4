#pragma once

// A window with a dialog layer that hosts one measurement tool widget, and
// lookups by name that fail the test when a name is missing.

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory::tools_testing {

class ToolsHost {
public:
    ToolsHost() {
        window.set_default_size(1200, 400);
        layer.setContent(content);
        window.add(layer);
        window.show_all();
        testing_support::pumpUntil([&] { return window.get_mapped(); });
    }
    template <typename W>
    W& host(W* widget) {
        for (Gtk::Widget* child : content.get_children()) content.remove(*child);
        content.pack_start(*Gtk::manage(widget), false, false);
        content.show_all();
        testing_support::pumpUntilIdle();
        return *widget;
    }
    bool exists(const std::string& name) { return testing_support::findByName(window, name) != nullptr; }
    Gtk::Widget& named(const std::string& name) {
        Gtk::Widget* w = testing_support::findByName(window, name);
        if (!w) throw std::runtime_error("no widget named " + name);
        return *w;
    }
    void press(const std::string& name) {
        testing_support::tap(named(name));
        testing_support::pumpUntilIdle();
    }
    // Opens a menu by its button and waits for its entries.
    void openMenu(const std::string& button, const std::string& entries) {
        press(button);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return exists(entries) && named(entries).get_mapped(); }));
    }
    bool highlighted(const std::string& name) { return named(name).get_style_context()->has_class("highlighted"); }
    bool checked(const std::string& entry) {
        return testing_support::findByName(named(entry), "menu_check") != nullptr;
    }
    // Every label's text under a widget, in order.
    std::vector<std::string> texts(const std::string& name) {
        std::vector<std::string> out;
        for (Gtk::Widget* w : testing_support::widgetTree(named(name))) {
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.emplace_back(l->get_text());
        }
        return out;
    }

    testing_support::DisplayFocusChangesIgnored focus;
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL, 0};
};

}  // namespace quillory::tools_testing
