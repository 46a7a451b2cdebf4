// The measurements panel's views from fixed data, saved as PNG files:
//   measurement_views.png      headers in the three visibilities, rows lit, focused, ghosted and
//                              selecting, an open links section with staged chips, and the totals footer
//   measurement_breakdown.png  the counts breakdown dialog
//   measurement_panel_views_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/models/measurement_batch.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel_views.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 0) {
        set_name("demo-screen");
        set_homogeneous(true);
    }
};

AssessmentMeasurementListItem measurement(std::string id, std::string label, double value, std::string unit,
                                          std::optional<std::string> origin = std::nullopt,
                                          std::optional<std::string> colour = "#1E88E5") {
    AssessmentMeasurementListItem m;
    m.id = std::move(id);
    m.label = std::move(label);
    m.value = value;
    m.hasValue = true;
    m.unit = std::move(unit);
    m.origin = std::move(origin);
    m.colour = std::move(colour);
    return m;
}

vondi::LineItemPtr lineItem(std::string id, std::string name, std::optional<double> quantity, std::string unit,
                            std::optional<double> unitPrice = std::nullopt) {
    auto item = std::make_shared<vondi::LineItem>(std::move(id));
    item->name = std::move(name);
    item->quantity = quantity;
    item->unit = std::move(unit);
    item->unitPrice = unitPrice;
    return item;
}

MeasurementLinkedLineItem drifted(vondi::LineItemPtr item, double measured) {
    MeasurementLinkedLineItem link;
    link.drift = QuantityDrift{item->quantity, measured, item->unit.value_or("")};
    link.item = std::move(item);
    return link;
}

struct Fixed {
    std::vector<AssessmentMeasurementListItem> measurements;
    std::vector<MeasurementLinkedLineItem> linked;
    std::vector<MeasurementBatchChange> staged;
    std::vector<AssessmentMeasurementListItem> totals;
};

Fixed fixedData() {
    Fixed data;
    data.measurements = {measurement("m1", "North wall skirting", 12.5, "m", "mark"),
                         measurement("m2", "Ground floor slab", 142.75, "m2", "read", "#E53935"),
                         measurement("m3", "Downlights", 18, "each", "stated", "#43A047"),
                         measurement("m4", "Ceiling void", 3.2, "m3", "derived", std::nullopt),
                         measurement("m5", "East wall <b> & co", 8, "m", "missing")};
    data.measurements[4].disputed = true;
    auto skirting = lineItem("li1", "Skirting board 90 mm", 10, "m", 14.5);
    skirting->editState = vondi::LineItemEditState{.locked = true, .source = "user", .byName = "Ann Lee"};
    auto architrave = lineItem("li2", "Architrave", 15, "m", 9.2);
    auto locked = lineItem("li3", "Paint skirting", 10, "m", 4.0);
    locked->isLocked = true;
    auto material = lineItem("mat", "Pine skirting 90 x 18", 12, "lm");
    auto first = drifted(skirting, 12.5);
    first.materialRows = {material};
    data.linked = {first, drifted(architrave, 12.5), drifted(locked, 12.5)};
    data.staged = {{.kind = MeasurementBatchChangeKind::unlink, .measurementId = "m1", .lineItemId = "li2"},
                   {.kind = MeasurementBatchChangeKind::link, .measurementId = "m1", .lineItemId = "li9",
                    .lineItemName = "Skirting paint, two coats"}};
    data.totals = {measurement("t1", "Walls", 1500, "mm"),   measurement("t2", "Walls", 2, "m"),
                   measurement("t3", "Slab", 10, "sqft"),    measurement("t4", "Slab", 1, "m2"),
                   measurement("t5", "Downlight", 3, "each"), measurement("t6", "Basin", 2, "nr"),
                   measurement("t7", "Door", 4, "no"),       measurement("t8", "Window", 6, "each"),
                   measurement("t9", "Tap", 2, "each"),      measurement("t10", "Void", 3, "m3"),
                   measurement("t11", "Steel", 120, "kg"),   measurement("t12", "Cement", 8, "bags")};
    return data;
}

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->get_style_context()->add_class("dim-label");
    label->set_margin_top(6);
    return label;
}

