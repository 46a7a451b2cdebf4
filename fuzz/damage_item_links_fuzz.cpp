// Arbitrary texts as links tapped in a damage item's details HTML, as object
// reference URIs and as the image id of a document event. Nothing may crash;
// a link only ever jumps to a jumpable "citation:" link or shows a valid
// "quillory" reference, and nothing else comes of it (there is no third
// action, so nothing can be opened outside).
#include "app/screens/assessments/widgets/damage_item_details_view_data.h"
#include "app/widgets/markdown/markdown_object_reference.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/utils/json.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace {

using fuzzing::require;
using namespace quillory;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void checkReference(const std::optional<MarkdownObjectReference>& reference, const std::string& text) {
    if (!reference) return;
    require(lower(text).rfind("quillory:", 0) == 0, "a reference from another scheme", text);
    require(MarkdownObjectReference::isValidUid(reference->uid), "a reference with an invalid id", text);
    require(MarkdownObjectKind::fromUriHost(reference->kind.uriHost()) == reference->kind, "a reference kind", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    checkReference(MarkdownObjectReference::tryParseUri(text), text);
    for (bool canJump : {false, true}) {
        DamageItemAction action = damageItemLinkAction(text, canJump);
        if (auto* citation = std::get_if<vondi::LineItemCitation>(&action)) {
            require(canJump, "a jump without a jump callback", text);
            require(citation->isJumpable(), "a jump to a citation that cannot be opened", text);
            require(lower(text).rfind("citation:", 0) == 0, "a jump from another scheme", text);
        } else if (auto* reference = std::get_if<MarkdownObjectReference>(&action)) {
            checkReference(*reference, text);
        } else {
            require(std::holds_alternative<std::monostate>(action), "a link that asks for the compliance details", text);
        }
    }

    // The text as the image id of an "openImage" event: only the item's own id jumps.
    static const vondi::DamageItemPtr item = vondi::DamageItem::fromJson(
        vondi::Json::object({{"id", "d1"}, {"assessmentImage", vondi::Json::object({{"id", "ph1"}})}}));
    DamageItemAction action = damageItemDocumentAction(*item, "openImage", {{"imageId", text}}, true);
    require(std::holds_alternative<vondi::LineItemCitation>(action) == (text == "ph1"), "an image jump", text);
    action = damageItemDocumentAction(*item, text, {{"imageId", "ph1"}}, true);
    if (text != "openImage" && text != "openCompliance")
        require(std::holds_alternative<std::monostate>(action), "an event that is not served", text);
    return 0;
}
