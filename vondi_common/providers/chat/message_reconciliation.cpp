/*
 * Merges the server's transcript with the messages shown, and builds the tool timeline and the
 * latest texts from the same transcript. reconcileChatMessages is the main path: it sets
 * local-only messages aside, folds each server message over its known copy, removes compaction
 * replicas, drops local messages the server has settled, joins the two lists and sorts. The passes
 * hand on pointers to messages owned elsewhere, so those lists must stay unchanged until the
 * result is copied out. Nothing here keeps state between calls.
 */
#include "vondi_common/providers/chat/message_reconciliation.h"

#include "vondi_common/utils/json.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <deque>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace vondi {

namespace {

constexpr std::string_view kCompactedIdMarker = "_msg_compacted_";

// Keys into messages that outlive the index (the caller's input lists), with
// the content's hash worked out once per message.
struct TextPairKey {
    // Both views point into a message's own strings, so a key is valid only while that message
    // stays in place. Equality compares the texts, so a hash collision costs time but does not
    // merge two messages.
    std::string_view role;
    std::string_view content;
    std::size_t hash = 0;
    // The role's hash is multiplied before the xor so that the same text as role and content does
    // not cancel out to zero. Taking the content hash as an argument lets collapseRefs use one
    // computation for two keys.
    TextPairKey(std::string_view r, std::string_view c, std::size_t contentHash)
        : role(r), content(c), hash(contentHash ^ (std::hash<std::string_view>{}(r) * 0x9e3779b97f4a7c15ULL)) {}
    TextPairKey(std::string_view r, std::string_view c) : TextPairKey(r, c, std::hash<std::string_view>{}(c)) {}
    bool operator==(const TextPairKey& o) const { return role == o.role && content == o.content; }
};
struct TextPairHash {
    std::size_t operator()(const TextPairKey& key) const { return key.hash; }
};

// The sequence-zero replica key without building its text: the same role,
// content and instant (in the same zone kind) give the same ISO text.
struct ReplicaKey {
    TextPairKey text;
    std::int64_t micros;
    bool utc;
    bool operator==(const ReplicaKey& o) const { return micros == o.micros && utc == o.utc && text == o.text; }
};
struct ReplicaHash {
    std::size_t operator()(const ReplicaKey& key) const {
        return key.text.hash ^ (static_cast<std::size_t>(key.micros) * 0xff51afd7ed558ccdULL) ^ key.utc;
    }
};

// Only an assistant message with content and a timestamp can be matched as a replica; nullopt
// keeps the others out of that index. The conditions must stay equal to those of
// sequenceZeroReplicaKey, which builds the same key as text.
std::optional<ReplicaKey> replicaKeyOf(const ChatMessage& m, std::size_t contentHash) {
    if (m.role != "assistant" || m.content.empty() || !m.timestamp) return std::nullopt;
    return ReplicaKey{TextPairKey(m.role, m.content, contentHash), m.timestamp->microsecondsSinceEpoch(),
                      m.timestamp->isUtc()};
}

bool hasDeliveryState(const ChatMessage& message) { return sharedText(message.metadata, "delivery_state") != nullptr; }

// A code point's first UTF-16 unit, so supplementary characters sort by their
// high surrogate (below U+E000..U+FFFF), as UTF-16 text compares.
std::uint32_t firstUtf16Unit(std::string_view text, std::size_t at, std::uint32_t* codePoint) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::uint32_t cp = lead;
    // The top bits of the lead byte give the length of the sequence. A stray continuation byte or
    // an invalid lead counts as one byte and keeps its value, and so does the lead of a sequence
    // cut off by the end of the text.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (length > 1 && at + length <= text.size()) {
        // The mask keeps the payload bits of the lead byte, and each following byte adds six. For
        // E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        cp = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    *codePoint = cp;
    // U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D, which sorts below U+FF5E, although its UTF-8
    // bytes sort above.
    return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
}

bool utf16Less(std::string_view a, std::string_view b) { return compareUtf16(a, b) < 0; }

std::string isoText(const DateTime& time) { return time.toIso8601String(); }

// Ordering rule that every message of a list satisfies.
enum class OrderRule { timelineOrder, sequence, timestamp, none };

Json metadataCopyOrEmpty(const SharedJson& metadata) { return metadata ? *metadata : Json::object(); }

}  // namespace

