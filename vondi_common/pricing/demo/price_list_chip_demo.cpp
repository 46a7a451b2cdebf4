// A column of price list chips in each state, for a look under Xvfb. Quits by
// itself after a few seconds.
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "vondi_common/pricing/price_list_chip.h"

#include <gtkmm.h>

#include <cstdlib>

namespace {

vondi::PriceList sample(const char* id, const char* name, int priority) {
    vondi::PriceList list(id);
    list.name = name;
    list.priority = priority;
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.chipdemo");
    engine::installGlibExceptionHandler();
    const auto today = vondi::DateTime::local(2025, 3, 15, 12);

    auto sell = sample("a", "Trade rates 2025", 1);
    sell.priceBasis = vondi::PriceBasis::sell;
    sell.enforcement = vondi::PriceEnforcement::required;
    auto deleted = sample("b", "Old supplier list", 2);
    deleted.deleted = true;
    auto expired = sample("c", "Winter promotion", 3);
    expired.validTo = vondi::DateTime::local(2025, 3, 14);
    auto future = sample("d", "Next year's rates", 4);
    future.validFrom = vondi::DateTime::local(2025, 3, 16);
    auto plain = sample("e", "Standard", 5);

    Gtk::Window window;
    window.set_title("price list chips");
    window.set_default_size(480, 320);
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 12);
    column.set_border_width(24);
    for (const auto& list : {sell, deleted, expired, future, plain}) {
        auto* chip = Gtk::manage(new vondi::PriceListChip(list, today, [] {}, [] {}));
        chip->set_halign(Gtk::ALIGN_START);
        column.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    window.add(column);
    window.show_all();

    const char* seconds = std::getenv("DEMO_SECONDS");
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] { window.hide(); });
    return app->run(window, argc, argv);
}
