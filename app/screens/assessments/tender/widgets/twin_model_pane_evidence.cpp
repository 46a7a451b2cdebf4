/*
 * Finds the page record a mark lies on and shows that one mark as a small figure, staying hidden
 * until the record is known. Mounting starts the lookup, which stores the record's id and then
 * draws; update either starts another lookup or redraws from the id already held. A generation
 * counter lets the latest lookup alone store its result.
 */
#include "app/screens/assessments/tender/widgets/twin_model_pane_evidence.h"

#include "app/services/api/pdf_pages_api.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"

#include <exception>
#include <memory>
#include <utility>

namespace quillory {

TwinMarkEvidence::TwinMarkEvidence(engine::Ref ref, TwinMarkEvidenceInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("twin_mark_evidence");
    // A parent's show_all() passes this widget by, so showFigure alone decides whether it is
    // visible.
    set_no_show_all(true);
    // Looks up at once, shown or not: it takes space only once the page is found.
    mount();
}

TwinMarkEvidence::~TwinMarkEvidence() = default;

void TwinMarkEvidence::onMount() { spawn(lookUp()); }

void TwinMarkEvidence::update(TwinMarkEvidenceInputs inputs) {
    // Compared before the held inputs are replaced below.
    const bool again = inputs.fileId != inputs_.fileId || inputs.page != inputs_.page;
    const bool redraw = inputs.markId != inputs_.markId;
    inputs_ = std::move(inputs);
    if (again) {
        // The old id goes first, so showFigure hides the old page while the new lookup runs.
        pageId_.reset();
        lookedUp_ = false;
        showFigure();
        spawn(lookUp());
    } else if (redraw) {
        showFigure();
    }
}

engine::Future<void> TwinMarkEvidence::lookUp() {
    // With lookup 1 waiting, a change of page starts lookup 2; when 1 answers, 1 != 2 and its
    // result is dropped.
    const int generation = ++generation_;
    std::optional<std::string> found;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        auto summary = co_await PdfPagesApi(http).getByPageNumber(inputs_.assessmentId, inputs_.fileId, inputs_.page);
        if (summary) found = summary->uid;
    } catch (...) {
        // A failure ends like a missing record: found stays empty, lookedUp_ still turns true and
        // the widget stays hidden.
        vondi::logWarning("TwinModelPane: could not find the mark's page: " +
                          vondi::errorText(std::current_exception()));
    }
    if (generation != generation_) co_return;
    pageId_ = found;
    lookedUp_ = true;
    showFigure();
}

void TwinMarkEvidence::showFigure() {
    for (Gtk::Widget* child : get_children()) delete child;
    if (!pageId_) {
        hide();
        return;
    }
    vondi::RemoteUiAnnotatedFigureInputs figure;
    figure.ref = "assessment-page:" + *pageId_;
    figure.annotationIds = std::make_shared<const vondi::AnnotationIdSet>(vondi::AnnotationIdSet{inputs_.markId});
    figure.height = 140;
    figure.onOpen = inputs_.onOpen;
    figure.labelDetail = vondi::MeasurementLabelDetail::none;
    figure.pageIndex = 0;
    figure.pageCount = 1;
    auto* shown = Gtk::manage(new vondi::RemoteUiAnnotatedFigure(ref(), std::move(figure)));
    shown->set_name("twin_mark_evidence_figure");
    pack_start(*shown, false, false);
    shown->show_all();
    show();
}

}  // namespace quillory
