/*
 * Builds the route tree the router is configured with: top-level pages, a shell with one navigator
 * per branch, and the page for an address without a route. Builders turn a route's state (path
 * parameters, query and a typed extra) into widgets, using small readers that treat a missing or
 * wrongly typed extra as absent. An extra is either one record or a RouteExtraMap, and pages that
 * accept both try them in turn. buildAppRoutes puts the list together and passes it last through
 * frameStandIns, which wraps the builders of pages that cover the shell. The tree is made anew on
 * each call, while the navigator keys it refers to stay the same.
 */
#include "app/core/routing/route_table.h"

#include "app/core/app_ui_preferences.h"
#include "app/core/auth/login_screen.h"
#include "app/core/auth/signup_screen.h"
#include "app/core/routing/auth_router.h"
#include "app/core/routing/oauth_callback_page.h"
#include "app/core/routing/route_extras.h"
#include "app/core/routing/sign_in_redirect.h"
#include "app/core/navigation/placeholder_page_chrome.h"
#include "app/core/shell/shell_layout.h"
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/assessment_display.h"
#include "app/screens/assessments/assessment_route_resolver.h"
#include "app/screens/assessments/commercial/supplier_invoice_review_screen.h"
#include "app/screens/assessments/tender_assessment_detail_screen.h"
#include "app/screens/dashboard/dashboard_screens.h"
#include "app/screens/inspections/inspection_screen.h"
#include "app/screens/memory/memory_edit_route.h"
#include "app/screens/inspections/list/inspections_screen.h"
#include "app/screens/mailbox/email_settings_tab.h"
#include "app/screens/properties/property_screens.h"
#include "app/screens/quotes/quote_comparison_screen.h"
#include "app/screens/quotes/customer_quote_detail_screen.h"
#include "app/screens/quotes/quote_request_detail_screen.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/records/record_screens.h"
#include "app/screens/voice_recording/voice_recording_screen.h"
#include "app/screens/reports/report_screens.h"
#include "app/screens/schedule/schedule_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/settings/settings_screens.h"
#include "app/screens/triggers/trigger_settings_tab.h"
#include "app/services/api/report_templates_api.h"
#include "app/services/providers/customer_quote_replies.h"
#include "engine/router/location.h"
#include "engine/router/router_view.h"
#include "app/core/navigation/module_mount.h"
#include "ovrin/src/ovrin_config.h"
#include "ovrin/src/ovrin_routes.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/quote_request.h"
#include "vondi_common/utils/date_time.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <stdexcept>

