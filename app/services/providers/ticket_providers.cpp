/*
 * Loads the user's tickets over HTTP and keeps the held list in step with the writes. A write
 * waits for the shared client, sends its request, decodes the reply and only then touches the
 * list, so a request that throws leaves the list as it was. Both ways of attaching a file go
 * through createAttachment(), which gets the created record back through a shared slot. The public
 * coroutines hold the notifier alive across their awaits and check mounted() before they set
 * state. A second provider asks the same address but reads only the project flag.
 */
#include "app/services/providers/ticket_providers.h"

#include "app/services/api/api_reply.h"
#include "app/services/providers/ticket_replies.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/file_upload_service.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace quillory {

using vondi::Json;
using vondi::LineItemPtr;

namespace {

// Registers an uploaded file as an attachment of the ticket and remembers it.
engine::Future<std::optional<std::string>> registerTicketAttachment(
    std::shared_ptr<vondi::HttpClientWrapper> client, std::string ticketId,
    std::shared_ptr<vondi::AssessmentFilePtr> remembered, vondi::UploadedFileData data) {
    vondi::HttpResponse reply = co_await client->post(
        vondi::apiUrl({"pm", "issues", ticketId, "attachments"}),
        {.body = data.registrationBody(), .operationName = "createTicketAttachment"});
    // The slot is filled before the id is returned, so the record is there once the upload that
    // runs this step has finished.
    vondi::AssessmentFilePtr file = vondi::AssessmentFile::fromJson(replyObject(reply));
    *remembered = file;
    co_return file->id;
}

// A new list with the attachment at the end, set on the record.
void appendTicketAttachment(const LineItemPtr& ticket, vondi::AssessmentFilePtr attachment) {
    std::vector<vondi::AssessmentFilePtr> attachments = ticket->attachments;
    attachments.push_back(std::move(attachment));
    ticket->attachments = std::move(attachments);
}

// The list the writes build on: none in the error state, even where the
// list from before a failed reload is still kept beside the error.
std::vector<LineItemPtr> listedTickets(const engine::AsyncValue<std::vector<LineItemPtr>>& state) {
    // Without an error, a null means that no list has arrived yet; the writes then start from an
    // empty one.
    const std::vector<LineItemPtr>* list = state.hasError() ? nullptr : state.valueOrNull();
    return list ? *list : std::vector<LineItemPtr>{};
}

}  // namespace

// The build token is taken before the first await, so it stands for this run. If a newer build has
// begun by the time the reply is in, the fetched tickets are dropped and an empty list is
// returned. A failed fetch leaves as an exception.
engine::Future<std::vector<LineItemPtr>> TicketNotifier::build() {
    const auto build = ref().currentBuild();
    auto self = shared_from_this();
    std::vector<LineItemPtr> tickets = co_await fetchTickets();
    if (!build.current()) co_return std::vector<LineItemPtr>{};
    co_return tickets;
}

// Does not keep the notifier alive itself: build() and refresh() hold it while they wait, and
// after the first await only local values are used here.
engine::Future<std::vector<LineItemPtr>> TicketNotifier::fetchTickets() {
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply = co_await client->get(vondi::apiUrl({"tickets"}), {.operationName = "listTickets"});
    co_return decodeTicketList(reply);
}

engine::Future<void> TicketNotifier::refresh() {
    auto self = shared_from_this();
    setLoading();
    // The failure is kept and handled after the catch block, so that one mounted() check covers
    // both outcomes and neither is set on a notifier that has gone.
    std::exception_ptr failure;
    std::vector<LineItemPtr> tickets;
    try {
        tickets = co_await fetchTickets();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!mounted()) co_return;
    if (failure) {
        setError(failure);
    } else {
        setData(std::move(tickets));
    }
}