int compareUtf16(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) ++at;
    // One text is a prefix of the other, so the shorter comes first: "ab" before "abc". Equal
    // texts give 0.
    if (at == common) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    // Back to the start of the code point the difference lies in (same prefix in both).
    while (at > 0 && (static_cast<unsigned char>(a[at]) & 0xC0) == 0x80) --at;
    std::uint32_t cpA = 0, cpB = 0;
    std::uint32_t unitA = firstUtf16Unit(a, at, &cpA);
    std::uint32_t unitB = firstUtf16Unit(b, at, &cpB);
    if (unitA != unitB) return unitA < unitB ? -1 : 1;
    if (cpA != cpB) return cpA < cpB ? -1 : 1;
    // Malformed bytes that decode alike: fall back to the bytes.
    return static_cast<unsigned char>(a[at]) < static_cast<unsigned char>(b[at]) ? -1 : 1;
}

bool isCompactedMessageId(std::string_view id) { return id.find(kCompactedIdMarker) != std::string_view::npos; }

bool isLocalOnlyMessage(const ChatMessage& message) {
    // The order of the tests matters: a local compaction notice must be caught here, before the
    // next test counts the remaining notices as the server's.
    if (isTrueFlag(message.metadata, "compaction_local")) return true;
    if (message.isCompactionNotice()) return false;
    // reconcileChatMessages gives this prefix to server messages without an id, so a system
    // message bearing it is not local by this test.
    if (message.role == "system" && !message.id.starts_with(kStateMessageIdPrefix)) return true;
    if (isTrueFlag(message.metadata, "btw")) return true;
    return hasDeliveryState(message);
}

// The same summary gives the same hash, which is how a server notice finds the local one it
// replaces. An empty summary has no identity, so unrelated notices without text do not match each
// other.
std::optional<std::string> compactionIdentity(std::string_view summary) {
    if (summary.empty()) return std::nullopt;
    return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(summary.data()), summary.size()));
}

std::string legacyCompactionOccurrenceKey(const ChatMessage& message) {
    std::string key = message.role;
    // The NUL keeps the parts apart: without it role "ab" with content "c" and role "a" with
    // content "bc" would give the same key.
    key.push_back('\0');
    key += message.content;
    return key;
}

std::optional<std::string> sequenceZeroReplicaKey(const ChatMessage& message) {
    if (message.role != "assistant" || message.content.empty() || !message.timestamp) return std::nullopt;
    std::string key = legacyCompactionOccurrenceKey(message);
    key.push_back('\0');
    key += isoText(*message.timestamp);
    return key;
}

// --- Folding server messages ---

ChatMessage compactionNoticeFromServer(const std::string& id, const ClientMessage& server, bool showsCompactionDetail) {
    std::string summary = !server.compactSummary.empty() ? server.compactSummary
                                                         : std::string(trimWhitespace(server.content));
    Json metadata = Json::object();
    metadata["compaction"] = true;
    auto identity = compactionIdentity(summary);
    // The identity is stored even when the summary is withheld, so that dropping the local notice
    // works in both display modes.
    metadata["compaction_identity"] = identity ? Json(*identity) : Json();
    if (showsCompactionDetail && !summary.empty()) metadata["compaction_summary"] = summary;
    return ChatMessage{.id = id,
                       .role = "system",
                       .content = std::string(kCompactionNoticeContent),
                       .sequence = server.sequence,
                       .timelineOrder = server.timelineOrder,
                       .timestamp = server.createdAt,
                       .metadata = makeSharedJson(std::move(metadata))};
}

SharedList<ChatAttachment> foldMessageAttachments(const SharedList<ChatAttachment>& existing,
                                                  const std::vector<ChatAttachment>& incoming) {
    if (incoming.empty()) return existing;
    if (!existing || existing->empty()) return makeSharedList(incoming);
    std::size_t withData = 0;
    for (const ChatAttachment& a : *existing) withData += a.imageDataUrl ? 1 : 0;
    std::vector<ChatAttachment> out;
    // With equal counts the server's images are paired with the local ones by position, which
    // keeps the local uid and name. Local image, file, image and server s1, s2 give image with s1,
    // file, image with s2. The index k moves only at an entry with image data, so it stays below
    // incoming.size().
    if (withData == incoming.size()) {
        // The server's copies of the same images, in the same places.
        std::size_t k = 0;
        for (const ChatAttachment& a : *existing) {
            if (!a.imageDataUrl) {
                out.push_back(a);
                continue;
            }
            out.push_back(ChatAttachment{
                .uid = a.uid, .name = a.name, .isImage = true, .imageDataUrl = incoming[k++].imageDataUrl});
        }
    } else {
        // When the counts differ there is no pairing by position, so entries without image data
        // stay and the server's list follows: local image, file and server s1, s2 give file, s1,
        // s2.
        for (const ChatAttachment& a : *existing) {
            if (!a.imageDataUrl) out.push_back(a);
        }
        out.insert(out.end(), incoming.begin(), incoming.end());
    }
    return makeSharedList(std::move(out));
}

