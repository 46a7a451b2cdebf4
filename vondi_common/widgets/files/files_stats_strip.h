#pragma once

// The counters above the browser's listing: folders, files, images and the
// total size of what is shown.

#include <gtkmm/box.h>

namespace vondi {

struct FilesData;

class FilesStatsStrip : public Gtk::Box {
public:
    explicit FilesStatsStrip(const FilesData& data);
};

}  // namespace vondi
