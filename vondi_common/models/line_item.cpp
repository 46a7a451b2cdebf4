/*
 * Reads a line item from JSON and writes it back, taking input as a parsed value tree or as a
 * token tape. Both inputs run through the readLine template, where ValueSource or TapeSource
 * supplies the member readers; the tape side hands forms it does not take to the value readers.
 * The tree and text outputs likewise share putLineMembers. While a LineListReading is alive on a
 * thread, tape reads there share equal users and may place their lines in common memory blocks.
 * Readings nest and must end in reverse order, but a block outlives its reading for as long as a
 * line placed in it does.
 */
#include "vondi_common/models/line_item.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item_fields.h"
#include "vondi_common/models/line_item_list_reading.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/record_members.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/utils/json_text_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace vondi {

namespace {

// A flat user's JSON as a tape held it, kept to tell the same JSON when it comes again.
class TapeCopy {
public:
    // None for a big integer, whose digits are kept apart, and for a user
    // holding records: how deep those nest decides whether reading them fails.
    static std::optional<TapeCopy> of(const JsonTapeValue& value) {
        // Walks the user's own run of tokens, from its opening token up to end(), and keeps kind,
        // size and scalar value for each. Texts go into one string instead of one allocation
        // apiece.
        TapeCopy copy;
        const JsonTape& tape = *value.tape();
        for (std::size_t i = value.index(), end = value.end(); i < end; ++i) {
            const JsonTape::Token& token = tape.tokens[i];
            std::uint64_t kept = 0;
            switch (token.kind) {
                case JsonTape::Kind::bigInteger: return std::nullopt;
                case JsonTape::Kind::object:
                case JsonTape::Kind::array:
                    // The value's own opening token is the one container allowed. Another object
                    // or array inside it, even an empty one, ends the copy with none, and the user
                    // is then read afresh each time.
                    if (i != value.index()) return std::nullopt;
                    break;
                case JsonTape::Kind::boolean: kept = token.b; break;
                case JsonTape::Kind::int64:
                case JsonTape::Kind::uint64:
                case JsonTape::Kind::real: kept = token.u; break;
                // Texts are joined without separators and cut apart again by token size. Member
                // "id" with value "u1" followed by "name" with "Ann" is kept as "idu1nameAnn" with
                // sizes 2, 2, 4 and 3. This relies on a string token's size being the byte length
                // of its text().
                case JsonTape::Kind::string: copy.texts_.append(JsonTapeValue(&tape, i).text()); break;
                case JsonTape::Kind::null: break;
            }
            copy.tokens_.push_back({token.kind, token.size, kept});
        }
        return copy;
    }

    // Compares token by token, so it tells the same form and not the same meaning: members in
    // another order, or 1 against 1.0, do not match. A false answer costs a fresh read, while a
    // wrong true would give a line somebody else's user.
    bool matches(const JsonTapeValue& value) const {
        const JsonTape& tape = *value.tape();
        const std::size_t first = value.index();
        // Equal token counts come first, since the loop below indexes the tape by the copy's count
        // and must not run past the end of this value.
        if (value.end() - first != tokens_.size()) return false;
        std::size_t text = 0;
        for (std::size_t n = 0; n < tokens_.size(); ++n) {
            const JsonTape::Token& token = tape.tokens[first + n];
            const Kept& kept = tokens_[n];
            if (token.kind != kept.kind || token.size != kept.size) return false;
            switch (token.kind) {
                case JsonTape::Kind::string: {
                    // The offset text moves on by one kept size for each string passed, in the
                    // same order of() appended them. A size that differed was refused above, so
                    // both sides have the same length here.
                    if (JsonTapeValue(&tape, first + n).text() != std::string_view(texts_).substr(text, kept.size)) {
                        return false;
                    }
                    text += kept.size;
                    break;
                }
                case JsonTape::Kind::boolean:
                    // Booleans are kept widened to 64 bits, so the kept value is narrowed back
                    // before the comparison.
                    if (token.b != static_cast<bool>(kept.value)) return false;
                    break;
                case JsonTape::Kind::int64:
                case JsonTape::Kind::uint64:
                case JsonTape::Kind::real:
                    // Compares the stored 64 bits and not the number, so a real counts as the same
                    // when its bits are the same: 0.0 and -0.0 differ.
                    if (token.u != kept.value) return false;
                    break;
                // of() gives no copy for a big integer and the kinds were compared above, so this
                // case is here to cover the enumeration.
                case JsonTape::Kind::bigInteger: return false;
                case JsonTape::Kind::null:
                case JsonTape::Kind::object:
                case JsonTape::Kind::array: break;
            }
        }
        return true;
    }

private:
    // One token of the copied user. For strings, nulls and the opening object, value stays 0 and
    // the comparison rests on kind and size, with the text held in texts_.
    struct Kept {
        JsonTape::Kind kind;
        std::uint32_t size;
        std::uint64_t value;
    };
    std::vector<Kept> tokens_;
    std::string texts_;
};

// A block the lines of one reading are placed in, freed when its count ends.
struct LineBlock {
    // Lines placed in it, plus one while its reading still fills it.
    std::atomic<std::size_t> count;
    // Offset of the next free byte from the start of the block, header included. Only the reading
    // that fills the block moves it, so it needs no atomic.
    std::size_t used;
};
constexpr std::size_t kLineBlockBytes = 60 * 1024;
// Each slot starts with its block, keeping the line 16-byte aligned.
constexpr std::size_t kSlotHeader = 16;
// The header's size rounded up to a multiple of 16, so that the first slot starts on a 16-byte
// boundary: 16 bytes stay 16, while 17 would become 32.
constexpr std::size_t kBlockHeader = (sizeof(LineBlock) + 15) / 16 * 16;

// Gives up one count. fetch_sub returns the count from before, so 1 means this was the last holder
// and the block goes. The acquire-release order makes everything other threads did to their lines
// happen before the memory is freed. A null block, from a reading that placed no line, is passed
// over.
void releaseBlock(LineBlock* block) {
    if (block && block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(block);
}

}  // namespace

// What one reading remembers: the users met so far and the block being filled. It is reached
// through the thread's activeReading and is not locked.
struct LineListReading::State {
    struct Hash {
        using is_transparent = void;
        // With is_transparent and std::equal_to<> this lets users.find take the id as a view into
        // the tape, so a lookup builds no string. A string is made only when a new id is stored.
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // By user id: the JSON forms met and the user each gave.
    std::unordered_map<std::string, std::vector<std::pair<TapeCopy, UserPtr>>, Hash, std::equal_to<>> users;
    // When false, lines are allocated one by one and the reading serves to share users alone.
    bool placeTogether = false;
    LineBlock* block = nullptr;

    // Gives up the reading's own count on the last block. Lines still alive keep that block, and
    // the last of them frees it.
    ~State() { releaseBlock(block); }

    // Returns an earlier user when the same JSON was met under this id in this reading, and reads
    // a new one otherwise. Lines then hold the same User object, so a change made through one of
    // them shows in the others.
    UserPtr user(const JsonTapeValue& json, const JsonTapeValue& id) {
        // Without a text id there is no key to remember the user under, so it is read each time.
        if (!id || !id.isString()) return User::fromTape(json);
        auto found = users.find(id.text());
        if (found != users.end()) {
            for (const auto& [copy, user] : found->second) {
                if (copy.matches(json)) {
                    // Read again, this user would fail where records nest too deeply.
                    ReadDepthGuard depth;
                    return user;
                }
            }
        }
        // Read before anything is stored: if this throws, no form of the failing JSON is
        // remembered.
        UserPtr user = User::fromTape(json);
        // A few forms per id at most: a reply whose every copy differs is read as before.
        constexpr std::size_t kFormsPerId = 4;
        if (found == users.end() || found->second.size() < kFormsPerId) {
            // A user that cannot be copied is still returned below; it is just not remembered.
            if (auto copy = TapeCopy::of(json)) {
                if (found == users.end()) found = users.try_emplace(std::string(id.text())).first;
                found->second.emplace_back(std::move(*copy), user);
            }
        }
        return user;
    }