// Builds the message to show from the server's version, with the known copy filling in what the
// server left out. Compaction summaries and turn errors take nothing from the copy, which may be
// null.
ChatMessage foldServerMessage(const ChatMessage* existing, const std::string& id, const ClientMessage& server,
                              bool showsCompactionDetail) {
    if (server.isCompactSummary) return compactionNoticeFromServer(id, server, showsCompactionDetail);
    if (server.subtype == "turn_error") {
        return ChatMessage{.id = id,
                           .role = server.role,
                           .content = server.content,
                           .sequence = server.sequence,
                           .timelineOrder = server.timelineOrder,
                           .timestamp = server.createdAt,
                           .metadata = makeSharedJson(Json::object({{"turn_error", true}}))};
    }
    Json metadata = existing ? metadataCopyOrEmpty(existing->metadata) : Json::object();
    // Local metadata is carried over, except these three entries. Without the delivery state the
    // message no longer counts as outgoing, and the ids must be those the server confirmed, not
    // leftovers of the copy.
    metadata.erase("delivery_state");
    metadata.erase("admission_id");
    metadata.erase("request_id");
    if (!server.requestId.empty()) metadata["request_id"] = server.requestId;
    if (!server.admissionId.empty()) metadata["admission_id"] = server.admissionId;
    ChatMessage out{.id = id, .role = server.role, .content = server.content};
    out.attachments = foldMessageAttachments(existing ? existing->attachments : nullptr, server.attachments);
    out.metadata = makeSharedJson(std::move(metadata));
    // Zero, an empty order, a missing time and empty parts mean that the server gave no value, so
    // the copy's value stays.
    out.sequence = server.sequence != 0 ? server.sequence : existing ? existing->sequence : 0;
    out.timelineOrder = !server.timelineOrder.empty() ? server.timelineOrder
                        : existing                   ? existing->timelineOrder
                                                     : std::string();
    out.timestamp = server.createdAt ? server.createdAt : existing ? existing->timestamp : std::nullopt;
    out.parts = server.parts && !server.parts->empty() ? server.parts : existing ? existing->parts : nullptr;
    return out;
}

// --- Replicas ---
//
// The list passes below work on pointers to messages that live in the
// caller's lists (or in `made`, for notices built on the way), so a merge
// copies each shown message once, at the end.

