#include "remote_ui_test_library.h"

#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/widgets/document/doc_folded_list.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <optional>

namespace remote_ui_test {

using vondi::RemoteUiBuild;

namespace {

std::string widgetName(RemoteUiBuild& build, const char* component) {
    return build.source().text({"name"}).value_or(component);
}

// Packs children into box when they are not already its children in that order.
void placeChildren(Gtk::Box& box, const std::vector<Gtk::Widget*>& children) {
    if (box.get_children() == children) return;
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
    for (Gtk::Widget* child : children) box.pack_start(*child, Gtk::PACK_SHRINK);
}

class HandlerButton : public Gtk::Button {
public:
    HandlerButton() {
        signal_clicked().connect([this] {
            if (handler) handler->fire({{"itemId", vondi::RemoteUiValue(itemId)}});
        });
    }
    std::optional<vondi::RemoteUiHandler> handler;
    std::string itemId;
};

}  // namespace

namespace {

// Puts builder in the place of a placeholder of that name, or at the end.
void put(vondi::RemoteUiWidgetLibrary& library, const char* name, vondi::RemoteUiBuilder builder) {
    for (auto& [existing, slot] : library) {
        if (existing == name) {
            slot = std::move(builder);
            return;
        }
    }
    library.emplace_back(name, std::move(builder));
}

}  // namespace

vondi::RemoteUiWidgetLibrary testLibrary(const vondi::RemoteUiRenderConfig& config) {
    vondi::RemoteUiWidgetLibrary library = vondi::createWidgetLibrary(config);
    put(library, "Column", [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* box = existing ? static_cast<Gtk::Box*>(existing) : Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        box->set_name(widgetName(build, "Column"));
        placeChildren(*box, build.children({"children"}));
        return box;
    });
    put(library, "Scroll", [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* scroll = static_cast<Gtk::ScrolledWindow*>(existing);
        if (!scroll) {
            scroll = Gtk::manage(new Gtk::ScrolledWindow());
            scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
            scroll->set_size_request(-1, 120);
            scroll->add(*Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4)));
        }
        scroll->set_name(widgetName(build, "Scroll"));
        auto* viewport = static_cast<Gtk::Bin*>(scroll->get_child());
        placeChildren(*static_cast<Gtk::Box*>(viewport->get_child()), build.children({"children"}));
        return scroll;
    });
    put(library, "Text", [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* label = existing ? static_cast<Gtk::Label*>(existing) : Gtk::manage(new Gtk::Label());
        label->set_name(widgetName(build, "Text"));
        std::string text = build.source().text({"text"}).value_or("");
        if (auto number = vondi::remote_ui::numberValue(build.source(), {"text"})) {
            text = vondi::remoteUiNumberText(*number);
        }
        // An unchanged text asks the toolkit for no new size.
        if (label->get_text() != text) label->set_text(text);
        label->set_xalign(0);
        return label;
    });
    put(library, "Folded", [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        std::vector<Gtk::Widget*> items = build.children({"items"});
        auto* list = static_cast<vondi::DocFoldedList*>(existing);
        // The items of the first build stay; their widgets update in place.
        if (!list) {
            list = vondi::DocFoldedList::column(std::move(items), {.previewCount = 2});
        }
        list->set_name(widgetName(build, "Folded"));
        return list;
    });
    put(library, "Button", [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        auto* button = existing ? static_cast<HandlerButton*>(existing) : Gtk::manage(new HandlerButton());
        button->set_name(widgetName(build, "Button"));
        button->set_label(build.source().text({"text"}).value_or("Open"));
        button->handler = build.source().handler({"onOpen"});
        button->itemId = build.source().text({"itemId"}).value_or("");
        return button;
    });
    return library;
}

}  // namespace remote_ui_test