    // Hands out the next bytes of the current block and counts the slot in. bytes must already be
    // rounded to 16 and include the slot header, as takeLineSlot makes it, or the following slots
    // would lose their alignment.
    void* take(std::size_t bytes) {
        // A full block is let go and a new one begun; the old one stays while lines in it live.
        // With a 16-byte block header and slots of 1616 bytes, 38 slots bring used to 61424, and
        // the 39th would pass 61440 and opens a new block. The tail left over is not used.
        if (!block || block->used + bytes > kLineBlockBytes) {
            releaseBlock(block);
            // The count starts at 1 for the reading itself. Without it, freeing the first line
            // while others are still to come would free the block being filled.
            block = new (::operator new(kLineBlockBytes)) LineBlock{{1}, kBlockHeader};
        }
        std::byte* slot = reinterpret_cast<std::byte*>(block) + block->used;
        block->used += bytes;
        // Relaxed order is enough here: the reading holds a count of its own, so the block cannot
        // reach zero at the same time, and an added count publishes nothing.
        block->count.fetch_add(1, std::memory_order_relaxed);
        *reinterpret_cast<LineBlock**>(slot) = block;
        // The caller gets the address after the header; giveLineSlot steps back by the same
        // kSlotHeader to find the block again.
        return slot + kSlotHeader;
    }
};

namespace {

// The innermost reading open on this thread, or null. Reads on another thread do not see it and so
// share nothing with it.
thread_local LineListReading::State* activeReading = nullptr;

// Room for one line and its shared count, in the reading's block unless too large.
void* takeLineSlot(std::size_t bytes) {
    // Rounds up to 16 and adds the header: 1000 bytes become 1008, then 1024.
    bytes = (bytes + 15) / 16 * 16 + kSlotHeader;
    // One eighth of a block, 7680 bytes, is the largest slot placed in one. This also guarantees
    // that a slot fits a block just begun. activeReading must be set, which makeLine checks before
    // it uses the allocator.
    if (bytes <= kLineBlockBytes / 8) return activeReading->take(bytes);
    // A larger slot gets its own allocation, with a null block in its header to tell giveLineSlot
    // so.
    auto* slot = static_cast<std::byte*>(::operator new(bytes));
    *reinterpret_cast<LineBlock**>(slot) = nullptr;
    return slot + kSlotHeader;
}

// Works from the slot header alone and does not look at activeReading, because a line may be freed
// long after its reading ended or on another thread.
void giveLineSlot(void* pointer) {
    std::byte* slot = static_cast<std::byte*>(pointer) - kSlotHeader;
    if (LineBlock* block = *reinterpret_cast<LineBlock**>(slot)) {
        releaseBlock(block);
    } else {
        ::operator delete(slot);
    }
}

// Standard allocator over the slot functions, for std::allocate_shared. That call rebinds it to
// the type joining the shared count and the line, hence the converting constructor and the
// template form.
template <typename T>
struct LineAllocator {
    // Checked for the rebound type as well. Slots are aligned to 16 bytes and no further, so a
    // more strictly aligned member in LineItem stops the build here.
    static_assert(alignof(T) <= 16);
    using value_type = T;
    LineAllocator() = default;
    template <typename U>
    LineAllocator(const LineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(takeLineSlot(n * sizeof(T))); }
    void deallocate(T* pointer, std::size_t) { giveLineSlot(pointer); }
    // The allocator has no state and the slot header says where memory belongs, so any instance
    // may free what another one took.
    friend bool operator==(const LineAllocator&, const LineAllocator&) { return true; }
};

// Each line made by the readers comes from here, so this is the one place that decides where it
// lives. In a shared block, a single line that survives, or a weak pointer to it, keeps the whole
// 60 KiB block.
LineItemPtr makeLine(std::string id) {
    if (!activeReading || !activeReading->placeTogether) return std::make_shared<LineItem>(std::move(id));
    return std::allocate_shared<LineItem>(LineAllocator<LineItem>{}, std::move(id));
}

// Takes the id already looked up, so a caller that had to test it does not search the user's
// members twice. Outside a reading this is a plain User::fromTape.
UserPtr sharedUser(const JsonTapeValue& json, const JsonTapeValue& id) {
    return activeReading ? activeReading->user(json, id) : User::fromTape(json);
}

UserPtr sharedUser(const JsonTapeValue& json) { return sharedUser(json, json.find("id")); }

}  // namespace

// Installs the new state and keeps the one it replaces, so readings can nest. The second
// initializer uses state_, so state_ has to be declared before previous_ in the class.
LineListReading::LineListReading(bool placeTogether)
    : state_(std::make_unique<State>()), previous_(std::exchange(activeReading, state_.get())) {
    state_->placeTogether = placeTogether;
}

// Puts back the reading that was active before. It must run on the thread that began the reading
// and after any reading opened inside it has ended, or activeReading would point at the wrong
// state. The state itself goes with state_ afterwards.
LineListReading::~LineListReading() { activeReading = previous_; }

namespace line_item_fields {

namespace {

// The wire names as strings, indexed by Key. Both this table and kKeyNames come from
// VONDI_LINE_ITEM_KEYS, so its order has to be the order of Key.
const std::array<std::string, static_cast<std::size_t>(Key::count)>& names() {
    static const std::array<std::string, static_cast<std::size_t>(Key::count)> table = {
#define VONDI_LINE_ITEM_KEY_NAME(k) #k,
        VONDI_LINE_ITEM_KEYS(VONDI_LINE_ITEM_KEY_NAME)
#undef VONDI_LINE_ITEM_KEY_NAME
    };
    return table;
}

constexpr std::string_view kKeyNames[] = {
#define VONDI_LINE_ITEM_KEY_VIEW(k) #k,
    VONDI_LINE_ITEM_KEYS(VONDI_LINE_ITEM_KEY_VIEW)
#undef VONDI_LINE_ITEM_KEY_VIEW
};
// Looks a name up and gives its position, which is used directly as the slot number of a Key. The
// value kKeyTable.size stands for a name that is not known.
constexpr auto kKeyTable = memberKeys(kKeyNames);

// Integers above the signed range stay unsigned in the parser; the shared
// readers refuse them, and the fast paths here hand them over.
bool fitsSigned(const Json& value) {
    // An unsigned value is compared rather than refused for its kind: 9223372036854775807 fits and
    // 9223372036854775808 does not.
    return !value.is_number_unsigned() ||
           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

// The reference stays valid for the rest of the program. Key::count is a size and not a name, so
// it must not be passed.
const std::string& keyName(Key key) { return names()[static_cast<std::size_t>(key)]; }

// Goes once over the members that are there instead of searching for every known key. The slots
// point into json, which therefore has to outlive this object and stay unchanged.
Members::Members(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    for (const auto& [name, value] : json.get_ref<const Json::object_t&>()) {
        const std::size_t position = kKeyTable.find(name);
        // Unknown names are ignored, so the backend may send members this record does not know.
        if (position == kKeyTable.size) continue;
        const Json*& slot = slots_[position];
        if (!slot) slot = &value;
    }
}

// The readers carry on after this call as if the type were right, so it has to throw and never
// return.
void wrongType(const Json& value, const char* expected, Key key) { throwWrongType(value, expected, keyName(key)); }

// Folds an absent member and a JSON null into one null pointer, so the readers below test for one
// thing.
const Json* nonNull(const Json* value) { return value && !value->is_null() ? value : nullptr; }

// Text is taken as it stands and nothing is converted: "12" is read, while the number 12 goes to
// wrongType. An empty text counts as set.
std::optional<std::string> text(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return value->get_ref<const std::string&>();
}

std::optional<bool> boolean(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_boolean()) wrongType(*value, "bool?", key);
    return value->get<bool>();
}

// Takes integers and reals alike. An integer beyond 2 to the power of 53 may be rounded, since the
// result is a double. Numbers sent as text are refused here; numberOrText is the reader for those.
std::optional<double> number(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_number()) wrongType(*value, "num?", key);
    return value->get<double>();
}

// A real is refused even when it has no fraction, so 3.0 fails where 3 is read. truncated() is the
// reader that lets reals through to its shared reader.
std::optional<std::int64_t> wholeNumber(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_number_integer()) wrongType(*value, "int?", key);
    // get<std::int64_t>() would wrap such a value to a negative one, so the shared reader takes it
    // and raises the error.
    if (!fitsSigned(*value)) return optionalInt(MemberRef{value, keyName(key)});
    return value->get<std::int64_t>();
}

// Plain numbers are answered here, and text or any other form is left to the shared reader, which
// settles both the conversion and the error.
std::optional<double> numberOrText(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    return optionalDoubleOrText(MemberRef{value, keyName(key)});
}

// Integers need no truncation and return at once. Reals, integers above the signed range and other
// types go to the shared reader.
std::optional<std::int64_t> truncated(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (value->is_number_integer() && fitsSigned(*value)) return value->get<std::int64_t>();
    return optionalTruncatedInt(MemberRef{value, keyName(key)});
}

std::optional<DateTime> dateTime(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return SkeletonModel::parseDateTimeText(value->get_ref<const std::string&>());
}

namespace {

// The form the backend writes dates in, "2024-04-02", made without the general
// date scan. Any other text, and a day the scan would carry into the next
// month or that local midnight moves, takes parseCalendarDate.
std::optional<DateTime> scanDateText(std::string_view text) {
    // With the length and both dashes fixed, the index ranges used below are all inside the text.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const auto digits = [&](std::size_t from, std::size_t count, int& value) {
            value = 0;
            for (std::size_t i = from; i < from + count; ++i) {
                // The subtraction is made unsigned so that one test covers both sides: ':' gives
                // 10, and '/' wraps from -1 to a huge number, so both exceed 9.
                const unsigned digit = static_cast<unsigned>(text[i] - '0');
                if (digit > 9) return false;
                value = value * 10 + static_cast<int>(digit);
            }
            return true;
        };
        int year, month, day;
        // "2024-04-02" gives 2024, 4 and 2. The digit calls stand first because a failing one
        // leaves the later numbers unset, and && then stops before they are compared. Years below
        // 1000 and months outside 1 to 12 go on to parseCalendarDate.
        if (digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && year >= 1000 && month >= 1 &&
            month <= 12 && day >= 1) {
            const DateTime date = DateTime::local(year, month, day);
            const DateTime::Day made = date.calendarDay();
            // The day has no upper bound above, so the made date is read back: 2024-02-30 that
            // comes out as March 1 no longer matches and is left to the general parser.
            if (made.year == year && made.month == month && made.day == day) return date;
        }
    }
    return parseCalendarDate(std::string(text));
}

// A list's tasks share a handful of dates: the last texts of that form are
// kept with what scanDateText made of them in the zone they were read in.
std::optional<DateTime> readDateText(std::string_view text) {
    // The cache is for ten-byte texts only, which also keeps the two copies below, 8 bytes and 2,
    // inside the text.
    if (text.size() != 10) return scanDateText(text);
    struct Entry {
        const void* zone = nullptr;
        std::uint64_t head = 0;
        std::uint16_t tail = 0;
        std::optional<DateTime> date;
    };
    // Each thread has its own entries, so no lock is needed. An entry holds one date, and another
    // text that falls on the same index replaces it.
    static thread_local std::array<Entry, 32> recent;  // indexed by the top 5 bits of a hash
    std::uint64_t head;
    std::uint16_t tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + 8, 2);
    // The same text means another instant in another zone, so entries made before a change of the
    // local zone must not answer after it.
    const void* zone = DateTime::localZoneKey();
    // Both parts of the text enter the product, and its top bits pick the entry. The shift by 59
    // leaves 5 bits, 0 to 31, so the shift and the array size of 32 have to change together.
    const std::uint64_t mixed = (head ^ (static_cast<std::uint64_t>(tail) << 48)) * 0x9E3779B97F4A7C15ULL;
    Entry& entry = recent[mixed >> 59];
    // All ten bytes are compared, not just the index, so two dates sharing an entry are never
    // mixed up. An empty result is remembered like any other.
    if (entry.zone == zone && entry.head == head && entry.tail == tail) return entry.date;
    // The date is worked out before the key fields change. If the scan throws, the entry still
    // holds its old text together with its old date.
    entry.date = scanDateText(text);
    entry.zone = zone;
    entry.head = head;
    entry.tail = tail;
    return entry.date;
}

}  // namespace

