#pragma once

// The last request of each assessment that some drawing viewer followed, kept
// for the whole process so a rebuilt viewer does not follow it again. Issuers
// number their requests from 1 again whenever they are made anew (an
// assessment reopened, a new sign-in, a new container), so a token counts as
// handled only together with the issuer that sent it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace quillory {

class HandledRequestTokens {
public:
    // True, and remembered, when the request is new: another token than the
    // last one handled for the assessment, or one from another issuer.
    bool takeIfNew(const std::string& assessmentId, std::int64_t token, const std::weak_ptr<const void>& issuer);

private:
    struct Entry {
        std::int64_t token = 0;
        std::weak_ptr<const void> issuer;
    };
    std::unordered_map<std::string, Entry> entries_;
};

// Navigation requests of the tender controllers, and draw presets.
HandledRequestTokens& handledNavTokens();
HandledRequestTokens& handledDrawPresets();

}  // namespace quillory
