// Arbitrary bytes as the reply body of every contacts operation, through the
// client's own decoding. Writes are read against one fixed submitted map and
// id. Only a format error, or a type error for the reads the contract does
// not check, may come out; the rest is a fault.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/crm/contacts_api.h"
#include "vondi_common/utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using vondi::ContactsApi;
using vondi::Json;

template <typename F>
void decoded(const char* operation, F&& run) {
    try {
        run();
    } catch (const vondi::FormatException&) {
    } catch (const vondi::TypeError&) {
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: unexpected %s\n", operation, error.what());
        std::abort();
    }
}

const Json& submitted() {
    static const Json fields = ContactsApi::createBody(Json::parse(
        R"({"displayName":"Ada Builder","email":"ada@example.com","stage":"lead","status":"open",)"
        R"("category":"supplier","tags":["tile"],"phone":"0400 000 000"})"));
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const Json& fields = submitted();
    const std::string id = "c-1";
    const auto when = vondi::DateTime::tryParse("2026-03-01T09:30:00Z");
    decoded("listContacts", [&] { (void)ContactsApi::readListContacts(body); });
    decoded("getContact", [&] { (void)ContactsApi::readGetContact(body, id); });
    decoded("getContactFunnel", [&] { (void)ContactsApi::readContactFunnel(body); });
    decoded("getOwnerContactTags", [&] { (void)ContactsApi::readOwnerContactTags(body); });
    decoded("createContact", [&] { (void)ContactsApi::readCreateContact(body, fields); });
    decoded("updateContact", [&] { (void)ContactsApi::readUpdateContact(body, id, fields); });
    decoded("deleteContact", [&] { ContactsApi::readDeleteContact(body, id); });
    decoded("logContactFollowUp", [&] { (void)ContactsApi::readLogFollowUp(body, id, false, when); });
    decoded("logContactFollowUp cleared", [&] { (void)ContactsApi::readLogFollowUp(body, id, true, std::nullopt); });
    decoded("getContactRates", [&] { (void)ContactsApi::readContactRates(body); });
    decoded("getContactContractorQuotes", [&] { (void)ContactsApi::readContractorQuotes(body); });
    return 0;
}
