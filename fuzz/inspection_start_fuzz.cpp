// Arbitrary bytes as an address search reply (its "addresses", each read as
// an address) and as the sheet's typed name, through the new-property
// sheet's pick and creation rules: an address may be refused as a record,
// but the rules never fail, a name typed first is kept, a cleared pick resets
// the room height and year, and a created property keeps the picked address.
#include "app/screens/inspections/start/start_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/address.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

std::optional<Json> parsed(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string reply = input.substr(0, split);
    const std::string typedName = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::vector<vondi::Address> addresses;
    if (auto json = parsed(reply); json && json->is_object() && json->contains("addresses") &&
                                   json->at("addresses").is_array()) {
        const Json& list = json->at("addresses");
        for (std::size_t i = 0; i < list.size(); ++i) {
            fuzzing::guarded("address", [&] { addresses.push_back(vondi::Address::fromJson(list.at(i))); });
        }
    }
    fuzzing::mustNotThrow("sheet rules", [&] {
        PropertyFieldTexts texts;
        texts.name = typedName;
        texts.roomHeight = "2.4";
        for (const vondi::Address& address : addresses) {
            texts = newPropertyTextsAfterPick(texts, address);
            if (!typedName.empty() && texts.name != typedName) std::abort();
            texts.address = address.fullAddress.value_or("");
            const std::optional<NewProperty> made = newPropertyArguments(texts, vondi::PropertyType::residential, address);
            if (made) {
                if (address.fullAddress && made->address != *address.fullAddress) std::abort();
                if (made->country != address.country) std::abort();
                if (made->insurer || made->policyNumber) std::abort();
            }
        }
        const PropertyFieldTexts cleared = newPropertyTextsAfterPick(texts, std::nullopt);
        if (cleared.roomHeight != "2.4" || !cleared.yearBuilt.empty() || cleared.name != texts.name) std::abort();
        std::optional<std::string> last;
        for (const vondi::Address& address : addresses) {
            const std::string transcript = address.displayAddress.value_or("");
            (void)briefingWithTranscript(typedName, transcript, last);
        }
    });
    return 0;
}
