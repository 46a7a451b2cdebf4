// Where a new report starts, over a loopback backend with three saved
// templates (one without a title), two system styles (one without sections)
// and 3,000 assessments (every seventh unnamed), saved as PNG files in
// OUTPUT_DIR: options_limited.png (four cards and the show-all button),
// options_expanded.png, options_selected.png, options_error.png (the template
// list refused), dialog_empty.png (the new report dialog from a template),
// picker_filtered.png ("roof" typed), picker_empty.png (no match),
// dialog_assessment.png (an assessment linked) and dialog_unnamed.png (an
// unnamed one, shown by its id).
//   reports_widgets_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look, DEMO_WIDTH=600 for narrow)
#include "app/screens/reports/widgets/assessment_picker_dialog.h"
#include "app/screens/reports/widgets/new_report_dialog.h"
#include "app/screens/reports/widgets/report_starter_options.h"
#include "app/services/api/report_templates_api.h"
#include "engine/async/uncaught.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

// Numbers the titles from 0, so key and order both follow the list: {"Method", "Readings"} gives
// "k0" with order 0 and "k1" with order 1. The keys start again at "k0" on each call, so they are
// unique within one list only.
Json sections(const std::vector<std::string>& titles) {
    Json list = Json::array();
    int order = 0;
    for (const std::string& title : titles) {
        list.push_back(Json::object({{"key", "k" + std::to_string(order)}, {"title", title}, {"order", order}}));
        ++order;
    }
    return list;
}

// The reply body of the template route. The first entry has a second use: main builds the option
// behind the new report dialog from templates[0], so putting another entry in front changes the
// dialog pictures. The second entry has an empty description as well as an empty title, which
// leaves its name to tell it by.
Json templates() {
    return Json::object({{"templates",
                          Json::array({Json::object({{"id", "tpl-roof"}, {"name", "roof-damage"}, {"title", "Roof damage assessment"},
                                                     {"description", "Our standard storm-damage write-up with photos by elevation, "
                                                                     "cause of loss and a priced scope of works."},
                                                     {"sections", sections({"Summary", "Findings", "Scope", "Pricing"})}}),
                                       Json::object({{"id", "tpl-handover"}, {"name", "Handover pack"}, {"title", ""},
                                                     {"description", ""}, {"sections", sections({"Handover"})}}),
                                       Json::object({{"id", "tpl-moisture"}, {"name", "moisture"}, {"title", "Moisture survey"},
                                                     {"description", "Readings room by room against the acceptable range."},
                                                     {"sections", sections({"Method", "Readings", "Findings"})}})})}});
}

// Three styles, one of them with source "user" and neither title nor sections. The two system
// styles and the three templates already make five starting points, one more than the limit of 4
// in the first step. The later press on "report_starter_option_insurance" goes by the first
// style's name, not by its id.
Json styles() {
    return Json::object({{"styles",
                          Json::array({Json::object({{"id", "st-ins"}, {"name", "insurance"}, {"title", "Insurance claim report"},
                                                     {"source", "system"},
                                                     {"sections", sections({"Claim", "Cause", "Damage", "Scope", "Costs"})}}),
                                       Json::object({{"id", "st-brief"}, {"name", "brief-letter"}, {"title", "Brief letter"},
                                                     {"description", "A one-page letter to the owner."}, {"source", "system"}}),
                                       Json::object({{"id", "st-mine"}, {"name", "my-own"}, {"source", "user"}})})}});
}

