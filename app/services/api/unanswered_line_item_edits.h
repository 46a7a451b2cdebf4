#pragma once

// Line-item edits sent and not yet answered, kept on disk per user so that an
// edit the program never heard back about (it was killed, the machine went
// down) is not lost without a word. The batch edit adds an entry before it
// sends and clears it once the reply, or the failure the caller shows, is in.
// At the next start the entries left are compared with what the service holds.
//
// One JSON file per user of an environment, replaced whole on every change
// (temporary file and rename), mode 0600. It holds only the edited fields.

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

using vondi::Json;

struct UnansweredLineItemEdit {
    std::uint64_t id = 0;
    // The batch's items as sent: "uid" and the changed fields.
    std::vector<Json> items;
};

class UnansweredLineItemEdits {
public:
    // The file of one user of one environment in folder; its name is a digest,
    // so no server text becomes part of a path.
    static std::filesystem::path fileFor(const std::filesystem::path& folder, std::string_view environment,
                                         std::string_view userId);

    // Reads what an earlier run left in file (a damaged file is set aside as
    // "<name>.damaged" and nothing is read from it).
    explicit UnansweredLineItemEdits(std::filesystem::path file);

    // Records a batch about to be sent; gives its entry's id. A failure to
    // write is logged and the edit still goes.
    std::uint64_t add(std::vector<Json> items);
    // The batch's reply came (or its failure was reported): the entry goes.
    void clear(std::uint64_t id);

    // Every entry, oldest first.
    const std::vector<UnansweredLineItemEdit>& entries() const { return entries_; }
    // The ids of the entries an earlier run left, as read at construction.
    const std::vector<std::uint64_t>& leftOver() const { return leftOver_; }
    const std::filesystem::path& file() const { return file_; }

private:
    void write() const;

    std::filesystem::path file_;
    std::vector<UnansweredLineItemEdit> entries_;
    std::vector<std::uint64_t> leftOver_;
    std::uint64_t nextId_ = 1;
};

// The signed-in user's record, which every batch edit writes to; none while
// nobody is signed in (then nothing is kept).
void setCurrentUnansweredLineItemEdits(std::shared_ptr<UnansweredLineItemEdits> edits);
std::shared_ptr<UnansweredLineItemEdits> currentUnansweredLineItemEdits();

// Whether a line item as the service sends it holds the edit's every field:
// numbers compared as numbers, objects by the members the edit names (a
// relation {"id": …} matches the related object), null as absent.
bool lineItemHoldsEdit(const Json& lineItem, const Json& edit);

// An entry left over whose edits the service does not hold.
struct LineItemEditInDoubt {
    std::uint64_t entryId = 0;
    // The items to send again (only those the service does not hold).
    std::vector<Json> items;
    // Each item's name as the service has it, in the same order.
    std::vector<std::string> names;
};

// Compares each left-over entry with the service: an entry whose every edit
// the service holds goes; so does an edit of an item the service no longer
// has (404). An entry that cannot be checked now (network, server error) is
// kept for the next start. Gives the entries in doubt, which stay recorded
// until resolved (resolveInDoubt).
engine::Future<std::vector<LineItemEditInDoubt>> checkLeftOverLineItemEdits(
    std::shared_ptr<UnansweredLineItemEdits> edits, std::shared_ptr<vondi::HttpClientWrapper> http);

// The dialog's title and message for an entry in doubt, with what was typed.
std::string inDoubtTitle(const LineItemEditInDoubt& doubt);
std::string inDoubtMessage(const LineItemEditInDoubt& doubt);

// Sends the entry's items again through the batch edit (which records them
// anew); the old entry goes once the service has answered. Throws what the
// batch edit throws, the old entry kept.
engine::Future<std::vector<Json>> sendInDoubtAgain(std::shared_ptr<UnansweredLineItemEdits> edits,
                                                   std::shared_ptr<vondi::HttpClientWrapper> http,
                                                   LineItemEditInDoubt doubt);

}  // namespace quillory
