#pragma once

// What the file viewer shows for a file it cannot preview: its kind, name
// and extension, and a download when the host offers one.

#include "app/screens/assessments/tender/widgets/viewers/viewer_file_names.h"
#include "app/screens/files/file_viewer_item.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {


class UnsupportedFileViewer : public Gtk::Box {
public:
    explicit UnsupportedFileViewer(FileViewerItem item, std::function<void()> onDownload = nullptr);

private:
    FileViewerItem item_;
    std::function<void()> onDownload_;
};

}  // namespace quillory
