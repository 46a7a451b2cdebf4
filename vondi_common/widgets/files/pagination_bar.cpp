/*
 * Lays out a centred row of range text, previous button, page text and next button once, then
 * changes those same widgets in place. The constructor and setParams both store the parameters and
 * end in showParams, which derives texts and button states from params_. A click calls the
 * caller's callback and leaves the page number alone; a new page shows once the caller passes it
 * to setParams.
 */
#include "vondi_common/widgets/files/pagination_bar.h"

#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_panel_rules.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <utility>

namespace vondi {

PaginationBar::PaginationBar(PaginationBarParams params)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), params_(std::move(params)) {
    set_name("pagination_bar");
    const AppThemeData& theme = tileTheme();
    const ColorScheme& scheme = theme.colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_halign(Gtk::ALIGN_CENTER);
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    auto* range = range_ = tileText(paginationRangeText(params_.page, params_.totalItems), theme.textTheme.bodySmall,
                                    scheme.onSurfaceVariant, 1, "pagination_range");
    // With ellipsizing off the label asks for the width of its whole text, so the counts are not
    // cut short in a narrow row.
    range->set_ellipsize(Pango::ELLIPSIZE_NONE);
    range->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*range, false, false);
    auto* previous = previous_ = compactGlyphButton(kPanelChevronLeftGlyph, 20, scheme.onSurfaceVariant, "Previous",
                                        "pagination_previous", [this] {
                                            // The callback is looked up in params_ at the click,
                                            // so one replaced by setParams takes effect without
                                            // reconnecting the button. An empty std::function
                                            // would throw when called, hence the test.
                                            if (params_.onPrevious) params_.onPrevious();
                                        });
    previous->set_margin_start(16);
    row->pack_start(*previous, false, false);
    auto* page = page_ = tileText(paginationPageText(params_.page, params_.pageCount), theme.textTheme.bodySmall,
                                  scheme.onSurfaceVariant, 1, "pagination_page");
    page->set_ellipsize(Pango::ELLIPSIZE_NONE);
    page->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*page, false, false);
    auto* next = next_ = compactGlyphButton(kPanelChevronRightGlyph, 20, scheme.onSurfaceVariant, "Next", "pagination_next",
                                    [this] {
                                        if (params_.onNext) params_.onNext();
                                    });
    row->pack_start(*next, false, false);
    pack_start(*row, true, false);
    // The texts are already right at this point; this call sets the first sensitivity of the two
    // buttons.
    showParams();
    show_all();
}

// Replaces the whole set, callbacks included: a field left out falls back to its default, so an
// omitted onNext turns the click into a no-op.
void PaginationBar::setParams(PaginationBarParams params) {
    params_ = std::move(params);
    showParams();
}

void PaginationBar::showParams() {
    const std::string range = paginationRangeText(params_.page, params_.totalItems);
    // An unchanged text is not set again, which spares the label a new layout.
    if (range_->get_text() != range) range_->set_text(range);
    const std::string page = paginationPageText(params_.page, params_.pageCount);
    if (page_->get_text() != page) page_->set_text(page);
    previous_->set_sensitive(paginationHasPrevious(params_.page));
    next_->set_sensitive(paginationHasNext(params_.page, params_.pageCount));
}

}  // namespace vondi
