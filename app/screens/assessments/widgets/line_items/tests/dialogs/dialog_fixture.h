#pragma once

// A signed-in window with a toast layer and a dialog layer over a loopback
// backend, in which the line-item dialogs are opened as their hosts open them.

#include "app/services/providers/tests/files/files_fixture.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace quillory::dialog_testing {

using testing_support::findAllByName;
using testing_support::findByName;
using vondi::Json;
using vondi::LineItem;
using vondi::LineItemPtr;

class DialogTest : public files_testing::SignedInTest {
protected:
    std::unique_ptr<Gtk::Window> window;
    engine::ui::OverlayLayer* layer = nullptr;
    engine::ui::ToastLayer* toasts = nullptr;
    Gtk::Box* content = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        SignedInTest::SetUp();
        signInAnn();
    }
    void TearDown() override {
        if (window) {
            window->hide();
            window.reset();
            testing_support::pumpUntilIdle();
        }
        SignedInTest::TearDown();
    }
    // The host's page, inside a currency scope of symbol.
    void openWindow(const std::string& symbol = "$", int width = 1280) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        vondi::CurrencyScope::provide(*content, vondi::CurrencyFormat{std::nullopt, symbol});
        layer->setContent(*content);
        toasts->setContent(*layer);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntil([&] { return content->get_allocated_width() > 1; });
    }
    void settleUi() { testing_support::pumpUntilIdle(); }

    template <typename W = Gtk::Widget>
    W& named(const std::string& name) {
        auto* widget = dynamic_cast<W*>(findByName(*window, name));
        if (!widget) throw std::runtime_error("no widget " + name);
        return *widget;
    }
    bool exists(const std::string& name) { return findByName(*window, name) != nullptr; }
    std::string text(const std::string& name) { return named<Gtk::Label>(name).get_text(); }
    std::string entryText(const std::string& name) { return named<Gtk::Entry>(name).get_text(); }
    std::string viewText(const std::string& name) {
        return named<Gtk::TextView>(name).get_buffer()->get_text();
    }
    void setEntry(const std::string& name, const std::string& value) {
        auto& entry = named<Gtk::Entry>(name);
        entry.set_text("");
        if (!value.empty()) testing_support::typeInto(entry, value);
        settleUi();
    }
    void setView(const std::string& name, const std::string& value) {
        named<Gtk::TextView>(name).get_buffer()->set_text(value);
        settleUi();
    }
    void press(const std::string& name) {
        testing_support::click(named<Gtk::Button>(name));
        settleUi();
    }
    // The error line under a field; empty when hidden.
    std::string errorOf(const std::string& field) {
        auto& label = named<Gtk::Label>(field + "_error");
        return label.get_visible() ? std::string(label.get_text()) : std::string();
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : findAllByName(*window, "toast-text")) out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        return out;
    }
    std::vector<std::string> comboTexts(const std::string& name) {
        std::vector<std::string> out;
        auto model = named<Gtk::ComboBoxText>(name).get_model();
        for (const auto& row : model->children()) {
            Glib::ustring value;
            row.get_value(0, value);
            out.push_back(value);
        }
        return out;
    }
    void choose(const std::string& name, const std::string& option) {
        auto texts = comboTexts(name);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == option) named<Gtk::ComboBoxText>(name).set_active(static_cast<int>(i));
        }
        settleUi();
    }
    std::string chosen(const std::string& name) { return named<Gtk::ComboBoxText>(name).get_active_text(); }
    std::size_t rewriteCalls() { return backend.requestsTo("POST", "/go-api/ai/rewrite").size(); }

    static LineItemPtr item(const std::string& id, const Json& fields) {
        Json json = fields;
        json["id"] = id;
        return LineItem::fromJson(json);
    }
};

}  // namespace quillory::dialog_testing
