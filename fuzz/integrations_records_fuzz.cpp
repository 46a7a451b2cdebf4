// Arbitrary bytes as the integrations client's replies (lists, instances,
// tests, Dizaredezed inbound settings and cost codes), every record read with
// and without a provider id, every accessor, and generic records written back
// and read again: a type or format error, never a crash.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/integrations/dizaredezed_records.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/services/integrations_service.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using vondi::Json;

// Takes one decoded record through its own type's getters, then rebuilds it through the registry.
// The casts form one else-if chain, so a record enters at most one branch, and a type without a
// branch still gets the dump and the registry step. Results are thrown away because the calls
// themselves are under test.
void accessors(const vondi::IntegrationSettings& settings) {
    (void)settings.toJson().dump();
    if (auto* s = dynamic_cast<const vondi::XeroSettings*>(&settings)) {
        fuzzing::guarded("xero", [&] {
            (void)s->tenantName(), (void)s->defaultTaxType(), (void)s->defaultAccountCode(),
                (void)s->defaultContactId();
        });
    } else if (auto* s = dynamic_cast<const vondi::QuickBooksSettings*>(&settings)) {
        fuzzing::guarded("quickbooks", [&] {
            (void)s->companyName(), (void)s->defaultTaxCodeRef(), (void)s->defaultItemId(),
                (void)s->defaultCustomerId();
        });
    } else if (auto* s = dynamic_cast<const vondi::MyobSettings*>(&settings)) {
        fuzzing::guarded("myob", [&] {
            (void)s->companyName(), (void)s->defaultTaxCodeUid(), (void)s->defaultAccountUid(),
                (void)s->defaultCustomerUid();
        });
    } else if (auto* s = dynamic_cast<const vondi::FergusSettings*>(&settings)) {
        fuzzing::guarded("fergus", [&] {
            // The comma joins both calls into the loop body, so each mapping is both printed and
            // hashed.
            for (const auto& mapping : s->lineItemTypeMappings()) (void)mapping.toString(), (void)mapping.hash();
        });
    } else if (auto* s = dynamic_cast<const vondi::DizaredezedSettings*>(&settings)) {
        fuzzing::guarded("dizaredezed", [&] { (void)s->typeMappings(); });
    } else if (auto* s = dynamic_cast<const vondi::PrimeEcoSettings*>(&settings)) {
        (void)s->clientId(), (void)s->username();
    } else if (auto* s = dynamic_cast<const vondi::GenericIntegrationSettings*>(&settings)) {
        // Written back and read again, a generic record stays what it was.
        const Json written = s->toJson();
        // The two dumps are compared as text, so a change in how a value is written counts as well
        // as a change of value. The trap stops the process directly instead of throwing, so no
        // surrounding guard can swallow it.
        const auto again = vondi::GenericIntegrationSettings::fromJson(written, "");
        if (again->toJson().dump() != written.dump()) __builtin_trap();
    }
    // The record is decoded a second time from its own JSON under the same integration id, so what
    // toJson writes must be readable again. The getters run only if build returns an integration.
    fuzzing::guarded("registry", [&] {
        if (auto integration = vondi::IntegrationRegistry::build(settings.integrationId,
                                                                 vondi::integrationSettingsFromJson(settings.toJson(),
                                                                                                    settings.integrationId))) {
            (void)integration->displayName(), (void)integration->instanceId(), (void)integration->isDefault();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An optional provider id before the first zero byte, the reply after it.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> provider;
    // For the bytes "xero", zero, "{}" the cut is 4, the provider "xero" and the body "{}". A zero
    // byte at the very start gives a provider that is present but empty, which differs from none.
    // With no zero byte, or the first one at 24 or later, the whole input stays the body.
    if (const std::size_t cut = text.find('\0'); cut != std::string::npos && cut < 24) {
        // The client's provider ids are its own texts (registry ids, ids read from
        // JSON): ASCII bytes here, so that the records stay valid UTF-8.
        provider.emplace();
        for (char c : text.substr(0, cut)) {
            // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the
            // comparison without the cast.
            if (static_cast<unsigned char>(c) < 0x80) provider->push_back(c);
        }
        // Removes the separator along with the id, and has to follow the loop, which reads the id
        // from the front of the text.
        text.erase(0, cut + 1);
    }
    vondi::HttpResponse reply;
    // The status is fixed, so the input steers only the body.
    reply.statusCode = 200;
    reply.body = std::move(text);

    fuzzing::guarded("integrations", [&] {
        for (const auto& settings :
             vondi::integrationSettingsList(vondi::integrationReplyObject(reply), "integrations", std::nullopt)) {
            accessors(*settings);
        }
    });
    fuzzing::guarded("instances", [&] {
        // An input without a prefix is read as Xero instances. The list is kept in a variable
        // because it is used twice, once record by record and once as a whole.
        const auto instances = vondi::integrationSettingsList(vondi::integrationReplyObject(reply), "instances",
                                                              provider.value_or("xero"));
        for (const auto& settings : instances) accessors(*settings);
        (void)vondi::integrationsOfInstances(instances);
    });
    fuzzing::guarded("dispatch", [&] {
        // A reply that gives no object ends this block at once. After that each route has its own
        // guard, so an error in one decode does not keep the others from running.
        const Json object = vondi::integrationReplyObject(reply);
        fuzzing::guarded("own id", [&] { accessors(*vondi::integrationSettingsFromJson(object)); });
        fuzzing::guarded("provider id", [&] { accessors(*vondi::integrationSettingsFromJson(object, provider)); });
        // Reads the object as a generic record whatever provider it names, which brings objects
        // that other routes give to a provider's type to the write-and-read check in accessors.
        fuzzing::guarded("generic", [&] { accessors(*vondi::GenericIntegrationSettings::fromJson(object, "x")); });
    });
    fuzzing::guarded("test", [&] { (void)vondi::optionalBool(vondi::integrationReplyObject(reply), "success"); });
    fuzzing::guarded("inbound", [&] {
        (void)vondi::DizaredezedInboundSettings::fromJson(vondi::integrationReplyObject(reply));
    });
    fuzzing::guarded("configured", [&] {
        (void)vondi::optionalTextList(vondi::integrationReplyObject(reply), "statuses");
    });
    fuzzing::guarded("cost codes", [&] {
        (void)vondi::readObjectList(vondi::integrationReplyObject(reply), "costCodes",
                                    vondi::DizaredezedCostCode::fromJson);
    });
    return 0;
}
