#pragma once

// Frames of the assessment screens until they are built.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "vondi_common/widgets/page_frame.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace quillory {

// Damage and maintenance assessments.
class AssessmentDetailScreen : public vondi::PageFrame {
public:
    AssessmentDetailScreen(vondi::AssessmentPtr assessment, bool isSnapshot,
                           std::optional<AssessmentChatIntent> chatIntent);
};

// Tender and rapid assessments.
class TenderAssessmentDetailScreen : public vondi::PageFrame {
public:
    TenderAssessmentDetailScreen(vondi::AssessmentPtr assessment, bool isSnapshot,
                                 std::optional<AssessmentChatIntent> chatIntent);
};

}  // namespace quillory
