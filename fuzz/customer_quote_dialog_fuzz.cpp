// Arbitrary bytes cut into an address, a message, a name, a title and a link.
// Nothing throws; a valid address holds no white space at its ends once
// trimmed and is ASCII; the failure text is never longer than the message; the
// subject and body carry the title and link as given.
#include "app/widgets/shared/components/customer_quote_rules.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "customer quote rules: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const auto take = [&rest] {
        const auto cut = rest.find('\x1f');
        std::string part(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        return part;
    };
    using namespace quillory;
    const std::string email = take(), message = take(), name = take(), title = take(), link = take();

    if (isValidCustomerEmail(email)) {
        const std::string trimmed = trimmedQuoteText(email);
        check(trimmed.find('@') != std::string::npos, "valid address without @");
        for (const unsigned char c : trimmed) check(c < 0x80 && c > ' ', "valid address outside printable ASCII");
        check(!customerQuoteEmailError(email).has_value(), "valid address with a message");
    } else {
        check(customerQuoteEmailError(email).has_value(), "invalid address without a message");
    }
    const std::string failure = customerQuoteFailureText(message);
    check(failure.size() <= message.size(), "failure text longer than its message");
    for (const auto kind : {CustomerQuoteKindChoice::quote, CustomerQuoteKindChoice::estimate}) {
        const std::string subject = customerQuoteEmailSubject(kind, title);
        check(subject.size() >= title.size() && subject.compare(subject.size() - title.size(), title.size(), title) == 0,
              "subject does not end with the title");
        const std::string body = customerQuoteEmailBody(kind, name, title, link);
        check(body.rfind("Hi " + name + ",", 0) == 0, "body does not greet the customer");
        check(body.find("\n" + link + "\n") != std::string::npos, "body without the link on its line");
    }
    (void)lineItemsSelectedText(size);
    (void)filesAttachedText(size);
    return 0;
}
