#pragma once

// Frames of the file, record, share and e-mail screens until they are built.

#include "vondi_common/widgets/page_frame.h"
#include "app/screens/mailbox/email_settings_tab.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/screens/records/record_item.h"

#include <optional>
#include <string>

namespace quillory {

class PublicRecordScreen : public vondi::PageFrame {
public:
    explicit PublicRecordScreen(std::string shareRef);
};

class PublicReportScreen : public vondi::PageFrame {
public:
    explicit PublicReportScreen(std::string shareRef);
};

// Resolves a signed-in share reference.
class ShareResolverScreen : public vondi::PageFrame {
public:
    explicit ShareResolverScreen(std::string shareRef);
};

class FilePreviewScreen : public vondi::PageFrame {
public:
    FilePreviewScreen(FileViewerItem item, std::string assessmentId);
};

class GlobalFilesScreen : public vondi::PageFrame {
public:
    GlobalFilesScreen();
};

class RecordsScreen : public vondi::PageFrame {
public:
    RecordsScreen();
};

class RecordDetailScreen : public vondi::PageFrame {
public:
    RecordDetailScreen(std::string recordId, std::optional<RecordItem> record, bool returnToFiles);
};

class EmailInboxScreen : public vondi::PageFrame {
public:
    explicit EmailInboxScreen(std::optional<std::string> alias);
};

class EmailSettingsScreen : public vondi::PageFrame {
public:
    explicit EmailSettingsScreen(EmailSettingsTab tab);
};

}  // namespace quillory