Gtk::Widget* column(engine::Ref ref, const vondi::AppThemeData& theme, const Fixed& data) {
    auto* page = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 4));
    page->setLook({.fill = theme.colorScheme.surface});
    page->set_border_width(12);
    vondi::provideAppTheme(*page, theme);
    const auto& m = data.measurements;

    page->pack_start(*caption("Layer headers: shown, partly hidden, hidden"), false, false);
    const std::vector<std::pair<LayerVisibility, std::string>> headers = {
        {LayerVisibility::shown, "Walls"}, {LayerVisibility::partlyHidden, "Floors"}, {LayerVisibility::hidden, "Unlayered"}};
    for (const auto& [visibility, name] : headers)
        page->pack_start(*Gtk::manage(new MeasurementLayerHeader(
                             ref, {.name = name,
                                   .summary = name == "Walls" ? "5 · 42.50 m2 · 2 to measure" : "3 · to measure",
                                   .colour = name == "Unlayered" ? std::nullopt : std::optional<std::uint32_t>(0xFF1E88E5u),
                                   .collapsed = visibility == LayerVisibility::hidden,
                                   .visibility = visibility,
                                   .onToggle = [] {}, .onToggleVisibility = [] {}, .onShowOnly = [] {}})),
                         false, false);

    page->pack_start(*caption("Rows: lit and open, focused, ghosted, selecting, lit and focused"), false, false);
    page->pack_start(*Gtk::manage(new MeasurementRow(
                         ref, {.measurement = &m[0], .lit = true, .linked = data.linked,
                               .skipOwners = {{"li1", {"m1", 3}}, {"li2", {"m1", 1}}}, .skipped = {"li2"},
                               .stagedCount = 2, .linksOpen = true, .onSelect = [](bool) {}, .onOpenSource = [] {},
                               .onToggleLinks = [] {}, .onSkip = [](const std::string&, bool) {}})),
                     false, false);
    page->pack_start(*Gtk::manage(new MeasurementLinksSection(
                         ref, {.assessmentId = "a1", .measurementId = "m1", .linked = data.linked,
                               .stagedChanges = data.staged, .onUnlink = [](const MeasurementLinkedLineItem&) {},
                               .onWithdraw = [](const std::string&) {}, .onLinkLineItem = [] {},
                               .onOpenLineItem = [](const std::string&) {}})),
                     false, false);
    page->pack_start(*Gtk::manage(new MeasurementRow(ref, {.measurement = &m[1], .focused = true, .linksOpen = false,
                                                           .onToggleLinks = [] {}})),
                     false, false);
    page->pack_start(*Gtk::manage(new MeasurementRow(ref, {.measurement = &m[2], .ghosted = true})), false, false);
    page->pack_start(*Gtk::manage(new MeasurementRow(ref, {.measurement = &m[3], .selecting = true, .selected = true})),
                     false, false);
    page->pack_start(*Gtk::manage(new MeasurementRow(ref, {.measurement = &m[4], .lit = true, .focused = true,
                                                           .selecting = true})),
                     false, false);

    page->pack_start(*caption("Totals footer"), false, false);
    page->pack_start(*Gtk::manage(new MeasurementTotalsFooter(ref, data.totals)), false, false);
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.measurementviewsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const auto light = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    const auto night = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1.0);
    const auto& theme = dark ? night : light;
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    testing_support::DemoSession session(backend);
    const auto data = fixedData();

    Gtk::Window window;
    window.set_title("measurements panel views");
    window.set_default_size(1000, 1000);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    screen->pack_start(*column(screen->scopes().ref(), theme, data));
    window.add(*toasts);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { demo::snapshot(window, out + "/measurement_views.png"); },
        [&] {
            if (auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(*screen, "measurement_count_breakdown")))
                button->clicked();
        },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/measurement_breakdown.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
