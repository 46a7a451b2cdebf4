#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"

#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"

#include <utility>

namespace quillory {

RemoteUiAssessmentDocumentView::RemoteUiAssessmentDocumentView(engine::Ref ref, RemoteUiAssessmentDocumentInputs inputs)
    : View(ref, Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    references_ = remoteUiAssessmentReferences(inputs_.lineItems, assessmentItems_, inputs_.onEvent,
                                               inputs_.referenceEvents);
    document_ = Gtk::manage(new vondi::RemoteUiDocumentView(
        std::move(ref), {.document = inputs_.document, .data = inputs_.data, .onEvent = inputs_.onEvent,
                         .references = references_}));
    pack_start(*document_, Gtk::PACK_EXPAND_WIDGET);
    document_->show();
}

RemoteUiAssessmentDocumentView::~RemoteUiAssessmentDocumentView() = default;

void RemoteUiAssessmentDocumentView::onMount() {
    mounted_ = true;
    watchItems();
}

void RemoteUiAssessmentDocumentView::watchItems() {
    itemsListener_.close();
    if (!inputs_.assessmentId) return;
    itemsListener_ = listen(
        assessmentLineItemsProvider(*inputs_.assessmentId),
        [this](const engine::AsyncValue<LineItemsGroupedData>& value) {
            // The previous items stay while it reloads or after an error.
            if (!value.hasValue()) return;
            assessmentItems_ = value.value().allItems;
            rebuild();
        },
        {.fireImmediately = true});
}

void RemoteUiAssessmentDocumentView::update(RemoteUiAssessmentDocumentInputs inputs) {
    const bool otherAssessment = inputs.assessmentId != inputs_.assessmentId;
    inputs_ = std::move(inputs);
    if (otherAssessment) {
        assessmentItems_.clear();
        if (mounted_) watchItems();
    }
    rebuild();
}

void RemoteUiAssessmentDocumentView::rebuild() {
    references_ = remoteUiAssessmentReferences(inputs_.lineItems, assessmentItems_, inputs_.onEvent,
                                               inputs_.referenceEvents);
    document_->update({.document = inputs_.document, .data = inputs_.data, .onEvent = inputs_.onEvent,
                       .references = references_});
}

}  // namespace quillory
