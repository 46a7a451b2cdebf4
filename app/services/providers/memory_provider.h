#pragma once

// The product's memory lists over the memory client's: each list of a user,
// a company or an assessment makes sure the product's own context note
// exists, and the three edits refresh every list of the edited scope.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/memory/memory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

// The name and content of the context note a list creates when it has none.
inline constexpr const char* kContextNoteName = "QUILLORY";
inline constexpr const char* kContextNoteContent =
    "Quillory context. Edit to add notes the assistant should remember.";

// Which list: the client's query is made from it.
struct MemoryKey {
    std::optional<std::string> assessmentId{};
    vondi::MemoryScope scope = vondi::MemoryScope::user;

    using OwnsItsData = void;  // a family key
    bool operator==(const MemoryKey&) const = default;
    std::size_t hash() const;
    std::string toString() const;

    vondi::MemoryQuery query() const { return {.scope = scope, .assessmentUid = assessmentId}; }
};

// The client list of the key's query, with the context note first when it had
// to be created. Cached per key until invalidated; one user's data.
extern const engine::FutureProviderFamily<std::vector<vondi::Memory>, MemoryKey> memoriesProvider;

// The edits run on to the end when their caller goes away, so an edit the
// server took always refreshes the lists. Client errors reach the caller and
// invalidate nothing.
engine::Future<vondi::Memory> createMemory(engine::Ref ref, vondi::MemoryScope scope,
                                           std::optional<std::string> assessmentId, std::string content,
                                           std::string name);
engine::Future<void> updateMemory(engine::Ref ref, std::string id, std::optional<std::string> assessmentId,
                                  std::string content, std::string name, vondi::MemoryScope scope);
engine::Future<void> deleteMemory(engine::Ref ref, std::string id, std::optional<std::string> assessmentId,
                                  vondi::MemoryScope scope);

// Records a review decision; once the server took it, or refused it because
// the item changed since it was listed (409), the review queue and then the
// lists of key are refreshed. Runs on to the end like the edits; the failure
// reaches the caller.
engine::Future<void> reviewMemory(engine::Ref ref, MemoryKey key, std::string uid, bool accept,
                                  vondi::MemoryReviewKind kind, std::optional<std::string> expectedUpdatedAt);

// The client list of the key's query, then the product list of the key.
void invalidateMemories(const engine::Ref& ref, const MemoryKey& key);

}  // namespace quillory