namespace quillory {

namespace {

// Branch navigators, created once per process so they outlive container switches.
struct BranchKeys {
    // One key for each branch made in shellBranches; a new branch needs a key of its own here. The
    // order of the fields has no effect, as the branches are ordered by the push_back calls there.
    std::shared_ptr<engine::NavigatorKey> dashboard = std::make_shared<engine::NavigatorKey>("dashboard");
    std::shared_ptr<engine::NavigatorKey> ovrin = std::make_shared<engine::NavigatorKey>("ovrin");
    std::shared_ptr<engine::NavigatorKey> contacts = std::make_shared<engine::NavigatorKey>("contacts");
    std::shared_ptr<engine::NavigatorKey> properties = std::make_shared<engine::NavigatorKey>("properties");
    std::shared_ptr<engine::NavigatorKey> files = std::make_shared<engine::NavigatorKey>("files");
    std::shared_ptr<engine::NavigatorKey> records = std::make_shared<engine::NavigatorKey>("records");
    std::shared_ptr<engine::NavigatorKey> inspections = std::make_shared<engine::NavigatorKey>("inspections");
    std::shared_ptr<engine::NavigatorKey> claims = std::make_shared<engine::NavigatorKey>("claims");
    std::shared_ptr<engine::NavigatorKey> schedule = std::make_shared<engine::NavigatorKey>("schedule");
    std::shared_ptr<engine::NavigatorKey> analytics = std::make_shared<engine::NavigatorKey>("analytics");
    std::shared_ptr<engine::NavigatorKey> settings = std::make_shared<engine::NavigatorKey>("settings");
    std::shared_ptr<engine::NavigatorKey> tickets = std::make_shared<engine::NavigatorKey>("tickets");
    std::shared_ptr<engine::NavigatorKey> reports = std::make_shared<engine::NavigatorKey>("reports");
};

// The keys are made on the first call, so nothing depends on the order in which static objects are
// set up. Later calls return the same object, which is how a second router gets the same keys.
const BranchKeys& branchKeys() {
    static const BranchKeys keys;
    return keys;
}

// Adapts a function of the route state alone to a PageBuilder. The function returns a plain new
// widget and Gtk::manage is added here, so the container it is put in owns it. A widget that is
// managed already, such as the one from centredText, may be returned too: the second call changes
// nothing. Pages that need context.ref are written out as full builders instead.
template <typename Build>
engine::PageBuilder page(Build build) {
    return [build = std::move(build)](const engine::PageContext& context) -> Gtk::Widget* {
        return Gtk::manage(build(context.state));
    };
}

// For screens that read nothing from the route: parameters, query and extra are ignored, and a new
// Screen is made on each call.
template <typename Screen>
engine::PageBuilder plainPage() {
    return [](const engine::PageContext&) -> Gtk::Widget* { return Gtk::manage(new Screen()); };
}

// The message shown in place of a page that has nothing to show. The text is taken as plain text,
// not markup, so it needs no escaping.
Gtk::Widget* centredText(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name("route-message");
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    // GTK 3 widgets start hidden, so without this the page would stay blank unless a parent showed
    // its children.
    label->show();
    return label;
}

// Null when the extra is absent or is a single record and not a map, so callers test the result
// before they look up a key.
const RouteExtraMap* extraMap(const engine::RouteState& state) { return state.extraAs<RouteExtraMap>(); }

// Records travel as shared pointers; a null pointer counts as absent.
template <typename Ptr>
Ptr extraRecord(const engine::RouteState& state) {
    // Here the extra is the pointer itself, not a map that holds it; a route given a map gets null
    // from this reader and needs mapRecord.
    if (const auto* value = state.extraAs<Ptr>()) return *value;
    return nullptr;
}

// Like extraRecord, for one key of the extra map. std::any_cast matches the stored type exactly,
// so a shared_ptr<T> is not found when shared_ptr<const T> is asked for; such an entry reads as
// absent and raises no error.
template <typename Ptr>
Ptr mapRecord(const engine::RouteState& state, const std::string& key) {
    const auto* map = extraMap(state);
    if (!map) return nullptr;
    if (const auto* value = extraMapValue<Ptr>(*map, key)) return *value;
    return nullptr;
}

// A value record from the extra map, as itself or behind a shared pointer.
template <typename T>
std::shared_ptr<const T> mapValue(const engine::RouteState& state, const std::string& key) {
    const auto* map = extraMap(state);
    if (!map) return nullptr;
    // To std::any these three forms are unrelated types, so each is tried by name. A record stored
    // by value is copied into a new shared object; the two pointer forms share the object the
    // sender holds.
    if (const auto* value = extraMapValue<T>(*map, key)) return std::make_shared<const T>(*value);
    if (const auto* value = extraMapValue<std::shared_ptr<const T>>(*map, key)) return *value;
    if (const auto* value = extraMapValue<std::shared_ptr<T>>(*map, key)) return *value;
    return nullptr;
}

// False without a map, without the key, or when the value is not a bool: an int 1 stored under the
// key reads as false.
bool mapFlag(const engine::RouteState& state, const std::string& key) {
    const auto* map = extraMap(state);
    if (!map) return false;
    const auto* value = extraMapValue<bool>(*map, key);
    return value && *value;
}

// The value must be stored as std::string. A string literal put straight into a std::any is kept
// as const char*, does not match, and reads as empty.
std::string mapText(const engine::RouteState& state, const std::string& key) {
    const auto* map = extraMap(state);
    if (!map) return {};
    const auto* value = extraMapValue<std::string>(*map, key);
    return value ? *value : std::string{};
}

// For screens that take a plain string. A parameter that is missing and one that is present but
// empty can no longer be told apart afterwards.
std::string queryOrEmpty(const engine::RouteState& state, const std::string& name) {
    return state.query(name).value_or("");
}

// The assessment pages: the extra decides the screen, else the id is resolved.
Gtk::Widget* assessmentPage(const engine::PageContext& context, bool tenderRoute) {
    // New screens are returned here without Gtk::manage; the two route builders that call this add
    // it.
    const engine::RouteState& state = context.state;
    vondi::AssessmentPtr assessment = extraRecord<vondi::AssessmentPtr>(state);
    bool isSnapshot = false;
    // The map is looked at when the extra is not the assessment itself. A bare record therefore
    // opens with isSnapshot false, as the flag can travel only in the map. The flag is kept even
    // if the map holds no assessment, and then goes to the resolver.
    if (!assessment && extraMap(state)) {
        assessment = mapRecord<vondi::AssessmentPtr>(state, "assessment");
        isSnapshot = mapFlag(state, "isSnapshot");
    }
    auto chatIntent = AssessmentChatIntent::fromQueryParameters(state.queryParameters);
    if (assessment) {
        // The tender route forces the tender screen whatever the category is. On the general route
        // the category decides, so a record for which opensTenderScreen is true gets the same
        // screen under "/assessments/:id" as under "/assessments/tender/:id".
        if (tenderRoute || opensTenderScreen(assessment->category)) {
            return new TenderAssessmentDetailScreen(context.ref, assessment, isSnapshot, chatIntent);
        }
        return new AssessmentDetailScreen(context.ref, assessment, isSnapshot, chatIntent);
    }
    auto id = state.param("id");
    // The resolver opens tender screens through this builder, so it has to be set before a
    // resolver is made. The lambda captures nothing, so setting it again on a later visit replaces
    // it with an equal one. From here on the two routes differ only in the text of the log line.
    AssessmentRouteResolver::setTenderScreenBuilder(
        [](engine::Ref ref, vondi::AssessmentPtr record, bool snapshot, std::optional<AssessmentChatIntent> intent) {
            return new TenderAssessmentDetailScreen(std::move(ref), std::move(record), snapshot, std::move(intent));
        });
    // No record came with the navigation, as when an address is opened directly, so the id from
    // the path is handed to the resolver to work from.
    if (!id.empty()) return new AssessmentRouteResolver(context.ref, id, isSnapshot, chatIntent);
    vondi::logWarning(tenderRoute
                          ? "[Router] /assessments/tender/:id — NO assessment in extra and no id param; cannot load"
                          : "[Router] /assessments/:id — NO assessment in extra and no id param; cannot load");
    return centredText("Assessment not found");
}

// Pages below "/assessments/:id". Their paths are relative and the parent's parameter stays
// readable: "/assessments/7/quotes/3/comparison" gives id "7" and quoteRequestId "3". The tender
// route does not get these children.
std::vector<engine::RouteNode> assessmentChildren() {
    // Made before the quote route because it is moved into that route's children; it is not part
    // of the list returned below.
    engine::Route comparison{.path = "comparison", .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                                 const engine::RouteState& s = context.state;
                                 return Gtk::manage(new QuoteComparisonScreen(
                                     context.ref, s.param("id"), s.param("quoteRequestId"),
                                     mapRecord<vondi::AssessmentPtr>(s, "assessment")));
                             }};
    engine::Route quote{.path = "quotes/:quoteRequestId",
                        .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                            const engine::RouteState& s = context.state;
                            // Both ids come from the path and are there for an address opened
                            // without an extra; the assessment and the summary are then null.
                            return Gtk::manage(new QuoteRequestDetailScreen(
                                context.ref, s.param("id"), s.param("quoteRequestId"),
                                mapRecord<vondi::AssessmentPtr>(s, "assessment"),
                                mapValue<vondi::QuoteRequestSummary>(s, "summary")));
                        },
                        .routes = {std::move(comparison)}};
    // The extra is expected to be the report pointer itself, unlike the quote pages beside it,
    // which read a map.
    engine::Route report{.path = "reports/:reportId", .builder = page([](const engine::RouteState& s) {
                             return new ReportDetailScreen(s.param("reportId"), extraRecord<vondi::ReportPtr>(s));
                         })};
    engine::Route invoice{.path = "supplier-invoices/:invoiceId",
                          .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                              const engine::RouteState& s = context.state;
                              return Gtk::manage(
                                  new SupplierInvoiceReviewScreen(context.ref, s.param("id"), s.param("invoiceId")));
                          }};
    // The key "summary" is also used by the quote request page, but with another type. The exact
    // match on the stored type keeps them apart: a QuoteRequestSummary sent here reads as absent.
    engine::Route customerQuote{.path = "customer-quotes/:customerQuoteId",
                                .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                                    const engine::RouteState& s = context.state;
                                    return Gtk::manage(new CustomerQuoteDetailScreen(
                                        context.ref, s.param("id"), s.param("customerQuoteId"),
                                        mapValue<CustomerQuoteSummary>(s, "summary")));
                                }};
    return {std::move(quote), std::move(report), std::move(invoice), std::move(customerQuote)};
}

