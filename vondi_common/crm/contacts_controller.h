#pragma once

// The one way contacts are written: each write goes through the contacts
// client and then drops the cached reads it made stale.

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/crm/contacts_providers.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vondi {

// Holds no state: it exists to run contact writes and invalidations with
// access to the container.
class ContactsController : public engine::Notifier<std::monostate> {
public:
    // Drops every contact page, the funnel and the owner's tags, in that
    // order, and with a uid that contact's detail too (other details stay).
    // The finance contacts list is dropped with the pages.
    void invalidateReads(const std::optional<std::string>& uid = std::nullopt);

    // Each write runs to its end even when the view that asked for it closes.
    // A failure is logged ("Failed to create contact: …"), reported to the
    // central handler without being shown, and raised again unchanged. A reply
    // that arrived but failed its checks still drops the reads: the service
    // may have stored the write.
    engine::Future<Contact> create(Json fields);
    engine::Future<Contact> update(std::string uid, Json fields);
    engine::Future<void> del(std::string uid);
    engine::Future<Contact> logFollowUp(std::string uid, bool clearFollowUp, std::optional<DateTime> nextFollowUpAt,
                                        std::optional<std::string> note);

protected:
    std::monostate build() override { return {}; }

private:
    template <typename T>
    engine::Future<T> write(const char* word, const char* context, std::optional<std::string> uid,
                            std::function<engine::Future<T>(std::shared_ptr<ContactsApi>)> action);
};

// Kept for the container's life.
extern const engine::NotifierProvider<ContactsController> contactsControllerProvider;

}  // namespace vondi
