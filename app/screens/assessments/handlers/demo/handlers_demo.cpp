// The screen's handlers over a loopback backend in a bare window with the
// shell's toast and dialog layers, saved as PNG files at three moments: the
// delete question, the progress dialog while the delete is under way, and the
// toasts that follow a delete and a failed create.
//   assessment_handlers_demo OUTPUT_DIR
#include "app/screens/assessments/handlers/dialog_handler.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8) {
        set_name("assessment_screen");
        set_border_width(24);
        auto* heading = Gtk::manage(new Gtk::Label());
        heading->set_markup("<big><b>12 Harbour Street</b></big>");
        heading->set_halign(Gtk::ALIGN_START);
        pack_start(*heading, false, false);
        for (const char* row : {"Fix wall crack (LABOUR)        $420.00", "Repaint ceiling (LABOUR)        $180.00",
                                "Skirting board (MATERIALS)      $65.00"}) {
            auto* line = Gtk::manage(new Gtk::Label(row));
            line->set_halign(Gtk::ALIGN_START);
            pack_start(*line, false, false);
        }
    }
};

void snapshot(Gtk::Window& window, const std::string& path) {
    testing_support::pumpUntilIdle();
    // Let the compositor draw the frame before it is read back.
    for (int i = 0; i < 5; ++i) {
        while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
        g_usleep(20000);
    }
    auto pixbuf = Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_width(), window.get_height());
    pixbuf->save(path, "png");
    std::cout << "saved " << path << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.handlersdemo");
    const vondi::AppThemeData theme =
        vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/:id", Reply::json(200, Json::object({{"id", "a1"}})));
    backend.on("GET", "/go-api/assessments/:id/files",
               Reply::json(200, Json::object({{"images", Json::array({Json::object({{"id", "p1"}})})},
                                              {"files", Json::array()}})));
    backend.on("GET", "/go-api/assessments/:id/damage-items",
               Reply::json(200, Json::object({{"damageItems", Json::array()}})));
    backend.on("GET", "/go-api/assessments/:id/line-items-tree",
               Reply::json(200, Json::object({{"allItems", Json::array()}})));
    backend.on("GET", "/go-api/assessment-images/:id/image-measurement-results", Reply::json(200, Json::array()));
    backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream", Reply::json(404, Json::object()));
    backend.on("DELETE", "/go-api/line-items/:id", Reply::never());
    backend.on("POST", "/go-api/line-items", Reply::json(400, Json::object({{"error", "Unit price must be positive"}})));

    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);

    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(
            std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("demo");
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope root(*container);
    auto keepDetail = container->listen(quillory::assessmentDetailControllerProvider("a1"), [](const auto&) {});
    auto keepTree = container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {});

    Gtk::Window window;
    window.set_default_size(900, 600);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    toasts->setMaxVisible(3);
    toasts->setPlacement({.topRight = true, .width = 360, .maxLines = 3});
    auto* dialogs = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*dialogs);
    auto* screen = Gtk::manage(new DemoScreen(root.ref()));
    vondi::provideAppTheme(*screen, theme);
    dialogs->setContent(*screen);
    window.add(*toasts);
    window.show_all();
    testing_support::pumpUntilIdle();

    testing_support::runUntilComplete(
        container->read(quillory::assessmentDetailControllerProvider("a1").notifier())
            ->loadAssessment(std::make_shared<vondi::Assessment>("a1")));

    const auto context = quillory::WidgetHandle::ofView(*screen, screen->scopes());
    auto dialogHandler = std::make_shared<quillory::DialogHandler>(context, root.ref(), "a1");
    auto lineItems = std::make_shared<quillory::LineItemHandler>(context, root.ref(), dialogHandler, "a1");

    auto item = vondi::LineItem::fromJson(Json::object({{"id", "l1"}, {"description", "Fix wall crack"}}));
    auto removal = lineItems->deleteLineItem(item);
    snapshot(window, out + "/delete_confirmation.png");
    testing_support::tap(*testing_support::findByName(window, "confirmation_dialog_delete"));
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; });
    snapshot(window, out + "/progress_dialog.png");
    backend.releasePending(Reply::empty(204));
    testing_support::runUntilComplete(removal);
    testing_support::runUntilComplete(
        lineItems->addLineItem(vondi::LineItem::fromJson(Json::object({{"id", ""}, {"description", "Skirting"}}))),
        std::chrono::seconds(20));
    snapshot(window, out + "/toasts.png");

    window.hide();
    keepDetail = {};
    keepTree = {};
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    testing_support::pumpUntilIdle();
    return 0;
}