// The address holds nothing that names a file, so the item has to come in the extra, alone or
// under "item" in a map. Only the map form can add an assessment id; the bare form passes an empty
// one. Opened with neither, the page shows the message.
Gtk::Widget* filePreviewPage(const engine::RouteState& state) {
    if (const auto* item = state.extraAs<FileViewerItem>()) return new FilePreviewScreen(*item, "");
    if (const auto* map = extraMap(state)) {
        if (const auto* item = extraMapValue<FileViewerItem>(*map, "item")) {
            return new FilePreviewScreen(*item, mapText(state, "assessmentId"));
        }
    }
    return centredText("File preview not available");
}

// The prefix picks the screen: "recordpub_x1" opens the record and "reportpub_x1" the report, each
// given the whole text, prefix included. Any other value, also one whose prefix differs in case,
// goes to the resolver screen.
Gtk::Widget* sharePage(const engine::RouteState& state) {
    auto ref = state.param("ref");
    if (ref.starts_with("recordpub_")) return new PublicRecordScreen(ref);
    if (ref.starts_with("reportpub_")) return new PublicReportScreen(ref);
    return new ShareResolverScreen(ref);
}

// A contact sent as the extra is copied. Without one, "/contacts/42/rates" still gets a contact to
// work with: a placeholder with id "42" and the name "Contact".
vondi::Contact contactOf(const engine::RouteState& state) {
    if (const auto* contact = state.extraAs<vondi::Contact>()) return *contact;
    auto id = state.param("contactId");
    return placeholderContact(id.empty() ? std::nullopt : std::optional<std::string>(id));
}

