#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/models/assessment_file.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quillory {

DocumentViewer::DocumentViewer(engine::Ref ref, DocumentViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("document_viewer");
    set_hexpand(true);
    set_vexpand(true);
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    content_->set_name("document_viewer_content");
    content_->set_hexpand(true);
    content_->set_vexpand(true);
    pack_start(*content_, true, true);
    pdfController_ = std::make_shared<engine::ui::pdf::PdfViewController>();
    show_all();
}

DocumentViewer::~DocumentViewer() { controllerListener_.cancel(); }

void DocumentViewer::onMount() {
    controllerListener_ = pdfController_->addListener([this] { onControllerChanged(); });
    spawn(loadPdf());
    requestPageOverlays(inputs_.pageIndex + 1);
}

void DocumentViewer::setInputs(DocumentViewerInputs inputs) {
    const bool sameFile = inputs.file && inputs_.file && inputs.file->id == inputs_.file->id;
    const int oldPage = inputs_.pageIndex;
    inputs_ = std::move(inputs);
    if (!sameFile) {
        endFindSimilar();
        spawn(loadPdf());
        requestPageOverlays(inputs_.pageIndex + 1);
        return;
    }
    if (inputs_.pageIndex == oldPage) return;
    endFindSimilar();
    requestPageOverlays(inputs_.pageIndex + 1);
    if (!pdfController_->ready()) return;
    // Page reports of the view during the jump are the jump's own.
    jumpingToPage_ = true;
    pdfController_->jumpToPage(inputs_.pageIndex + 1);
    jumpTimer_.start(std::chrono::milliseconds(500), [this] { jumpingToPage_ = false; });
}

void DocumentViewer::onControllerChanged() {
    if (!pdfController_->ready()) return;
    const double zoom = pdfController_->transform().scale;
    if (std::abs(zoom - zoom_) > 0.01) zoom_ = zoom;
}

void DocumentViewer::requestPageOverlays(int) {}
void DocumentViewer::endFindSimilar() { findSimilar_ = false; }

}  // namespace quillory
