// The currency scope, the locale fields and the tax fields as widgets.
#include "engine/async/future.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/locale_settings_fields.h"
#include "vondi_common/widgets/tax_settings_fields.h"
#include "vondi_common/widgets/user_currency_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <set>
#include <string>
#include <vector>

using namespace vondi;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

// GTEST_SKIP in SetUp keeps the test body from running, so without a display no test here gets as
// far as building a widget.
class KitFields : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
};

// The sign-in state without an identity service: whatever user the test sets.
class SignedInAs : public AuthController {
public:
    // The user given here is only what build() first delivers. A test that keeps its own pointer
    // to the controller can change the state later, as the sign-out with setData(nullptr) does.
    explicit SignedInAs(UserPtr user) : user_(std::move(user)) {}
    engine::Future<UserPtr> build() override { co_return user_; }

private:
    UserPtr user_;
};

// A missing widget is recorded as a failure under its name, and an empty allocation goes back, so
// the test runs on to its other checks.
Gtk::Allocation allocationOf(Gtk::Widget& root, const char* name) {
    auto* widget = findByName(root, name);
    EXPECT_NE(widget, nullptr) << name;
    return widget ? widget->get_allocation() : Gtk::Allocation();
}

// The top-left corner of a named widget in root's coordinates.
std::pair<int, int> cornerOf(Gtk::Widget& root, const char* name) {
    // The name must exist below root, because the pointer is used without a check. Both widgets
    // must also be realized in the same window, or GTK cannot translate between them and x and y
    // say nothing about the layout.
    auto* widget = findByName(root, name);
    int x = 0;
    int y = 0;
    widget->translate_coordinates(root, 0, 0, x, y);
    return {x, y};
}

}  // namespace

TEST_F(KitFields, ScopesHandTheirFormatDownAndWrapRouteCarriesItToDialogs) {
    Gtk::Window window;
    window.set_default_size(600, 400);
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL);
    Gtk::Box screen(Gtk::ORIENTATION_VERTICAL);
    Gtk::Label price("price");
    screen.add(price);
    page.add(screen);
    layer.setContent(page);
    window.add(layer);
    window.show_all();

    // Nothing above the label provides a format yet, so the lookup ends at the default: no
    // currency code and a plain "$".
    EXPECT_EQ(CurrencyScope::of(price), (CurrencyFormat{std::nullopt, "$"}));
    std::vector<std::string> seen;
    // Watching calls back at once with the current format, which puts "$" first in seen. The
    // registration does not pick up scopes provided afterwards: "NZ$" from the next line is
    // missing from the list expected below.
    auto watching = CurrencyScope::watch(price, [&](const CurrencyFormat& f) { seen.push_back(f.symbol); });
    CurrencyScope::provide(page, {"NZD", "NZ$"});
    const auto assessment = Assessment::fromJson(Json::parse(R"({"id":"a1","currency":"AUD"})"));
    // Two scopes now lie above the label, NZ$ on the page and A$ on the screen inside it. The
    // nearer one wins.
    CurrencyScope::provide(screen, resolveAssessmentCurrency(assessment.get(), nullptr));
    EXPECT_EQ(currencySymbol(price), "A$");
    // Watching again is needed to follow the screen's new scope. This call adds "A$" at once, the
    // equal format on the next line adds nothing, and the euro adds the third entry.
    watching = CurrencyScope::watch(price, [&](const CurrencyFormat& f) { seen.push_back(f.symbol); });
    CurrencyScope::provide(screen, {"AUD", "A$"});  // equal: no change for dependants
    CurrencyScope::provide(screen, {"EUR", "€"});
    EXPECT_EQ(seen, (std::vector<std::string>{"$", "A$", "€"}));
    // The wrapped route below must find A$ here. The watcher is still live and hears of this
    // change too, but seen has already been checked.
    CurrencyScope::provide(screen, {"AUD", "A$"});

    // The dialog sits in the layer, outside the screen: only wrapRoute brings the screen's currency.
    Gtk::Label* inWrapped = nullptr;
    Gtk::Label* inPlain = nullptr;
    std::function<Gtk::Widget*()> wrapped = CurrencyScope::wrapRoute(
        price, std::function<Gtk::Widget*()>([&] { return inWrapped = Gtk::manage(new Gtk::Label("wrapped")); }));
    // If the route looked the format up when its dialog is built, the wrapped label would show "£"
    // instead of the expected "A$".
    CurrencyScope::provide(screen, {"GBP", "£"});  // the format was taken when the route was made
    auto first = showOverlayDialog<int>(price, [&](auto) { return wrapped(); }, {.name = "first"});
    // Built without wrapRoute, this label has the layer above it but neither page nor screen, so
    // it falls back to the default "$".
    auto second = showOverlayDialog<int>(price, [&](auto) { return inPlain = Gtk::manage(new Gtk::Label("plain")); },
                                         {.name = "second"});
    pumpUntilIdle();
    ASSERT_NE(inWrapped, nullptr);
    EXPECT_EQ(currencySymbol(*inWrapped), "A$");
    EXPECT_EQ(currencySymbol(*inPlain), "$");
    // Both dialogs are still open, and the later one lies on top, so it takes two calls to reach
    // the first. Its future then completes with nullopt, since nobody chose a result.
    layer.closeTop();
    layer.closeTop();
    EXPECT_EQ(testing_support::runUntilComplete(first), std::nullopt);
}

