#pragma once

// Saving one stored file on the user's disk: through the save dialog when
// its bytes are fetched here, else through a signed download address handed
// to the system's browser.

#include "engine/async/future.h"

#include <optional>
#include <string>

namespace vondi {

class S3Object;

class DocumentDownloadService {
public:
    // The display name trimmed (else the key's last segment), given the
    // standard extension of the object's content type unless the type is
    // missing or generic, or the name already carries it.
    static std::string fileNameFor(const S3Object& object, const std::optional<std::string>& displayName);

    // An object that no assessment record scopes, or whose bytes are held,
    // is fetched and offered in the save dialog; any other is downloaded by
    // the browser from a signed "attachment" address. Completes when the
    // dialog closed or the address was handed over; fails with the error.
    static engine::Future<void> downloadDocument(S3Object object, std::optional<std::string> displayName = std::nullopt);
};

}  // namespace vondi
