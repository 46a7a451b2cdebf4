#pragma once

// The price-list tests' set-up: the REST client fixture of every client.

#include "testing/rest_client_fixture.h"

namespace vondi::pricing_testing {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using PricingTest = testing_support::RestClientTest;

}  // namespace vondi::pricing_testing