TEST_F(KitFields, UserCurrencyScopeFollowsTheSignedInUser) {
    // The currency comes from the entity of the user's role; the user has no currency field of
    // their own here.
    const auto user = User::fromJson(Json::parse(
        R"({"id":"u1","entityRoles":[{"id":"r","role":"OWNER","entity":{"id":"c1","currency":"AUD"}}]})"));
    auto auth = std::make_shared<SignedInAs>(user);
    // The override hands out the same controller object that the test holds, so the setData call
    // further down reaches the state that the scope listens to.
    engine::ProviderContainer container(
        engine::ProviderContainerOptions{.overrides = {authControllerProvider.overrideWith([auth] { return auth; })}});
    engine::ListenerScope scope(container);
    Gtk::Window window;
    Gtk::Label child("child");
    auto* page = Gtk::manage(new UserCurrencyScope(scope.ref(), child));
    window.add(*page);
    // The event loop has not run since the scope was built, so the user from build() has not
    // arrived and the default format stands in.
    EXPECT_EQ(CurrencyScope::of(child), CurrencyScope::defaultFormat());  // not signed in yet
    window.show_all();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return CurrencyScope::of(child).symbol == "A$"; }));
    EXPECT_EQ(CurrencyScope::of(child), (CurrencyFormat{"AUD", "A$"}));
    // A null user as data means signed out. The scope must drop A$ again and not keep the last
    // user's currency.
    auth->setData(nullptr);
    pumpUntilIdle();
    EXPECT_EQ(CurrencyScope::of(child), CurrencyScope::defaultFormat());
}

TEST_F(KitFields, LocaleFieldsOfferEachCurrencyOnceAndReportChoices) {
    const auto& currencies = LocaleSettingsFields::currencies();
    std::set<std::string_view> codes;
    // A set swallows repeats, so equal sizes prove that no code is offered twice.
    for (Currency currency : currencies) codes.insert(currency.code());
    EXPECT_EQ(codes.size(), currencies.size());
    EXPECT_EQ(currencies.size(), Currency::values().size() - 1);  // "CNY" twice in the enumeration
    EXPECT_EQ(currencies[8], Currency::rmb);                       // the later entry, in the earlier place

    std::vector<std::string> events;
    LocaleSettingsFields fields({.country = Country::nz,
                                 .unitSystem = "imperial",
                                 .currency = Currency::cny,
                                 .onCountryChanged = [&](Country c) { events.push_back(std::string(c.code())); },
                                 .onUnitSystemChanged = [&](const std::string& s) { events.push_back(s); },
                                 .onCurrencyChanged = [&](Currency c) { events.push_back(std::string(c.name())); }});
    auto* country = dynamic_cast<Gtk::ComboBoxText*>(findByName(fields, "locale_country"));
    auto* units = dynamic_cast<Gtk::ComboBoxText*>(findByName(fields, "locale_unit_system"));
    auto* currency = dynamic_cast<Gtk::ComboBoxText*>(findByName(fields, "locale_currency"));
    ASSERT_TRUE(country && units && currency);
    EXPECT_EQ(country->get_active_text(), "New Zealand (NZ)");
    EXPECT_EQ(units->get_active_text(), "Imperial");
    // The fields were given Currency::cny, yet the list holds rmb in this place. The row is found
    // because the two share the code "CNY", so the selection goes by code and not by enumeration
    // entry.
    EXPECT_EQ(currency->get_active_row_number(), 8);
    EXPECT_EQ(country->get_model()->children().size(), 41u);
    Glib::ustring first;
    country->get_model()->children().begin()->get_value(0, first);
    EXPECT_EQ(first, "Australia (AU)");
    // Selecting the initial rows must not count as a choice, or opening the form would already
    // report changes.
    EXPECT_TRUE(events.empty());
    // GTK emits the change signal inside the setter, so the events can be compared below without
    // running the loop.
    country->set_active(0);
    units->set_active_id("metric");
    currency->set_active(7);
    // A country is reported here by its code and a currency by its lower-case name, hence "AU"
    // next to "nzd".
    EXPECT_EQ(events, (std::vector<std::string>{"AU", "metric", "nzd"}));

    LocaleSettingsFields none({.currency = std::nullopt, .enabled = false});
    auto* noCurrency = dynamic_cast<Gtk::ComboBoxText*>(findByName(none, "locale_currency"));
    // GTK gives -1 when no row is active: a missing currency leaves the picker empty instead of
    // falling back to the first row.
    EXPECT_EQ(noCurrency->get_active_row_number(), -1);
    EXPECT_FALSE(noCurrency->is_sensitive());
}

