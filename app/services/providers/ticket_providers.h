#pragma once

// The signed-in user's support tickets (line items of the type "BUG" that
// the server keeps in a ticket project) with create, attach and update, and
// whether the server has a ticket project for the user at all. Both are kept
// for the signed-in user and end with the user scope.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class PlatformFile;
}  // namespace vondi

namespace quillory {

// In the server's order, tickets created in this run appended.
class TicketNotifier : public engine::AsyncNotifier<std::vector<vondi::LineItemPtr>> {
public:
    // Loading, then the list or the error; never fails.
    engine::Future<void> refresh();
    // The new ticket with its attachments, made one after the other. Every
    // failure reaches the caller; a failed attachment leaves the ticket out
    // of the list (it exists on the server, with the attachments before it).
    engine::Future<vondi::LineItemPtr> createTicket(std::optional<std::string> description,
                                                    std::vector<std::shared_ptr<const vondi::PlatformFile>> files,
                                                    std::string title,
                                                    vondi::AssessmentPtr relatedAssessment = nullptr);
    engine::Future<void> addAttachment(vondi::LineItemPtr ticket, std::shared_ptr<const vondi::PlatformFile> file);
    // Sends {"set": changes}; the given record is refreshed in place.
    engine::Future<void> updateTicket(vondi::LineItemPtr ticket, vondi::Json changes);

protected:
    engine::Future<std::vector<vondi::LineItemPtr>> build() override;

private:
    engine::Future<std::vector<vondi::LineItemPtr>> fetchTickets();
    engine::Future<vondi::AssessmentFilePtr> createAttachment(vondi::LineItemPtr ticket,
                                                              std::shared_ptr<const vondi::PlatformFile> file);
    void replaceTicket(const vondi::LineItemPtr& ticket);
};
extern const engine::AsyncNotifierProvider<TicketNotifier> ticketProvider;

class TicketProjectFoundNotifier : public engine::AsyncNotifier<bool> {
protected:
    engine::Future<bool> build() override;
};
extern const engine::AsyncNotifierProvider<TicketProjectFoundNotifier> ticketProjectFoundProvider;

}  // namespace quillory
