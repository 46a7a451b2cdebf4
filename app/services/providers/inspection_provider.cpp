#include "app/services/providers/inspection_provider.h"

namespace quillory {

const engine::NotifierFamily<InspectionController> inspectionProvider =
    engine::notifierFamily<InspectionController>("inspectionProvider").autoDispose();

}  // namespace quillory
