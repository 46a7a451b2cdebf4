#include "app/screens/assessments/tender/widgets/edit_overlay_painter.h"
#include <gtest/gtest.h>
TEST(EditOverlayPainter, Builds) {}
