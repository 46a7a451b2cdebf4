#include "app/widgets/shared/create_quote_request_dialog.h"

namespace quillory {

namespace {
CreateQuoteRequestDialog::Script& quoteRequestScript() {
    static CreateQuoteRequestDialog::Script held;
    return held;
}
}  // namespace

engine::Future<std::optional<vondi::Json>> CreateQuoteRequestDialog::show(Gtk::Widget&, CreateQuoteRequestArgs args) {
    if (const auto& answer = quoteRequestScript()) return answer(args);
    return engine::makeReadyFuture(std::optional<vondi::Json>());
}

void CreateQuoteRequestDialog::setScript(Script next) { quoteRequestScript() = std::move(next); }

}  // namespace quillory
