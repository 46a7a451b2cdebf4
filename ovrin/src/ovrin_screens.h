#pragma once

// Frames of the module's screens until they are built.

#include "vondi_common/project_management/models/file_preview_item.h"
#include "vondi_common/widgets/page_frame.h"

#include <optional>
#include <string>

namespace ovrin {

// What the module's file preview opens.
using FilePreviewItem = vondi::FilePreviewItem;

class TodaysTasksScreen : public vondi::PageFrame {
public:
    TodaysTasksScreen();
};

// Reads its section from the location, so one page serves "/finance" and "/finance/:section".
class FinanceTab : public vondi::PageFrame {
public:
    explicit FinanceTab(std::optional<std::string> section);
    void setSection(std::optional<std::string> section);
};

// The project hub; one page serves "/projects" and "/projects/-/:section".
class ProjectTab : public vondi::PageFrame {
public:
    ProjectTab(std::optional<std::string> projectId, std::optional<std::string> section);
    void setLocation(std::optional<std::string> projectId, std::optional<std::string> section);
};

class ProjectSettingsScreen : public vondi::PageFrame {
public:
    explicit ProjectSettingsScreen(std::string projectId);
};

class UserFilesScreen : public vondi::PageFrame {
public:
    UserFilesScreen();
};

class CrmScreen : public vondi::PageFrame {
public:
    CrmScreen();
};

class CalendarScreen : public vondi::PageFrame {
public:
    CalendarScreen();
};

class IssueDetailScreen : public vondi::PageFrame {
public:
    IssueDetailScreen(std::string issueId, std::string projectId);
};

class FilePreviewScreen : public vondi::PageFrame {
public:
    explicit FilePreviewScreen(FilePreviewItem item);
};

// The standalone module's own pages.
class LoginScreen : public vondi::PageFrame {
public:
    LoginScreen();
};

class SettingsScreen : public vondi::PageFrame {
public:
    SettingsScreen();
};

class ProfileScreen : public vondi::PageFrame {
public:
    ProfileScreen();
};

}  // namespace ovrin
