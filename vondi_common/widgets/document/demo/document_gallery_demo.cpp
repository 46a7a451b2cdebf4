// Every document component in one window: texts with references, tones and
// callouts, tags and their wrap, metric tiles, ledger lines, folded lists,
// disclosures, sections, record lists and field rows. DEMO_DARK=1 for the
// dark theme; quits after DEMO_SECONDS (default 6).
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_ledger_line.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_record_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

namespace {

Gtk::Widget* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text, Gtk::ALIGN_START));
    label->set_margin_top(8);
    label->set_opacity(0.6);
    return label;
}

Gtk::Widget* tag(const std::string& label, std::optional<char32_t> icon, std::optional<Argb> color) {
    return Gtk::manage(new DocTag({label, icon, color}));
}

Gtk::Widget* button(const std::string& label) { return Gtk::manage(new Gtk::Button(label)); }

Gtk::Box* column(int width) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    box->set_size_request(width, -1);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.documentdemo");
    registerIconFonts(DOCUMENT_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    const AppSemanticColors palette = semanticColors(theme);

    Gtk::Window window;
    window.set_title("document components");
    window.set_default_size(1280, 800);
    Gtk::ScrolledWindow scroll;
    Gtk::Box root(Gtk::ORIENTATION_HORIZONTAL, 20);
    root.set_border_width(16);
    provideAppTheme(root, theme);
    auto resolve = std::make_shared<const DocResolve>([](const std::string& id) -> std::optional<DocReference> {
        if (id == "0xab12") return DocReference{"North wall", [] {}};
        if (id == "0x1a2b") return DocReference{"Roof plane", nullptr};
        return std::nullopt;
    });
    provideDocReferences(root, resolve);
    provideDocSelectionArea(root);

    // Texts, tones, callouts and tags.
    Gtk::Box* left = column(420);
    left->pack_start(*caption("DocText: a link, a plain label, a dropped id, a dimension"), false, false);
    left->pack_start(*Gtk::manage(new DocText("Wall 0xab12 area from {0x1a2b}; 0xcd34 gone, 10x1234 kept, <b>raw</b>")),
                     false, false);
    left->pack_start(*caption("DocCallout per tone"), false, false);
    left->pack_start(*Gtk::manage(new DocCallout({DocTone::warning, "Check the quantity", "Measured on sheet A-101 of 0xab12.",
                                                  nullptr, {button("Open"), button("Dismiss")}})),
                     false, false);
    left->pack_start(*Gtk::manage(new DocCallout({.tone = DocTone::success, .body = "All compliance records settled."})),
                     false, false);
    left->pack_start(*Gtk::manage(new DocCallout({.tone = DocTone::critical, .title = "No price"})), false, false);
    left->pack_start(*Gtk::manage(new DocCallout({.tone = DocTone::info, .title = "Rate source", .body = "From the regional price list."})),
                     false, false);
    left->pack_start(*caption("DocTag and DocTagWrap"), false, false);
    auto* wrap = Gtk::manage(new DocTagWrap());
    wrap->append(*tag("Settled", 0xE226, palette.success));
    wrap->append(*tag("Required", 0xE193, palette.warning));
    wrap->append(*tag("Blocked", 0xE127, palette.statusBlocked));
    wrap->append(*tag("Draft", std::nullopt, std::nullopt));
    wrap->append(*tag("Review", std::nullopt, palette.statusReview));
    wrap->append(*tag("A tag with a longer label", 0xE0F9, palette.info));
    wrap->append(*tag("North wall 0xab12", std::nullopt, std::nullopt));
    left->pack_start(*wrap, false, false);
    left->pack_start(*caption("DocMetricGrid (200, 4) with DocMetric"), false, false);
    auto* grid = Gtk::manage(new DocMetricGrid(200, 4));
    grid->append(*Gtk::manage(new DocMetric({"Total", "$12,480.00", "ex GST", "metric_total"})));
    grid->append(*Gtk::manage(new DocMetric({.label = "Quantity", .value = "148.5 m²", .caption = "  "})));
    grid->append(*Gtk::manage(new DocMetric({"Margin", "18%", "on cost", std::nullopt, true})));
    left->pack_start(*grid, false, false);
    root.pack_start(*left, false, false);

    // Ledger, folded lists, disclosure.
    Gtk::Box* middle = column(380);
    middle->pack_start(*caption("DocLedgerLine: depth, shaded, total, highlighted, tags"), false, false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({.label = "Area", .amount = "148.5 m²"})), false, false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({"×", "Waste factor", "1.10", {}, nullptr, 1})), false, false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({"×", "Rate", "$72.00", {tag("list", std::nullopt, std::nullopt)},
                                                       [] {}, 2, false, true})),
                       false, false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({"−", "Discount", "$240.00", {}, nullptr, 0})), false, false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({"+", "Subtotal", "$11,520.00", {}, nullptr, 0, true})), false,
                       false);
    middle->pack_start(*Gtk::manage(new DocLedgerLine({"+", "Total", "$12,480.00", {}, nullptr, 0, true, false, true})),
                       false, false);
    middle->pack_start(*caption("DocFoldedList.column: 7 items, 3 shown; and open"), false, false);
    for (const bool open : {false, true}) {
        std::vector<Gtk::Widget*> items;
        for (int i = 1; i <= 7; ++i) items.push_back(Gtk::manage(new DocText("Item " + std::to_string(i))));
        auto* list = DocFoldedList::column(items, {.previewCount = 3, .spacing = 4});
        if (open) list->signal_map().connect([list] {
            if (list->toggle() && !list->expanded()) list->toggle()->clicked();
        });
        middle->pack_start(*list, false, false);
    }
    middle->pack_start(*caption("DocDisclosure, closed and open"), false, false);
    middle->pack_start(*Gtk::manage(new DocDisclosure({"As written", Gtk::manage(new DocText("12 m² of plasterboard")), false})),
                       false, false);
    middle->pack_start(*Gtk::manage(new DocDisclosure({"As written", Gtk::manage(new DocText("12 m² of plasterboard")), true})),
                       false, false);
    root.pack_start(*middle, false, false);

    // Sections, records, field rows.
    Gtk::Box* right = column(400);
    right->pack_start(*caption("DocSection collapsed with summary and count; expanded"), false, false);
    right->pack_start(*Gtk::manage(new DocSection({.title = "Measurements",
                                                   .children = [] { return std::vector<Gtk::Widget*>{}; },
                                                   .summary = "3 sheets · 12 marks",
                                                   .count = 12,
                                                   .icon = 0xE0F9,
                                                   .badge = tag("new", std::nullopt, palette.info)})),
                      false, false);
    right->pack_start(*Gtk::manage(new DocSection(
                          {.title = "Field rows",
                           .children =
                               [] {
                                   return std::vector<Gtk::Widget*>{Gtk::manage(new DocFieldRows(
                                       {.rows = {{"Area", "148.5 m²"}, {"Finish", "Painted, two coats"}, {"Source", "Sheet A-101"}}}))};
                               },
                           .count = 0,
                           .initiallyExpanded = true})),
                      false, false);
    right->pack_start(*caption("DocRecordList: 5 records, 3 shown; and empty"), false, false);
    std::vector<DocRecord> records{
        {.title = "North wall", .subtitle = "Sheet A-101", .tags = {[] { return tag("wall", std::nullopt, std::nullopt); }},
         .value = "42.0 m²", .onTap = [] {}},
        {.title = "Roof plane", .subtitle = "Settled", .value = "96.5 m²", .icon = 0xE226, .muted = true},
        {.title = "Window W1", .value = "4", .action = [] { return button("Open"); }},
        {.title = "Door D1"},
        {.title = "Skirting"},
    };
    right->pack_start(*Gtk::manage(new DocRecordList({records, 0xE0F9, "No records", 3})), false, false);
    right->pack_start(*Gtk::manage(new DocRecordList({})), false, false);
    right->pack_start(*caption("DocFieldRows narrow (stacked), folded to 2"), false, false);
    auto* narrow = Gtk::manage(new DocFieldRows({{{"Area", "148.5 m²"}, {"Height", "2.4 m"}, {"Finish", "Painted"}}, false, 2}));
    right->pack_start(*narrow, false, false);
    root.pack_start(*right, false, false);

    scroll.add(root);
    window.add(scroll);
    window.show_all();
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}
