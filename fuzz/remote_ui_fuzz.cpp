// Compiled documents on arbitrary input. The first byte picks the part:
// even, the rest is a library's bytes, decoded and registered beside a
// local library and, when it registers, its root evaluated headless; odd,
// the next two bytes split the rest into a library and a second library
// whose components serve as the datasets, so decoded documents meet
// arbitrary data. The recording walk reads every argument with every read
// kind, enters lists, visits children and fires every handler. Only the
// runtime's own errors may come out; every event's arguments are a map.

#include "vondi_common/remote_ui/remote_ui_runtime.h"
#include "vondi_common/remote_ui/remote_ui_walk.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "remote_ui_fuzz: %s\n", what);
    std::abort();
}

void evaluate(std::span<const std::uint8_t> library, vondi::RemoteUiMap data) {
    auto runtime = std::make_shared<vondi::RemoteUiRuntime>();
    runtime->registerLocalLibrary("quillory", {"Column", "Text", "Button", "Report"});
    auto session = std::make_shared<vondi::RemoteUiSession>();
    session->runtime = runtime;
    session->store = std::make_shared<vondi::RemoteUiDataStore>(std::move(data));
    session->onEvent = [](const std::string&, const vondi::RemoteUiMap& args) {
        for (const auto& [key, value] : args) {
            if (value.isAbsent()) fail("an absent event argument");
        }
    };
    try {
        runtime->registerLibrary("document", library);
    } catch (const vondi::RemoteUiError&) {
        return;
    }
    try {
        vondi::RemoteUiEvaluation evaluation(session);
        const auto root = evaluation.show("document", "root");
        if (root) {
            vondi::RemoteUiWalkTally tally;
            vondi::walkRemoteUiInstance(*root, true, tally);
        }
    } catch (const vondi::RemoteUiError&) {
    }
    runtime->dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    try {
        const std::span<const std::uint8_t> rest(data + 1, size - 1);
        if (data[0] % 2 == 0) {
            evaluate(rest, {});
            return 0;
        }
        if (rest.size() < 2) return 0;
        const std::size_t split = (rest[0] | rest[1] << 8) % (rest.size() - 1);
        const auto body = rest.subspan(2);
        const auto library = body.subspan(0, std::min(split, body.size()));
        const auto datasets = body.subspan(library.size());
        vondi::RemoteUiMap store;
        try {
            store = vondi::decodeRemoteUiLibrary(datasets).components;
        } catch (const vondi::RemoteUiError&) {
        }
        evaluate(library, std::move(store));
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected: %s\n", e.what());
        fail("an unexpected exception");
    }
    return 0;
}
