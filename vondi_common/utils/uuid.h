#pragma once

#include <string>

namespace vondi {

// A random (version 4) UUID in its lower-case text form.
std::string randomUuid();

}  // namespace vondi
