#pragma once

// One page of a PDF drawing of an assessment file, where quantities are
// measured. The host owns the page index: the viewer asks for another page
// through onPageChanged and follows the index it is given.

#include "app/screens/assessments/tender/widgets/pdf_rendering_scale.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Gtk {
class Label;
class Overlay;
class Widget;
}

namespace vondi {
class AssessmentFile;
}

namespace engine::ui::pdf {
class Document;
class DocumentRef;
class PdfPageView;
class PdfViewController;
}

namespace quillory {

struct DocumentViewerInputs {
    std::string assessmentId;
    std::shared_ptr<const vondi::AssessmentFile> file;
    int pageIndex = 0;  // 0-based
    std::function<void(int pageIndex)> onPageChanged;
    bool followsNavigation = true;
    std::optional<std::string> focusAnnotationId;
};

// Physical page size in millimetres.
struct PageSizeMM {
    double width = 0;
    double height = 0;
    bool operator==(const PageSizeMM&) const = default;
};

class DocumentViewer : public engine::ui::View<Gtk::Box> {
public:
    DocumentViewer(engine::Ref ref, DocumentViewerInputs inputs);
    ~DocumentViewer() override;

    // The host rebuilt the viewer with new inputs.
    void setInputs(DocumentViewerInputs inputs);

    // For the owner's tests and the later concerns of the viewer.
    bool loading() const { return loading_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    int pageCount() const { return pageCount_; }
    const std::map<int, PageSizeMM>& pageSizesMM() const { return pageSizesMM_; }
    const std::shared_ptr<engine::ui::pdf::DocumentRef>& documentRef() const { return documentRef_; }
    bool rangeRetryDone() const { return rangeRetryDone_; }
    double zoom() const { return zoom_; }
    engine::ui::pdf::PdfViewController& pdfController() { return *pdfController_; }

private:
    void onMount() override;

    // Document loading (document_viewer_loading.cpp).
    engine::Future<void> loadPdf();
    engine::Future<void> retryPdf();
    void buildDocumentContent();
    Gtk::Widget* buildPageView();
    Gtk::Widget* buildErrorView(const std::string& title, const std::optional<std::string>& detail, const char* name);
    void showProgress(std::int64_t received, std::optional<std::int64_t> total);
    void onViewReady(const std::shared_ptr<engine::ui::pdf::Document>& document);
    void onViewPageChanged(std::optional<int> pageNumber);
    void onViewSizeChanged();
    void onRenderingFailure(const std::string& error, const std::string& stackText);
    void onRenderingRecovered();

    // Concerns that later work fills; they do nothing yet.
    void requestPageOverlays(int pageNumber);
    void endFindSimilar();
    void onControllerChanged();

    DocumentViewerInputs inputs_;

    double zoom_ = 1.0;
    std::shared_ptr<engine::ui::pdf::PdfViewController> pdfController_;
    std::shared_ptr<engine::ui::pdf::DocumentRef> documentRef_;
    std::map<int, PageSizeMM> pageSizesMM_;
    bool rangeRetryDone_ = false;
    int pageCount_ = 0;
    bool loading_ = true;
    std::optional<std::string> loadError_;
    bool jumpingToPage_ = false;
    std::map<int, std::optional<std::string>> pageOverlays_;  // page -> saved-marks record id, filled by the saved-marks loader
    std::map<int, engine::Future<void>> overlayLoads_;
    int overlayGeneration_ = 0;
    bool measuring_ = false;
    bool findSimilar_ = false;
    std::set<int> failedOverlayPages_;

    engine::Timer jumpTimer_;
    engine::Subscription controllerListener_;
    engine::Subscription retryAfterFrame_;
    std::uint64_t loadGeneration_ = 0;
    Gtk::Box* content_ = nullptr;
    Gtk::Overlay* pageArea_ = nullptr;
    engine::ui::pdf::PdfPageView* pageView_ = nullptr;
    // Held while the page view built last is the one shown: a replaced view lives on
    // until idle (past this viewer, too), and its reports must not reach here.
    std::shared_ptr<bool> pageViewToken_;
    Gtk::Label* progress_ = nullptr;
    Gtk::Widget* renderError_ = nullptr;
};

}  // namespace quillory
