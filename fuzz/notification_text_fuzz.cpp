// Arbitrary text as a notification's title, message and link: nothing may
// throw, escaping must read back to the text, and every address accepted is
// an http, https or mailto address without blanks that parses to itself.

#include "app/core/notifications/notification_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

void checkAddress(std::string_view text) {
    const std::optional<std::string> url = quillory::parseSystemNotificationUri(text);
    if (!url) return;
    const std::string_view u = *url;
    if (!u.starts_with("https://") && !u.starts_with("http://") && !u.starts_with("mailto:")) {
        fail("accepted another scheme", u);
    }
    for (unsigned char c : u) {
        if (c <= 0x20 || c == 0x7F) fail("accepted a blank or control character", u);
    }
    if (quillory::parseSystemNotificationUri(u) != url) fail("address does not parse to itself", u);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Up to the first NUL the title, after it the message.
    const std::size_t split = input.find('\0');
    const std::string_view title = input.substr(0, split);
    const std::string_view message = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    try {
        const std::string escaped = quillory::escapeMarkdownInline(input);
        if (unescaped(escaped) != input) fail("escaping does not read back", input);

        checkAddress(input);
        checkAddress(title);
        (void)quillory::linkifyBareUrls(input);

        vondi::SystemNotification notification("n");
        notification.title = std::string(title);
        notification.message = std::string(message);
        notification.source = !input.empty() && input[0] % 2 ? vondi::SystemNotificationSource::shareGranted
                                                             : vondi::SystemNotificationSource::adminManual;
        // A blank title is left out; any other one opens the text in bold.
        const bool titled = title.find_first_not_of(" \t\n\r\f\v") != std::string_view::npos;
        if (titled && !quillory::systemNotificationMarkdown(notification).starts_with("**")) {
            fail("markdown without title", input);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        std::abort();
    }
    return 0;
}