std::optional<DateTime> calendarDate(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return readDateText(value->get_ref<const std::string&>());
}

std::optional<std::vector<double>> numberList(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    return optionalDoubleList(MemberRef{value, keyName(key)});
}

// Does not accept null, so callers sort that out first. It returns the value it was given, which
// lets the check stand inside a loop or another call.
const Json& list(const Json& value, Key key) {
    if (!value.is_array()) wrongType(value, "List<dynamic>?", key);
    return value;
}

// The expected type has no question mark: within a list, null is refused like any other
// non-object.
const Json& objectElement(const Json& element, Key key) {
    if (!element.is_object()) wrongType(element, "Map<String, dynamic>", key);
    return element;
}

}  // namespace line_item_fields

using namespace line_item_fields;

namespace {

// Rule I: null, or an object whose "id" is null or absent, gives none; any
// other non-object raises TypeError.
template <typename F>
auto idRecord(const Json* value, Key key, F read) -> decltype(read(*value)) {
    // The empty braces give the reader's own result type in its empty state, so with pointer
    // results a missing record is a null pointer.
    if (!(value = nonNull(value))) return {};
    if (!value->is_object()) wrongType(*value, "Map<String, dynamic>?", key);
    if (!presentMember(*value, "id")) return {};
    return read(*value);
}

// Rule O: an object is read, anything else gives none.
template <typename F>
auto objectRecord(const Json* value, F read) -> std::optional<std::decay_t<decltype(read(*value))>> {
    // Takes no key because it raises no type error itself: a text or a list in this place counts
    // as absent.
    if (!value || !value->is_object()) return std::nullopt;
    return read(*value);
}

// Rule L: null gives an empty list; every element must be an object.
template <typename T, typename F>
std::vector<T> recordList(const Json* value, Key key, F read) {
    std::vector<T> out;
    if (!(value = nonNull(value))) return out;
    const Json& elements = list(*value, key);
    out.reserve(objectCount(elements));
    for (const Json& element : elements) out.push_back(read(objectElement(element, key)));
    return out;
}

// As recordList, skipping elements that are not objects.
template <typename T, typename F>
std::vector<T> recordListSkipping(const Json* value, Key key, F read) {
    std::vector<T> out;
    if (!(value = nonNull(value))) return out;
    const Json& elements = list(*value, key);
    out.reserve(objectCount(elements));
    for (const Json& element : elements) {
        if (element.is_object()) out.push_back(read(element));
    }
    return out;
}

// Tolerant in one respect only: an element that is not an object raises an error, while an object
// that tryFromJson cannot use is dropped. The others keep their order, though their positions may
// shift.
std::vector<InspectionEntryReference> readRecordEntries(const Json* value) {
    std::vector<InspectionEntryReference> out;
    if (!(value = nonNull(value))) return out;
    for (const Json& element : list(*value, Key::recordEntries)) {
        if (auto entry = InspectionEntryReference::tryFromJson(objectElement(element, Key::recordEntries))) {
            out.push_back(std::move(*entry));
        }
    }
    return out;
}

std::optional<std::vector<CodeCompliance>> readCodeCompliances(const Json* value) {
    // Null has to be caught here, because recordList would turn it into an empty list, and this
    // member tells none apart from an empty list.
    if (!(value = nonNull(value))) return std::nullopt;
    return recordList<CodeCompliance>(value, Key::codeCompliances,
                                      [](const Json& j) { return CodeCompliance::fromJson(j); });
}

// A static value, so a reference to it can stand in for an absent member after the call has
// returned.
const Json& nullJson() {
    static const Json null;
    return null;
}

// The two sources of readLine: the value tree and the tape. A form the
// tape's fast paths do not take is turned into its value and read by the
// value reader, so that both give the same record or the same error.
struct ValueSource {
    using Slot = const Json*;
    static Members members(const Json& json) { return Members(json); }
    static LineItemPtr line(const Json& json) { return LineItem::fromJson(json); }
    static UserPtr user(const Json& json) { return User::fromJson(json); }
    static bool present(const Json* value) { return nonNull(value) != nullptr; }
    template <typename F>
    static void withValue(const Json* value, F read) {
        // The reader is called even for an absent member, with a null pointer, so it has to test
        // for that itself.
        read(value);
    }
    static std::optional<std::string> text(const Json* v, Key k) { return line_item_fields::text(v, k); }
    template <typename T>
    static void readText(T& to, const Json* v, Key k) {
        to = line_item_fields::text(v, k);
    }
    static std::optional<bool> boolean(const Json* v, Key k) { return line_item_fields::boolean(v, k); }
    static std::optional<double> number(const Json* v, Key k) { return line_item_fields::number(v, k); }
    static std::optional<double> numberOrText(const Json* v, Key k) { return line_item_fields::numberOrText(v, k); }
    static std::optional<std::int64_t> wholeNumber(const Json* v, Key k) { return line_item_fields::wholeNumber(v, k); }
    static std::optional<std::int64_t> truncated(const Json* v, Key k) { return line_item_fields::truncated(v, k); }
    static std::optional<DateTime> dateTime(const Json* v, Key k) { return line_item_fields::dateTime(v, k); }
    static std::optional<DateTime> calendarDate(const Json* v, Key k) { return line_item_fields::calendarDate(v, k); }
    static std::optional<std::vector<double>> numberList(const Json* v, Key k) {
        return line_item_fields::numberList(v, k);
    }
    template <typename F>
    static auto readIfId(const Json* v, Key k, F read) {
        return idRecord(v, k, read);
    }
    template <typename F>
    static auto readObject(const Json* v, F read) {
        return objectRecord(v, read);
    }
    template <typename T, typename F>
    static std::vector<T> readList(const Json* v, Key k, F read) {
        return recordList<T>(v, k, read);
    }
    template <typename T, typename F>
    static std::vector<T> readListSkipping(const Json* v, Key k, F read) {
        return recordListSkipping<T>(v, k, read);
    }
    static std::optional<CostType> costType(const Json* value) {
        // An absent cost type is passed on as JSON null, so CostType alone decides what both cases
        // mean.
        return CostType::maybeFromJson(value ? *value : nullJson());
    }
    // Assigned users are read leniently: entries that are not objects or have no id are left out
    // without an error, while a member that is no array at all still raises one.
    static std::vector<UserPtr> usersWithId(const Json* value) {
        std::vector<UserPtr> out;
        if (const Json* users = nonNull(value)) {
            out.reserve(objectCount(list(*users, Key::assignedUser)));
            for (const Json& user : *users) {
                if (user.is_object() && presentMember(user, "id")) out.push_back(User::fromJson(user));
            }
        }
        return out;
    }
};

class LineTapeMembers {
public:
    explicit LineTapeMembers(const JsonTapeValue& json) : tape_(json.tape()) {
        // Made only for its error: the Members constructor throws for a non-object, so both
        // sources report it in the same words.
        if (!json.isObject()) Members{json.toJson()};
        // Kept from one record to the next on this thread. It is asked with the member's ordinal
        // as well as its name, and the ordinal counts unknown members too.
        static thread_local MemberGuesses guesses;
        std::size_t member = 0;
        json.forEachMember([&](std::string_view name, const JsonTapeValue& value) {
            const std::size_t position = guesses.find(kKeyTable, name, member++);
            // The value tree keeps the last of repeated keys.
            if (position != kKeyTable.size) slots_[position] = static_cast<std::uint32_t>(value.index() + 1);
        });
    }
    // An absent key gives an empty value, which tests false; a member holding null tests true.
    // readLine relies on this to pass over absent members while still reading null ones.
    JsonTapeValue operator[](Key key) const {
        const std::uint32_t slot = slots_[static_cast<std::size_t>(key)];
        return slot ? JsonTapeValue(tape_, slot - 1) : JsonTapeValue();
    }

private:
    // Held as a plain pointer, so the tape must outlive this object and the values taken from it.
    const JsonTape* tape_;
    // As in TapeRecordMembers: token index + 1, 0 when absent.
    std::array<std::uint32_t, static_cast<std::size_t>(Key::count)> slots_{};
};

struct TapeSource {
    using Slot = JsonTapeValue;
    static LineTapeMembers members(const JsonTapeValue& json) { return LineTapeMembers(json); }
    static LineItemPtr line(const JsonTapeValue& json) { return LineItem::fromTape(json); }
    // Users take the sharing path here, which is why a LineListReading has an effect on tape reads
    // and none on value trees.
    static UserPtr user(const JsonTapeValue& json) { return sharedUser(json); }
    static bool present(const JsonTapeValue& value) { return value && !value.isNull(); }
    template <typename F>
    static void withValue(const JsonTapeValue& value, F read) {
        if (!value) return read(nullptr);
        // The value tree built here lasts only for the call, so the reader must not keep the
        // pointer or anything that refers into it.
        const Json json = value.toJson();
        read(&json);
    }
    // The value reader's answer for a form the fast path does not take.
    template <typename R>
    static R byValue(const JsonTapeValue& value, Key key, R (*read)(const Json*, Key)) {
        // The costly path, since it builds a value first. It is taken for wrong types and rare
        // number forms, and it lets one function word the errors for both sources.
        const Json json = value.toJson();
        return read(&json, key);
    }