// The record may be the extra itself or stand under "record" in a map. With neither it stays
// empty, and the screen has the id from the path to go by.
Gtk::Widget* recordDetailPage(const engine::RouteState& state) {
    std::optional<RecordItem> record;
    if (const auto* item = state.extraAs<RecordItem>()) record = *item;
    bool returnToFiles = false;
    if (const auto* map = extraMap(state)) {
        if (const auto* item = extraMapValue<RecordItem>(*map, "record")) record = *item;
        returnToFiles = mapFlag(state, "returnToFiles");
    }
    // The query can set the flag as well, for an address that carries no extra. It can turn the
    // flag on but not off: "returnToFiles" false in the map together with "?from=files" gives
    // true. A missing "from" is an empty optional and compares unequal.
    if (!returnToFiles) returnToFiles = state.query("from") == std::optional<std::string>("files");
    return new RecordDetailScreen(state.param("recordId"), std::move(record), returnToFiles);
}

// Made anew for each location, query included: the selection is read from the route only here.
Gtk::Widget* settingsPage(const engine::PageContext& context) {
    // "tab" and "sub" are passed on as optionals, so the screen can tell a missing parameter from
    // an empty one. Onboarding is on for the exact value "1"; "?onboarding=true" leaves it off.
    const engine::RouteState& state = context.state;
    return Gtk::manage(
        new SettingsScreen(context.ref, state.query("tab"), state.query("sub"), state.query("onboarding") == "1"));
}

// Passes the whole address, not just the path, because "/settings" and "/reports" are redirected
// or left alone depending on their query.
engine::Redirect legacyTemplatesRedirect() {
    return [](const engine::RouteState& state) { return reportTemplatesLegacyRedirect(state.uri); };
}

// Reports and templates are one page: a switch between them updates it in place.
engine::Route reportsHubRoute(std::string path, ReportsHubView view, std::vector<engine::RouteNode> children) {
    // The page key is the same for both views, so the router sees one page and calls update where
    // it would otherwise build another; different keys would lose that. Only the reports view gets
    // the legacy redirect, which takes "/reports?view=templates" to the templates route.
    return {.path = std::move(path),
            .builder = [view](const engine::PageContext&) -> Gtk::Widget* {
                return Gtk::manage(new GlobalReportsScreen(view));
            },
            .update = [view](Gtk::Widget& widget, const engine::RouteState&) {
                // The router hands over a plain widget. If it is not the hub screen itself, the
                // cast gives null and the view stays as it is.
                if (auto* hub = dynamic_cast<GlobalReportsScreen*>(&widget)) hub->setView(view);
            },
            .pageKey = [](const engine::RouteState&) { return std::string("reports_hub"); },
            .redirect = view == ReportsHubView::reports ? legacyTemplatesRedirect() : engine::Redirect{},
            .routes = std::move(children)};
}

