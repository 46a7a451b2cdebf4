// Arbitrary text as a visit's stored drafts: loading always completes with
// drafts or none and lets no exception out; what it loads stores and loads
// again as the same drafts.
#include "app/screens/inspections/capture/capture_draft.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

template <typename T>
T settle(const engine::Future<T>& future) {
    while (!future.isDone()) g_main_context_iteration(nullptr, TRUE);
    return future.value();
}

std::string shape(const quillory::InspectionDrafts& drafts) {
    vondi::Json out = vondi::Json::object();
    for (const auto& [key, draft] : drafts.drafts) {
        if (!draft->isEmpty()) out[key] = draft->toMap();
    }
    return out.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    auto preferences = vondi::Preferences::inMemory();
    settle(preferences->setString("inspection.drafts.r1", stored));
    quillory::InspectionDraftStore store("r1", preferences);
    quillory::InspectionDrafts loaded;
    try {
        loaded = settle(store.load());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "load let out: %s\n", e.what());
        std::abort();
    }
    if (loaded.drafts.empty() && !loaded.openKey) return 0;
    settle(store.save(loaded.drafts, loaded.openKey));
    const quillory::InspectionDrafts again = settle(store.load());
    if (shape(again) != shape(loaded)) {
        std::fprintf(stderr, "drafts do not read back: %s\n", shape(loaded).c_str());
        std::abort();
    }
    return 0;
}