    static std::optional<std::string> text(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isString()) return std::string(value.text());
        return byValue(value, key, &line_item_fields::text);
    }
    template <typename T>
    static void readText(T& to, const JsonTapeValue& value, Key key) {
        // Places the text straight into the target, without the optional string in between. Null
        // and wrong types go through text(), which empties the target or raises the error.
        if (value && value.isString()) return placeText(to, value.text());
        to = text(value, key);
    }
    static std::optional<bool> boolean(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isBoolean()) return value.boolean();
        return byValue(value, key, &line_item_fields::boolean);
    }
    static std::optional<double> number(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isPlainNumber()) return value.number();
        return byValue(value, key, &line_item_fields::number);
    }
    static std::optional<double> numberOrText(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isPlainNumber()) return value.number();
        return byValue(value, key, &line_item_fields::numberOrText);
    }
    static std::optional<std::int64_t> wholeNumber(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        // Only signed integers are taken directly. An unsigned or big integer goes to the value
        // reader, whose range check then decides.
        if (value.kind() == JsonTape::Kind::int64) return value.int64();
        return byValue(value, key, &line_item_fields::wholeNumber);
    }
    static std::optional<std::int64_t> truncated(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.kind() == JsonTape::Kind::int64) return value.int64();
        return byValue(value, key, &line_item_fields::truncated);
    }
    static std::optional<DateTime> dateTime(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isString()) return SkeletonModel::parseDateTimeText(value.text());
        return byValue(value, key, &line_item_fields::dateTime);
    }
    static std::optional<DateTime> calendarDate(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isString()) return line_item_fields::readDateText(value.text());
        return byValue(value, key, &line_item_fields::calendarDate);
    }
    static std::optional<std::vector<double>> numberList(const JsonTapeValue& value, Key key) {
        if (!present(value)) return std::nullopt;
        if (value.isArray()) {
            std::vector<double> out;
            out.reserve(value.size());
            // Once an element is not a plain number, nothing more is added and the partial list is
            // dropped. For [1, 2, "3"], the two numbers are thrown away and the shared reader
            // reads the whole list again, which keeps conversion and error in one place.
            bool plain = true;
            value.forEachElement([&](const JsonTapeValue& element) {
                plain = plain && element.isPlainNumber();
                if (plain) out.push_back(element.number());
            });
            if (plain) return out;
        }
        return byValue(value, key, &line_item_fields::numberList);
    }

    // Rules I, O and L on the tape.
    template <typename F>
    static auto readIfId(const JsonTapeValue& value, Key key, F read) -> decltype(read(value)) {
        if (!present(value)) return {};
        // Tested before the id is looked up, so a text or a list raises the same error here as in
        // idRecord.
        if (!value.isObject()) wrongType(value.toJson(), "Map<String, dynamic>?", key);
        if (!present(value.find("id"))) return {};
        return read(value);
    }
    template <typename F>
    static auto readObject(const JsonTapeValue& value, F read) -> std::optional<std::decay_t<decltype(read(value))>> {
        if (!value || !value.isObject()) return std::nullopt;
        return read(value);
    }
    // The list's elements, failing as list() fails.
    static const JsonTapeValue& elements(const JsonTapeValue& value, Key key) {
        // Called for its error alone: list() throws for a value that is no array, and the return
        // below is reached with an array.
        if (!value.isArray()) list(value.toJson(), key);
        return value;
    }
    // Rule L, and with skipOthers its lenient form.
    template <typename T, typename F>
    static std::vector<T> objectElements(const JsonTapeValue& value, Key key, F read, bool skipOthers) {
        std::vector<T> out;
        if (!present(value)) return out;
        out.reserve(elements(value, key).objectCount());
        value.forEachElement([&](const JsonTapeValue& element) {
            if (!element.isObject()) {
                if (skipOthers) return;
                // Throws for a non-object, so read() below always gets an object. Nulls in the
                // list end here as well.
                objectElement(element.toJson(), key);
            }
            out.emplace_back(MadeInPlace{[&] { return read(element); }});
        });
        return out;
    }
    template <typename T, typename F>
    static std::vector<T> readList(const JsonTapeValue& value, Key key, F read) {
        return objectElements<T>(value, key, read, false);
    }
    template <typename T, typename F>
    static std::vector<T> readListSkipping(const JsonTapeValue& value, Key key, F read) {
        return objectElements<T>(value, key, read, true);
    }
    static std::optional<CostType> costType(const JsonTapeValue& value) {
        // An absent member must end as it does in the value tree, so the empty value is passed on
        // as a null pointer and not turned into JSON.
        if (!value) return ValueSource::costType(nullptr);
        if (value.isString()) return CostType::maybeFromText(value.text());
        const Json json = value.toJson();
        return ValueSource::costType(&json);
    }
    static std::vector<UserPtr> usersWithId(const JsonTapeValue& value) {
        std::vector<UserPtr> out;
        if (!present(value)) return out;
        out.reserve(elements(value, Key::assignedUser).objectCount());
        value.forEachElement([&](const JsonTapeValue& user) {
            if (!user.isObject()) return;
            // The id found for the test is handed on, so the user's members are searched once. Its
            // text is also the key under which the reading shares the user.
            if (const JsonTapeValue id = user.find("id"); present(id)) out.push_back(sharedUser(user, id));
        });
        return out;
    }
};

