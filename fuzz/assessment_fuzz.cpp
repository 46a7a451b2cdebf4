// Arbitrary input through the assessment reader, which embeds nearly every
// record of the assessment side (reports, properties, claims, quotes, line
// items, files, photos, users, roles, contacts, price lists, structured
// documents), and through the structured-document envelope's reader, its
// checks and its strict Base64 decoder. Only the records' failure kinds may
// escape; any other exception, a crash or a sanitizer report is a finding.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/errors.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <typeinfo>

namespace {

using vondi::Json;

using fuzzing::guarded;
using fuzzing::written;

void assessment(const Json& json) {
    vondi::AssessmentPtr record;
    guarded("Assessment::fromJson", [&] { record = vondi::Assessment::fromJson(json); });
    if (!record) return;
    const Json again = written("Assessment", *record);
    guarded("Assessment::fromJson(toJson)", [&] { vondi::Assessment::fromJson(again); });
    (void)record->ownerUser();
    (void)record->adminUsers();
}

void envelope(const Json& json) {
    guarded("RemoteUiDocument::fromJson", [&] {
        const vondi::RemoteUiDocument document = vondi::RemoteUiDocument::fromJson(json);
        const Json again = written("RemoteUiDocument", document);
        // A checked envelope reads back as itself.
        if (!(vondi::RemoteUiDocument::fromJson(again) == document)) {
            std::fprintf(stderr, "RemoteUiDocument: round trip changed the envelope\n");
            std::abort();
        }
    });
    // The lenient reader never throws.
    try {
        (void)vondi::tryParseRemoteUiDocument(json);
    } catch (...) {
        std::fprintf(stderr, "tryParseRemoteUiDocument threw\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    guarded("decodeBase64Strict", [&] { (void)vondi::decodeBase64Strict(text); });
    try {
        (void)vondi::tryParseRemoteUiDocument(Json(std::string(text)));
    } catch (...) {
        std::fprintf(stderr, "tryParseRemoteUiDocument(text) threw\n");
        std::abort();
    }
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;  // not JSON: nothing more for the readers
    }
    assessment(json);
    envelope(json);
    if (json.is_array()) {
        for (const Json& element : json) {
            assessment(element);
            envelope(element);
        }
    }
    return 0;
}
