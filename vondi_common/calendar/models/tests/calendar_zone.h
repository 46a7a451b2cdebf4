/*
 * Changes process-wide state for as long as one object lives, so two objects must not overlap.
 */
#pragma once

// Points both the local-time computations and TZ at one zone for a test.

#include "vondi_common/utils/date_time.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace calendar_test {

class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // Copied into a string because setenv may invalidate the pointer. An unset TZ leaves
        // previous_ empty, and the destructor then unsets it again.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        vondi::DateTime::setLocalTimeZoneForTesting(std::string(zone));
    }
    ~ScopedZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace calendar_test