// The wire names, looked at once for characters that need escaping.
JsonName memberName(Key key) {
    // The whole table is built on the first call and kept, so writing a member costs an index and
    // not another scan of its name.
    static const auto table = [] {
        std::array<JsonName, static_cast<std::size_t>(Key::count)> names;
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = JsonName::checked(keyName(static_cast<Key>(i)));
        return names;
    }();
    return table[static_cast<std::size_t>(key)];
}

// A line's own members in their wire order, for the value tree and for the
// direct text alike, so the two cannot drift apart.
template <typename W>
void putLineMembers(const LineItem& item, W& w) {
    // W needs the same set of put functions in both writers. The id, status, error message and the
    // three base times are written by the callers before this. The members facts, createdBy and
    // relatedAssessment are read by readLine but not written here, so they do not survive a round
    // trip.
    w.putIfSet(memberName(Key::workflowStatusId), item.workflowStatusId);
    w.put(memberName(Key::isChecked), item.isChecked);
    w.put(memberName(Key::isSelected), item.isSelected);
    w.putIfSet(memberName(Key::name), item.name);
    w.putIfSet(memberName(Key::lineItemType), item.lineItemType);
    if (item.costType) w.put(memberName(Key::costType), item.costType->value());
    if (item.costCode) w.putRecord(memberName(Key::costCode), *item.costCode);
    if (item.supplier) w.putRecord(memberName(Key::supplier), *item.supplier);
    w.putIfSet(memberName(Key::ledgerCategoryRef), item.ledgerCategoryRef);
    w.putIfSet(memberName(Key::isLocked), item.isLocked);
    w.putIfSet(memberName(Key::unitPrice), item.unitPrice);
    w.putIfSet(memberName(Key::quantity), item.quantity);
    w.putIfSet(memberName(Key::unit), item.unit);
    w.putIfSet(memberName(Key::pricingMode), item.pricingMode);
    w.putIfSet(memberName(Key::margin), item.margin);
    w.putIfSet(memberName(Key::discount), item.discount);
    // Writes the worked-out cost, not storedCost. A parent whose children cost 100 and 50 sends
    // 150, and whoever reads that text gets 150 as the stored cost.
    w.putIfSet(memberName(Key::cost), item.cost());
    w.putIfSet(memberName(Key::costBeforeMargin), item.costBeforeMargin);
    // An empty list is left out like an unset one, so after a round trip it comes back as none.
    if (item.codeCompliances && !item.codeCompliances->empty()) {
        w.putTrees(memberName(Key::codeCompliances), *item.codeCompliances);
    }
    w.putIfSet(memberName(Key::explanation), item.explanation);
    w.putIfSet(memberName(Key::inclusions), item.inclusions);
    w.putIfSet(memberName(Key::exclusions), item.exclusions);
    w.putIfSet(memberName(Key::costExplanation), item.costExplanation);
    w.putIfSet(memberName(Key::detailsHtml), item.detailsHtml);
    if (item.details) w.put(memberName(Key::details), item.details->toJson());
    w.putIfSet(memberName(Key::detailsBodySHA256), item.detailsBodySha256);
    w.putUtcTime(memberName(Key::detailsUpdatedAt), item.detailsUpdatedAt);
    w.putIfSet(memberName(Key::qtyGrounding), item.qtyGrounding);
    w.putIfSet(memberName(Key::costGrounding), item.costGrounding);
    w.putIfSet(memberName(Key::costSource), item.costSource);
    w.putIfSet(memberName(Key::qtySource), item.qtySource);
    w.putIfSet(memberName(Key::sourceRef), item.sourceRef);
    w.putIfSet(memberName(Key::locationRef), item.locationRef);
    w.putIfSet(memberName(Key::groupCost), item.groupCost);
    w.putIfSet(memberName(Key::description), item.description);
    w.putIfSet(memberName(Key::confidenceScore), item.confidenceScore);
    w.putIfSet(memberName(Key::materialName), item.materialName);
    w.putIfSet(memberName(Key::brand), item.brand);
    w.putIfSet(memberName(Key::sourceUrl), item.sourceUrl);
    w.putIfSet(memberName(Key::sourceName), item.sourceName);
    if (item.damageItem) w.put(memberName(Key::damageItem), item.damageItem->toJson());
    if (!item.recordEntries.empty()) w.putTrees(memberName(Key::recordEntries), item.recordEntries);
    if (item.assessmentImage) w.put(memberName(Key::assessmentImage), item.assessmentImage->toJson());
    if (item.assessmentFile) w.put(memberName(Key::assessmentFile), item.assessmentFile->toJson());
    w.putIfSet(memberName(Key::pdfPageId), item.pdfPageId);
    if (item.pdfPage) w.put(memberName(Key::pdfPage), item.pdfPage->toJson());
    w.putIfSet(memberName(Key::extractedFromPdfPage), item.extractedFromPdfPage);
    w.putIfSet(memberName(Key::pdfPageNumber), item.pdfPageNumber);
    if (item.pdfBoundingBox) w.putValues(memberName(Key::pdfBoundingBox), *item.pdfBoundingBox);
    w.putIfSet(memberName(Key::pdfExtractionConfidence), item.pdfExtractionConfidence);
    // Linked lines are written as whole records, each with its own links. The links must therefore
    // not lead back to this line, as a parent and child pointing at each other would never finish.
    if (item.parentLineItem) w.putRecord(memberName(Key::parentLineItem), *item.parentLineItem);
    if (!item.childLineItems.empty()) w.putRecords(memberName(Key::childLineItems), item.childLineItems);
    if (!item.dependencyLineItems.empty()) {
        w.putRecords(memberName(Key::dependencyLineItems), item.dependencyLineItems);
    }
    w.putIfSet(memberName(Key::tags), item.tags);
    w.putIfSet(memberName(Key::priority), item.priority);
    w.putIfSet(memberName(Key::customFieldValues), item.customFieldValues);
    w.putNullable(memberName(Key::orderKey), item.orderKey);
    // Start and end are days in local time, not instants. Written as UTC times they could move:
    // local midnight two hours ahead of UTC falls on the day before.
    w.putCalendarDate(memberName(Key::timeStart), item.timeStart);
    w.putCalendarDate(memberName(Key::timeEnd), item.timeEnd);
    w.putIfSet(memberName(Key::durationDays), item.durationDays);
    w.putIfSet(memberName(Key::warningMessage), item.warningMessage);
    w.putIfSet(memberName(Key::reviewStatus), item.reviewStatus);
    w.putIfSet(memberName(Key::timeSpent), item.timeSpent);
    w.putIfSet(memberName(Key::timeEstimated), item.timeEstimated);
    w.putIfSet(memberName(Key::isTimerRunning), item.isTimerRunning);
    if (!item.assignedUser.empty()) w.putRecords(memberName(Key::assignedUser), item.assignedUser);
    if (!item.messages.empty()) w.putTrees(memberName(Key::messages), item.messages);
    if (!item.attachments.empty()) w.putTrees(memberName(Key::attachments), item.attachments);
    if (!item.approvedBy.empty()) w.putRecords(memberName(Key::approvedBy), item.approvedBy);
    if (!item.modifiedBy.empty()) w.putRecords(memberName(Key::modifiedBy), item.modifiedBy);
    if (!item.citations.empty()) w.putRecords(memberName(Key::citations), item.citations);
    if (!item.measurements.empty()) w.putRecords(memberName(Key::measurements), item.measurements);
    if (item.lastChange) w.putRecord(memberName(Key::lastChange), *item.lastChange);
    if (item.editState) w.put(memberName(Key::editState), item.editState->toJson());
    if (!item.findings.empty()) w.putTrees(memberName(Key::findings), item.findings);
}

