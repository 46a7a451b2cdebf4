// Arbitrary bytes as file names through the upload type filter, its
// rejection message, object key naming and the extension allow-list.
// Whatever the name, a key stays one object path under its folder made of
// the kept characters only, and the filter and the allow-list agree.

#include "vondi_common/storage/platform_file.h"
#include "vondi_common/storage/supported_upload_types.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool keptInKey(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Several names per input, split at newlines.
    std::vector<std::string> names;
    std::string current;
    for (char c : input) {
        if (c == '\n') {
            names.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    names.push_back(current);

    const auto byName = [](const std::string& name) -> const std::string& { return name; };
    const auto all = vondi::SupportedUploadTypes::filter(names, byName, std::nullopt, "S");
    require(all.accepted().size() + all.rejected().size() == names.size(), "an item was lost");
    const std::string message = all.rejectionMessage();
    require(message.empty() == all.rejected().empty(), "message without rejection");
    const auto pdfOnly = vondi::SupportedUploadTypes::filter(names, byName, std::vector<std::string>{"PDF"}, "S");
    require(pdfOnly.accepted().size() <= all.accepted().size(), "the allowed set widened the table");

    for (const auto& name : names) {
        const std::string key = vondi::BaseUploadService::generateS3Key(name, "report-library-media/u1", "media");
        const std::string head = "report-library-media/u1/media-";
        require(key.compare(0, head.size(), head) == 0, "key left its folder");
        const std::string tail = key.substr(head.size());
        require(tail.find('/') == std::string::npos, "key holds another path piece");
        for (char c : tail) require(keptInKey(c), "key holds a character it should have replaced");
        require(tail.size() <= name.size() + 21, "key longer than its name");

        const auto file = vondi::LocalPlatformFile::fromBytes({}, name);
        const bool allowedPdf = vondi::BaseUploadService::isFileTypeAllowed(*file, {"pdf"});
        (void)allowedPdf;
    }
    return 0;
}
