#include "app/screens/records/record_screens.h"

namespace quillory {


PublicRecordScreen::PublicRecordScreen(std::string shareRef) : vondi::PageFrame("PublicRecordScreen", {{"ref", shareRef}}) {}

PublicReportScreen::PublicReportScreen(std::string shareRef) : vondi::PageFrame("PublicReportScreen", {{"ref", shareRef}}) {}

ShareResolverScreen::ShareResolverScreen(std::string shareRef)
    : vondi::PageFrame("ShareResolverScreen", {{"ref", shareRef}}) {}

FilePreviewScreen::FilePreviewScreen(FileViewerItem item, std::string assessmentId)
    : vondi::PageFrame("FilePreviewScreen", {{"item", item.id}, {"assessmentId", assessmentId}}) {}

GlobalFilesScreen::GlobalFilesScreen() : vondi::PageFrame("GlobalFilesScreen", {}) {}

RecordsScreen::RecordsScreen() : vondi::PageFrame("RecordsScreen", {}) {}

RecordDetailScreen::RecordDetailScreen(std::string recordId, std::optional<RecordItem> record, bool returnToFiles)
    : vondi::PageFrame("RecordDetailScreen", {{"recordId", recordId},
                                       {"record", record ? record->id : "none"},
                                       {"returnToFiles", vondi::frameFlag(returnToFiles)}}) {}

EmailInboxScreen::EmailInboxScreen(std::optional<std::string> alias)
    : vondi::PageFrame("EmailInboxScreen", {{"alias", vondi::frameText(alias)}}) {}

EmailSettingsScreen::EmailSettingsScreen(EmailSettingsTab tab)
    : vondi::PageFrame("EmailSettingsScreen", {{"tab", std::string(tab.slug())}}) {}

}  // namespace quillory