// Plain records hold no base; the map form keeps their wire form.
template <typename Optional>
AnyValue plainValue(const Optional& value) {
    return value ? AnyValue::fromJson(value->toJson()) : AnyValue();
}

}  // namespace

namespace {

// One reading for both sources: the value tree (const Json&) and the tape.
template <typename S, typename J>
LineItemPtr readLine(const J& json) {
    // Held for the whole read, so each level of linked lines adds one and a chain nested too
    // deeply fails instead of using up the stack. It comes first so that the short path below is
    // counted as well.
    ReadDepthGuard guard;
    if constexpr (std::is_same_v<S, TapeSource>) {
        // A line named by its id alone (a dependency, a parent): nothing else to look up.
        if (json.isObject() && json.size() == 1) {
            // The tokens of an object with one member lie in a row: the object itself, then the
            // key, then the value. That makes the key index + 1 and the value index + 2.
            const JsonTapeValue key(json.tape(), json.index() + 1);
            const JsonTapeValue id(json.tape(), json.index() + 2);
            if (id.isString() && key.text() == "id") return makeLine(std::string(id.text()));
        }
    }
    // Holds references into json and no copies. An absent member tests false on both sources.
    const auto m = S::members(json);
    // A line names a few of its many members: an absent one keeps the
    // record's default, which is what every reader below gives for it.
    auto item = makeLine(S::text(m[Key::id], Key::id).value_or(std::string()));
    // The default status stays when the member is absent or null; fromString is asked only about a
    // text.
    if (auto status = S::text(m[Key::status], Key::status)) item->status = ProcessingStatus::fromString(status);
    if (const auto v = m[Key::errorMessage]) S::readText(item->errorMessage, v, Key::errorMessage);
    if (const auto v = m[Key::createdAt]) item->createdAt = S::dateTime(v, Key::createdAt);
    if (const auto v = m[Key::updatedAt]) item->updatedAt = S::dateTime(v, Key::updatedAt);
    if (const auto v = m[Key::deletedAt]) item->deletedAt = S::dateTime(v, Key::deletedAt);

    if (const auto v = m[Key::workflowStatusId]) S::readText(item->workflowStatusId, v, Key::workflowStatusId);
    // These two have defaults that must also apply to an explicit null, so they are read without
    // testing for presence: a line is checked and not selected unless the JSON says otherwise.
    item->isChecked = S::boolean(m[Key::isChecked], Key::isChecked).value_or(true);
    item->isSelected = S::boolean(m[Key::isSelected], Key::isSelected).value_or(false);
    if (const auto v = m[Key::name]) S::readText(item->name, v, Key::name);
    if (const auto v = m[Key::lineItemType]) S::readText(item->lineItemType, v, Key::lineItemType);
    if (const auto v = m[Key::costType]) item->costType = S::costType(v);
    if (const auto v = m[Key::costCode]) item->costCode = S::readObject(v, readFromSource<CostCode>);
    if (const auto v = m[Key::supplier]) item->supplier = S::readObject(v, readFromSource<LineItemSupplier>);
    if (const auto v = m[Key::ledgerCategoryRef]) S::readText(item->ledgerCategoryRef, v, Key::ledgerCategoryRef);
    if (const auto v = m[Key::isLocked]) item->isLocked = S::boolean(v, Key::isLocked);
    if (const auto v = m[Key::unitPrice]) item->unitPrice = S::number(v, Key::unitPrice);
    if (const auto v = m[Key::quantity]) item->quantity = S::number(v, Key::quantity);
    if (const auto v = m[Key::unit]) S::readText(item->unit, v, Key::unit);
    if (const auto v = m[Key::pricingMode]) S::readText(item->pricingMode, v, Key::pricingMode);
    if (const auto v = m[Key::margin]) item->margin = S::number(v, Key::margin);
    if (const auto v = m[Key::discount]) item->discount = S::number(v, Key::discount);
    // The value readers below give the record's default for an absent member.
    if (m[Key::codeCompliances]) {
        S::withValue(m[Key::codeCompliances], [&](const Json* v) { item->codeCompliances = readCodeCompliances(v); });
    }
    // Unlike the image, file and page below, a damage item is read without asking for an id. Null
    // leaves it unset and any other non-object raises an error.
    if (m[Key::damageItem]) S::withValue(m[Key::damageItem], [&](const Json* v) {
        if (const Json* damage = nonNull(v)) {
            if (!damage->is_object()) wrongType(*damage, "Map<String, dynamic>?", Key::damageItem);
            item->damageItem = DamageItem::fromJson(*damage);
        }
    });
    if (m[Key::recordEntries]) {
        S::withValue(m[Key::recordEntries], [&](const Json* v) { item->recordEntries = readRecordEntries(v); });
    }
    if (const auto v = m[Key::description]) S::readText(item->description, v, Key::description);
    if (const auto v = m[Key::explanation]) S::readText(item->explanation, v, Key::explanation);
    if (const auto v = m[Key::inclusions]) S::readText(item->inclusions, v, Key::inclusions);
    if (const auto v = m[Key::exclusions]) S::readText(item->exclusions, v, Key::exclusions);
    if (const auto v = m[Key::costExplanation]) S::readText(item->costExplanation, v, Key::costExplanation);
    if (const auto v = m[Key::detailsHtml]) S::readText(item->detailsHtml, v, Key::detailsHtml);
    // A null member reaches the parser too; only an absent one is kept from it.
    if (m[Key::details]) S::withValue(m[Key::details], [&](const Json* v) {
        if (v) item->details = tryParseRemoteUiDocument(*v);
    });
    if (const auto v = m[Key::detailsBodySHA256]) S::readText(item->detailsBodySha256, v, Key::detailsBodySHA256);
    if (const auto v = m[Key::detailsUpdatedAt]) item->detailsUpdatedAt = S::dateTime(v, Key::detailsUpdatedAt);
    if (m[Key::facts]) S::withValue(m[Key::facts], [&](const Json* v) {
        if (v) item->facts = LineItemFacts::tryFromJson(*v);
    });
    if (const auto v = m[Key::qtyGrounding]) S::readText(item->qtyGrounding, v, Key::qtyGrounding);
    if (const auto v = m[Key::costGrounding]) S::readText(item->costGrounding, v, Key::costGrounding);
    if (const auto v = m[Key::costSource]) S::readText(item->costSource, v, Key::costSource);
    if (const auto v = m[Key::qtySource]) S::readText(item->qtySource, v, Key::qtySource);
    if (const auto v = m[Key::sourceRef]) S::readText(item->sourceRef, v, Key::sourceRef);
    if (const auto v = m[Key::locationRef]) S::readText(item->locationRef, v, Key::locationRef);
    if (const auto v = m[Key::groupCost]) item->groupCost = S::number(v, Key::groupCost);
    // The photo's location is kept even when the photo itself has no id.
    if (m[Key::assessmentImage]) S::withValue(m[Key::assessmentImage], [&](const Json* v) {
        // An image that is not an object is passed over here, since readIfId raises the error for
        // it further down. A location of the wrong type is reported under the assessmentImage key.
        if (const Json* image = nonNull(v); image && image->is_object()) {
            auto found = image->find("location");
            if (found != image->end()) item->location = text(&*found, Key::assessmentImage);
        }
    });
    if (const auto v = m[Key::confidenceScore]) item->confidenceScore = S::numberOrText(v, Key::confidenceScore);
    if (const auto v = m[Key::materialName]) S::readText(item->materialName, v, Key::materialName);
    if (const auto v = m[Key::brand]) S::readText(item->brand, v, Key::brand);
    if (const auto v = m[Key::sourceUrl]) S::readText(item->sourceUrl, v, Key::sourceUrl);
    if (const auto v = m[Key::sourceName]) S::readText(item->sourceName, v, Key::sourceName);
    // Goes to storedCost, because cost() is worked out: children that have a cost take precedence
    // over this number.
    if (const auto v = m[Key::cost]) item->storedCost = S::number(v, Key::cost);
    if (const auto v = m[Key::costBeforeMargin]) item->costBeforeMargin = S::number(v, Key::costBeforeMargin);
    if (const auto v = m[Key::assessmentImage]) {
        item->assessmentImage =
            S::readIfId(v, Key::assessmentImage, readFromSource<AssessmentImage>);
    }
    if (const auto v = m[Key::assessmentFile]) {
        item->assessmentFile =
            S::readIfId(v, Key::assessmentFile, readFromSource<AssessmentFile>);
    }
    // The line's own page id wins. When it is absent or null, the id inside the page object is
    // used, and this happens before pdfPage itself is read, so the two agree when only the page
    // was sent.
    if (S::present(m[Key::pdfPageId])) {
        S::readText(item->pdfPageId, m[Key::pdfPageId], Key::pdfPageId);
    } else if (m[Key::pdfPage]) {
        S::withValue(m[Key::pdfPage], [&](const Json* v) {
            if (const Json* page = nonNull(v); page && page->is_object()) {
                auto found = page->find("id");
                if (found != page->end()) item->pdfPageId = text(&*found, Key::pdfPageId);
            }
        });
    }
    if (const auto v = m[Key::pdfPage]) item->pdfPage = S::readIfId(v, Key::pdfPage, readFromSource<PDFPage>);
    if (const auto v = m[Key::extractedFromPdfPage]) {
        item->extractedFromPdfPage = S::boolean(v, Key::extractedFromPdfPage);
    }
    // A page number must be a whole number and 3.0 is refused, while durationDays further down
    // goes through truncated() and lets reals on to the shared reader.
    if (const auto v = m[Key::pdfPageNumber]) item->pdfPageNumber = S::wholeNumber(v, Key::pdfPageNumber);
    if (const auto v = m[Key::pdfBoundingBox]) item->pdfBoundingBox = S::numberList(v, Key::pdfBoundingBox);
    if (const auto v = m[Key::pdfExtractionConfidence]) {
        item->pdfExtractionConfidence = S::numberOrText(v, Key::pdfExtractionConfidence);
    }
    // S::line leads back into readLine for the linked line, so a parent's own parent and children
    // are read in the same way. An object without an id gives no parent.
    if (const auto v = m[Key::parentLineItem]) item->parentLineItem = S::readIfId(v, Key::parentLineItem, S::line);
    if (const auto v = m[Key::childLineItems]) {
        // Children need no id, unlike the parent: an object without one becomes a line with an
        // empty id, and a non-object raises an error. The word template is needed because S is a
        // template parameter.
        item->childLineItems = S::template readList<LineItemPtr>(v, Key::childLineItems, S::line);
    }
    if (const auto v = m[Key::dependencyLineItems]) {
        item->dependencyLineItems =
            S::template readList<LineItemPtr>(v, Key::dependencyLineItems, S::line);
    }
    if (const auto v = m[Key::tags]) S::readText(item->tags, v, Key::tags);
    if (const auto v = m[Key::priority]) S::readText(item->priority, v, Key::priority);
    if (const auto v = m[Key::customFieldValues]) S::readText(item->customFieldValues, v, Key::customFieldValues);
    if (const auto v = m[Key::orderKey]) item->orderKey = S::wholeNumber(v, Key::orderKey);
    if (const auto v = m[Key::timeStart]) item->timeStart = S::calendarDate(v, Key::timeStart);
    if (const auto v = m[Key::timeEnd]) item->timeEnd = S::calendarDate(v, Key::timeEnd);
    if (const auto v = m[Key::durationDays]) item->durationDays = S::truncated(v, Key::durationDays);
    if (const auto v = m[Key::warningMessage]) S::readText(item->warningMessage, v, Key::warningMessage);
    if (const auto v = m[Key::reviewStatus]) S::readText(item->reviewStatus, v, Key::reviewStatus);
    if (const auto v = m[Key::timeSpent]) item->timeSpent = S::number(v, Key::timeSpent);
    if (const auto v = m[Key::timeEstimated]) item->timeEstimated = S::number(v, Key::timeEstimated);
    if (const auto v = m[Key::isTimerRunning]) item->isTimerRunning = S::boolean(v, Key::isTimerRunning);
    if (const auto v = m[Key::assignedUser]) item->assignedUser = S::usersWithId(v);
    if (const auto v = m[Key::createdBy]) item->createdBy = S::readIfId(v, Key::createdBy, S::user);
    if (const auto v = m[Key::relatedAssessment]) {
        item->relatedAssessment =
            S::readIfId(v, Key::relatedAssessment, readFromSource<Assessment>);
    }
    if (const auto v = m[Key::messages]) {
        item->messages = S::template readList<MessagePtr>(v, Key::messages, readFromSource<Message>);
    }
    if (const auto v = m[Key::attachments]) {
        item->attachments = S::template readList<AssessmentFilePtr>(v, Key::attachments,
                                                        readFromSource<AssessmentFile>);
    }
    if (const auto v = m[Key::approvedBy]) {
        item->approvedBy =
            S::template readList<EditLogPtr>(v, Key::approvedBy, readFromSource<EditLog>);
    }
    if (const auto v = m[Key::modifiedBy]) {
        item->modifiedBy =
            S::template readList<EditLogPtr>(v, Key::modifiedBy, readFromSource<EditLog>);
    }
    if (const auto v = m[Key::citations]) {
        item->citations = S::template readList<LineItemCitation>(v, Key::citations,
                                                     readFromSource<LineItemCitation>);
    }
    if (const auto v = m[Key::measurements]) {
        // Measurements, like findings below, skip elements that are not objects, whereas messages,
        // attachments, logs and citations fail on them.
        item->measurements = S::template readListSkipping<AssessmentMeasurement>(
            v, Key::measurements, readFromSource<AssessmentMeasurement>);
    }
    if (const auto v = m[Key::lastChange]) item->lastChange = S::readObject(v, readFromSource<LineItemLastChange>);
    if (const auto v = m[Key::editState]) item->editState = S::readObject(v, readFromSource<LineItemEditState>);
    if (const auto v = m[Key::findings]) {
        item->findings = S::template readListSkipping<LineItemFinding>(v, Key::findings,
                                                           readFromSource<LineItemFinding>);
    }
    return item;
}

}  // namespace