// Callers that leave out initialLocation pass an empty one; the ovrin and reports branches name
// theirs.
engine::ShellBranch branch(std::shared_ptr<engine::NavigatorKey> key, std::vector<engine::RouteNode> routes,
                           std::string initialLocation = {}) {
    return {.routes = std::move(routes), .navigatorKey = std::move(key), .initialLocation = std::move(initialLocation)};
}

// The branches of the shell, with the pages shown inside it. A route whose parentNavigator is root
// belongs to a branch by its path but opens on the window's navigator and covers the shell;
// frameStandIns relies on the same field to find such pages.
std::vector<engine::ShellBranch> shellBranches() {
    const auto& keys = branchKeys();
    const auto& root = rootNavigatorKey;
    std::vector<engine::ShellBranch> branches;

    branches.push_back(branch(keys.dashboard,
                              {engine::Route{.path = "/dashboard",
                                             .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                                                 return Gtk::manage(new DashboardScreen(context.ref));
                                             }}}));

    // The routes come from the ovrin module, so the start location named here has to remain one
    // that module serves. Its detail pages are not in this branch but are added at the top level
    // in buildAppRoutes.
    branches.push_back(branch(keys.ovrin, ovrin::buildOvrinRoutes(ovrinConfig()), "/ovrin/projects"));

    // Both children need a further segment after the id: "/contacts/42/rates" has a page here,
    // "/contacts/42" has none.
    branches.push_back(branch(
        keys.contacts,
        {engine::Route{.path = "/contacts",
                       .builder = plainPage<GlobalContactsScreen>(),
                       .routes = {engine::Route{.path = ":contactId/quote-history",
                                                .builder = page([](const engine::RouteState& s) {
                                                    return new ContactQuoteHistoryScreen(contactOf(s));
                                                })},
                                  engine::Route{.path = ":contactId/rates",
                                                .builder = page([](const engine::RouteState& s) {
                                                    return new ContactSupplierRatesScreen(contactOf(s));
                                                })}}}}));

    branches.push_back(branch(
        keys.properties,
        {engine::Route{.path = "/properties",
                       .builder = plainPage<PropertiesScreen>(),
                       .routes = {engine::Route{.path = ":propertyId",
                                                .builder = page([](const engine::RouteState& s) -> Gtk::Widget* {
                                                    // The detail screen is made from the record alone
                                                    // and ":propertyId" is not read. Without a record in
                                                    // the extra the list is shown at the detail address.
                                                    // The lambda names its return type because the two
                                                    // screens are different classes.
                                                    auto property = extraRecord<vondi::PropertyPtr>(s);
                                                    if (!property) return new PropertiesScreen();
                                                    return new PropertyDetailScreen(property);
                                                })}}}}));

    branches.push_back(branch(keys.files, {engine::Route{.path = "/files", .builder = plainPage<GlobalFilesScreen>()}}));

    branches.push_back(branch(
        keys.records, {engine::Route{.path = "/records",
                                     .builder = plainPage<RecordsScreen>(),
                                     .routes = {engine::Route{.path = ":recordId", .builder = page(recordDetailPage)}}}}));

    // The list sits inside the shell, but a single inspection covers it, unlike a record, which
    // opens within its branch. inspectionRoutePage is used directly as the builder, without
    // page().
    branches.push_back(branch(
        keys.inspections,
        {engine::Route{.path = "/inspections",
                       .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                           return Gtk::manage(new InspectionsScreen(context.ref));
                       },
                       .routes = {engine::Route{.path = ":recordId",
                                                .builder = inspectionRoutePage,
                                                .parentNavigator = root}}}}));

    branches.push_back(branch(
        keys.claims, {engine::Route{.path = "/claims",
                                    .builder = plainPage<ClaimsScreen>(),
                                    .routes = {engine::Route{.path = ":eventId",
                                                             .builder = page([](const engine::RouteState& s) {
                                                                 // The event comes from the extra alone; ":eventId"
                                                                 // is not read, and the screen is given a null
                                                                 // pointer when no event was sent.
                                                                 return new EventDetailScreen(
                                                                     extraRecord<vondi::EventPtr>(s));
                                                             })}}}}));

    // This lambda names no return type, so the cast is what makes it return Gtk::Widget* and not a
    // pointer to the screen class.
    branches.push_back(branch(keys.schedule, {engine::Route{.path = "/schedule", .builder = [](const engine::PageContext& context) {
                                                               return static_cast<Gtk::Widget*>(
                                                                   Gtk::manage(new ScheduleScreen(context.ref)));
                                                           }}}));
    branches.push_back(
        branch(keys.analytics, {engine::Route{.path = "/analytics", .builder = plainPage<AnalyticsScreen>()}}));

    // Becomes "/settings/email/preferences". It covers the shell, while its parent, the inbox,
    // stays in the settings branch. It is made first because it is moved into that parent below.
    engine::Route emailPreferences{.path = "preferences",
                                   .builder = page([](const engine::RouteState& s) {
                                       return new EmailSettingsScreen(EmailSettingsTab::fromSlug(s.query("tab")));
                                   }),
                                   .parentNavigator = root};
    // The redirect looks at the full path, so it does not disturb the pages below:
    // "/settings/email?tab=Templates" stays where it is, since its path is not "/settings". The
    // child "templates" has no builder and needs none, as its path is redirected whatever the
    // query says.
    engine::Route settings{
        .path = "/settings",
        .builder = settingsPage,
        .redirect = legacyTemplatesRedirect(),
        .routes = {engine::Route{.path = "templates", .redirect = legacyTemplatesRedirect()},
                   engine::Route{.path = "triggers",
                                 .builder = page([](const engine::RouteState& s) {
                                     // Without "?assessment=" the screen gets an empty string for
                                     // the id, whereas a missing "tab" reaches fromSlug as an
                                     // empty optional.
                                     return new TriggersSettingsScreen(queryOrEmpty(s, "assessment"),
                                                                       TriggerSettingsTab::fromSlug(s.query("tab")));
                                 }),
                                 .parentNavigator = root},
                   engine::Route{.path = "policies/:policyId", .builder = page([](const engine::RouteState& s) {
                                     return new PolicyDetailScreen(s.param("policyId"));
                                 })},
                   engine::Route{.path = "email",
                                 .builder = page([](const engine::RouteState& s) {
                                     return new EmailInboxScreen(s.query("alias"));
                                 }),
                                 .routes = {std::move(emailPreferences)}}}};
    // The profile page is a route beside "/settings", not one of its children, so it does not take
    // part in that route's redirect.
    branches.push_back(branch(keys.settings, {engine::Route{.path = "/settings/profile", .builder = plainPage<ProfileScreen>()},
                                              std::move(settings)}));

    branches.push_back(branch(keys.tickets, {engine::Route{.path = "/tickets", .builder = plainPage<TicketsScreen>()}}));

    engine::Route templatePreview{.path = ":templateId",
                                  .builder = page([](const engine::RouteState& s) {
                                      // The template is sent by value and copied into a shared
                                      // object. For an address opened without one the pointer
                                      // stays null and the screen has just the id.
                                      std::shared_ptr<const ReportTemplate> reportTemplate;
                                      if (const auto* t = s.extraAs<ReportTemplate>()) {
                                          reportTemplate = std::make_shared<const ReportTemplate>(*t);
                                      }
                                      return new ReportTemplatePreviewScreen(s.param("templateId"), reportTemplate);
                                  }),
                                  .parentNavigator = root};
    // The same screen as "reports/:reportId" below an assessment, but shown inside the shell, as
    // it names no other navigator.
    engine::Route reportDetail{.path = ":reportId", .builder = page([](const engine::RouteState& s) {
                                   return new ReportDetailScreen(s.param("reportId"), extraRecord<vondi::ReportPtr>(s));
                               })};
    // "/reports/templates" would also fit the ":reportId" child of "/reports", with "templates"
    // taken as the id, so the order of these two matters wherever routes are tried in turn. Since
    // the first route is not the hub's main view, the branch names "/reports" as its start.
    branches.push_back(branch(keys.reports,
                              {reportsHubRoute("/reports/templates", ReportsHubView::templates, {std::move(templatePreview)}),
                               reportsHubRoute("/reports", ReportsHubView::reports, {std::move(reportDetail)})},
                              "/reports"));
    return branches;
}

