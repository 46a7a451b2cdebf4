#include "app/screens/assessments/reports/report_route.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(ReportRoute, IdsAreEncodedPathSegments) {
    EXPECT_EQ(assessmentReportPath("a1", "r9"), "/assessments/a1/reports/r9");
    // A slash or a query in an id cannot reach another route.
    EXPECT_EQ(assessmentReportPath("a/../x", "r?tab=1"), "/assessments/a%2F..%2Fx/reports/r%3Ftab%3D1");
}

}  // namespace
}  // namespace quillory