// Defined here, not in the header: the header is parsed by many units, and
// defaulting these there checks every member's copy and move on each parse.
LineItem::LineItem() noexcept = default;
LineItem::LineItem(std::string id) : BaseModelWithStatus(std::move(id)) {}
// Copies the pointers and not the lines behind them, so a copy has the same parent, children and
// dependencies as the original.
LineItem::LineItem(const LineItem&) = default;
// Has to be declared, as the class has its own destructor and would otherwise get no implicit move
// and fall back on copying.
LineItem::LineItem(LineItem&&) noexcept = default;
LineItem& LineItem::operator=(const LineItem&) = default;
LineItem& LineItem::operator=(LineItem&&) noexcept = default;

// Containers move lines only when moving cannot throw.
static_assert(std::is_nothrow_move_constructible_v<LineItem> && std::is_nothrow_move_assignable_v<LineItem>);

// Frees linked lines in a loop. Left to the members, each line would free the next from inside its
// own destructor, and a chain of 100000 dependencies would need as many nested calls.
LineItem::~LineItem() {
    std::vector<LineItemPtr> pending;
    // Moves a link out only when this is its last holder. The moved-from pointer is then null, so
    // destroying the members afterwards frees nothing through it.
    auto takeSoleOwned = [&pending](LineItemPtr& link) {
        // An item someone else still holds keeps its links: it is not freed here.
        if (link && link.use_count() == 1) pending.push_back(std::move(link));
    };
    auto takeLinks = [&takeSoleOwned](LineItem& item) {
        takeSoleOwned(item.parentLineItem);
        for (LineItemPtr& child : item.childLineItems) takeSoleOwned(child);
        for (LineItemPtr& dependency : item.dependencyLineItems) takeSoleOwned(dependency);
    };
    takeLinks(*this);
    // For A holding B holding C, pending starts with B. B is taken out and C moved to pending; B
    // is then freed with no links left, and C follows in the next round. The nesting stays the
    // same however long the chain is.
    while (!pending.empty()) {
        LineItemPtr next = std::move(pending.back());
        pending.pop_back();
        takeLinks(*next);
        // next goes here, its sole-owned links already moved out.
    }
}