// Stand-ins of screens not built yet that cover the shell keep its way out: the side
// navigation and a back arrow (shared pages, public, only the back arrow).
engine::PageBuilder framedStandIn(engine::PageBuilder builder) {
    // Finished pages above the shell pass through here too; what is put around a widget is decided
    // in withPlaceholderChrome. The original builder is kept in the new one and runs first, on
    // each build.
    return [builder = std::move(builder)](const engine::PageContext& context) -> Gtk::Widget* {
        const std::string& location = context.state.uri;
        // The closing slash in "/s/" matters: "/s/abc" loses the side navigation, while "/signup"
        // and "/settings/triggers" also begin with "/s" and keep it.
        return withPlaceholderChrome(context.ref, builder(context),
                                     {.location = location, .withNavigation = !location.starts_with("/s/")});
    };
}

// Returns a copy of the tree in which the builders of pages above the shell are wrapped; the nodes
// passed in are not changed. aboveShell tells whether this level already lies above it: true for
// the top-level list, false again inside a shell.
std::vector<engine::RouteNode> frameStandIns(const std::vector<engine::RouteNode>& nodes, bool aboveShell) {
    std::vector<engine::RouteNode> framed;
    for (const engine::RouteNode& node : nodes) {
        if (const engine::Route* route = node.route()) {
            engine::Route copy = *route;
            // Once a route is above the shell, so is what lies below it. The children of
            // "/assessments/:id" name no navigator but are wrapped through their parent, while in
            // the settings branch "email" is not wrapped and its child "preferences" is.
            const bool above = aboveShell || copy.parentNavigator == rootNavigatorKey;
            // Routes that just redirect, such as "/", have no builder. Wrapping the empty one
            // would make them look as if they had a page.
            if (above && copy.builder) copy.builder = framedStandIn(std::move(copy.builder));
            copy.routes = frameStandIns(copy.routes, above);
            framed.emplace_back(std::move(copy));
        } else if (const engine::StatefulShellRoute* stateful = node.statefulShell()) {
            engine::StatefulShellRoute copy = *stateful;
            // Pages of a branch are drawn within the shell, which has the navigation already, so
            // the count starts again from false and only routes on the root navigator are wrapped.
            for (engine::ShellBranch& branch : copy.branches) branch.routes = frameStandIns(branch.routes, false);
            framed.emplace_back(std::move(copy));
        } else if (const engine::ShellRoute* shell = node.shell()) {
            engine::ShellRoute copy = *shell;
            copy.routes = frameStandIns(copy.routes, false);
            framed.emplace_back(std::move(copy));
        } else {
            // A node of another kind is passed on as it is, with whatever it holds.
            framed.push_back(node);
        }
    }
    return framed;
}

