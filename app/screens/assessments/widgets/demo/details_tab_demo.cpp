// The damage screen's Details tab over a loopback backend, saved as PNG files:
// layout_1280_panel.png, layout_1280_alone.png, layout_700_panel.png,
// layout_700_alone.png, panel_empty.png, files_empty.png, main_list.png,
// main_table.png, enlarged_box_mode.png and report_palette_header.png.
//   assessment_details_tab_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/reports/report_workspace_palette.h"
#include "app/screens/assessments/widgets/enlarged_main_content_dialog.h"
#include "app/screens/assessments/widgets/files_tab_view.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/main_content.h"
#include "app/screens/assessments/widgets/responsive_assessment_layout.h"
#include "app/services/providers/line_item_view_state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/split_view.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

// The single page that the steps draw into. main puts it inside the overlay layer, and the show
// lambda swaps its child for each picture, so the toast and overlay layers around it stay the same
// for the whole run.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

// Builds one priced line item in the JSON form that both the faked tree reply and
// LineItem::fromJson take, so the list and the panel read the same field names.
Json line(const std::string& id, const std::string& name, int order, double quantity, double price,
          std::optional<std::string> photo) {
    // The cost is worked out here and leaves the margin out: "c1" gets 12 x 18 = 216, with 0.2
    // stored beside it and not multiplied in.
    Json json = Json::object({{"id", id},
                              {"name", name},
                              {"orderKey", order},
                              {"lineItemType", "MATERIAL"},
                              {"quantity", quantity},
                              {"unitPrice", price},
                              {"unit", "m2"},
                              {"margin", 0.2},
                              {"costBeforeMargin", quantity * price}});
    // Without a photo the key is left out altogether, not written as null. Only "gen" takes this
    // path.
    if (photo) json["assessmentImage"] = Json::object({{"id", *photo}});
    return json;
}

// The reply body for the line item tree. The items are spread so that p1 has the group and "k1",
// p2 has "k2", p3 has "b1", and "gen" belongs to no photo.
Json tree() {
    // The group is written by hand because line() marks its items as MATERIAL and has no children.
    // It carries no cost of its own; its children cost 216 and 504, 720 together, and their order
    // keys start again at 1.
    Json group = Json::object({{"id", "g-floor"},
                               {"name", "Floor repairs"},
                               {"orderKey", 1},
                               {"lineItemType", "GROUP"},
                               {"assessmentImage", Json::object({{"id", "p1"}})},
                               {"childLineItems", Json::array({line("c1", "Lift damaged vinyl", 1, 12, 18, "p1"),
                                                               line("c2", "Replace particle board", 2, 12, 42, "p1")})}});
    // The order keys go on from the group's 1, up to 5 for "gen". Before margin the four loose
    // items cost 75, 432, 210 and 180.
    return Json::object({{"allItems", Json::array({group, line("k1", "Re-seal benchtop joint", 2, 3, 25, "p1"),
                                                   line("k2", "Replace splashback tiles", 3, 4.5, 96, "p2"),
                                                   line("b1", "Regrout shower", 4, 6, 35, "p3"),
                                                   line("gen", "Site protection and clean", 5, 1, 180, std::nullopt)})}});
}

vondi::DamageItemPtr damage(const std::string& id, const std::string& name, const std::string& photo,
                            std::vector<double> box) {
    // The numbers go into the array in the caller's order. The three calls below each pass four
    // values between 0 and 1.
    Json b = Json::array();
    for (double v : box) b.push_back(v);
    // Parsing through fromJson means the keys here must be the ones the model reads. All damages
    // made here point at the same line item, "k1", whichever photo they are on.
    return vondi::DamageItem::fromJson(Json::object({{"id", id},
                                                     {"name", name},
                                                     {"damageType", "WATER"},
                                                     {"boundingBox", b},
                                                     {"assessmentImage", Json::object({{"id", photo}})},
                                                     {"lineItems", Json::array({Json::object({{"id", "k1"}})})}}));
}

}  // namespace

