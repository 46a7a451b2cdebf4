#pragma once

// The built-in word-processing viewer, for docx and doc files: the stored
// object downloaded with progress, then shown in the DOCX page view.

#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "engine/ui/view.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct DocxFileViewerInputs {
    std::shared_ptr<const vondi::AssessmentFile> file;
};

class DocxFileViewer : public engine::ui::View<Gtk::Box> {
public:
    DocxFileViewer(engine::Ref ref, DocxFileViewerInputs inputs);
    ~DocxFileViewer() override;

    // Loads again only when the file's id changes.
    void setInputs(DocxFileViewerInputs inputs);

    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    bool hasBytes() const { return bytes_ != nullptr; }
    std::int64_t receivedBytes() const { return transfer_.received; }
    const std::optional<std::int64_t>& totalBytes() const { return transfer_.expected; }

private:
    void onMount() override;
    void startLoad();
    engine::Future<void> loadDocument(std::uint64_t generation);
    void showContent();

    DocxFileViewerInputs inputs_;
    std::shared_ptr<const vondi::Bytes> bytes_;
    bool loading_ = true;
    std::optional<std::string> error_;
    TransferCounts transfer_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* area_ = nullptr;
};

}  // namespace quillory