// Each record follows from its index, so a step can name a row beforehand. For i = 295, 295 % 7 =
// 1 gives "Storm damage", 295 % 97 + 1 gives 5 and 295 % 6 = 1 gives "Quay Street", so asm-10295
// is the storm damage at 5 Quay Street. The three remainders repeat together only after 7 * 97 * 6
// = 4074 records, so no two names are equal.
std::vector<Json> assessments() {
    const std::vector<std::string> kinds = {"Roof leak", "Storm damage", "Water damage", "Fire damage", "Subsidence",
                                            "Gutter replacement", "Bathroom reline"};
    const std::vector<std::string> streets = {"Marine Parade", "Quay Street", "Station Road", "Mill Lane", "River Road",
                                              "Harbour View Road"};
    std::vector<Json> all;
    for (int i = 0; i < 3000; ++i) {
        Json a = Json::object({{"id", "asm-" + std::to_string(10000 + i)}, {"createdAt", "2026-03-01T09:00:00Z"}});
        // Unnamed are i = 3, 10, 17 and so on. The key is left out altogether rather than set to
        // an empty text.
        if (i % 7 != 3) {
            a["name"] = kinds[i % kinds.size()] + " \u2014 " + std::to_string(i % 97 + 1) + " " + streets[i % streets.size()];
        }
        all.push_back(a);
    }
    return all;
}

// Keeps the options view in a box of its own, so it can be replaced without touching the title.
// The selected id is stored here because it has to outlast the view that reported it.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    // The theme is read while the screen has no parent yet, so main puts an AppThemeForNewWidgets
    // in scope around this call.
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12) {
        set_name("demo-screen");
        set_border_width(24);
        const auto& theme = vondi::appThemeOf(*this);
        auto* title = vondi::plainLabel("Start a new report", "demo-title");
        vondi::setLabelTextStyle(*title, theme.textTheme.headlineSmall.withWeight(600), theme.colorScheme.onSurface);
        pack_start(*title, false, false);
        holder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        pack_start(*holder_, false, false);
    }
    using View::ref;

    // The options view anew, in place of the one before.
    ReportStarterOptionsView* showOptions(std::optional<int> limit) {
        for (Gtk::Widget* old : holder_->get_children()) holder_->remove(*old);
        // The new view is given selected_, so a choice made under the limit carries over when the
        // full list takes its place. A pick comes back through the first callback, which stores
        // the id and hands it to the view; the second callback builds the view again without a
        // limit.
        options_ = Gtk::manage(new ReportStarterOptionsView(
            ref(), selected_,
            [this](const ReportStarterOption& option) {
                selected_ = option.id();
                if (options_) options_->setSelectedId(selected_);
            },
            limit, [this] { showOptions(std::nullopt); }));
        holder_->pack_start(*options_, false, false);
        holder_->show_all();
        return options_;
    }