LineItemPtr LineItem::fromJson(const Json& json) { return readLine<ValueSource>(json); }

LineItemPtr LineItem::fromTape(const JsonTapeValue& json) {
    // A linked task (parent, child or dependency) often comes as its id alone:
    // the record is that id and every default, with no member walk.
    if (json.isObject() && json.size() == 1) {
        // An object such as {"id": null} does not pass the text test and goes on to readLine,
        // which gives it an empty id.
        const JsonTapeValue value(json.tape(), json.index() + 2);
        if (value.isString() && JsonTapeValue(json.tape(), json.index() + 1).text() == "id") {
            // The short path counts as a level too, so a line at the depth limit fails whether it
            // came as an id alone or in full.
            ReadDepthGuard guard;
            return makeLine(std::string(value.text()));
        }
    }
    return readLine<TapeSource>(json);
}


// The base class writes its members first, and the line's own are then added to the same object
// through the reference in w.
Json LineItem::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    TreeMembers w(json);
    putLineMembers(*this, w);
    return json;
}

void LineItem::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    // BaseModelWithStatus::toJson's members.
    TextMembers w(writer);
    // The base members are spelled out here because the base class makes a value tree and not
    // text. A change to what BaseModelWithStatus::toJson writes has to be repeated here, or toJson
    // and toJsonText will disagree.
    writer.member("id", id);
    if (status) writer.member("status", status->wireText());
    writer.memberIfSet("errorMessage", errorMessage);
    w.putUtcTime(memberName(Key::createdAt), createdAt);
    w.putUtcTime(memberName(Key::updatedAt), updatedAt);
    w.putUtcTime(memberName(Key::deletedAt), deletedAt);
    putLineMembers(*this, w);
    writer.endObject();
}

std::string LineItem::toJsonText() const {
    std::string out;
    JsonTextWriter writer(out);
    writeJson(writer);
    return out;
}

// Writes the whole list into one string, without a value tree and without a separate text for each
// line.
std::string LineItem::toJsonText(const std::vector<LineItemPtr>& items) {
    std::string out;
    JsonTextWriter writer(out);
    writer.beginArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A null pointer still takes its place as JSON null, so positions in the text match those
        // in the vector.
        if (items[i]) {
            items[i]->writeJson(writer);
        } else {
            writer.null();
        }
        // The lines of one list are much alike: once a few are written, grow
        // the text to the size they project instead of doubling it, so a long
        // list is copied once or twice, not at every doubling.
        constexpr std::size_t kSample = 16;
        // The first projection is made after 16 lines. Shorter lists grow in the string's usual
        // way.
        if (i + 1 < kSample) continue;
        const std::size_t average = out.size() / (i + 1);
        // Asks for more room when less than two average lines would fit, that is, before the
        // string would have to grow by itself.
        if (out.capacity() - out.size() < 2 * average) {
            // Projects the full length plus one sixteenth: 16 lines in 16000 bytes average 1000,
            // so 800 lines reserve 850000 bytes. When later lines are longer than the first ones,
            // half as much again as the present capacity is the least asked for, so repeated
            // growth stays rare.
            out.reserve(std::max(average * items.size() / 16 * 17, out.capacity() / 2 * 3));
        }
    }
    writer.endArray();
    return out;
}

AnyMap LineItem::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    // Sets each name whether or not it has a value, unlike the JSON form, which leaves unset
    // members out. Linked records such as the parent, the children and the users go in as they are
    // held.
    map.set("isChecked", isChecked);
    map.set("isSelected", isSelected);
    map.set("name", name);
    map.set("lineItemType", lineItemType);
    map.set("costType", costType);
    // A cost code has no map form of its own, so plainValue takes it through its JSON; an unset
    // one becomes an empty value.
    map.set("costCode", plainValue(costCode));
    map.set("ledgerCategoryRef", ledgerCategoryRef);
    map.set("isLocked", isLocked);
    map.set("unitPrice", unitPrice);
    map.set("quantity", quantity);
    map.set("unit", unit);
    map.set("pricingMode", pricingMode);
    map.set("margin", margin);
    map.set("discount", discount);
    // As in the JSON, this is the worked-out cost and not the stored one.
    map.set("cost", cost());
    map.set("costBeforeMargin", costBeforeMargin);
    map.set("codeCompliances", codeCompliances);
    map.set("recordEntries", plainList(recordEntries));
    map.set("explanation", explanation);
    map.set("inclusions", inclusions);
    map.set("exclusions", exclusions);
    map.set("costExplanation", costExplanation);
    map.set("detailsHtml", detailsHtml);
    map.set("details", details ? AnyValue(details->toMap()) : AnyValue());
    // The key is spelled as the field is, Sha256, while the wire name ends in SHA256, so the two
    // forms cannot be read with one set of names.
    map.set("detailsBodySha256", detailsBodySha256);
    map.set("detailsUpdatedAt", detailsUpdatedAt);
    map.set("qtyGrounding", qtyGrounding);
    map.set("costGrounding", costGrounding);
    map.set("description", description);
    map.set("materialName", materialName);
    map.set("brand", brand);
    map.set("sourceUrl", sourceUrl);
    map.set("sourceName", sourceName);
    map.set("confidenceScore", confidenceScore);
    map.set("assessmentImage", assessmentImage);
    map.set("assessmentFile", assessmentFile);
    map.set("damageItem", damageItem);
    map.set("pdfPageId", pdfPageId);
    map.set("pdfPage", pdfPage);
    map.set("extractedFromPdfPage", extractedFromPdfPage);
    map.set("pdfPageNumber", pdfPageNumber);
    map.set("pdfBoundingBox", pdfBoundingBox);
    map.set("pdfExtractionConfidence", pdfExtractionConfidence);
    map.set("parentLineItem", parentLineItem);
    map.set("childLineItems", childLineItems);
    map.set("dependencyLineItems", dependencyLineItems);
    map.set("tags", tags);
    map.set("priority", priority);
    map.set("customFieldValues", customFieldValues);
    map.set("orderKey", orderKey);
    map.set("timeStart", timeStart);
    map.set("timeEnd", timeEnd);
    map.set("durationDays", durationDays);
    map.set("warningMessage", warningMessage);
    map.set("reviewStatus", reviewStatus);
    map.set("timeSpent", timeSpent);
    map.set("timeEstimated", timeEstimated);
    map.set("isTimerRunning", isTimerRunning);
    map.set("assignedUser", assignedUser);
    map.set("messages", messages);
    map.set("attachments", attachments);
    map.set("approvedBy", approvedBy);
    map.set("modifiedBy", modifiedBy);
    map.set("citations", plainList(citations));
    return map;
}

// Tries three sources in turn: the sum of the children, the stored cost, then price times
// quantity. It has no value when none of them applies. Nothing is cached, so each call walks the
// tree of children again.
std::optional<double> LineItem::cost() const {
    if (!childLineItems.empty()) {
        double sum = 0;
        bool contributed = false;
        for (const LineItemPtr& child : childLineItems) {
            // Null entries and children of type PRODUCT do not count towards the parent. A child
            // without a type is counted.
            if (!child || child->lineItemType == "PRODUCT") continue;
            // The child works out its own cost by the same rules, so a sum can come from several
            // levels down. A child with no cost is passed over and not counted as 0.
            if (auto childCost = child->cost()) {
                sum += *childCost;
                contributed = true;
            }
        }
        // Tells a real total of 0 from no total at all. When no child gave a cost, the line falls
        // back on its own numbers.
        if (contributed) return sum;
    }
    // A stored cost is final: price, quantity, margin and discount are not applied to it again.
    if (storedCost) return storedCost;
    if (!unitPrice || !quantity) return std::nullopt;
    // Margin and discount are fractions, so 0.2 means 20 %. The test below is written as a
    // negation so that a margin that is not a number also ends in 0 and does not reach the
    // division.
    const double m = margin.value_or(0.0);
    // A margin of 100 % or more has no sell price.
    if (!(1 - m > 0)) return 0.0;
    const double d = discount.value_or(0.0);
    // The margin is a share of the selling price and not a mark-up on the cost, hence the
    // division. A price of 10, quantity 3, discount 0.1 and margin 0.2 give 30 * 0.9 / 0.8 =
    // 33.75.
    return *unitPrice * *quantity * (1 - d) / (1 - m);
}

}  // namespace vondi
