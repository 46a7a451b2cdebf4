#pragma once

// The header bar on top of every file viewer: the type glyph (a tap copies
// the file's id), the title from 640 px of width, an optional badge and the
// viewer's own actions in a row that scrolls when narrow.

#include "engine/async/subscription.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class EventBox;
class Label;
class ScrolledWindow;
}

namespace engine {
class TaskScope;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct FileViewerToolbarFields {
    std::string fileUid;
    std::optional<std::string> fileName{};
    std::string fallbackTitle;
    vondi::SupportedFileType fileType = vondi::SupportedFileType::unsupported;
    std::optional<std::string> badge{};
    // Managed widgets, placed in order at the end of the bar.
    std::optional<std::vector<Gtk::Widget*>> actions{};
};

class FileViewerToolbar : public Gtk::Box {
public:
    // Below this width the title is left out.
    static constexpr int kTitleMinWidth = 640;

    explicit FileViewerToolbar(FileViewerToolbarFields fields);
    ~FileViewerToolbar() override;

    const FileViewerToolbarFields& fields() const { return fields_; }
    bool titleShown() const;
    // A renamed file keeps its bar, and a press in flight on it.
    void setFileName(std::optional<std::string> fileName);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_hierarchy_changed(Gtk::Widget* previous) override;

private:
    void copyUid();
    void applyTheme(const vondi::AppThemeData& theme);

    FileViewerToolbarFields fields_;
    Gtk::EventBox* glyph_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* badge_ = nullptr;
    Gtk::ScrolledWindow* actions_ = nullptr;
    sigc::connection pendingTitle_;
    std::unique_ptr<engine::TaskScope> tasks_;
    engine::Subscription themeListening_;
    // The colours the bar was last given.
    std::array<vondi::Argb, 5> look_{};
};

}  // namespace quillory
