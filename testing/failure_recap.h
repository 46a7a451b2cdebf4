#pragma once

namespace testing_support {

// Prints the run's failures again after its last suite, each with its test, place and message.
// The shared test main installs this before the run.
void installFailureRecap();

}  // namespace testing_support