// Redirects whatever the state is, and drops the query: "/assessments?x=1" goes to plain
// "/dashboard". The target must not lead back to the same route, or the router runs into its
// redirectLimit.
engine::Redirect redirectTo(std::string location) {
    return [location = std::move(location)](const engine::RouteState&) -> std::optional<std::string> { return location; };
}

}  // namespace

// A contact to show when just an id, or not even that, is known; a missing id becomes an empty
// string. Stage and status are fixed fill-ins and say nothing about the real contact. updatedAt is
// the time of the call, so two placeholders for one id can differ.
vondi::Contact placeholderContact(const std::optional<std::string>& contactId) {
    vondi::Contact contact(contactId.value_or(""), "Contact");
    contact.stage = vondi::ContactStage::lead;
    contact.status = vondi::ContactStatus::newStatus;
    contact.doNotContact = false;
    contact.updatedAt = vondi::DateTime::now();
    return contact;
}

std::vector<engine::RouteNode> buildAppRoutes() {
    const auto& root = rootNavigatorKey;
    // "/assessments/tender/7" also begins like "/assessments/:id" with "tender" as the id, but
    // that leaves "7", and the children there need a fixed word followed by an id. So the path
    // fits only the tender route, though it is listed later.
    std::vector<engine::RouteNode> routes{
        engine::Route{.path = "/", .redirect = redirectTo("/dashboard")},
        engine::Route{.path = "/auth/callback",
                      .builder = [](const engine::PageContext& context) { return buildOAuthCallbackPage(context); }},
        engine::Route{.path = "/login",
                      .builder = [](const engine::PageContext& context) {
                          // The deep link is read from the login page's own address, so it travels
                          // in the URI and does not depend on an extra.
                          return makeLoginScreen(context.ref, readPendingDeepLink(context.state.uri));
                      }},
        engine::Route{.path = "/signup",
                      .builder = [](const engine::PageContext& context) { return makeSignupScreen(context.ref); }},
        engine::Route{.path = "/voice-recording",
                      .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                          return Gtk::manage(new VoiceRecordingScreen(context.ref));
                      }},
        engine::Route{.path = "/s/:ref", .builder = page(sharePage)},
        engine::Route{.path = "/assessments", .redirect = redirectTo("/dashboard")},
        engine::Route{.path = "/file-preview", .builder = page(filePreviewPage)},
        memoryEditRoute(),
        engine::Route{.path = "/custom-prompts", .builder = plainPage<CustomPromptsScreen>()},
        engine::Route{.path = "/assessments/:id",
                      .builder = [](const engine::PageContext& c) { return Gtk::manage(assessmentPage(c, false)); },
                      .routes = assessmentChildren()},
        engine::Route{.path = "/assessments/tender/:id",
                      .builder = [](const engine::PageContext& c) { return Gtk::manage(assessmentPage(c, true)); }},
    };
    // These stand beside the shell, not in the ovrin branch, so they cover it and are wrapped like
    // the other top-level pages.
    for (auto& detail : ovrin::buildOvrinDetailRoutes(ovrinConfig())) routes.push_back(std::move(detail));
    routes.emplace_back(engine::StatefulShellRoute{
        .builder = [](const engine::ShellContext& context) -> Gtk::Widget* {
            return Gtk::manage(new ShellLayout(context.navigator));
        },
        .branches = shellBranches()});
    // Kept out of the tickets branch, so a ticket covers the shell and does not have the ticket
    // list as its parent route.
    routes.emplace_back(engine::Route{.path = "/tickets/:ticketId",
                                      .builder = page([](const engine::RouteState& s) {
                                          return new TicketDetailScreen(s.param("ticketId"));
                                      }),
                                      .parentNavigator = root});
    // Has to come last: a route added to the list after this call would not be wrapped.
    return frameStandIns(routes, true);
}

