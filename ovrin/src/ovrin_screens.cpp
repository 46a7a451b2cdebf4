#include "ovrin/src/ovrin_screens.h"

namespace ovrin {

namespace {

vondi::FrameArguments projectArguments(const std::optional<std::string>& projectId,
                                       const std::optional<std::string>& section) {
    return {{"projectId", vondi::frameText(projectId)}, {"section", vondi::frameText(section)}};
}

}  // namespace

TodaysTasksScreen::TodaysTasksScreen() : PageFrame("TodaysTasksScreen", {}) {}

FinanceTab::FinanceTab(std::optional<std::string> section)
    : PageFrame("FinanceTab", {{"section", vondi::frameText(section)}}) {}

void FinanceTab::setSection(std::optional<std::string> section) {
    setArguments({{"section", vondi::frameText(section)}});
}

ProjectTab::ProjectTab(std::optional<std::string> projectId, std::optional<std::string> section)
    : PageFrame("ProjectTab", projectArguments(projectId, section)) {}

void ProjectTab::setLocation(std::optional<std::string> projectId, std::optional<std::string> section) {
    setArguments(projectArguments(projectId, section));
}

ProjectSettingsScreen::ProjectSettingsScreen(std::string projectId)
    : PageFrame("ProjectSettingsScreen", {{"projectId", projectId}}) {}

UserFilesScreen::UserFilesScreen() : PageFrame("UserFilesScreen", {}) {}

CrmScreen::CrmScreen() : PageFrame("CrmScreen", {}) {}

CalendarScreen::CalendarScreen() : PageFrame("CalendarScreen", {}) {}

IssueDetailScreen::IssueDetailScreen(std::string issueId, std::string projectId)
    : PageFrame("IssueDetailScreen", {{"issueId", issueId}, {"projectId", projectId}}) {}

FilePreviewScreen::FilePreviewScreen(FilePreviewItem item) : PageFrame("FilePreviewScreen", {{"item", item.id}}) {}

LoginScreen::LoginScreen() : PageFrame("LoginScreen", {}) {}

SettingsScreen::SettingsScreen() : PageFrame("SettingsScreen", {}) {}

ProfileScreen::ProfileScreen() : PageFrame("ProfileScreen", {}) {}

}  // namespace ovrin
