// Compiled by the build's tests, once per key type: a family keyed by data it
// does not own must not compile; an owning key must.
#include "engine/state/providers.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>

#ifndef KEY_TYPE
#define KEY_TYPE std::string
#endif

const auto family = engine::providerFamily<KEY_TYPE>("family", [](engine::Ref&, const KEY_TYPE&) { return 1; });

int main() { return 0; }