// Sets up theme, backend, session and window in that order, then hands a list of steps to
// runSteps. The steps capture these locals by reference, so the locals must live until runSteps
// returns.
int main(int argc, char** argv) {
    // With no argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.detailstabdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    // Built once and used in several places below: installed for the application, provided on the
    // outermost layer, and passed straight to the files tab and the report palette. Passing one
    // value keeps the pictures in one look.
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    // The :id part is a pattern, so the same tree answers for whichever assessment asks. The route
    // is set before any widget exists that could request it.
    backend.on("GET", "/go-api/assessments/:id/line-items-tree", Reply::json(200, tree()));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("assessment details tab");
    window.set_default_size(1280, 800);
    // The layers nest: window, toasts, overlay, screen. Gtk::manage leaves the deletion of each
    // widget to its container, so nothing here is deleted by hand.
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    // The location of p1 ends in a space and that of p2 does not. Keep the difference: it gives
    // the screen two spellings of one room, which trimming the data here would lose.
    std::vector<vondi::AssessmentImagePtr> photos{
        vondi::AssessmentImage::fromJson(Json::object({{"id", "p1"}, {"name", "IMG_2041"}, {"location", "Kitchen "}})),
        vondi::AssessmentImage::fromJson(Json::object({{"id", "p2"}, {"name", "IMG_2042"}, {"location", "Kitchen"}})),
        vondi::AssessmentImage::fromJson(Json::object({{"id", "p3"}, {"name", "IMG_2050"}, {"location", "Bathroom"}}))};
    // Two damages are on p1, the photo selected below, one is on p3 and none on p2.
    std::vector<vondi::DamageItemPtr> damages{damage("d1", "Water stain", "p1", {0.12, 0.2, 0.3, 0.25}),
                                              damage("d2", "Swollen board", "p1", {0.5, 0.55, 0.35, 0.3}),
                                              damage("d3", "Cracked grout", "p3", {0.2, 0.2, 0.2, 0.2})};
    // Returns a fresh set of inputs on each call, because each picture with a main content gets a
    // new widget. The photos and damages themselves are made once above and reused.
    auto mainInputs = [&] {
        quillory::MainContentInputs in;
        in.assessmentId = "a1";
        in.images = photos;
        in.selectedImage = photos[0];
        in.imageTitle = "Kitchen (All items in this location)";
        in.isProcessing = true;
        in.damageItems = damages;
        in.selectedDamageItem = damages[0];
        // The tags and the selected tag come from the same damage list, so the selected damage has
        // to be an element of that list, here the first.
        in.damageTags = quillory::DataConverter::convertToDamageTagList(damages);
        in.selectedDamageTag = quillory::DataConverter::getSelectedDamageTag(damages[0], damages);
        in.taxRate = 0.15;
        in.taxName = "GST";
        in.onDamageTagDetails = [](const quillory::DamageTag&) {};
        in.onDamageTagEdit = [](const quillory::DamageTag&) {};
        in.onDamageTagDelete = [](const quillory::DamageTag&) {};
        // The coroutine returns at once, so an edit gets a finished future and nothing is stored.
        in.onLineItemUpdate = [](vondi::LineItemPtr, std::map<std::string, Json>) -> engine::Future<void> { co_return; };
        return in;
    };
    // Repeats the values that tree() gives "k1", so the panel shows an item that is also in the
    // list. Change both places together.
    auto lineItem = vondi::LineItem::fromJson(line("k1", "Re-seal benchtop joint", 2, 3, 25, "p1"));
    // The two shares add up to 1: of 1280 pixels that is 832 and 448, not counting any handle
    // between them. The minimums add up to 0.5, which leaves room to move the divide. The
    // controller sits outside the layout lambda, so each layout built there shares it.
    auto split = std::make_shared<engine::ui::SplitViewController>(
        std::vector<engine::ui::SplitArea>{{.flex = 0.65, .minimum = 0.3}, {.flex = 0.35, .minimum = 0.2}});
    // Points at the main content built last and does not own it. Once show() has replaced that
    // widget the pointer must not be used, so steps that reach through it have to run while it is
    // still on screen.
    quillory::MainContent* main = nullptr;
    // Builds a new main content on each call and stores it in main. Without the panel, rightPanel
    // stays null, which is how the layout is asked for the main content alone.
    auto layout = [&](bool panel) {
        main = Gtk::manage(new quillory::MainContent(session.ref(), mainInputs()));
        Gtk::Widget* right = nullptr;
        if (panel) {
            right = Gtk::manage(new quillory::FlexibleDetailsPanel(
                session.ref(), {.selection = quillory::SelectionState::ofLineItem(lineItem), .assessmentId = "a1"}));
        }
        return Gtk::manage(new quillory::ResponsiveAssessmentLayout(
            session.ref(), {.mainContent = main, .rightPanel = right, .splitController = split}));
    };
    // The old page is destroyed later, when the main loop is idle, while the new one is packed
    // straight away. show_all is needed on each call because GTK 3 widgets start hidden and the
    // window's own show_all ran before these existed.
    auto show = [&](Gtk::Widget* content, int width, int height) {
        engine::ui::destroyChildrenOnIdle(*screen);
        screen->pack_start(*content, true, true);
        screen->show_all();
        window.resize(width, height);
    };
    // Changes the display mode through the session's provider and not through the widget, so the
    // value stays set for later steps until another call changes it.
    auto mode = [&](quillory::LineItemDisplayMode m) {
        session.container().read(quillory::lineItemDisplayModeProvider.notifier())->setState(m);
    };
    window.show_all();

    // GTK sizes and draws widgets from the main loop, so building a page and taking its picture
    // are separate steps. The empty steps leave one more turn in between; merging them into their
    // neighbours could catch a page that is not laid out yet.
    std::vector<std::function<void()>> steps = {
        [&] { show(layout(true), 1280, 800); },
        [&] {},
        [&] { demo::snapshot(window, out + "/layout_1280_panel.png"); },
        [&] { show(layout(false), 1280, 800); },
        [&] {},
        [&] { demo::snapshot(window, out + "/layout_1280_alone.png"); },
        [&] { show(layout(true), 700, 800); },
        [&] {},
        [&] { demo::snapshot(window, out + "/layout_700_panel.png"); },
        [&] { show(layout(false), 700, 800); },
        [&] {},
        [&] { demo::snapshot(window, out + "/layout_700_alone.png"); },
        [&] { show(Gtk::manage(new quillory::FlexibleDetailsPanel(session.ref(), {})), 480, 420); },
        [&] {},
        [&] { demo::snapshot(window, out + "/panel_empty.png"); },
        [&] { show(Gtk::manage(new quillory::FilesTabView(session.ref(), nullptr, theme)), 480, 420); },
        [&] {},
        [&] { demo::snapshot(window, out + "/files_empty.png"); },
        [&] {
            // Shown without the responsive layout around it. main must be set here, since the next
            // steps search inside it for the scroll area.
            main = Gtk::manage(new quillory::MainContent(session.ref(), mainInputs()));
            show(main, 1100, 1000);
        },
        [&] {
            // The photo out of the way: the line items and the totals bar in view.
            if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(testing_support::findByName(*main, "main_content_scroll")))
                scroll->get_vadjustment()->set_value(560);
        },
        [&] { demo::snapshot(window, out + "/main_list.png"); },
        [&] { mode(quillory::LineItemDisplayMode::table); },
        [&] {
            // The position is set again because the switch to the table changes the content being
            // scrolled. GTK limits 560 to the scrollable range, so shorter content ends at its
            // bottom. If the named widget is missing or of another type, the cast gives null and
            // nothing is scrolled.
            if (auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(testing_support::findByName(*main, "main_content_scroll")))
                scroll->get_vadjustment()->set_value(560);
        },
        [&] { demo::snapshot(window, out + "/main_table.png"); },
        [&] {
            // Puts the mode back to cards, as the provider would otherwise keep the table for the
            // enlarged view that follows.
            mode(quillory::LineItemDisplayMode::cards);
            window.resize(1280, 800);
        },
        [&] { main->showEnlargedView(); },
        [&] {
            // The view was opened in the step before; the pointer is tested because it can be
            // null.
            if (auto* enlarged = main->enlargedView()) enlarged->toggleBoxMode();
        },
        [&] { demo::snapshot(window, out + "/enlarged_box_mode.png"); },
        [&] {
            // The enlarged view is reached through main, so it is closed first: the show() at the
            // end of this step replaces main.
            if (auto* enlarged = main->enlargedView()) enlarged->close();
            auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            header->set_border_width(16);
            auto* title = Gtk::manage(new Gtk::Label());
            title->set_markup("<b>Kitchen water damage report</b>");
            header->pack_start(*title, false, false);
            auto* search = Gtk::manage(new Gtk::Entry());
            search->set_placeholder_text("Search sections");
            header->pack_start(*search, false, false);
            auto* progress = Gtk::manage(new Gtk::ProgressBar());
            progress->set_fraction(0.6);
            progress->set_valign(Gtk::ALIGN_CENTER);
            // Expanding and filling gives the bar the width left between the search field and the
            // buttons; the centred alignment above keeps it from being stretched to the header's
            // height.
            header->pack_start(*progress, true, true);
            auto* text = Gtk::manage(new Gtk::Button("Preview"));
            text->set_relief(Gtk::RELIEF_NONE);
            text->get_style_context()->add_class("flat");
            auto* outlined = Gtk::manage(new Gtk::Button("Export"));
            outlined->get_style_context()->add_class("outlined");
            auto* disabled = Gtk::manage(new Gtk::Button("Publish"));
            disabled->get_style_context()->add_class("suggested-action");
            // Has the same style class as "Generate", so the picture shows the enabled and the
            // disabled look side by side.
            disabled->set_sensitive(false);
            auto* filled = Gtk::manage(new Gtk::Button("Generate"));
            filled->get_style_context()->add_class("suggested-action");
            // pack_end fills from the right edge, so the first in the list ends up rightmost. From
            // left to right the buttons read Preview, Export, Publish, Generate.
            for (auto* b : {filled, disabled, outlined, text}) header->pack_end(*b, false, false);
            column->pack_start(*header, false, false);
            column->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
            column->pack_start(*Gtk::manage(new Gtk::Label("Report body")), true, true);
            // Applied to the column alone, after its header and body are in place and before it is
            // shown.
            quillory::ReportWorkspacePalette::apply(*column, theme);
            show(column, 1100, 240);
        },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/report_palette_header.png");
            window.hide();
        },
    };
    // The status is kept so that the session can be ended after the last step and before main
    // returns.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
