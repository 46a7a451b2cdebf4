#pragma once

// Page navigation below the browser's listing, counted in the browser's
// pages of 40.

#include <gtkmm/box.h>

#include <functional>

namespace Gtk {
class Button;
class Label;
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
    // Another page or count on the same bar: its texts and buttons change in place.
    void setParams(PaginationBarParams params);

private:
    void showParams();
    PaginationBarParams params_;
    Gtk::Label* range_ = nullptr;
    Gtk::Label* page_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
};

}  // namespace vondi