engine::Future<LineItemPtr> TicketNotifier::createTicket(std::optional<std::string> description,
                                                         std::vector<std::shared_ptr<const vondi::PlatformFile>> files,
                                                         std::string title, vondi::AssessmentPtr relatedAssessment) {
    auto self = shared_from_this();
    Json body = Json::object({{"name", title}, {"lineItemType", "BUG"}});
    // A missing and an empty description are treated alike: the key is left out of the body.
    if (description && !description->empty()) body["description"] = *description;
    if (relatedAssessment) body["relatedAssessment"] = Json::object({{"id", relatedAssessment->id}});
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply =
        co_await client->post(vondi::apiUrl({"tickets"}), {.body = std::move(body), .operationName = "createTicket"});
    LineItemPtr ticket = vondi::LineItem::fromJson(replyObject(reply));
    for (const auto& file : files) {
        vondi::AssessmentFilePtr attachment = co_await createAttachment(ticket, file);
        appendTicketAttachment(ticket, std::move(attachment));
    }
    // The caller gets the ticket even if the notifier was unmounted during the requests; only the
    // list update is skipped.
    if (!mounted()) co_return ticket;
    // The list is read after the last await, not at the start. If it grew from two tickets to
    // three during an upload, the result has four, and the one that came in between is not lost.
    std::vector<LineItemPtr> tickets = listedTickets(state());
    tickets.push_back(ticket);
    setData(std::move(tickets));
    co_return ticket;
}

// Uploads the file and returns the attachment record the server made for it. The upload reports
// through a callback, so the record travels in a heap slot shared by this coroutine and the
// register step.
engine::Future<vondi::AssessmentFilePtr> TicketNotifier::createAttachment(
    LineItemPtr ticket, std::shared_ptr<const vondi::PlatformFile> file) {
    auto self = shared_from_this();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    auto remembered = std::make_shared<vondi::AssessmentFilePtr>();
    const std::string ticketId = ticket->id;
    // The lambda is no coroutine itself. It passes its captures by value to one, whose frame then
    // owns them for the length of the request.
    vondi::RegisterUploadedFile registerStep = [client, ticketId, remembered](vondi::UploadedFileData data) {
        return registerTicketAttachment(client, ticketId, remembered, std::move(data));
    };
    co_await vondi::FileUploadService::uploadAndIndexFile(std::nullopt, client, /*createRecord=*/false, std::move(file),
                                                          registerStep);
    // The slot is still null if the upload finished without running the register step, which is
    // turned into an error here.
    if (!*remembered) throw std::runtime_error("Failed to create ticket attachment");
    co_return *remembered;
}

// The record gets its attachment even when the notifier has been unmounted meanwhile; only putting
// it into the list depends on that.
engine::Future<void> TicketNotifier::addAttachment(LineItemPtr ticket, std::shared_ptr<const vondi::PlatformFile> file) {
    auto self = shared_from_this();
    vondi::AssessmentFilePtr attachment = co_await createAttachment(ticket, std::move(file));
    appendTicketAttachment(ticket, std::move(attachment));
    if (mounted()) replaceTicket(ticket);
}

engine::Future<void> TicketNotifier::updateTicket(LineItemPtr ticket, Json changes) {
    auto self = shared_from_this();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply =
        co_await client->put(vondi::apiUrl({"tickets", ticket->id}),
                             {.body = Json::object({{"set", std::move(changes)}}), .operationName = "updateTicket"});
    // The reply becomes a record of its own. The caller's record takes over its values, while the
    // list receives the new object, so the two are separate objects afterwards.
    LineItemPtr updated = vondi::LineItem::fromJson(replyObject(reply));
    ticket->updateFromJson(updated->toJson());
    if (mounted()) replaceTicket(updated);
}

// Matches by id and passes over null entries. The loop does not stop at the first match, and a
// ticket that is not listed is not added.
void TicketNotifier::replaceTicket(const LineItemPtr& ticket) {
    std::vector<LineItemPtr> tickets = listedTickets(state());
    for (auto& entry : tickets) {
        if (entry && entry->id == ticket->id) entry = ticket;
    }
    setData(std::move(tickets));
}

const engine::AsyncNotifierProvider<TicketNotifier> ticketProvider =
    engine::asyncNotifierProvider<TicketNotifier>("ticketProvider").userScoped();

engine::Future<bool> TicketProjectFoundNotifier::build() {
    const auto build = ref().currentBuild();
    auto self = shared_from_this();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    vondi::HttpResponse reply =
        co_await client->get(vondi::apiUrl({"tickets"}), {.operationName = "checkTicketProject"});
    // A build overtaken by a newer one answers false without reading its reply. An exception from
    // the request is passed on and does not count as false.
    if (!build.current()) co_return false;
    co_return decodeTicketProjectFound(reply);
}

const engine::AsyncNotifierProvider<TicketProjectFoundNotifier> ticketProjectFoundProvider =
    engine::asyncNotifierProvider<TicketProjectFoundNotifier>("ticketProjectFoundProvider").userScoped();

}  // namespace quillory