namespace {

using MessageRefs = std::vector<const ChatMessage*>;

MessageRefs refsOf(const std::vector<ChatMessage>& messages) {
    MessageRefs refs;
    refs.reserve(messages.size());
    for (const ChatMessage& m : messages) refs.push_back(&m);
    return refs;
}

std::vector<ChatMessage> copyOut(const MessageRefs& refs, std::size_t extra = 0) {
    std::vector<ChatMessage> out;
    out.reserve(refs.size() + extra);
    for (const ChatMessage* m : refs) out.push_back(*m);
    return out;
}

// Removes repeated copies of a message in one pass. A message is looked up by timelineOrder, then
// by replica key, then by role and content; a match settles it into the earlier entry's slot, so
// positions in the result do not move. Without a match it is appended.
MessageRefs collapseRefs(const MessageRefs& messages) {
    MessageRefs result;
    result.reserve(messages.size());
    // Keys view the messages themselves, which outlive the indexes.
    std::unordered_map<std::string_view, std::size_t> byOrder;
    std::unordered_map<ReplicaKey, std::size_t, ReplicaHash> byReplicaKey;
    std::unordered_map<TextPairKey, std::size_t, TextPairHash> byOccurrence;
    byOrder.reserve(messages.size());
    byOccurrence.reserve(messages.size());

    for (const ChatMessage* mp : messages) {
        const ChatMessage& m = *mp;
        const std::size_t contentHash = std::hash<std::string_view>{}(m.content);
        const std::optional<ReplicaKey> replicaKey = replicaKeyOf(m, contentHash);
        std::size_t slot = 0;
        bool orderIndexed = false;
        bool replicaIndexed = false;
        if (!m.timelineOrder.empty()) {
            if (auto found = byOrder.find(m.timelineOrder); found != byOrder.end()) {
                // The same timelineOrder means the same message, so the later version replaces the
                // earlier one where it stands.
                result[found->second] = mp;
                slot = found->second;
                orderIndexed = true;
            }
        }
        if (orderIndexed) {
            replicaIndexed = replicaKey && byReplicaKey.contains(*replicaKey);
        } else {
            bool decided = false;
            if (replicaKey) {
                if (auto found = byReplicaKey.find(*replicaKey); found != byReplicaKey.end()) {
                    replicaIndexed = true;
                    const ChatMessage*& x = result[found->second];
                    // Of two equal messages, the one with a real sequence wins over the one with
                    // 0. For sequences 0, 7, 0 the slot first holds 0, then 7, and the last 0 is
                    // absorbed. A following 9 is left undecided here, because two different real
                    // sequences are separate messages as far as this rule goes.
                    if (x->sequence == 0 && m.sequence != 0) {
                        x = mp;
                        slot = found->second;
                        decided = true;
                    } else if (m.sequence == 0) {
                        slot = found->second;  // absorbed by the entry already there
                        decided = true;
                    }
                }
            }
            if (!decided) {
                TextPairKey occurrence(m.role, m.content, contentHash);
                auto found = byOccurrence.find(occurrence);
                bool mCompacted = isCompactedMessageId(m.id);
                // Equal text alone does not make a copy: two ordinary "ok" messages both stay, and
                // the index moves on to the later one. Only when one of the two ids carries the
                // compaction marker do they share a slot.
                if (found == byOccurrence.end() || (!isCompactedMessageId(result[found->second]->id) && !mCompacted)) {
                    slot = result.size();
                    result.push_back(mp);
                    byOccurrence.insert_or_assign(occurrence, slot);
                } else if (mCompacted) {
                    slot = found->second;  // a replica never displaces what it copies
                } else {
                    slot = found->second;
                    result[slot] = mp;
                }
            }
        }
        // Also done for an absorbed message, so that a later one with its timelineOrder is led to
        // the slot that stands for it.
        if (!m.timelineOrder.empty() && !orderIndexed) byOrder.emplace(m.timelineOrder, slot);
        if (replicaKey && !replicaIndexed) byReplicaKey.emplace(*replicaKey, slot);
    }
    return result;
}

// Replaces marked copies that are not notices themselves with a single compaction notice. If the
// list already has a notice, the copies are only removed. The deque owns the new notice and must
// outlive the returned pointers.
MessageRefs foldLegacyRefs(const MessageRefs& messages, std::deque<ChatMessage>& made) {
    MessageRefs replicas;
    for (const ChatMessage* m : messages) {
        if (isCompactedMessageId(m->id) && !m->isCompactionNotice()) replicas.push_back(m);
    }
    if (replicas.empty()) return collapseRefs(messages);

    std::unordered_set<TextPairKey, TextPairHash> keys;
    // Matching is by role and content, not by id, since the entry that survived collapseRefs may
    // carry an unmarked id.
    for (const ChatMessage* r : replicas) keys.insert(TextPairKey(r->role, r->content));
    MessageRefs collapsed = collapseRefs(messages);
    std::optional<std::size_t> firstMatch;
    bool hasNotice = false;
    MessageRefs kept;
    kept.reserve(collapsed.size() + 1);
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
        const ChatMessage* m = collapsed[i];
        hasNotice = hasNotice || m->isCompactionNotice();
        if (keys.contains(TextPairKey(m->role, m->content))) {
            if (!firstMatch) firstMatch = i;
            continue;
        }
        kept.push_back(m);
    }
    if (hasNotice) return kept;

    std::vector<std::string_view> contents;
    std::optional<DateTime> earliest;
    for (const ChatMessage* r : replicas) {
        std::string_view trimmed = trimWhitespace(r->content);
        // A distinct trimmed text enters the summary once: "A", "B" and "A " give "A", a blank
        // line and "B".
        if (!trimmed.empty() && std::find(contents.begin(), contents.end(), trimmed) == contents.end()) {
            contents.push_back(trimmed);
        }
        if (r->timestamp && (!earliest || *r->timestamp < *earliest)) earliest = r->timestamp;
    }
    std::string summary;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (i > 0) summary += "\n\n";
        summary += contents[i];
    }
    Json metadata = Json::object({{"compaction", true}});
    if (!summary.empty()) metadata["compaction_summary"] = summary;
    // A deque keeps the addresses of its elements on push_back, so the pointer put into kept stays
    // valid. The id is derived from the summary, so the same copies give the same notice id in
    // each pass.
    made.push_back(ChatMessage{
        .id = std::string(kLegacyCompactionNoticeIdPrefix) +
              sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(summary.data()), summary.size())),
        .role = "system",
        .content = std::string(kCompactionNoticeContent),
        .timestamp = earliest,
        .metadata = makeSharedJson(std::move(metadata))});
    // Nothing was skipped before the first match, so its index in collapsed is also the right
    // place in kept. From A, copy, B the match is at 1, kept is A, B, and the notice goes between
    // them.
    std::size_t at = firstMatch ? std::min(*firstMatch, kept.size()) : kept.size();
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), &made.back());
    return kept;
}

