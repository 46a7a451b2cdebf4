#pragma once

// Frames of the assessment screens until they are built.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "vondi_common/widgets/page_frame.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace quillory {

// Tender and rapid assessments.
class TenderAssessmentDetailScreen : public vondi::PageFrame {
public:
    TenderAssessmentDetailScreen(vondi::AssessmentPtr assessment, bool isSnapshot,
                                 std::optional<AssessmentChatIntent> chatIntent);
};

}  // namespace quillory
