// Arbitrary bytes as a review queue, a companies reply and a review's reply.
// The readers fail only with the records' failure kinds; a queue that reads
// gives one row per item, in the order memories, fragments, claims.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    fuzzing::guarded("readMemoryReviewQueue", [&] {
        const vondi::MemoryReviewQueue queue = vondi::readMemoryReviewQueue(body);
        fuzzing::mustNotThrow("memoryReviewRows", [&] {
            for (const bool canReview : {false, true}) {
                const auto rows = vondi::memoryReviewRows(queue, canReview);
                if (rows.size() != queue.size()) std::abort();
                if (!queue.fragments.empty() && rows[queue.memories.size()].kind != vondi::MemoryReviewKind::fragment) {
                    std::abort();
                }
                for (const auto& row : rows) {
                    if (row.kind == vondi::MemoryReviewKind::fragment && !row.decisions) std::abort();
                    if (row.kind == vondi::MemoryReviewKind::claim && row.decisions != canReview) std::abort();
                }
            }
        });
    });
    fuzzing::guarded("readMemoryAccess", [&] {
        const vondi::MemoryAccess access = vondi::readMemoryAccess(body);
        if (access.isCompanyAdmin && !access.hasActiveCompany) std::abort();
    });
    fuzzing::guarded("requireReviewedId", [&] { vondi::requireReviewedId(body, "m1"); });
    return 0;
}
