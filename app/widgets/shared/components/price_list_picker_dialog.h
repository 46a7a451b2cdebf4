#pragma once

// Picks one of the company's price lists, or with allowGeneral "no price
// list", from a searchable list. The answer is none when the user cancels
// ("Cancel", a tap outside, Escape); a selection without a list means the
// general rate book.
//
// Named "price_list_picker" (title "price_list_picker_title", search
// "price_list_picker_search", general row "price_list_picker_general", rows
// "price_list_picker_row_<id>", "price_list_picker_cancel", the state line
// "price_list_picker_message"; the barrier "price_list_picker_overlay-scrim").

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/price_list.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class ListBox;
class ListBoxRow;
class ScrolledWindow;
class Spinner;
class Stack;
}  // namespace Gtk

namespace quillory {

struct PriceListSelection {
    // None: "General (no price list)".
    std::optional<vondi::PriceList> priceList;
};

struct PriceListPickerOptions {
    std::string title = "Add price list";
    std::set<std::string> excludedIds{};
    bool allowGeneral = false;
    // The list chosen now; none is the general rate book.
    std::optional<std::string> currentId{};
    // The day the rows' badges judge validity by (now when absent).
    std::optional<vondi::DateTime> referenceDate{};
};

class PriceListPickerDialog {
public:
    using Options = PriceListPickerOptions;

    // Shown in the overlay layer above context; none at once without one.
    static engine::Future<std::optional<PriceListSelection>> show(Gtk::Widget& context, engine::Ref ref,
                                                                  Options options = Options());
};

// The dialog's card. Only the first page of matching rows is built; the
// next page comes when the list is scrolled to its end.
class PriceListPicker : public engine::ui::View<Gtk::Box> {
public:
    using Answer = std::function<void(std::optional<PriceListSelection>)>;

    PriceListPicker(engine::Ref ref, PriceListPickerDialog::Options options, Answer answer);
    ~PriceListPicker() override;

    Gtk::Entry& search() { return *search_; }
    const std::string& query() const { return query_; }
    // Sets the query from a text as typing does.
    void setQuery(const std::string& text);
    // The ids of the lists the query keeps, in order (rows are built a page at a time).
    std::vector<std::string> shownIds() const;

private:
    void onMount() override;
    void showLists(const std::vector<vondi::PriceList>& lists);
    void applyQuery();
    void appendRows();
    void showMessage(const std::string& text);

    PriceListPickerDialog::Options options_;
    Answer answer_;
    std::string query_;
    static constexpr std::size_t kRowsPerPage = 40;

    bool loaded_ = false;
    // The lists not excluded, in reply order, with their lower-cased names.
    std::vector<vondi::PriceList> lists_;
    std::vector<std::string> loweredNames_;
    // Indexes into lists_ of those the query keeps; the first built_ have rows.
    std::vector<std::size_t> matches_;
    std::size_t built_ = 0;

    Gtk::Entry* search_ = nullptr;
    Gtk::Stack* results_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* message_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
};

}  // namespace quillory
