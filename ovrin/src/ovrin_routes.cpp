#include "ovrin/src/ovrin_routes.h"

#include "ovrin/src/ovrin_screens.h"

#include <gtkmm/box.h>

#include <memory>

namespace ovrin {

std::string OvrinConfig::resolve(std::string_view path) const {
    // The module's root is the base path itself, not the base path with a trailing slash.
    if (path == "/") return basePath.empty() ? "/" : basePath;
    return basePath + std::string(path);
}

namespace {

template <typename Screen, typename... A>
engine::PageBuilder screenPage(A... arguments) {
    return [=](const engine::PageContext&) -> Gtk::Widget* { return Gtk::manage(new Screen(arguments...)); };
}

std::optional<std::string> sectionOf(const engine::RouteState& state) {
    auto section = state.param("section");
    if (section.empty()) return std::nullopt;
    return section;
}

// One finance page for the bare and the sectioned location.
engine::Route financeRoute(std::string path) {
    return {.path = std::move(path),
            .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                return Gtk::manage(new FinanceTab(sectionOf(context.state)));
            },
            .update = [](Gtk::Widget& page, const engine::RouteState& state) {
                if (auto* tab = dynamic_cast<FinanceTab*>(&page)) tab->setSection(sectionOf(state));
            },
            .pageKey = [](const engine::RouteState&) { return std::string("ovrin_finance_tab"); }};
}

// One project hub page for the bare and the sectioned location.
engine::Route projectHubRoute(std::string path) {
    return {.path = std::move(path),
            .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                return Gtk::manage(new ProjectTab(std::nullopt, sectionOf(context.state)));
            },
            .update = [](Gtk::Widget& page, const engine::RouteState& state) {
                if (auto* tab = dynamic_cast<ProjectTab*>(&page)) tab->setLocation(std::nullopt, sectionOf(state));
            },
            .pageKey = [](const engine::RouteState&) { return std::string("ovrin_project_tab"); }};
}

engine::Route projectRoute(const OvrinConfig& config) {
    engine::Route settings{
        .path = "settings",
        .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
            return Gtk::manage(new ProjectSettingsScreen(context.state.param("projectId")));
        },
        .pageKey = [](const engine::RouteState& state) { return "project_settings_" + state.param("projectId"); }};
    engine::Route section{
        .path = ":section",
        .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
            return Gtk::manage(new ProjectTab(context.state.param("projectId"), sectionOf(context.state)));
        },
        .pageKey = [](const engine::RouteState& state) {
            return "project_tab_" + state.param("projectId") + "_" + state.param("section");
        }};
    return {.path = config.resolve("/projects/:projectId"),
            .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                return Gtk::manage(new ProjectTab(context.state.param("projectId"), std::nullopt));
            },
            .pageKey = [](const engine::RouteState& state) { return "project_tab_" + state.param("projectId"); },
            .routes = {std::move(settings), std::move(section)}};
}

}  // namespace

std::vector<engine::RouteNode> buildOvrinRoutes(const OvrinConfig& config) {
    std::string projects = config.resolve("/projects");
    std::vector<engine::RouteNode> shellRoutes{
        engine::Route{.path = config.resolve("/today"), .builder = screenPage<TodaysTasksScreen>()},
        // Whatever query it came with, my tasks is the project hub scoped to me.
        engine::Route{.path = config.resolve("/my-tasks"),
                      .redirect = [projects](const engine::RouteState&) -> std::optional<std::string> {
                          return projects + "?who=mine";
                      }},
        financeRoute(config.resolve("/finance")),
        financeRoute(config.resolve("/finance/:section")),
        projectHubRoute(projects),
        projectHubRoute(config.resolve("/projects/-/:section")),
        projectRoute(config),
        engine::Route{.path = config.resolve("/files"), .builder = screenPage<UserFilesScreen>()},
        engine::Route{.path = config.resolve("/crm"), .builder = screenPage<CrmScreen>()},
        engine::Route{.path = config.resolve("/calendar"), .builder = screenPage<CalendarScreen>()},
    };
    if (!config.embedded) {
        shellRoutes.emplace_back(engine::Route{.path = config.resolve("/settings"), .builder = screenPage<SettingsScreen>()});
        shellRoutes.emplace_back(engine::Route{.path = config.resolve("/profile"), .builder = screenPage<ProfileScreen>()});
    }
    engine::ShellRoute shell{
        .builder = [](const engine::ShellContext& context) -> Gtk::Widget* {
            auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            frame->set_name("OvrinShell");
            frame->pack_start(context.navigator, Gtk::PACK_EXPAND_WIDGET);
            frame->show();
            return frame;
        },
        .navigatorKey = std::make_shared<engine::NavigatorKey>("ovrin_shell"),
        .routes = std::move(shellRoutes)};
    std::vector<engine::RouteNode> routes;
    if (!config.embedded) routes.emplace_back(engine::Route{.path = "/login", .builder = screenPage<LoginScreen>()});
    routes.emplace_back(std::move(shell));
    return routes;
}

std::vector<engine::RouteNode> buildOvrinDetailRoutes(const OvrinConfig& config) {
    engine::Route issue{
        .path = config.resolve("/projects/:projectId/issues/:issueId"),
        .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
            return Gtk::manage(new IssueDetailScreen(context.state.param("issueId"), context.state.param("projectId")));
        },
        .pageKey = [](const engine::RouteState& state) { return "issue_" + state.param("issueId"); }};
    // Typed, restored or replaced locations carry no item: the project hub shows instead.
    engine::Route preview{.path = config.resolve("/file-preview"),
                          .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
                              if (const auto* item = context.state.extraAs<FilePreviewItem>()) {
                                  return Gtk::manage(new FilePreviewScreen(*item));
                              }
                              return Gtk::manage(new ProjectTab(std::nullopt, std::nullopt));
                          }};
    return {std::move(issue), std::move(preview)};
}

}  // namespace ovrin
