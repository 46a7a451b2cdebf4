#pragma once

// The guided pane's card before any input exists: the upload surface, the
// other sources of inputs and the documents worth starting with.

#include "vondi_common/widgets/files/file_upload_surface.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Grid;
}
namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct GuidedCreateCardOptions {
    int inputCount = 0;
    std::function<void()> onUploadFiles;
    std::function<void(const std::vector<std::string>& paths)> onFilesDropped;
    std::vector<vondi::FilesSourceAction> sourceActions;
    std::string uploadHint;
};

class GuidedCreateCard : public Gtk::Box {
public:
    explicit GuidedCreateCard(GuidedCreateCardOptions options);
    ~GuidedCreateCard() override;

    // "1 input", else "<n> inputs" (0 too).
    static std::string inputsChipText(int inputCount);
    // From this body width the upload column and the starting pack sit side by side.
    static constexpr int kSideBySideWidth = 880;

private:
    void arrange(bool sideBySide);
    Gtk::Grid* body_ = nullptr;
    Gtk::Widget* uploadColumn_ = nullptr;
    Gtk::Widget* startingPack_ = nullptr;
    std::optional<bool> sideBySide_;
    std::vector<std::unique_ptr<vondi::DocThemeFollow>> follows_;
};

}  // namespace quillory
