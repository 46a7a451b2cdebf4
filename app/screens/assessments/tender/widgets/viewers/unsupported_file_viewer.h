#pragma once

// What the file viewer shows for a file it cannot preview: its kind, name
// and extension, and a download when the host offers one.

#include "app/screens/files/file_viewer_item.h"

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace quillory {

// The stored object's key (else the name) after its last ".", lower-cased;
// "file" when it holds no ".". A key without one wins over a named extension.
std::string unsupportedFileExtension(const FileViewerItem& item);

class UnsupportedFileViewer : public Gtk::Box {
public:
    explicit UnsupportedFileViewer(FileViewerItem item, std::function<void()> onDownload = nullptr);

private:
    FileViewerItem item_;
    std::function<void()> onDownload_;
};

}  // namespace quillory
