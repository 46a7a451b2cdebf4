#pragma once

#include <string>

namespace testing_support {

// Makes a locale available to setlocale without depending on what the machine
// has built: compiles it with localedef into a private folder (once per
// process) and points LOCPATH there. `name` is like "tr_TR"; the usable name
// is name + ".UTF-8". False when localedef is missing or fails.
bool providePrivateLocale(const std::string& name);

}  // namespace testing_support
