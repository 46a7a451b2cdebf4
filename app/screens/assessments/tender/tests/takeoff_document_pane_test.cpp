// The document pane: missing records, the page list by width, pages of a
// document that is not current, page counts, read-only, the shared divider,
// measuring from a preview tab and what reaches the viewer while current.

#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/tests/takeoff_workspace_fixture.h"

#include <gtest/gtest.h>

namespace takeoff_testing {
namespace {

}  // namespace
}  // namespace takeoff_testing