// --- Local messages the server list settles ---

template <typename Drop>
MessageRefs keepUnless(const MessageRefs& local, Drop drop) {
    MessageRefs out;
    out.reserve(local.size());
    for (const ChatMessage* m : local) {
        if (!drop(*m)) out.push_back(m);
    }
    return out;
}

MessageRefs dropSupersededCompactionRefs(const MessageRefs& local, const MessageRefs& server) {
    std::unordered_set<std::string_view> identities;
    for (const ChatMessage* m : server) {
        if (!m->isCompactionNotice()) continue;
        if (const std::string* identity = sharedText(m->metadata, "compaction_identity")) identities.insert(*identity);
    }
    if (identities.empty()) return local;
    return keepUnless(local, [&](const ChatMessage& m) {
        // Both conditions are needed: the flag limits the removal to notices made on this side,
        // and the identity to those whose summary the server now has.
        const std::string* identity = sharedText(m.metadata, "compaction_identity");
        return isTrueFlag(m.metadata, "compaction_local") && identity && identities.contains(*identity);
    });
}

MessageRefs dropSupersededTurnErrorRefs(const MessageRefs& local, const MessageRefs& server) {
    std::unordered_set<std::string_view> texts;
    for (const ChatMessage* m : server) {
        // Local and server errors are paired by their trimmed text, not by id. A local error the
        // server has not reported stays.
        if (isTrueFlag(m->metadata, "turn_error")) texts.insert(trimWhitespace(m->content));
    }
    if (texts.empty()) return local;
    return keepUnless(local, [&](const ChatMessage& m) {
        return isTrueFlag(m.metadata, "turn_error_local") && texts.contains(trimWhitespace(m.content));
    });
}

MessageRefs dropReconciledOutgoingRefs(const MessageRefs& local, const MessageRefs& server) {
    std::unordered_set<std::string_view> requestIds;
    std::unordered_set<std::string_view> admissionIds;
    for (const ChatMessage* m : server) {
        const std::string* requestId = sharedText(m->metadata, "request_id");
        // Empty ids are left out, else a local message with an empty id would count as confirmed
        // by an unrelated one.
        if (requestId && !requestId->empty()) requestIds.insert(*requestId);
        const std::string* admissionId = sharedText(m->metadata, "admission_id");
        if (admissionId && !admissionId->empty()) admissionIds.insert(*admissionId);
    }
    if (requestIds.empty() && admissionIds.empty()) return local;
    return keepUnless(local, [&](const ChatMessage& m) {
        if (!hasDeliveryState(m)) return false;
        const std::string* requestId = sharedText(m.metadata, "request_id");
        if (requestId && requestIds.contains(*requestId)) return true;
        const std::string* admissionId = sharedText(m.metadata, "admission_id");
        return admissionId && admissionIds.contains(*admissionId);
    });
}

// --- Ordering ---

OrderRule orderRuleOfRefs(const MessageRefs& messages) {
    // One rule holds for the whole list, because comparing some pairs by order and others by time
    // could contradict itself, and std::stable_sort needs a consistent comparison. A single
    // message without timelineOrder therefore moves the list to sequence, and one without a
    // sequence moves it on to timestamp.
    bool allOrders = true, allSequences = true, allTimestamps = true;
    for (const ChatMessage* m : messages) {
        allOrders = allOrders && !m->timelineOrder.empty();
        allSequences = allSequences && m->sequence != 0;
        allTimestamps = allTimestamps && m->timestamp.has_value();
    }
    if (allOrders) return OrderRule::timelineOrder;
    if (allSequences) return OrderRule::sequence;
    if (allTimestamps) return OrderRule::timestamp;
    return OrderRule::none;
}

template <typename Less>
void sortIfNeeded(MessageRefs& refs, Less less) {
    auto cmp = [&](const ChatMessage* a, const ChatMessage* b) { return less(*a, *b); };
    // Lists mostly arrive in order already.
    if (!std::is_sorted(refs.begin(), refs.end(), cmp)) std::stable_sort(refs.begin(), refs.end(), cmp);
}

