// The document view alone: on the left an envelope whose digest does not
// match (the error view), on the right a test document over a small local
// library (texts, a rule, a folded list, a button whose event is declared).
// DEMO_DARK=1 for the dark theme; DEMO_SHOT=path saves a PNG; DEMO_UPDATE=1
// replaces the item's data after half a second (the widgets update in place);
// quits after DEMO_SECONDS (default 6).

#include "engine/state/container.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/tests/remote_ui_test_library.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <iostream>
#include <memory>

using namespace vondi;

namespace {

const char* const kDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Column", "args": {"children": [
    {"$": "widget", "name": "Text", "args": {"name": "title", "text": {"$": "data", "path": ["item", "title"]}}},
    {"$": "widget", "name": "Divider"},
    {"$": "loop", "over": {"$": "data", "path": ["item", "facts"]},
     "body": {"$": "widget", "name": "Fact", "args": {"fact": {"$": "item"}}}},
    {"$": "widget", "name": "Text", "args": {"text": {"$": "switch", "value": {"$": "data", "path": ["item", "status"]},
      "cases": [["DONE", "Status: settled"], ["OPEN", "Status: open"]], "default": "Status: unknown"}}},
    {"$": "widget", "name": "Text", "args": {"text": "Measurements"}},
    {"$": "widget", "name": "Folded", "args": {"items": [{"$": "loop",
      "over": {"$": "data", "path": ["item", "measurements"]},
      "body": {"$": "widget", "name": "Text", "args": {"text": {"$": "item"}}}}]}},
    {"$": "widget", "name": "Button", "args": {"text": "Open item", "itemId": {"$": "data", "path": ["item", "id"]},
      "onOpen": {"$": "event", "name": "openItem", "args": {}}}}]}},
  "Fact": {"$": "widget", "name": "Text", "args": {"text": {"$": "arg", "path": ["fact"]}}}}})";

Gtk::Widget* captioned(const std::string& caption, Gtk::Widget& content) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* label = Gtk::manage(new Gtk::Label(caption, Gtk::ALIGN_START));
    label->set_opacity(0.6);
    box->pack_start(*label, false, false);
    box->pack_start(content, false, false);
    box->set_size_request(520, -1);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.remoteuidemo");
    registerIconFonts(REMOTE_UI_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("compiled documents");
    window.set_default_size(1100, 520);
    Gtk::Box root(Gtk::ORIENTATION_HORIZONTAL, 24);
    root.set_border_width(16);
    provideAppTheme(root, theme);

    RemoteUiDocumentViewInputs failing;
    failing.document = testing_support::compileRemoteUiDocument(kDocument);
    failing.document.compiledSHA256 = std::string(64, 'f');
    failing.data = std::make_shared<const RemoteUiHostData>();
    root.pack_start(*captioned("An envelope whose digest does not match",
                               *Gtk::manage(new RemoteUiDocumentView(scope.ref(), failing))),
                    false, false);

    using H = RemoteUiHostValue;
    RemoteUiDocumentViewInputs shown;
    shown.document = testing_support::compileRemoteUiDocument(kDocument, {.surface = "lineItem.details",
                                                                          .events = {"openItem"}});
    shown.data = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{
        {"item", H::Map{{std::string("title"), H("Plasterboard lining, north wall")},
                        {std::string("id"), H("li-1042")},
                        {std::string("status"), H("DONE")},
                        {std::string("facts"), H::List{"Area 42.0 m² from sheet A-101", "Two coats, painted"}},
                        {std::string("measurements"), H::List{"Wall A 12.0 m²", "Wall B 18.5 m²", "Wall C 11.5 m²"}}}}});
    shown.onEvent = [](const std::string& name, const RemoteUiMap& args) {
        std::cout << name << " with " << args.size() << " arguments\n";
    };
    shown.localLibrary = remote_ui_test::testLibrary;
    auto* shownView = Gtk::manage(new RemoteUiDocumentView(scope.ref(), shown));
    root.pack_start(*captioned("A test document", *shownView), false, false);
    if (const char* update = std::getenv("DEMO_UPDATE"); update && *update) {
        Glib::signal_timeout().connect_once(
            [shownView, shown]() mutable {
                shown.data = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{
                    {"item", H::Map{{std::string("title"), H("Plasterboard lining, north wall (revised)")},
                                    {std::string("id"), H("li-1042")},
                                    {std::string("status"), H("OPEN")},
                                    {std::string("facts"), H::List{"Area 44.5 m² from sheet A-102", "Two coats, painted"}},
                                    {std::string("measurements"),
                                     H::List{"Wall A 12.0 m²", "Wall B 21.0 m²", "Wall C 11.5 m²"}}}}});
                shownView->update(shown);
            },
            500);
    }

    window.add(root);
    window.show_all();
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}
