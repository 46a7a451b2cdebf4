// Record cards over sample records (no server), 600 px wide: one column of
// list cards and a grid of the same records, each saved as a PNG with the
// failed card's tooltip raised. The records: processing, failed with and
// without a message, one with a summary, one without a duration, and one
// with a 120-character title, read as one records reply is read.
//   record_cards_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/records/record_card.h"
#include "app/services/providers/record_lists.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <gtkmm.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using quillory::RecordCard;
using quillory::RecordItem;

std::vector<RecordItem> samples() {
    const std::string title120 =
        "Kitchen and laundry walkthrough with the owners, the plumber and the insurer's assessor about the "
        "water damage upstairs.";
    const std::vector<std::string> records = {
        R"({"id":"af-1","name":"Site walk, 14 Harbour Street","status":"IN_PROGRESS",
                   "createdAt":"2025-03-05T02:07:00Z","durationSec":1834.4,
                   "file":{"id":"o1","bucket":"b","key":"files/u1/records/7c1d2e90-aa01.m4a","size":18874368}})",
        R"({"id":"af-2","name":"Voice Recording","status":"FAILED",
                   "createdAt":"2025-03-04T21:40:00Z","durationSec":12,
                   "file":{"id":"o2","bucket":"b","key":"files/u1/records/3f2a9c1e-77aa.ogg","size":96256}})",
        R"({"id":"af-3","name":"Roof inspection notes","status":"SUCCEEDED","summary":"## Findings",
                   "createdAt":"2025-02-27T23:15:00Z","durationSec":3725,
                   "file":{"id":"o3","bucket":"b","key":"files/u1/records/b2c3d4e5-0f0f.m4a","size":2621440}})",
        R"({"id":"af-4","name":"Client call","status":"SUCCEEDED",
                   "createdAt":"2025-02-20T04:00:00Z",
                   "file":{"id":"o4","bucket":"b","key":"files/u1/records/c0ffee00-1234.wav","size":1536}})",
        R"({"id":"af-5","name":")" + title120 + R"(","status":"EXPIRED",
                   "errorMessage":"The audio could not be transcribed: <no speech found>","durationSec":59.5,
                   "file":{"id":"o5","bucket":"b","key":"files/u1/records/d00dfeed-9999.m4a","size":1048575}})",
    };
    std::string reply = R"({"records":[)";
    for (const std::string& record : records) reply += (reply.back() == '[' ? "" : ",") + record;
    return quillory::decodeRecordListText(reply + "]}");
}

Gtk::Label* heading(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_margin_top(4);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("dev.quillory.record_cards_demo");
    app->register_application();
    vondi::registerIconFonts(RECORD_CARDS_DEMO_FONTS_DIR);
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::AppThemeForNewWidgets newWidgets(theme);
    const std::string suffix = dark ? "_dark" : "";

    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    const auto records = samples();

    Gtk::Window window;
    window.set_title("record cards");
    window.set_default_size(600, 1040);
    window.move(0, 0);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    page->set_border_width(12);
    vondi::provideAppTheme(*page, theme);
    scroller->add(*page);
    window.add(*scroller);

    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    for (const auto& record : records) {
        list->pack_start(*Gtk::manage(new RecordCard(scope.ref(), record, vondi::EntityCardLayout::list)), false, false);
    }
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_row_spacing(8);
    grid->set_column_spacing(8);
    grid->set_column_homogeneous(true);
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto* card = Gtk::manage(new RecordCard(scope.ref(), records[i], vondi::EntityCardLayout::grid));
        card->set_valign(Gtk::ALIGN_FILL);
        grid->attach(*card, static_cast<int>(i % 2), static_cast<int>(i / 2));
    }
    page->pack_start(*heading("List"), false, false);
    page->pack_start(*list, false, false);
    page->pack_start(*heading("Grid"), false, false);
    page->pack_start(*grid, false, false);
    window.show_all();

    // Rests the pointer on the first failed pill of within and raises its tooltip.
    auto hoverFailed = [&](Gtk::Widget& within) {
        std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& w) -> Gtk::Widget* {
            if (w.get_name() == "record_status_failed") return &w;
            if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
                for (auto* child : c->get_children()) {
                    if (auto* hit = find(*child)) return hit;
                }
            }
            return nullptr;
        };
        Gtk::Widget* pill = find(within);
        if (!pill) return;
        int x = 0, y = 0;
        pill->translate_coordinates(window, pill->get_allocated_width() / 2, pill->get_allocated_height() / 2, x, y);
        int originX = 0, originY = 0;
        window.get_window()->get_origin(originX, originY);
        auto pointer = window.get_display()->get_default_seat()->get_pointer();
        pointer->warp(window.get_screen(), originX + x, originY + y);
    };
    // The screen's pixels where the window is, so a raised tooltip is in the shot.
    auto shoot = [&](const std::string& name) {
        int originX = 0, originY = 0;
        window.get_window()->get_origin(originX, originY);
        auto root = window.get_screen()->get_root_window();
        Gdk::Pixbuf::create(root, originX, originY, window.get_width(), window.get_height())->save(out + "/" + name, "png");
        std::cout << out << "/" << name << "\n";
    };
    std::vector<std::function<void()>> steps = {
        [] {},
        [&] { hoverFailed(*list); },
        [] {},
        [] {},
        [&] { shoot("record_cards_list" + suffix + ".png"); },
        [&] {
            demo::hideTooltips();
            scroller->get_vadjustment()->set_value(scroller->get_vadjustment()->get_upper());
        },
        [&] { hoverFailed(*grid); },
        [] {},
        [] {},
        [&] {
            shoot("record_cards_grid" + suffix + ".png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
