// Arbitrary bytes as the memory client's replies: a list, one memory, a
// create's id and a write's confirmation. The readers fail only with the
// records' failure kinds; every memory read writes itself without failing,
// and what it writes reads back as the same memory.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/memory/memories_api.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void roundTrip(const vondi::Memory& memory) {
    const vondi::Json written = fuzzing::written("Memory::toJson", memory);
    vondi::Memory again;
    fuzzing::mustNotThrow("Memory::fromJson of toJson", [&] { again = vondi::Memory::fromJson(written); });
    if (!(again == memory)) {
        std::fprintf(stderr, "Memory::toJson does not read back: %s\n", written.dump().c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<vondi::Memory> memories;
    fuzzing::guarded("readMemoryList", [&] { memories = vondi::readMemoryList(body); });
    for (const vondi::Memory& memory : memories) roundTrip(memory);
    fuzzing::guarded("readMemory", [&] { roundTrip(vondi::readMemory(body)); });
    fuzzing::guarded("readCreatedMemoryId", [&] { (void)vondi::readCreatedMemoryId(body); });
    fuzzing::guarded("requireMemoryConfirmation", [&] { vondi::requireMemoryConfirmation(body, "updateMemory"); });
    return 0;
}
