#pragma once

namespace testing_support {

// Every test ends with no view alive once its windows are gone: a view kept
// past its test is a view whose listeners and tasks a screen would keep too.
// The shared test main installs this before the run.
void installViewLeakCheck();
// Whether a test (or the run after its last suite) left a view alive.
bool viewsLeaked();

}  // namespace testing_support
