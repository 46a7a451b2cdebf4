#pragma once

// A stored e-mail message of an assessment, shown from the backend's
// preview: the header card, the body as markdown or plain text, and the
// attachments, which only display. Every text of the message is plain text.

#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct MsgPreview;


struct MsgFileViewerInputs {
    std::string assessmentId;
    std::shared_ptr<const vondi::AssessmentFile> file;
};

class MsgFileViewer : public engine::ui::View<Gtk::Box> {
public:
    MsgFileViewer(engine::Ref ref, MsgFileViewerInputs inputs);
    ~MsgFileViewer() override;

    void setInputs(MsgFileViewerInputs inputs);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    void onMount() override;
    engine::Future<void> loadPreview(std::uint64_t generation);
    void showContent();

    MsgFileViewerInputs inputs_;
    bool loading_ = true;
    std::optional<std::string> error_;
    std::shared_ptr<MsgPreview> preview_;
    std::uint64_t generation_ = 0;
    Gtk::Box* area_ = nullptr;
};

}  // namespace quillory
