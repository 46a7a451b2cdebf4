// Runs one capture store or offline copy operation and kills itself with
// SIGKILL when the operation reaches the named step ("-" runs it through).
//
//   store_child <folder> <kill step> photo <id> <source> <record> <capture key>
//   store_child <folder> <kill step> note <id> <record> <capture key>
//   store_child <folder> <kill step> land <id>
//   store_child <folder> <kill step> remove <id>
//   store_child <folder> <kill step> put <record id> <json text>

#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/inspection/pending_capture_store.h"
#include "engine/async/clock.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

namespace {

template <typename T>
void wait(const engine::Future<T>& future) {
    while (!future.isDone()) engine::runLoopUntilIdle();
    future.value();
}

std::optional<PendingCapture> find(PendingCaptureStore& store, const std::string& id) {
    auto listed = store.list();
    wait(listed);
    for (const auto& capture : listed.value()) {
        if (capture.id == id) return capture;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string folder = argv[1];
    const std::string killAt = argv[2];
    const std::string op = argv[3];
    std::vector<std::string> args(argv + 4, argv + argc);
    auto hook = [killAt](std::string_view step) {
        if (step == killAt) std::raise(SIGKILL);
    };
    PendingCaptureStore::setStepHook(hook);
    InspectionRecordCache::setStepHook(hook);
    try {
        auto store = std::make_shared<PendingCaptureStore>(folder);
        const CaptureOwner owner{"user-a", "test"};
        if (op == "photo" && args.size() == 4) {
            wait(store->enqueuePhoto(std::nullopt, args[0], vondi::Json::object({{"captureKey", args[3]}}), args[2],
                                     args[1], std::string("IMG_1.JPG"), owner));
        } else if (op == "note" && args.size() == 3) {
            wait(store->enqueueNote(args[0], vondi::Json::object({{"captureKey", args[2]}, {"text", "Cracked tile"}}),
                                    args[1], owner));
        } else if (op == "land" && args.size() == 1) {
            auto capture = find(*store, args[0]);
            if (!capture) return 3;
            wait(store->save(capture->landed()));
        } else if (op == "remove" && args.size() == 1) {
            auto capture = find(*store, args[0]);
            if (!capture) return 3;
            wait(store->remove(*capture));
        } else if (op == "put" && args.size() == 2) {
            auto cache = std::make_shared<InspectionRecordCache>([folder] { return folder; });
            wait(cache->put(args[0], vondi::Json::parse(args[1])));
        } else {
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
