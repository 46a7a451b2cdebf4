// Line-item cards and group headers on one sheet, saved as PNG files:
//   line_item_cards_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// line_item_cards_1280.png, _700.png and _360.png: the sheet at those widths
// (every surface, a classic card, group headers with a breakdown);
// line_item_cards_menu.png: the first card's action menu open.
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "engine/state/container.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

using vondi::LineItemPtr;

namespace {

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

LineItemPtr line(const std::string& id, const std::string& type, const std::string& name, double cost) {
    auto item = std::make_shared<vondi::LineItem>(id);
    item->lineItemType = type;
    if (!name.empty()) item->name = name;
    item->storedCost = cost;
    return item;
}

LineItemPtr framing() {
    auto item = line("li1", "MATERIAL", "Timber wall framing 90x45 MGP10", 2250);
    item->description = "Studs at **600** centres, *nogging* at mid height; see [the schedule](https://example.com)";
    item->quantity = 48;
    item->unit = "m";
    item->unitPrice = 37.5;
    item->margin = 0.2;
    item->costBeforeMargin = 1800;
    item->confidenceScore = 0.82;
    item->qtyGrounding = "grounded";
    item->tags = "framing,structure";
    item->childLineItems = {line("c1", "MATERIAL", "Nails", 40)};
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.lineitemcardsdemo");
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    engine::ProviderContainerOptions options;
    options.overrides.push_back(
        quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("line-item cards and group headers");
    window.set_default_size(1280, 1150);
    Gtk::Box sheet(Gtk::ORIENTATION_VERTICAL, 6);
    sheet.set_border_width(0);
    vondi::provideAppTheme(sheet, theme);
    window.add(sheet);

    auto caption = [&](const std::string& text) {
        auto* label = Gtk::manage(new Gtk::Label(text));
        label->set_halign(Gtk::ALIGN_START);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_margin_top(4);
        sheet.pack_start(*label, false, false);
    };
    auto card = [&](quillory::LineItemCardInputs in) {
        in.onTap = [] {};
        in.onShowDetails = [] {};
        in.onEdit = [](LineItemPtr) {};
        in.onDelete = [](LineItemPtr) {};
        in.onCreateChild = [](LineItemPtr) {};
        auto* widget = Gtk::manage(new quillory::LineItemCard(scope.ref(), std::move(in)));
        sheet.pack_start(*widget, false, false);
        return widget;
    };

    caption("Cards: plain with selection and expansion, highlighted, unseen change, twin-lit, depth 1 and 2");
    quillory::LineItemCardInputs plain;
    plain.lineItem = framing();
    plain.onSelectionChanged = [](bool) {};
    plain.onToggleExpand = [] {};
    plain.isExpanded = true;
    plain.quantitySource = quillory::QuantitySource::placed;
    plain.showPreMarginCost = true;
    quillory::LineItemCard* first = card(plain);

    quillory::LineItemCardInputs highlighted;
    highlighted.lineItem = line("li2", "LABOUR", "Carpenter and labourer", 1680);
    highlighted.lineItem->quantity = 24;
    highlighted.lineItem->unit = "hours";
    highlighted.lineItem->unitPrice = 70;
    highlighted.lineItem->warningMessage = std::string("Crew rate not confirmed");
    highlighted.isHighlighted = true;
    highlighted.processingStatus = vondi::ProcessingStatus::inProgress;
    card(highlighted);

    quillory::LineItemCardInputs unseen;
    unseen.lineItem = line("li3", "MATERIAL", "", 912);
    unseen.lineItem->costExplanation = std::string("Plasterboard 13 mm @ 19/m2");
    unseen.lineItem->quantity = 48;
    unseen.lineItem->unit = "m2";
    unseen.lineItem->unitPrice = 19;
    vondi::LineItemLastChange change;
    change.before = 40;
    change.after = 48;
    unseen.lineItem->lastChange = change;
    card(unseen);

    quillory::LineItemCardInputs lit;
    lit.lineItem = line("li4", "EQUIPMENT", "Scissor lift hire", 450);
    lit.lineItem->quantity = 3;
    lit.lineItem->unit = "days";
    lit.quantitySource = quillory::QuantitySource::none;
    lit.isTwinLit = true;
    card(lit);

    for (int depth : {1, 2}) {
        quillory::LineItemCardInputs child;
        child.lineItem = line("d" + std::to_string(depth), "SUBCONTRACT", "Electrical rough-in, level " + std::to_string(depth), 3200);
        child.lineItem->quantity = 1;
        child.lineItem->unitPrice = 3200;
        child.config = child.config.copyWith({.depth = depth, .isChild = true});
        card(child);
    }

    caption("Classic layout");
    quillory::LineItemCardInputs classic;
    classic.lineItem = framing();
    classic.config.showTypeBadge = false;
    classic.config.unifiedLayout = false;
    classic.config.showQuantity = true;
    classic.config.showLocation = true;
    classic.lineItem->location = std::string("Level 2");
    card(classic);

    caption("Group headers: a nested group with a breakdown, a leaf-only group with quantity and rate");
    auto inner = line("g2", "GROUP", "Wet areas", 0);
    inner->childLineItems = {line("l3", "LABOUR", "Waterproofing", 900), line("l4", "SITESERVICE", "Skip bin", 380)};
    auto outer = line("g1", "GROUP", "Level two fit-out", 0);
    auto discount = line("l5", "PRODUCT", "Supplier credit", -120);
    outer->childLineItems = {framing(), inner, line("l2", "MATERIAL", "Insulation batts", 640), discount};
    outer->margin = 0.18;
    outer->costBeforeMargin = 4100;
    auto leafOnly = line("g3", "GROUP", "Painting", 0);
    leafOnly->quantity = 120;
    leafOnly->unit = "m2";
    leafOnly->unitPrice = 24;
    leafOnly->childLineItems = {line("l6", "LABOUR", "Painter", 1800), line("l7", "MATERIAL", "Paint", 1080)};
    for (auto [group, depth] : std::vector<std::pair<LineItemPtr, int>>{{outer, 0}, {leafOnly, 1}}) {
        quillory::LineItemGroupHeaderInputs in;
        in.lineItem = group;
        in.isExpanded = depth == 0;
        in.depth = depth;
        in.onToggleExpand = [] {};
        in.onTap = [] {};
        in.onShowDetails = [] {};
        in.onEdit = [](LineItemPtr) {};
        in.onSelectionChanged = [](bool) {};
        in.selectsChildren = true;
        in.showPreMarginCost = true;
        auto* header = Gtk::manage(new quillory::LineItemGroupHeader(scope.ref(), std::move(in)));
        header->set_margin_start(16 * depth);
        sheet.pack_start(*header, false, false);
    }

    window.show_all();
    std::vector<std::function<void()>> steps{
        [&] { demo::snapshot(window, out + "/line_item_cards_1280.png"); },
        [&] { window.resize(700, 1150); },
        [&] { demo::snapshot(window, out + "/line_item_cards_700.png"); },
        [&] { window.resize(360, 1150); },
        [&] { demo::snapshot(window, out + "/line_item_cards_360.png"); },
        [&] { window.resize(1280, 1150); },
        [&] { testing_support::tap(*testing_support::findByName(*first->activeLayout(), "line_item_actions")); },
        [&] { demo::snapshot(window, out + "/line_item_cards_menu.png"); },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
