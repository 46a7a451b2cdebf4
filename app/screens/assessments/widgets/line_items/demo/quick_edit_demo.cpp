// The quick edit row, lock badges, totals bars and the outline rail and menu
// over a loopback backend that serves an estimate, saved as PNG files:
//   line_item_quick_edit_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// quick_edit_overview.png: the rail with levels and warnings, both row
// layouts with an error each, badges and both bar styles;
// quick_edit_lock_menu.png: a badge's unlock menu open;
// quick_edit_outline_menu.png: the outline menu open.
#include "app/core/layout/anchored_popover.h"
#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_tree.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

Json line(const std::string& id, const std::string& name, Json fields = Json::object()) {
    Json out = Json::object({{"id", id}, {"name", name}});
    for (const auto& member : fields.items()) out[member.key()] = member.value();
    return out;
}

Json groupOf(const std::string& id, const std::string& name, std::vector<Json> children) {
    Json list = Json::array();
    for (Json& child : children) list.push_back(std::move(child));
    return line(id, name, Json::object({{"lineItemType", "GROUP"}, {"childLineItems", std::move(list)}}));
}

Json priced(const std::string& id, const std::string& name, double quantity, double price, const char* unit,
            const char* warning = nullptr) {
    Json fields = Json::object({{"quantity", quantity}, {"unitPrice", price}, {"unit", unit}, {"lineItemType", "MATERIAL"}});
    if (warning) fields["warningMessage"] = warning;
    return line(id, name, std::move(fields));
}

