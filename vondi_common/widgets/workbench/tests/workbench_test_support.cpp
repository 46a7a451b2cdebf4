#include "workbench_test_support.h"

#include "vondi_common/theme/icons/material_icons.h"

namespace workbench_test {

void useIconFonts() {
    static const bool registered = vondi::registerIconFonts(WORKBENCH_TEST_FONTS_DIR);
    (void)registered;
}

}  // namespace workbench_test