void sortRefs(MessageRefs& refs) {
    // The id breaks ties, so messages with equal keys get the same order whatever order they
    // arrived in.
    auto byId = [](const ChatMessage& a, const ChatMessage& b) { return utf16Less(a.id, b.id); };
    switch (orderRuleOfRefs(refs)) {
        case OrderRule::timelineOrder:
            sortIfNeeded(refs, [&](const ChatMessage& a, const ChatMessage& b) {
                int c = compareUtf16(a.timelineOrder, b.timelineOrder);
                return c != 0 ? c < 0 : byId(a, b);
            });
            break;
        case OrderRule::sequence:
            sortIfNeeded(refs, [&](const ChatMessage& a, const ChatMessage& b) {
                return a.sequence != b.sequence ? a.sequence < b.sequence : byId(a, b);
            });
            break;
        case OrderRule::timestamp:
            sortIfNeeded(refs, [&](const ChatMessage& a, const ChatMessage& b) {
                auto ta = a.timestamp->microsecondsSinceEpoch();
                auto tb = b.timestamp->microsecondsSinceEpoch();
                return ta != tb ? ta < tb : byId(a, b);
            });
            break;
        case OrderRule::none: break;
    }
}

std::vector<ChatMessage> finishRefs(const MessageRefs& serverSide, const MessageRefs& local) {
    std::deque<ChatMessage> made;
    MessageRefs refs = collapseRefs(foldLegacyRefs(serverSide, made));
    // The notice made by foldLegacyRefs has neither timelineOrder nor sequence, so a list that
    // holds it is sorted by timestamp, or stays as it is if a timestamp is missing.
    sortRefs(refs);
    std::vector<ChatMessage> out = copyOut(refs, local.size());
    // Local messages follow the sorted server side in their own order, whatever their time is.
    for (const ChatMessage* m : local) out.push_back(*m);
    return out;
}

}  // namespace

std::vector<ChatMessage> collapseCompactionReplicas(const std::vector<ChatMessage>& messages) {
    return copyOut(collapseRefs(refsOf(messages)));
}

std::vector<ChatMessage> foldLegacyCompactionReplicas(const std::vector<ChatMessage>& messages) {
    std::deque<ChatMessage> made;
    return copyOut(foldLegacyRefs(refsOf(messages), made));
}

std::vector<ChatMessage> dropSupersededCompactionNotices(const std::vector<ChatMessage>& local,
                                                         const std::vector<ChatMessage>& server) {
    return copyOut(dropSupersededCompactionRefs(refsOf(local), refsOf(server)));
}

std::vector<ChatMessage> dropSupersededTurnErrorNotices(const std::vector<ChatMessage>& local,
                                                        const std::vector<ChatMessage>& server) {
    return copyOut(dropSupersededTurnErrorRefs(refsOf(local), refsOf(server)));
}

std::vector<ChatMessage> dropReconciledOutgoingMessages(const std::vector<ChatMessage>& local,
                                                        const std::vector<ChatMessage>& server) {
    return copyOut(dropReconciledOutgoingRefs(refsOf(local), refsOf(server)));
}

std::vector<ChatMessage> sortMessagesChronologically(std::vector<ChatMessage> messages) {
    MessageRefs refs = refsOf(messages);
    sortRefs(refs);
    return copyOut(refs);
}

std::vector<ChatMessage> mergeDisjointMessagesChronologically(const std::vector<ChatMessage>& first,
                                                              const std::vector<ChatMessage>& second) {
    // No duplicates are looked for, so the two lists must not share messages; a shared one would
    // appear twice.
    MessageRefs refs = refsOf(first);
    for (const ChatMessage& m : second) refs.push_back(&m);
    sortRefs(refs);
    return copyOut(refs);
}

std::vector<ChatMessage> finishReconciledMessages(const std::vector<ChatMessage>& serverSide,
                                                  const std::vector<ChatMessage>& local) {
    return finishRefs(refsOf(serverSide), refsOf(local));
}

// --- Reconciling ---

