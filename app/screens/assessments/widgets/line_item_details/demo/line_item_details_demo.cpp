// The recorded details blocks of a seeded item with every kind of content,
// then each of their dialogs, saved as PNGs in OUTPUT_DIR:
//   line_item_details_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look:
//   line_item_details_dark*.png, else line_item_details_light*.png)

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_prose_blocks.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_rate_buildup.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

namespace {

using vondi::Json;

// Sample text that main feeds to both parseExplanationRecords and parseAssumptionBlock, so this
// one string has to yield the record map as well as the assumption block. Each record is a bold
// label with its colon inside the bold, followed by the value, one per line; a label changed here
// changes what the blocks find.
const char* const kCostExplanation =
    "**Rate source:** Company rates 2025\n"
    "**Source ref:** Rates sheet, row 48\n"
    "**Decomposition:** labour 0.6 h/m2, board and fixings\n"
    "**Formula:** rate × area ÷ (1 − margin)\n"
    "**Assumption:** Standard 2.4 m studs\n"
    "**Based on:** Drawing A-101 rev C\n"
    "**Method:** Area from the wall runs\n"
    "**Confidence:** Medium";

// Goes through LineItem::fromJson for the plain fields and then hangs the approval log on the
// finished object, so the returned item is complete and shared by pointer with the context.
vondi::LineItemPtr seededItem() {
    Json compliances = Json::array();
    // Each row is code, description, category and status, where an empty string stands for a
    // missing key. Together the rows give every mix: G6 has a status but no category, NZS 3604 a
    // category but no status, H1 neither, and the first two have both.
    const char* const codes[][4] = {
        {"NZBC E2/AS1", "External moisture: cladding", "SPECIFIC", "COMPLIANT"},
        {"NZBC B1", "Structure", "GENERAL", "REQUIRED"},
        {"NZBC G6", "Airborne and impact sound", "", "NON_COMPLIANT"},
        {"NZS 3604", "Timber-framed buildings", "SPECIFIC", ""},
        {"NZBC H1", "Energy efficiency", "", ""},
    };
    // Numbers the entries in row order, so the five rows get the ids c0 to c4.
    int index = 0;
    for (const auto& code : codes) {
        Json entry = Json::object({{"id", "c" + std::to_string(index++)}, {"code", code[0]}, {"description", code[1]}});
        // Looks at the first character: for an empty string that is the terminator, so the key is
        // left out instead of being stored as an empty text.
        if (*code[2]) entry["category"] = code[2];
        if (*code[3]) entry["status"] = code[3];
        compliances.push_back(entry);
    }
    // The inclusions mix hyphen bullets, a round bullet and a line with no bullet, and the
    // description and explanation carry bold, italic and code spans, so the prose blocks meet
    // several forms of text.
    auto item = vondi::LineItem::fromJson(Json::object({
        {"id", "li-204"},
        {"name", "13 mm plasterboard, internal walls"},
        {"lineItemType", "MATERIAL"},
        {"unitPrice", 45},
        {"quantity", 12.5},
        {"unit", "m2"},
        {"discount", 0.1},
        {"margin", 0.2},
        {"description", "Supply and fix **13 mm** plasterboard to the internal walls, *both faces*."},
        {"explanation", "Measured from the wall runs on `A-101`; openings under 0.5 m2 left in."},
        {"exclusions", "- Painting\n- Cornices"},
        {"inclusions", "- Stopping to level 4\n- Corner beads\n• Fixings and adhesive\nNot a bullet line"},
        {"costExplanation", kCostExplanation},
        {"confidenceScore", 72.6},
        {"codeCompliances", compliances},
    }));
    auto log = std::make_shared<vondi::EditLog>("log");
    log->user = std::make_shared<vondi::User>();
    log->user->firstName = "Ann";
    log->user->lastName = "Lee";
    log->createdAt = vondi::DateTime::parse("2025-05-03T14:05:00Z");
    item->approvedBy = {log};
    return item;
}

// One source of each shape: a file with a page, a web address, and a note with neither. They go
// straight into the context, past the filter that the details view applies to an item's citations.
std::vector<vondi::LineItemCitation> seededSources() {
    vondi::LineItemCitation sheet("s1");
    sheet.type = "document";
    sheet.label = "Rates sheet 2025";
    sheet.fileId = "f1";
    sheet.fileName = "rates-2025.pdf";
    sheet.pageNumber = 4;
    vondi::LineItemCitation web("s2");
    web.type = "web_url";
    web.label = "Supplier price list";
    web.sourceUrl = "https://example.com/prices";
    vondi::LineItemCitation note("s3");
    note.type = "note";
    note.label = "Site visit note";
    return {sheet, web, note};
}

// Takes the blocks in top-to-bottom order. The scroller and its box are managed, so the container
// the result is packed into owns them.
Gtk::ScrolledWindow* column(std::vector<Gtk::Widget*> blocks) {
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    box->set_border_width(12);
    for (Gtk::Widget* block : blocks) {
        // A block builder may return null when it has nothing to show; such an entry is passed
        // over.
        if (block) box->pack_start(*block, Gtk::PACK_SHRINK);
    }
    scroll->add(*box);
    return scroll;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.lineitemdetailsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    // The approval stamp of the seeded item is given in UTC; pinning the local zone to UTC keeps a
    // locally formatted time the same on every machine.
    vondi::DateTime::setLocalTimeZoneForTesting("UTC");

    // The scope refers to the container and the window's widgets use the scope, so they are
    // declared in this order and destroyed in the reverse one.
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_homogeneous(true);
    // The theme sits on the layer and the currency on the row inside it, so blocks packed into the
    // row are below both. The row is also the dialog parent, which puts the dialogs' lookups at
    // the same place.
    vondi::provideAppTheme(*layer, theme);
    vondi::CurrencyScope::provide(*row, vondi::CurrencyFormat{std::nullopt, "$"});
    layer->setContent(*row);
    window.add(*layer);
    window.show_all();

    LineItemDetailsContext context;
    context.item = seededItem();
    // Accepts a change and reports success at once without storing it, so the seeded item stays
    // the same from shot to shot.
    context.onUpdate = [](Json) { return engine::makeReadyFuture(); };
    context.onJumpToCitation = [](const vondi::LineItemCitation&) {};
    context.explanationRecords = parseExplanationRecords(*context.item->costExplanation);
    // The measured axis, the rate axis and the overall band are set by hand here, where the
    // details view works them out with resolveLineItemGrounding.
    context.groundingSummary.emplace(LineItemGroundingAxis{LineItemGroundingBand::grounded, "Measured on A-101"},
                                     LineItemGroundingAxis{LineItemGroundingBand::inferred, "Company rates, 2025"},
                                     LineItemGroundingBand::inferred);
    context.assumptionBlock = parseAssumptionBlock(*context.item->costExplanation);
    context.nonMeasurementSources = seededSources();
    context.dialogParent = row;
    context.ref = scope.ref();

    const std::string name = dark ? "line_item_details_dark" : "line_item_details_light";
    // Joins directory, look and suffix: "shots" with the dark look and "_edit_quantity" gives
    // shots/line_item_details_dark_edit_quantity.png.
    const auto shot = [&](const std::string& suffix) { demo::snapshot(window, out + "/" + name + suffix + ".png"); };
    // Changing the window and taking its picture are separate steps, in this order. Each dialog is
    // closed before the next one opens, else it would still be in the following picture. The steps
    // hold references to locals of main, which stay alive because runSteps is called from here.
    const std::vector<std::function<void()>> steps = {
        [&] {
            row->pack_start(*column({buildIncluded(context), buildAdvanced(context)}), Gtk::PACK_EXPAND_WIDGET);
            row->pack_start(*column({buildRateAndBuildUp(context), buildGrounding(context)}), Gtk::PACK_EXPAND_WIDGET);
            row->pack_start(*column({buildLiveCompliance(context), buildSources(context)}), Gtk::PACK_EXPAND_WIDGET);
            // The window was shown while the row was still empty, so the columns added since need
            // showing themselves.
            row->show_all();
        },
        [&] { shot(""); },
        [&] { showViewFullDetailsDialog(context); },
        [&] { shot("_compliance_dialog"); },
        [&] { layer->closeTop(); },
        [&] { editDescription(context); },
        [&] { shot("_edit_description"); },
        [&] { layer->closeTop(); },
        [&] { editQuantity(context); },
        [&] { shot("_edit_quantity"); },
        [&] { layer->closeTop(); },
        [&] { window.hide(); },
    };
    // The status is kept in a local so that the container can be disposed between the last step
    // and the return.
    const int status = demo::runSteps(app, window, steps, argv);
    container->dispose();
    return status;
}
