// Arbitrary bytes as CRM replies through every check and reader of the
// contacts contract, and, split at the first NUL byte, as a (submitted,
// stored) pair through the write normalisation and its confirmation. A check
// either passes or raises its own format error; the predicates never throw.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/crm/contact_contract.h"
#include "vondi_common/crm/contact_list_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using vondi::Json;
namespace cc = vondi::contact_contract;

// Only the contract's own format error may come out, naming the operation.
template <typename F>
bool checked(std::string_view operation, F&& run) {
    try {
        run();
        return true;
    } catch (const vondi::FormatException& error) {
        if (std::string_view(error.what()).substr(0, operation.size()) != operation) {
            std::fprintf(stderr, "%.*s: foreign message: %s\n", static_cast<int>(operation.size()), operation.data(),
                         error.what());
            std::abort();
        }
        return false;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%.*s: unexpected %s\n", static_cast<int>(operation.size()), operation.data(), error.what());
        std::abort();
    }
}

std::optional<Json> parsed(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto reply = parsed(text)) {
        fuzzing::mustNotThrow("predicates", [&] {
            (void)cc::isValidContact(*reply);
            (void)cc::isValidContact(*reply, std::string("c-1"));
            (void)cc::isValidDeal(*reply);
            (void)cc::isValidTask(*reply);
            (void)cc::isValidActivity(*reply);
            (void)cc::isValidPriorityContact(*reply);
            (void)cc::integerReading(*reply);
            (void)cc::numberReading(*reply);
        });
        if (checked("listContacts", [&] { cc::requireContactPage(*reply); })) {
            fuzzing::guarded("ContactPage", [&] { (void)vondi::ContactPage::fromJson(*reply); });
        }
        checked("getContact", [&] { cc::requireContactEnvelope(*reply, "getContact", std::string("c-1")); });
        if (checked("getContactFunnel", [&] { cc::requireContactFunnel(*reply); })) {
            fuzzing::guarded("ContactFunnel", [&] { (void)vondi::ContactFunnel::fromJson(*reply); });
        }
        fuzzing::guarded("readers", [&] {
            (void)vondi::OwnerContactTags::fromJson(*reply);
        });
        fuzzing::guarded("history", [&] { (void)vondi::ContactQuoteHistoryEntry::fromJson(*reply); });
        fuzzing::guarded("funnel", [&] { (void)vondi::ContactFunnel::fromJson(*reply); });
        if (reply->is_string()) {
            fuzzing::mustNotThrow("tag label", [&] { (void)vondi::contactTagDisplayLabel(reply->get<std::string>()); });
        }
    }
    const std::size_t split = text.find('\0');
    if (split == std::string_view::npos) return 0;
    const auto submitted = parsed(text.substr(0, split));
    const auto stored = parsed(text.substr(split + 1));
    if (!submitted || !stored) return 0;
    Json body;
    bool normalised = false;
    fuzzing::guarded("normalise", [&] {
        const Json before = *submitted;
        body = cc::normalizeContactEnums(*submitted);
        if (!(before == *submitted)) {
            std::fprintf(stderr, "normalisation changed the caller's map\n");
            std::abort();
        }
        normalised = true;
    });
    if (normalised) checked("updateContact", [&] { cc::requireContactConfirmation(*stored, body, "updateContact"); });
    return 0;
}