private:
    Gtk::Box* holder_ = nullptr;
    ReportStarterOptionsView* options_ = nullptr;
    // Empty until the first pick.
    std::optional<std::string> selected_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const char* widthText = std::getenv("DEMO_WIDTH");
    // atoi gives 0 for a text that does not start with a number.
    const int width = widthText ? std::atoi(widthText) : 1100;
    // Non-unique, so a run started beside another one does its own work instead of handing over to
    // the first.
    auto app = Gtk::Application::create("app.quillory.reportswidgetsdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    // Narrow and dark runs get file names of their own: 600 with the dark look writes
    // "options_limited_600_dark.png". Widths from 1100 up add no number, so they write the same
    // names as the default.
    const std::string suffix = (width < 1100 ? "_" + std::to_string(width) : std::string()) + (dark ? "_dark" : "");

    // The template handler reads this at each request, so a step can switch the reply while the
    // program runs.
    bool templatesFail = false;
    testing_support::FakeBackend backend;
    const Json templateList = templates();
    backend.on("GET", "/go-api/report-templates", [&](const LoggedRequest&) {
        if (templatesFail) return Reply::json(403, Json::object({{"message", "Your plan does not include saved templates"}}));
        return Reply::json(200, templateList);
    });
    backend.on("GET", "/go-api/reports/report-styles", Reply::json(200, styles()));
    const std::vector<Json> all = assessments();
    backend.on("POST", "/go-api/assessments", [&all](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const auto offset = static_cast<std::size_t>(body["offset"].get<std::int64_t>());
        const auto first = static_cast<std::size_t>(body["first"].get<std::int64_t>());
        Json page = Json::array();
        // The last page is cut at the end of the list: offset 2900 with first 200 returns 100
        // records, and offset 3000 returns an empty array.
        for (std::size_t i = offset; i < std::min(offset + first, all.size()); ++i) page.push_back(all[i]);
        return Reply::json(200, page);
    });
    vondi::Config::resetForTesting();
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("report starting points");
    window.set_default_size(width, 800);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::ScrolledWindow());
    page->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    vondi::setOwnStylesheet(*page, "demo-page", "scrolledwindow { background-color: @theme_base_color; }");
    DemoScreen* screen = nullptr;
    {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        screen = Gtk::manage(new DemoScreen(session.ref()));
    }
    page->add(*screen);
    overlay->setContent(*page);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();

    const auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    // A name that leads to no button is passed over without a message, so after a widget is
    // renamed the pictures have to show that a step did nothing.
    const auto press = [&](const std::string& name) {
        if (auto* button = dynamic_cast<Gtk::Button*>(find(name))) button->clicked();
    };
    // Setting a new text fires the entry's changed signal, so the search filters as it does on
    // typing.
    const auto type = [&](const std::string& name, const std::string& text) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(find(name))) entry->set_text(text);
    };
    const auto shot = [&](const std::string& name) {
        demo::hideTooltips();
        demo::snapshot(window, out + "/" + name + suffix + ".png");
    };
    // Declared outside the steps, so the future lives on after the step that opens the dialog has
    // returned.
    engine::Future<std::optional<ReportCreationChoice>> created;

    // The steps run inside runSteps and hold main's locals by reference. An action and its picture
    // are separate steps, and the empty ones add a further turn after work that fetches something.
    // The "storm damage" search has blanks at both ends and must still leave row asm-10295 for the
    // next press. The search is cleared before asm-10003 is pressed, because an unnamed assessment
    // matches no text.
    std::vector<std::function<void()>> steps = {
        [&] { screen->showOptions(4); },
        [&] {},
        [&] { shot("options_limited"); },
        [&] { press("report_starter_show_all"); },
        [&] { shot("options_expanded"); },
        [&] { press("report_starter_option_insurance"); },
        [&] { shot("options_selected"); },
        [&] {
            // The flag goes first: the invalidation makes the provider fetch again, and that
            // request has to meet the refusal.
            templatesFail = true;
            session.container().invalidate(reportTemplatesProvider);
        },
        [&] {},
        [&] { shot("options_error"); },
        [&] {
            // Also ahead of the invalidation, so that the reload gets the list and not another
            // refusal.
            templatesFail = false;
            session.container().invalidate(reportTemplatesProvider);
        },
        [&] {
            // The option is made from the same JSON the backend serves, so this step does not
            // depend on the reload started just before.
            created = showNewReportDialog(*screen, screen->ref(),
                                          ReportStarterOption::fromTemplate(ReportTemplate::fromJson(templateList["templates"][0])));
        },
        [&] { shot("dialog_empty"); },
        [&] { press("new_report_choose_assessment"); },
        [&] {},
        [&] { type("assessment_picker_search", "roof"); },
        [&] { shot("picker_filtered"); },
        [&] { type("assessment_picker_search", "zinc cladding"); },
        [&] { shot("picker_empty"); },
        [&] { type("assessment_picker_search", "  storm damage \u2014 5 quay "); },
        [&] { press("assessment_picker_asm-10295"); },
        [&] { type("new_report_name", "Storm damage \u2014 5 Quay Street"); },
        [&] { shot("dialog_assessment"); },
        [&] { press("new_report_assessment_chip"); },
        [&] { type("assessment_picker_search", ""); },
        [&] { press("assessment_picker_asm-10003"); },
        [&] { shot("dialog_unnamed"); },
        [&] {
            // The dialog is closed by its own button while the window still shows.
            press("new_report_cancel");
            window.hide();
        },
    };
    // The status is kept in a local so that the session can be ended after the last step and
    // before main returns.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
