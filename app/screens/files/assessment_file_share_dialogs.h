#pragma once

// The share dialogs of assessment files: the one share dialog with only its
// people panel, for one file or for a selection whose every change reaches
// each selected file.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// onChanged runs after every change the server took, never after a failed one.
class AssessmentFileShareDialog {
public:
    // Completes when the dialog closes.
    static engine::Future<void> show(Gtk::Widget& context, bool mayManage, vondi::AssessmentFilePtr file,
                                     std::function<void()> onChanged = {});
};

class AssessmentFileBatchShareDialog {
public:
    // Completes when the dialog closes.
    static engine::Future<void> show(Gtk::Widget& context, bool mayManage, std::vector<vondi::AssessmentFilePtr> files,
                                     std::function<void()> onChanged = {});
};

}  // namespace quillory
