#pragma once

// Frames of the site-visit screens until they are built.

#include "vondi_common/widgets/page_frame.h"

namespace quillory {

class InspectionsScreen : public vondi::PageFrame {
public:
    InspectionsScreen();
};

}  // namespace quillory
