#include "app/services/providers/memory_provider.h"

#include "engine/async/task_scope.h"
#include "engine/state/scopes.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/memories_providers.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace quillory {

namespace {

using NoteCreation = engine::Future<std::optional<vondi::Memory>>;

// The context notes being created, one per key: a list recomputed while its
// note is still being stored waits for that one instead of creating a second.
struct ContextNoteCreations {
    std::vector<std::pair<MemoryKey, NoteCreation>> running;

    NoteCreation find(const MemoryKey& key) const {
        for (const auto& [k, creation] : running) {
            if (k == key) return creation;
        }
        return {};
    }
};

const engine::Provider<std::shared_ptr<ContextNoteCreations>> contextNoteCreationsProvider =
    engine::provider("contextNoteCreationsProvider",
                     [](engine::Ref&) { return std::make_shared<ContextNoteCreations>(); })
        .userScoped();

// The failure is logged here, once per creation, whoever waits for it; the
// note's text stays out of the log.
NoteCreation createContextNote(engine::Future<std::shared_ptr<vondi::MemoriesApi>> api, vondi::MemoryQuery query) {
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::MemoriesApi> client = co_await api;
        co_return co_await client->create(std::move(query), kContextNoteName, kContextNoteContent);
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logWarning("memoriesProvider: auto-create QUILLORY failed: " + vondi::errorText(failure));
    co_return std::nullopt;
}

engine::Future<void> forgetWhenDone(std::shared_ptr<ContextNoteCreations> creations, MemoryKey key,
                                    NoteCreation creation) {
    co_await creation;
    std::erase_if(creations->running, [&](const auto& entry) {
        return entry.first == key && entry.second.state() == creation.state();
    });
}

bool named(const std::vector<vondi::Memory>& memories, const char* name) {
    return std::any_of(memories.begin(), memories.end(), [&](const vondi::Memory& m) { return m.name == name; });
}

engine::Future<std::vector<vondi::Memory>> buildList(engine::Ref& ref, MemoryKey key) {
    engine::Future<std::vector<vondi::Memory>> listing = ref.watch(vondi::memoriesProvider(key.query()).future());
    std::shared_ptr<ContextNoteCreations> creations = ref.read(contextNoteCreationsProvider);
    std::vector<vondi::Memory> memories = co_await listing;
    const bool noteBelongs =
        key.scope != vondi::MemoryScope::assessment || (key.assessmentId && !key.assessmentId->empty());
    if (!noteBelongs || named(memories, kContextNoteName)) co_return memories;

    NoteCreation creation = creations->find(key);
    if (!creation.valid()) {
        creation = createContextNote(ref.read(vondi::memoriesApiProvider.future()), key.query());
        if (!creation.isDone()) {
            creations->running.emplace_back(key, creation);
            engine::unawaited(forgetWhenDone(creations, key, creation));
        }
    }
    std::optional<vondi::Memory> note = co_await creation;
    if (note) memories.insert(memories.begin(), std::move(*note));
    co_return memories;
}

engine::Future<std::shared_ptr<vondi::MemoriesApi>> clientOf(const engine::Ref& ref) {
    return ref.read(vondi::memoriesApiProvider.future());
}

// Each edit runs on a scope of its own on the caller's container, so the
// invalidations still happen once the caller has gone.
engine::Future<vondi::Memory> createOnOwnScope(engine::Ref caller, MemoryKey key, std::string content,
                                               std::string name) {
    engine::ListenerScope scope(caller);
    const engine::Ref ref = scope.ref();
    std::shared_ptr<vondi::MemoriesApi> client = co_await clientOf(ref);
    vondi::Memory created = co_await client->create(key.query(), std::move(name), std::move(content));
    invalidateMemories(ref, key);
    co_return created;
}

engine::Future<void> updateOnOwnScope(engine::Ref caller, std::string id, MemoryKey key, std::string content,
                                      std::string name) {
    engine::ListenerScope scope(caller);
    const engine::Ref ref = scope.ref();
    std::shared_ptr<vondi::MemoriesApi> client = co_await clientOf(ref);
    co_await client->update(std::move(id), std::move(name), std::move(content));
    invalidateMemories(ref, key);
}

engine::Future<void> deleteOnOwnScope(engine::Ref caller, std::string id, MemoryKey key) {
    engine::ListenerScope scope(caller);
    const engine::Ref ref = scope.ref();
    std::shared_ptr<vondi::MemoriesApi> client = co_await clientOf(ref);
    co_await client->del(std::move(id));
    invalidateMemories(ref, key);
}

engine::Future<void> reviewOnOwnScope(engine::Ref caller, MemoryKey key, std::string uid, bool accept,
                                      vondi::MemoryReviewKind kind, std::optional<std::string> expectedUpdatedAt) {
    engine::ListenerScope scope(caller);
    const engine::Ref ref = scope.ref();
    std::exception_ptr failure;
    try {
        std::shared_ptr<vondi::MemoriesApi> client = co_await clientOf(ref);
        co_await client->review(std::move(uid), accept, kind, std::move(expectedUpdatedAt));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || vondi::MemoriesApi::isReviewConflict(failure)) {
        ref.invalidate(vondi::memoryReviewQueueProvider);
        invalidateMemories(ref, key);
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::size_t MemoryKey::hash() const { return query().hash(); }

std::string MemoryKey::toString() const { return query().toString(); }

const engine::FutureProviderFamily<std::vector<vondi::Memory>, MemoryKey> memoriesProvider =
    engine::futureProviderFamily<MemoryKey>(
        "memoriesProvider", [](engine::Ref& ref, const MemoryKey& key) { return buildList(ref, key); })
        .userScoped();

engine::Future<vondi::Memory> createMemory(engine::Ref ref, vondi::MemoryScope scope,
                                           std::optional<std::string> assessmentId, std::string content,
                                           std::string name) {
    return engine::outlivingTheCaller(createOnOwnScope(
        std::move(ref), MemoryKey{std::move(assessmentId), scope}, std::move(content), std::move(name)));
}

engine::Future<void> updateMemory(engine::Ref ref, std::string id, std::optional<std::string> assessmentId,
                                  std::string content, std::string name, vondi::MemoryScope scope) {
    return engine::outlivingTheCaller(updateOnOwnScope(std::move(ref), std::move(id),
                                                       MemoryKey{std::move(assessmentId), scope}, std::move(content),
                                                       std::move(name)));
}

engine::Future<void> deleteMemory(engine::Ref ref, std::string id, std::optional<std::string> assessmentId,
                                  vondi::MemoryScope scope) {
    return engine::outlivingTheCaller(
        deleteOnOwnScope(std::move(ref), std::move(id), MemoryKey{std::move(assessmentId), scope}));
}

engine::Future<void> reviewMemory(engine::Ref ref, MemoryKey key, std::string uid, bool accept,
                                  vondi::MemoryReviewKind kind, std::optional<std::string> expectedUpdatedAt) {
    return engine::outlivingTheCaller(reviewOnOwnScope(std::move(ref), std::move(key), std::move(uid), accept, kind,
                                                       std::move(expectedUpdatedAt)));
}

void invalidateMemories(const engine::Ref& ref, const MemoryKey& key) {
    ref.invalidate(vondi::memoriesProvider(key.query()));
    ref.invalidate(memoriesProvider(key));
}

}  // namespace quillory