// Used as the router's error page and not part of the tree, so frameStandIns does not reach it;
// the button is the way out it offers.
Gtk::Widget* buildNotFoundPage(const engine::PageContext& context) {
    std::string path;
    try {
        // Shows the path without its query: "/nope?x=1" is reported as "/nope". An address that
        // cannot be parsed, which may be why this page is shown, appears in full.
        path = engine::Location::parse(context.state.uri).path;
    } catch (const std::invalid_argument&) {
        path = context.state.uri;
    }
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("not-found-page");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* code = Gtk::manage(new Gtk::Label());
    code->set_name("not-found-code");
    code->set_markup("<span size=\"48pt\" weight=\"bold\">404</span>");
    auto* message = Gtk::manage(new Gtk::Label());
    message->set_name("not-found-message");
    // The path comes from the address and is put into markup, so it must be escaped: a bare "&" or
    // "<" in it would make the markup invalid.
    message->set_markup("<span size=\"16pt\">" + Glib::Markup::escape_text("Page not found: " + path) + "</span>");
    message->set_margin_top(16);
    auto* button = Gtk::manage(new Gtk::Button("Go to Dashboard"));
    button->set_name("not-found-dashboard");
    button->get_style_context()->add_class("suggested-action");
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_margin_top(24);
    button->signal_clicked().connect([button] {
        // The router is looked up on the click because the button is not yet placed in a window
        // while the page is being built. The handler belongs to the button's own signal, so the
        // captured pointer is valid when it runs.
        if (auto router = engine::routerOf(*button)) router->go("/dashboard");
    });
    column->pack_start(*code, Gtk::PACK_SHRINK);
    column->pack_start(*message, Gtk::PACK_SHRINK);
    column->pack_start(*button, Gtk::PACK_SHRINK);
    column->show_all();
    return column;
}

}  // namespace quillory
