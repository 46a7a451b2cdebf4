/*
 * Puts a default currency format in scope for one child widget at construction, then replaces it
 * with one resolved from the session's user once mounted and on later changes.
 */
#include "vondi_common/widgets/user_currency_scope.h"

#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/currency_scope.h"

namespace vondi {

UserCurrencyScope::UserCurrencyScope(engine::Ref ref, Gtk::Widget& child)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {
    set_name("user-currency-scope");
    // Gives the child a format to find before onMount has subscribed.
    CurrencyScope::provide(*this, CurrencyScope::defaultFormat());
    pack_start(child, true, true);
}

void UserCurrencyScope::onMount() {
    listen(
        authControllerProvider,
        [this](const engine::AsyncValue<UserPtr>& user) {
            // An async state without a value and a null user both reach resolveCurrencyFormat as
            // null.
            const User* signedIn = user.hasValue() ? user.value().get() : nullptr;
            CurrencyScope::provide(*this, resolveCurrencyFormat(signedIn));
        },
        {.fireImmediately = true});
}

}  // namespace vondi