std::vector<ChatMessage> reconcileChatMessages(const std::vector<ClientMessage>& serverMessages,
                                               const std::vector<ChatMessage>& currentMessages,
                                               bool showsCompactionDetail, ReconcileOptions options) {
    // Local-only messages are kept out of the merge, where a server list without them could remove
    // them. They return at the end through finishRefs, unless the server has settled them.
    MessageRefs local;
    MessageRefs rest;
    rest.reserve(currentMessages.size());
    for (const ChatMessage& m : currentMessages) (isLocalOnlyMessage(m) ? local : rest).push_back(&m);
    const MessageRefs existing = collapseRefs(rest);
    std::unordered_map<std::string_view, std::size_t> existingById;
    existingById.reserve(existing.size());
    for (std::size_t i = 0; i < existing.size(); ++i) existingById.insert_or_assign(existing[i]->id, i);
    // An outgoing message may be stored under an id the server does not use, so request_id is the
    // second way to find it. The server's version then inherits its attachments and other values
    // the server left out.
    std::unordered_map<std::string_view, const ChatMessage*> outgoingByRequestId;
    for (const ChatMessage* m : local) {
        if (!hasDeliveryState(*m)) continue;
        if (const std::string* requestId = sharedText(m->metadata, "request_id")) {
            outgoingByRequestId.insert_or_assign(*requestId, m);
        }
    }

    std::vector<ChatMessage> folded;
    folded.reserve(serverMessages.size());
    for (std::size_t i = 0; i < serverMessages.size(); ++i) {
        const ClientMessage& server = serverMessages[i];
        std::string id = !server.id.empty() ? server.id : std::string(kStateMessageIdPrefix) + std::to_string(i);
        const ChatMessage* copy = nullptr;
        if (auto found = existingById.find(id); found != existingById.end()) {
            copy = existing[found->second];
        } else if (!server.requestId.empty()) {
            if (auto outgoing = outgoingByRequestId.find(server.requestId); outgoing != outgoingByRequestId.end()) {
                copy = outgoing->second;
            }
        }
        folded.push_back(foldServerMessage(copy, id, server, showsCompactionDetail));
    }
    MessageRefs incoming = collapseRefs(refsOf(folded));
    sortRefs(incoming);

    const MessageRefs remaining = dropReconciledOutgoingRefs(
        dropSupersededTurnErrorRefs(dropSupersededCompactionRefs(local, incoming), incoming), incoming);

    std::unordered_set<std::string_view> incomingIds;
    incomingIds.reserve(incoming.size());
    for (const ChatMessage* m : incoming) incomingIds.insert(m->id);

    MessageRefs base;
    base.reserve(existing.size() + incoming.size());
    if (options.allowRemoval) {
        // The server's list is taken as the whole truth here, so an empty one clears everything
        // but the remaining local messages.
        base = incoming;
    } else if (options.spliceSuffix && !incoming.empty() && existingById.contains(incoming.front()->id)) {
        // Existing messages before the first incoming one stay and the rest is replaced: a, b, c,
        // d with incoming c, e gives a, b, c, e.
        for (const ChatMessage* m : existing) {
            if (m->id == incoming.front()->id) break;
            base.push_back(m);
        }
        base.insert(base.end(), incoming.begin(), incoming.end());
    } else if (incoming.empty()) {
        base = existing;
    } else if (std::none_of(existing.begin(), existing.end(),
                            [&](const ChatMessage* m) { return incomingIds.contains(m->id); })) {
        // No shared id means the lists are separate stretches of the chat, so both stay and the
        // sort places them.
        base = existing;
        base.insert(base.end(), incoming.begin(), incoming.end());
        sortRefs(base);
    } else {
        // On overlap the incoming block takes the place of the first shared message. From a, b, c,
        // d and incoming b, e the base becomes a, b, e and the suffix c, d follows; finishRefs
        // then sorts the result by the common rule.
        MessageRefs suffix;
        bool overlapping = false;
        for (const ChatMessage* m : existing) {
            if (incomingIds.contains(m->id)) {
                overlapping = true;
            } else {
                (overlapping ? suffix : base).push_back(m);
            }
        }
        base.insert(base.end(), incoming.begin(), incoming.end());
        base.insert(base.end(), suffix.begin(), suffix.end());
    }
    return finishRefs(base, remaining);
}

// --- Tool timeline ---

bool isSubagentDetailPart(const Part& part) { return part.isSubagentPart(); }