TEST_F(KitFields, LocaleFieldsStandInARowFrom720AndTaxFieldsSideBySideFrom520) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
    LocaleSettingsFields locale({.country = Country::au});
    TaxSettingsFields tax({.helperText = "Applied to new quotes."});
    column.pack_start(locale, false, false);
    column.pack_start(tax, false, false);
    window.add(column);
    window.show_all();
    pumpUntilIdle();

    const auto layoutAt = [&](Gtk::Widget& widget, int width) {
        // Allocating directly sets the exact width without depending on how the window gets sized.
        // The extra 400 pixels of height leave room for stacked fields. The positions must be read
        // before the loop runs again, since a new layout pass could replace this allocation.
        Gtk::Allocation allocation(0, 0, width, widget.get_allocated_height() + 400);
        widget.size_allocate(allocation);
    };
    layoutAt(locale, 720);
    auto country = cornerOf(locale, "locale_country_field");
    auto units = cornerOf(locale, "locale_unit_system_field");
    auto currency = cornerOf(locale, "locale_currency_field");
    EXPECT_EQ(country.second, units.second);
    EXPECT_EQ(units.second, currency.second);
    EXPECT_EQ(units.first - country.first, currency.first - units.first);  // equal widths, equal gaps
    EXPECT_EQ(allocationOf(locale, "locale_country_field").get_width(),
              allocationOf(locale, "locale_currency_field").get_width());
    // One pixel below the limit the fields share a left edge and follow one another downwards:
    // country, unit system, currency.
    layoutAt(locale, 719);
    country = cornerOf(locale, "locale_country_field");
    units = cornerOf(locale, "locale_unit_system_field");
    currency = cornerOf(locale, "locale_currency_field");
    EXPECT_EQ(country.first, units.first);
    EXPECT_EQ(units.first, currency.first);
    EXPECT_LT(country.second, units.second);
    EXPECT_LT(units.second, currency.second);

    layoutAt(tax, 520);
    auto name = cornerOf(tax, "tax_name_field");
    auto rate = cornerOf(tax, "tax_rate_field");
    EXPECT_EQ(name.second, rate.second);
    // Side by side, the gap between the fields is 24 pixels; stacked, as checked below at 519, it
    // is 16.
    EXPECT_EQ(rate.first - name.first, allocationOf(tax, "tax_name_field").get_width() + 24);
    layoutAt(tax, 519);
    name = cornerOf(tax, "tax_name_field");
    rate = cornerOf(tax, "tax_rate_field");
    EXPECT_EQ(name.first, rate.first);
    EXPECT_EQ(rate.second - name.second, allocationOf(tax, "tax_name_field").get_height() + 16);
    EXPECT_NE(findByName(tax, "tax_helper"), nullptr);
}

TEST_F(KitFields, TaxFieldsTakeOnlyRateCharactersAndShowHints) {
    // The test holds the same buffers as the entries, so it can read what was accepted without
    // going through the widgets.
    auto name = Gtk::EntryBuffer::create();
    auto rate = Gtk::EntryBuffer::create();
    int changes = 0;
    // The default rate is a fraction and its hint a percentage: 0.125 shows as "12.5". The default
    // name is trimmed before it is shown.
    TaxSettingsFields fields({.taxName = name,
                              .taxRatePercent = rate,
                              .defaultTaxName = "  GST ",
                              .defaultTaxRate = 0.125,
                              .onChanged = [&] { ++changes; }});
    auto* nameEntry = dynamic_cast<Gtk::Entry*>(findByName(fields, "tax_name"));
    auto* rateEntry = dynamic_cast<Gtk::Entry*>(findByName(fields, "tax_rate"));
    ASSERT_TRUE(nameEntry && rateEntry);
    Gtk::Window window;
    window.add(fields);
    window.show_all();
    EXPECT_EQ(nameEntry->get_placeholder_text(), "GST");
    EXPECT_EQ(rateEntry->get_placeholder_text(), "12.5");
    // Of these seven characters 1, 5, the point and the last 5 get through, while the letter, the
    // comma and the percent sign are dropped, leaving "15.5".
    testing_support::typeInto(*rateEntry, "1a5,.5%");
    EXPECT_EQ(rate->get_text(), "15.5");
    testing_support::typeInto(*nameEntry, "VAT");
    EXPECT_EQ(name->get_text(), "VAT");
    // Four accepted characters in the rate and three in the name make seven. Refused characters
    // must not report a change, or the count would be ten.
    EXPECT_EQ(changes, 7);
    // The text is a percentage and the result a fraction, compared exactly and without a
    // tolerance.
    EXPECT_EQ(TaxSettingsFields::parsePercent(rate->get_text().raw()), 0.155);

    // A default name of spaces gives no hint, and neither does a missing default rate.
    TaxSettingsFields blankHints({.enabled = false, .defaultTaxName = "   "});
    auto* blank = dynamic_cast<Gtk::Entry*>(findByName(blankHints, "tax_name"));
    EXPECT_EQ(blank->get_placeholder_text(), "");
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(findByName(blankHints, "tax_rate"))->get_placeholder_text(), "");
    EXPECT_FALSE(blank->is_sensitive());
}
