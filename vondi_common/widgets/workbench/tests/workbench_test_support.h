#pragma once

// Shared set-up of the workbench widget tests.

namespace workbench_test {

// Registers the icon font once.
void useIconFonts();

}  // namespace workbench_test
