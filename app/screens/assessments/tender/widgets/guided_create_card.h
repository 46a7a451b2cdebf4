#pragma once

// The guided pane's card before any input exists: the upload surface, the
// other sources of inputs and the documents worth starting with.

#include "vondi_common/widgets/files/file_upload_surface.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

private:
    std::vector<std::unique_ptr<vondi::DocThemeFollow>> follows_;
};

}  // namespace quillory