Part mergeToolPart(const Part& existing, const Part& incoming) {
    const Part& x = existing;
    const Part& y = incoming;
    // A late copy that is still running must not reopen a finished part, so it is dropped as a
    // whole. A finished update still merges.
    if (x.status && x.status->isFinished() && !(y.status && y.status->isFinished())) return x;
    Part out;
    if (x.tool && y.tool) {
        // Merged field by field, so an update without name or arguments does not erase those
        // already known.
        ToolPartData tool;
        tool.toolCallId = !y.tool->toolCallId.empty() ? y.tool->toolCallId : x.tool->toolCallId;
        tool.name = !y.tool->name.empty() ? y.tool->name : x.tool->name;
        tool.arguments = y.tool->arguments ? y.tool->arguments : x.tool->arguments;
        tool.input = y.tool->input ? y.tool->input : x.tool->input;
        tool.output = y.tool->output ? y.tool->output : x.tool->output;
        tool.error = y.tool->error ? y.tool->error : x.tool->error;
        tool.teammateId = y.tool->teammateId ? y.tool->teammateId : x.tool->teammateId;
        out.tool = std::move(tool);
    } else {
        out.tool = y.tool ? y.tool : x.tool;
    }
    out.id = !y.id.empty() ? y.id : x.id;
    out.messageId = y.messageId ? y.messageId : x.messageId;
    // The position and the creation time stay with the first value seen, so a part does not jump
    // when an update arrives; the fields around them prefer the newer value.
    out.timelineOrder = !x.timelineOrder.empty() ? x.timelineOrder : y.timelineOrder;
    out.type = y.type;
    out.status = y.status ? y.status : x.status;
    out.text = y.text ? y.text : x.text;
    out.step = y.step ? y.step : x.step;
    out.createdAt = x.createdAt ? x.createdAt : y.createdAt;
    out.updatedAt = y.updatedAt ? y.updatedAt : x.updatedAt;
    Json metadata = metadataCopyOrEmpty(x.metadata);
    if (y.metadata) metadata.update(*y.metadata);
    out.metadata = makeSharedJson(std::move(metadata));
    return out;
}

namespace {

std::string_view toolCallIdOf(const Part& part) {
    return part.tool ? std::string_view(part.tool->toolCallId) : std::string_view();
}

bool isSameToolPart(const Part& target, std::string_view partId, std::string_view toolCallId) {
    bool sameCall = !toolCallId.empty() && target.tool && target.tool->toolCallId == toolCallId;
    // An empty id names no part: two calls without ids are not the same call.
    bool sameId = !partId.empty() && target.id == partId;
    return sameCall || sameId;
}

}  // namespace

void upsertToolPart(std::vector<Part>& timeline, const Part& part) {
    for (Part& target : timeline) {
        // The first match is updated in place, so a repeated part keeps its position and gets no
        // second entry.
        if (isSameToolPart(target, part.id, toolCallIdOf(part))) {
            target = mergeToolPart(target, part);
            return;
        }
    }
    timeline.push_back(part);
}

std::optional<std::size_t> findToolPart(const PartList& timeline, std::string_view partId,
                                        std::string_view toolCallId) {
    std::size_t i = 0;
    for (const Part& target : timeline) {
        if (isSameToolPart(target, partId, toolCallId)) return i;
        ++i;
    }
    return std::nullopt;
}

std::vector<Part> toolTimelineFromMessages(const std::vector<ClientMessage>& serverMessages,
                                           const std::vector<Part>& seed) {
    // The seed comes first, so its parts keep their places, and a finished seed part wins over a
    // transcript copy that is not finished.
    std::vector<Part> timeline = seed;
    for (const ClientMessage& message : serverMessages) {
        if (!message.parts) continue;
        for (const Part& part : *message.parts) {
            bool subagent = isSubagentDetailPart(part);
            if (!subagent && !(part.type == PartType::tool && part.tool)) continue;
            if (subagent) {
                upsertToolPart(timeline, part);
                continue;
            }
            Part rebuilt = part;
            rebuilt.messageId = message.id;
            rebuilt.createdAt = part.createdAt ? part.createdAt : message.createdAt;
            Json metadata = Json::object();
            // Written before the part's own metadata is laid over it, so a started_at the part
            // brings wins over the derived one.
            if (rebuilt.createdAt) metadata["started_at"] = isoText(*rebuilt.createdAt);
            if (part.metadata) metadata.update(*part.metadata);
            rebuilt.metadata = makeSharedJson(std::move(metadata));
            upsertToolPart(timeline, rebuilt);
        }
    }
    return timeline;
}

// --- Latest texts ---

std::optional<std::string> latestReasoningText(const std::vector<ClientMessage>& serverMessages) {
    // Searched from the end, message by message and part by part, so the newest text that is not
    // blank wins. A nullopt result makes bootstrapDurableChat clear the reasoning shown.
    for (auto message = serverMessages.rbegin(); message != serverMessages.rend(); ++message) {
        if (!message->parts) continue;
        for (auto part = message->parts->rbegin(); part != message->parts->rend(); ++part) {
            if (part->type != PartType::reasoning || !part->text) continue;
            std::string_view trimmed = trimWhitespace(*part->text);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return std::nullopt;
}

std::string latestAssistantContent(const std::vector<ClientMessage>& serverMessages) {
    for (auto message = serverMessages.rbegin(); message != serverMessages.rend(); ++message) {
        if (message->role != "assistant") continue;
        std::string_view trimmed = trimWhitespace(message->content);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return {};
}

}  // namespace vondi
