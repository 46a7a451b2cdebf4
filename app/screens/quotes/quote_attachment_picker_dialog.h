#pragma once

// Chooses which of an assessment's images and files go with a quote. Starts
// from the caller's selection and gives the new one on "Apply"; it stores
// nothing itself. Callers outside the quote screens use it too, so this
// header names no other quote-screen type.

#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

// Both lists in the order the ids were first chosen, each id once.
struct QuoteAttachmentSelection {
    std::vector<std::string> fileIds;
    std::vector<std::string> imageIds;
    bool operator==(const QuoteAttachmentSelection&) const = default;
};

class QuoteAttachmentPickerDialog {
public:
    // The selection on "Apply" (ids no longer listed kept); none for the close
    // button, "Cancel" or a tap outside. The given lists are only read.
    static engine::Future<std::optional<QuoteAttachmentSelection>> show(Gtk::Widget& context, engine::Ref ref,
                                                                        std::string assessmentId,
                                                                        const std::vector<std::string>& fileIds,
                                                                        const std::vector<std::string>& imageIds);
};

}  // namespace quillory
