/*
 * Builds the card that asks for a scale denominator and a paper format and hands both back through
 * a future. The entry's text is where the denominator lives while the card is open: a ratio chip
 * writes into it, the chips' pressed look is worked out from it, and Apply parses it. The paper
 * format lives in the combo box as the active id. Apply checks both before it closes the dialog,
 * and leaves the card open if either is unusable.
 */
#include "app/screens/assessments/tender/widgets/image_measurement_content_scale_dialog.h"

#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace quillory {

namespace {

// Whole numbers on purpose of the matching below: a chip counts as chosen when the field's text
// equals its number written by std::to_string.
constexpr int kRatioChips[] = {20, 50, 100, 200, 500};

// Cuts towards zero instead of rounding, so a side of 215.9 is shown as 215.
std::string cutMillimetres(double side) { return std::to_string(static_cast<long long>(std::trunc(side))); }

// Markup is off, so characters such as "&" or "<" in the text show as they are. The label is
// managed: the container it is packed into owns it.
Gtk::Label* plain(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_name(name);
    return label;
}

}  // namespace

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid and callers may hold on to it. Later calls do not look at the paper table
// again.
const std::vector<std::pair<std::string, std::string>>& imageScalePaperEntries() {
    static const std::vector<std::pair<std::string, std::string>> entries = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [key, size] : vondi::paperFormatDimensions()) {
            out.emplace_back(key, key + "  (" + cutMillimetres(size.width) + " x " + cutMillimetres(size.height) + " mm)");
        }
        return out;
    }();
    return entries;
}

// Reads the number with std::from_chars, which ignores the locale: "2.5" gives 2.5 and "2,5" gives
// none. Zero, negative numbers, "inf" and "nan" do come back as values, so a caller that needs a
// usable scale must check the range itself.
std::optional<double> parseScaleDenominatorText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars does not take a leading plus, so it is dropped here: " +50 " reads as 50,
    // and a plus alone ends as empty text and gives none.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "100mm" parses 100 without an error but stops at the "m", while a
    // number too large for a double reports an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The denominator and paper format passed in just prefill the card. The future is settled through
// the close function that openEntryDialog hands to the button handlers.
engine::Future<std::optional<ImageScaleChoice>> showImageScaleDialog(Gtk::Widget& opener,
                                                                     std::optional<double> denominator,
                                                                     std::optional<std::string> paperFormat,
                                                                     bool hasScale) {
    const vondi::AppThemeData& theme = viewers::themeOf(opener);
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name("image_scale_dialog");
    card->set_size_request(420, -1);
    auto* title = plain("Set Drawing Scale", "image_scale_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    card->pack_start(*title, false, false);
    auto* hint = plain("1mm on paper = scale value in real world.", "image_scale_hint");
    vondi::setLabelTextStyle(*hint, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    card->pack_start(*hint, false, false);

    card->pack_start(*plain("Scale denominator", "image_scale_denominator_label"), false, false);
    auto* fieldRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    fieldRow->pack_start(*plain("1:", "image_scale_prefix"), false, false);
    auto* field = Gtk::make_managed<Gtk::Entry>();
    field->set_name("image_scale_denominator");
    field->set_placeholder_text("100");
    field->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    field->set_activates_default(false);
    // Filled before the chips exist, so that the first syncChips call below can press the chip
    // that matches this text.
    if (denominator) field->set_text(vondi::formatScaleDenominator(*denominator));
    fieldRow->pack_start(*field, true, true);
    card->pack_start(*fieldRow, false, false);

    auto* chips = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chips->set_name("image_scale_chips");
    // Shared because syncChips is copied into signal handlers that outlive this function, and
    // because the vector is still empty when the lambda captures it. The chips are held as plain
    // pointers; their box owns them.
    auto chipButtons = std::make_shared<std::vector<std::pair<int, Gtk::ToggleButton*>>>();
    // set_active emits toggled at once. Without this flag, moving from 1:100 to 1:50 would release
    // the 1:100 chip, whose handler would write "100" back into the field.
    auto syncing = std::make_shared<bool>(false);
    // Typing leaves the chips as they are; only choosing a chip or a format brings them up to date.
    auto syncChips = [chipButtons, syncing, field] {
        *syncing = true;
        // An exact text match: "100" presses the 1:100 chip, "100.0" presses none.
        for (auto& [value, chip] : *chipButtons) chip->set_active(field->get_text() == std::to_string(value));
        *syncing = false;
    };
    for (int value : kRatioChips) {
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>("1:" + std::to_string(value));
        chip->set_name("image_scale_chip_" + std::to_string(value));
        // This also runs when a pressed chip is clicked and so released. The field is set to the
        // same value and syncChips presses the chip again, so a click cannot leave its chip
        // unpressed.
        chip->signal_toggled().connect([field, value, syncing, syncChips] {
            if (*syncing) return;
            field->set_text(std::to_string(value));
            syncChips();
        });
        chipButtons->emplace_back(value, chip);
        chips->pack_start(*chip, false, false);
    }
    syncChips();
    card->pack_start(*chips, false, false);

    card->pack_start(*plain("Paper format", "image_scale_paper_label"), false, false);
    auto* formats = Gtk::make_managed<Gtk::ComboBoxText>();
    formats->set_name("image_scale_paper_format");
    for (const auto& [key, label] : imageScalePaperEntries()) formats->append(key, label);
    // Set before the changed handler is connected, so prefilling does not trigger it. When
    // paperFormatKey gives no key nothing is preselected, and Apply does nothing until a format is
    // picked.
    if (auto key = vondi::paperFormatKey(paperFormat)) formats->set_active_id(*key);
    formats->signal_changed().connect(syncChips);
    card->pack_start(*formats, false, false);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    // Stays null without hasScale, which is why the handler setup below tests it.
    Gtk::Button* cancel = nullptr;
    if (hasScale) {
        cancel = Gtk::make_managed<Gtk::Button>("Cancel");
        cancel->set_name("image_scale_cancel");
        actions->pack_start(*cancel, false, false);
    }
    auto* apply = Gtk::make_managed<Gtk::Button>("Apply");
    apply->set_name("image_scale_apply");
    apply->get_style_context()->add_class("suggested-action");
    actions->pack_start(*apply, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(opener, *card, 16);
    card->show_all();

    engine::ui::OverlayEntryOptions options;
    options.name = "image_scale_dialog_entry";
    options.barrierDismissible = hasScale;
    auto result = openEntryDialog<ImageScaleChoice>(
        opener, *card, options, [cancel, apply, field, formats](EntryClose<ImageScaleChoice> close) {
            if (cancel) cancel->signal_clicked().connect([close] { close(std::nullopt); });
            apply->signal_clicked().connect([close, field, formats] {
                const std::optional<double> value = parseScaleDenominatorText(field->get_text().raw());
                // The finite test catches "inf" and also "nan", for which the comparison with zero
                // would be false and let it through.
                if (!value || !std::isfinite(*value) || *value <= 0) return;
                const std::string format = formats->get_active_id();
                // The active id is empty while no format is chosen.
                if (format.empty()) return;
                close(ImageScaleChoice{*value, format});
            });
        });
    // Focused once the dialog is on screen.
    field->signal_map().connect([field] { field->grab_focus(); });
    // If the dialog was already mapped by the call above, the map signal has gone by and the
    // handler would miss it.
    if (field->get_mapped()) field->grab_focus();
    return result;
}

}  // namespace quillory