// Harbour Street: three levels of groups, some items carrying warnings.
Json estimate() {
    return Json::object(
        {{"allItems",
          Json::array(
              {groupOf("g-struct", "Structure",
                       {groupOf("g-walls", "Walls",
                                {groupOf("g-frame", "Framing",
                                         {priced("li-studs", "Timber studs 90x45", 120, 6.5, "m"),
                                          priced("li-nogs", "Nogs", 40, 4.2, "m", "No take-off for nogs")}),
                                 priced("li-lining", "Wall lining", 86, 18, "m2", "Area from an old drawing")}),
                        groupOf("g-floor", "Floor", {priced("li-slab", "Slab", 12.5, 240, "m3")})}),
               groupOf("g-finish", "Finishes",
                       {priced("li-paint", "Paint walls", 172, 9.5, "m2", "Two coats?"),
                        priced("li-skirt", "Skirting", 64, 11, "m")}),
               groupOf("g-site", "Site", {priced("li-skip", "Skip hire", 2, 450, "ea")})})}});
}

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    label->set_halign(Gtk::ALIGN_START);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.quickeditdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, estimate()));
    // The batch edit answers without the item: the save fails and is rolled back.
    backend.on("PUT", "/go-api/line-items/batch-edit", Reply::json(200, Json::object({{"items", Json::array()}})));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("demo");
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope root(*container);
    auto keepTree = container->listen(quillory::assessmentLineItemsProvider("a1"), [](const auto&) {});
    const quillory::LineItemsGroupedData tree =
        testing_support::runUntilComplete(container->read(quillory::assessmentLineItemsProvider("a1").future()));

    Gtk::Window window;
    window.set_title("line-item quick edit, badges, totals and outline");
    window.set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    // On the layer, so its drop-downs see the theme too.
    vondi::provideAppTheme(*layer, theme);
    layer->setContent(*page);
    window.add(*layer);

    quillory::LineItemOutlineSpec outlineSpec;
    outlineSpec.nodes = quillory::shareLineItemOutline(tree.allItems);
    outlineSpec.activeId = "g-frame";
    outlineSpec.title = "Outline";
    outlineSpec.buttonLabel = "Jump to group";
    outlineSpec.onSelect = [](const std::string&) {};
    auto* rail = Gtk::manage(new quillory::LineItemOutlineRail(root.ref(), outlineSpec, [] {}));
    page->pack_start(*rail, false, false);
    page->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL)), false, false);

    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    content->set_border_width(16);
    page->pack_start(*content, true, true);
    auto* menuButton = Gtk::manage(new quillory::LineItemOutlineMenuButton(root.ref(), outlineSpec));
    menuButton->set_halign(Gtk::ALIGN_START);
    content->pack_start(*menuButton, false, false);

    const auto rowInputs = [&](const std::string& id) {
        const vondi::LineItemPtr item = quillory::LineItemsComponents::findLineItemByUid(tree.allItems, id);
        quillory::LineItemQuickEditRowInputs in;
        in.assessmentId = "a1";
        in.lineItemId = id;
        in.name = item->name.value_or(id);
        in.quantity = item->quantity;
        in.unit = item->unit;
        in.rateText = quillory::LineItemsComponents::formatMoney("$", item->unitPrice.value_or(0));
        in.totalText = quillory::LineItemsComponents::formatMoney("$", item->cost().value_or(0));
        return in;
    };
    content->pack_start(*caption("Quick edit row, one row (640 px): a failed save"), false, false);
    auto* wideBox = Gtk::manage(new Gtk::Box());
    wideBox->set_size_request(640, -1);
    wideBox->set_halign(Gtk::ALIGN_START);
    auto* wide = Gtk::manage(new quillory::LineItemQuickEditRow(root.ref(), rowInputs("li-lining")));
    wideBox->pack_start(*wide, true, true);
    content->pack_start(*wideBox, false, false);
    content->pack_start(*caption("Quick edit row, two lines (420 px): a group's zero"), false, false);
    auto* narrowBox = Gtk::manage(new Gtk::Box());
    narrowBox->set_size_request(420, -1);
    narrowBox->set_halign(Gtk::ALIGN_START);
    auto narrowInputs = rowInputs("li-slab");
    narrowInputs.isGroup = true;
    auto* narrow = Gtk::manage(new quillory::LineItemQuickEditRow(root.ref(), narrowInputs));
    narrowBox->pack_start(*narrow, true, true);
    content->pack_start(*narrowBox, false, false);

    content->pack_start(*caption("Lock badges (agent, system, a person with unlock)"), false, false);
    const auto now = vondi::DateTime::now();
    const std::vector<quillory::EditedLockBadgeInputs> badges = {
        {.locked = true, .source = "agent", .at = now.subtract(std::chrono::minutes(5))},
        {.locked = true, .source = "system", .at = now.subtract(std::chrono::hours(3))},
        {.locked = true, .source = "person", .byName = "Ann Lee", .at = now.subtract(std::chrono::hours(50)),
         .onUnlock = [] {}},
    };
    Gtk::Widget* unlockable = nullptr;
    for (const auto& inputs : badges) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* badge = Gtk::manage(new quillory::EditedLockBadge(root.ref(), inputs));
        line->pack_start(*badge, false, false);
        auto* message = Gtk::manage(new Gtk::Label(badge->currentMessage()));
        line->pack_start(*message, false, false);
        content->pack_start(*line, false, false);
        if (inputs.onUnlock) unlockable = badge;
    }

    content->pack_start(*caption("Totals bar, full and compact"), false, false);
    // The estimate's own figures: its priced items and their sum.
    int itemCount = 0;
    double total = 0;
    std::function<void(const std::vector<vondi::LineItemPtr>&)> count = [&](const auto& items) {
        for (const auto& item : items) {
            if (item->lineItemType == "GROUP") {
                count(item->childLineItems);
            } else {
                ++itemCount;
            }
        }
    };
    count(tree.allItems);
    for (const auto& item : tree.allItems) total += item->cost().value_or(0);
    quillory::LineItemTotalBarInputs totals{.itemCount = itemCount,
                                            .total = total,
                                            .taxRate = 0.15,
                                            .taxName = "GST",
                                            .costBeforeMargin = total * 0.8,
                                            .showPreMarginCost = true};
    content->pack_start(*Gtk::manage(new quillory::LineItemTotalBar(root.ref(), totals)), false, false);
    totals.style = quillory::LineItemTotalBarStyle::compact;
    totals.showMarkup = true;
    auto* compactBox = Gtk::manage(new Gtk::Box());
    compactBox->set_size_request(420, -1);
    compactBox->set_halign(Gtk::ALIGN_START);
    compactBox->pack_start(*Gtk::manage(new quillory::LineItemTotalBar(root.ref(), totals)), true, true);
    content->pack_start(*compactBox, false, false);
    window.show_all();

    const auto entryOf = [](Gtk::Widget& row) {
        return dynamic_cast<Gtk::Entry*>(testing_support::findByName(row, "quick_edit_quantity"));
    };
    std::vector<std::function<void()>> steps = {
        [&] {
            entryOf(*wide)->set_text("90");
            entryOf(*wide)->activate();
            entryOf(*narrow)->set_text("0");
            entryOf(*narrow)->activate();
        },
        [] {},
        [&] { demo::snapshot(window, out + "/quick_edit_overview.png"); },
        [&] { dynamic_cast<Gtk::Button*>(testing_support::findByName(*unlockable, "edited_lock_badge_button"))->clicked(); },
        [&] { demo::snapshot(window, out + "/quick_edit_lock_menu.png"); },
        [&] {
            quillory::closeAnchoredPopover(*testing_support::findByName(window, "edited_lock_badge_unlock"));
            menuButton->clicked();
        },
        [&] {
            demo::snapshot(window, out + "/quick_edit_outline_menu.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
