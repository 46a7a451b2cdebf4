#pragma once

// Page navigation below the browser's listing, counted in the browser's
// pages of 40.

#include <gtkmm/box.h>

#include <functional>

namespace Gtk {
class Button;
}

namespace vondi {

struct PaginationBarParams {
    // 0-based.
    int page = 0;
    int pageCount = 1;
    int totalItems = 0;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
};

class PaginationBar : public Gtk::Box {
public:
    explicit PaginationBar(PaginationBarParams params);

private:
    PaginationBarParams params_;
};

}  // namespace vondi
