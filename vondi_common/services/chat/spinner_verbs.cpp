#include "vondi_common/services/chat/spinner_verbs.h"

#include <random>

namespace vondi {

std::string_view getRandomSpinnerVerb(std::optional<std::string_view> previous) {
    // One generator for the process, seeded from the system's entropy on first use.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kSpinnerVerbs.size() - 1);
    for (;;) {
        std::string_view verb = kSpinnerVerbs[pick(generator)];
        if (!previous || verb != *previous) return verb;
    }
}

}  // namespace vondi
