#include "app/widgets/shared/create_customer_quote_dialog.h"

namespace quillory {

namespace {
CreateCustomerQuoteDialog::Script& customerQuoteScript() {
    static CreateCustomerQuoteDialog::Script held;
    return held;
}
}  // namespace

engine::Future<std::optional<CreateCustomerQuoteResult>> CreateCustomerQuoteDialog::show(
    Gtk::Widget&, CreateCustomerQuoteArgs args) {
    if (const auto& answer = customerQuoteScript()) return answer(args);
    return engine::makeReadyFuture(std::optional<CreateCustomerQuoteResult>());
}

void CreateCustomerQuoteDialog::setScript(Script next) { customerQuoteScript() = std::move(next); }

}  // namespace quillory
