#pragma once

// What the customer quote and quote request dialogs share: the header, the
// size they open at, the attachments box and the line-item section. Widget
// names start with the dialog's prefix ("create_customer_quote", ...).

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Button;
class Entry;
class Label;
class ScrolledWindow;
class Spinner;
class TextView;
class Widget;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory::quote_sections {

// Lucide glyphs the quote dialogs show.
inline constexpr char32_t kSendGlyph = 0xE152;        // send
inline constexpr char32_t kCloseGlyph = 0xE1B2;       // x
inline constexpr char32_t kPaperclipGlyph = 0xE12D;   // paperclip
inline constexpr char32_t kListChecksGlyph = 0xE1D0;  // list-checks
inline constexpr char32_t kClipboardGlyph = 0xE086;   // clipboard-list

// A Lucide icon of size px in colour.
Gtk::Widget* quoteIcon(char32_t glyph, int size, unsigned colour);

// The width a dialog capped at maxWidth takes over context's dialog layer, and
// the height its form may scroll in once the header and footer are placed
// (the window less the insets, at most maxHeight in all).
struct QuoteDialogSize {
    int width;
    int formHeight;
};
QuoteDialogSize quoteDialogSize(Gtk::Widget& context, int maxWidth, int maxHeight);

// The dialog's card inset 24 at the sides, 48 at top and bottom.
void insetQuoteDialog(Gtk::Widget& card);

// Packs the icon, the title "<prefix>_title" and the close button
// "<prefix>_close", then a divider, into into; gives the close button.
Gtk::Button* packQuoteDialogHeader(Gtk::Box& into, const vondi::AppThemeData& theme, char32_t glyph,
                                   const std::string& title, const std::string& prefix);

// Opens card (managed, unparented, inset) as a modal entry over context: a tap
// outside closes it even while it submits, and calls dismissed. Gives the
// function that closes it without dismissed; empty when there is no dialog
// layer above context (card is then destroyed).
std::function<void()> openQuoteDialog(Gtk::Widget& context, Gtk::Widget& card, const std::string& overlayName,
                                      std::function<void()> dismissed);

// The form scrolling at most height high, packed into into; its fields go in the box it gives.
Gtk::Box* packQuoteForm(Gtk::Box& into, const std::string& prefix, int height);

// A captioned entry named name with its error line "<name>_error", hidden until set.
struct QuoteField {
    Gtk::Entry* entry;
    Gtk::Label* error;
};
QuoteField packQuoteField(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& caption,
                          const std::string& name, const std::string& hint);

// "Notes (optional)", three lines: "<prefix>_notes".
Gtk::TextView* packQuoteNotes(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& prefix);

// The error line under the form, "<prefix>_error", hidden until set.
Gtk::Label* packQuoteFormError(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& prefix);

// Shows message in an error line, or hides the line for none or "".
void showQuoteError(Gtk::Label& line, const std::optional<std::string>& message);

// A divider, then "Cancel" ("<prefix>_cancel") and the filled submit button
// ("<prefix>_submit") with an empty box for its content and a 16 px spinner
// ("<prefix>_submitting", hidden), packed into into.
struct QuoteFooter {
    Gtk::Button* cancel;
    Gtk::Button* submit;
    Gtk::Box* content;
    Gtk::Spinner* spinner;
};
QuoteFooter packQuoteFooter(Gtk::Box& into, const std::string& prefix);

// An icon, "No files attached" / "<n> file(s) attached" ("<prefix>_attachments")
// and "Attach files" ("<prefix>_attach"), which opens the attachment picker.
class QuoteAttachmentsBox {
public:
    // onAttach runs on a press of "Attach files"; the dialog starts pick() in its task scope.
    QuoteAttachmentsBox(const vondi::AppThemeData& theme, const std::string& prefix,
                        std::function<void()> onAttach);
    ~QuoteAttachmentsBox();

    Gtk::Widget& widget();
    void setSubmitting(bool on);
    // The picker over context with both sets; a selection replaces them, none changes nothing.
    engine::Future<void> pick(Gtk::Widget& context, engine::Ref ref, std::string assessmentId);
    const std::vector<std::string>& fileIds() const { return fileIds_; }
    const std::vector<std::string>& imageIds() const { return imageIds_; }

private:
    void update();

    Gtk::Box* box_ = nullptr;
    Gtk::Label* text_ = nullptr;
    Gtk::Button* attach_ = nullptr;
    std::vector<std::string> fileIds_;
    std::vector<std::string> imageIds_;
    bool picking_ = false;
    bool submitting_ = false;
};

// With preselected ids, a tinted box "<n> line item(s) selected"
// ("<prefix>_preselected"); else, with items, "Line items to include", the
// chip "<chosen> / <total>" ("<prefix>_items_chip") and a list at most 220
// high of check rows ("<prefix>_item_<id>"), all ticked; neither: no section.
class QuoteLineItemsSection {
public:
    QuoteLineItemsSection(engine::Ref ref, const vondi::AppThemeData& theme, const std::string& prefix,
                          const std::vector<vondi::LineItemPtr>& items, std::vector<std::string> preselected);
    ~QuoteLineItemsSection();

    // Null when the section is left out.
    Gtk::Widget* widget() { return section_; }
    // The preselected ids, or the ticked rows in the items' order.
    std::vector<std::string> chosenIds() const;

private:
    struct Row {
        std::string id;
        std::string name;
        bool chosen = true;
    };

    Gtk::Widget* buildRow(std::size_t index);
    void fillRow(Gtk::Widget& widget, std::size_t index);
    void fitChecklist();
    void updateChip();

    std::string prefix_;
    std::vector<std::string> preselected_;
    std::vector<Row> rows_;
    Gtk::Widget* section_ = nullptr;
    Gtk::Label* chip_ = nullptr;
    engine::ui::VirtualList* checklist_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
};

}  // namespace quillory::quote_sections
