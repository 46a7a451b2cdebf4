#pragma once

// What a host hands the file browser besides its data: the features it turns
// on, its handlers, the empty state's texts and further ways to add files.
// Handlers that open dialogs get the browser's widget as their place in the UI.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

struct FilesEntry;
struct FilesEntryAction;
struct FolderItem;

// A further way to add inputs, run with the view it was pressed in.
struct FilesSourceAction {
    std::string label;
    char32_t icon = 0;
    std::function<void(Gtk::Widget& view)> action;
};

// The host sets every flag.
struct FilesCapabilities {
    bool canUpload = false;
    bool canDelete = false;
    bool canShare = false;
    bool showFolders = false;
    bool showSearch = false;
    bool showViewModeToggle = false;
    bool showSort = false;
    bool showInspector = false;
    bool showStats = false;
    bool showProcessingStatus = false;
    // A veto per entry; unset, every entry may be deleted.
    std::function<bool(const FilesEntry&)> canDeleteEntry;
    // On wide layouts with the inspector: false opens the entry on a tap instead of focusing it.
    std::function<bool(const FilesEntry&)> focusesOnTap;
};

// Every handler but onOpen is optional; a control whose handler is unset is not shown.
struct FilesCallbacks {
    // Awaited: the upload action stays busy until it ends.
    std::function<engine::Future<void>(Gtk::Widget& context)> onUpload;
    std::function<void(const std::vector<std::string>& paths)> onDropFiles;
    std::function<void(Gtk::Widget& context, const FilesEntry& entry)> onDelete;
    std::function<void(const FolderItem& folder)> onDeleteFolder;
    std::function<void(Gtk::Widget& context, const AssessmentFilePtr& file)> onShare;
    std::function<void(Gtk::Widget& context, const AssessmentFilePtr& file)> onGenerateSummary;
    std::function<void(Gtk::Widget& context, const AssessmentFilePtr& file)> onEditTags;
    std::function<void(Gtk::Widget& context, const FilesEntry& entry)> onOpen;
    // The entry's context menu; none when empty.
    std::function<std::vector<FilesEntryAction>(const FilesEntry& entry)> entryActions;
    std::function<void(const FolderItem& folder)> onOpenFolder;
    std::function<void()> onBack;
    // 0 is the first breadcrumb level.
    std::function<void(int level)> onBreadcrumbTap;
    std::function<void(const std::vector<FilesEntry>& entries, const std::vector<FolderItem>& folders)> onShareSelection;
    // Awaited: a second refresh does not start until it ends.
    std::function<engine::Future<void>()> onRefresh;
    // Every progress, success and failure text of the browser; hosts show it as a toast.
    std::function<void(const std::string& message, bool isError)> onMessage;
};

struct FilesEmptyStateConfig {
    std::string title;
    std::string message;
    std::string uploadTitle = "Upload files";
    std::string uploadSubtitle = "Drag and drop files here, or click to browse";
    double maxWidth = 720;
    // On every side, on normal widths.
    double padding = 32;
};

}  // namespace vondi
