// Every line-item badge and chip on one sheet, saved as PNG files:
//   line_item_badges_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
// line_item_badges.png: the sheet; line_item_badges_warning.png: the warning
// tag's popover open over it.
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_source_chips.h"
#include "app/screens/assessments/widgets/line_items/line_item_tag_chips.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "engine/state/container.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

using quillory::LineItemsComponents;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.lineitembadgesdemo");
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("line-item badges and chips");
    window.set_default_size(980, 720);
    engine::ui::ToastLayer toasts;
    Gtk::Grid sheet;
    sheet.set_border_width(20);
    sheet.set_row_spacing(10);
    sheet.set_column_spacing(16);
    vondi::provideAppTheme(sheet, theme);
    int row = 0;
    auto line = [&](const std::string& caption, std::vector<Gtk::Widget*> widgets) {
        auto* label = Gtk::manage(new Gtk::Label(caption));
        label->set_halign(Gtk::ALIGN_START);
        sheet.attach(*label, 0, row);
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        box->set_hexpand(true);
        for (Gtk::Widget* widget : widgets) box->pack_start(*widget, false, false);
        sheet.attach(*box, 1, row++);
    };

    std::vector<Gtk::Widget*> types;
    for (vondi::LineItemType type : vondi::LineItemType::values()) {
        types.push_back(LineItemsComponents::buildTypeBadge(theme, std::string(type.wireText())));
    }
    line("Type badges", types);

    using quillory::LineItemGroundingAxis;
    using quillory::LineItemGroundingBand;
    std::vector<Gtk::Widget*> grounding;
    for (int band = 0; band < 4; ++band) {
        const quillory::LineItemGroundingSummary summary(LineItemGroundingAxis{static_cast<LineItemGroundingBand>(band)},
                                                         std::nullopt, static_cast<LineItemGroundingBand>(band));
        grounding.push_back(Gtk::manage(new quillory::LineItemGroundingBadge(theme, summary)));
        grounding.push_back(Gtk::manage(new quillory::LineItemGroundingBadge(theme, summary, true)));
    }
    line("Grounding", grounding);

    Gtk::Widget* warning = LineItemsComponents::buildWarningTag(
        theme,
        "**Rate not verified.** The supplier quote is older than 90 days.\n\n- Check the *current* price list\n"
        "- Confirm the `m2` rate with [the supplier](https://example.com/rates)\n- Re-run the take-off\n\n"
        "A long note follows so the box scrolls: the wall lining on level two was measured from the\n"
        "architectural set, revision C, and the rate assumes standard 13 mm plasterboard with a level 4\n"
        "finish, two coats, no acoustic treatment and no fire rating beyond the base requirement.\n\n"
        "- Item one\n- Item two\n- Item three\n- Item four\n- Item five\n- Item six\n- Item seven",
        {"verify", 1});
    line("Warning tags", {LineItemsComponents::buildWarningTag(theme, "Three issues", {"verify", 3}),
                          LineItemsComponents::buildWarningTag(theme, "No price", {" Unpriced ", 1}),
                          LineItemsComponents::buildWarningTag(theme, "Check", {}), warning});
    line("Confidence", {LineItemsComponents::buildConfidenceBar(theme, 0.3, &sheet),
                        LineItemsComponents::buildConfidenceBar(theme, 0.72, &sheet),
                        LineItemsComponents::buildConfidenceBar(theme, 0.9, &sheet),
                        LineItemsComponents::buildConfidenceBar(theme, 0.72)});
    line("Cost, dependencies, parent, location",
         {LineItemsComponents::buildCostBadge(sheet, theme, 12345.67), LineItemsComponents::buildDependencyBadge(theme, 3),
          LineItemsComponents::buildParentIndicator(theme, 5), LineItemsComponents::buildLocationBadge("Kitchen", theme),
          LineItemsComponents::buildLocationBadge("Roof", theme, 0xFFB45309)});
    line("Margin chips", {LineItemsComponents::buildMarginChip(sheet, theme, false, 0.2),
                          LineItemsComponents::buildMarginChip(sheet, theme, true, 0.2)});

    auto item = std::make_shared<vondi::LineItem>("li-1");
    item->lineItemType = "LABOUR";
    item->quantity = 2;
    item->unit = "m";
    item->margin = 0.2;
    line("Detail chips", {LineItemsComponents::buildDetailChips(*item, true, true, true, true, theme)});

    vondi::OrderedMap<vondi::LineItemType, double> amounts = {{vondi::LineItemType::LABOUR, 1200},
                                                              {vondi::LineItemType::MATERIAL, 830.5},
                                                              {vondi::LineItemType::EQUIPMENT, 0},
                                                              {vondi::LineItemType::SUBCONTRACT, 4100}};
    line("Cost breakdown", {LineItemsComponents::buildCostBreakdownRow(sheet, amounts, theme)});

    vondi::LineItemCitation page("c1");
    page.fileId = "f1";
    page.fileName = "A-201 Floor plan.pdf";
    page.pageNumber = 3;
    vondi::LineItemCitation model("c2");
    model.type = "bim_page";
    model.bimPageId = "b1";
    model.fileName = "Tower.ifc";
    model.bimView = "Level 2 walls";
    vondi::LineItemCitation web("c3");
    web.type = "web_url";
    web.sourceUrl = "https://example.com/rates";
    vondi::LineItemCitation plain("c4");
    plain.label = "Site notes from the walk-through with the owner and the builder";
    line("Source chips", {Gtk::manage(new quillory::LineItemSourceChips(theme, {page, model, web, plain},
                                                                          [](const vondi::LineItemCitation&) {}))});
    line("Tags", {Gtk::manage(new quillory::LineItemTagChips(theme, quillory::parseLineItemTags("soq urgent demo")))});

    auto* tree = Gtk::manage(new Gtk::Box());
    tree->set_size_request(-1, 32);
    tree->pack_start(*LineItemsComponents::buildTreeConnector(theme), false, false);
    tree->pack_start(*LineItemsComponents::buildHierarchyIndent(Gtk::manage(new Gtk::Label("Indented by depth 2")), 2),
                     false, false);
    line("Tree connector, indent, UID", {tree, LineItemsComponents::buildUidLabel(scope.ref(), "u-1042", theme)});

    std::vector<Gtk::Widget*> depths;
    for (int depth = 0; depth < 5; ++depth) {
        auto* cell = Gtk::manage(new Gtk::Label("Depth " + std::to_string(depth)));
        cell->set_size_request(90, 28);
        depths.push_back(cell);
    }
    line("Depth surfaces", depths);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->add(sheet);
    toasts.setContent(*scroller);
    window.add(toasts);
    window.show_all();
    for (int depth = 0; depth < 5; ++depth) {
        const vondi::BoxDecoration surface = LineItemsComponents::depthSurface(sheet, depth);
        vondi::setOwnStylesheet(*depths[depth], "depth", "label { " + vondi::boxDecorationCss(surface) + " }");
    }

    std::vector<std::function<void()>> steps = {
        [] {},
        [&] { demo::snapshot(window, out + "/line_item_badges.png"); },
        [&] {
            window.set_focus_visible(true);
            warning->grab_focus();
        },
        [&] {
            demo::snapshot(window, out + "/line_item_badges_warning.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
