/*
 * Builds a form for filing a set of wall candidates from one drawing page and returns the answers
 * as a ComponentFiling, or nothing when cancelled. The form is built first; its buttons are
 * connected once openEntryDialog supplies the close function. Choosing a type prefills name and
 * mark, and submitting checks the fields, shows their messages and closes only when they all pass.
 * The handlers outlive the call that made them, so they keep widget pointers by value and hold the
 * type and candidate lists through shared pointers.
 */
#include "app/screens/assessments/tender/widgets/candidate_filing_dialog.h"

#include "app/models/record_read.h"
#include "vondi_common/utils/text.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <charconv>
#include <cmath>
#include <memory>

namespace quillory {

namespace {

// Each string serves as both the row's id and its label in the side box, and the filing stores it
// as it stands. The first one is the default choice.
constexpr const char* kSides[] = {"exterior", "interior", "structure", "site"};

Gtk::Label* formLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_name(name);
    return label;
}

// An entry with its caption above and its message below, hidden until it fails.
struct FormField {
    Gtk::Entry* entry = nullptr;
    Gtk::Label* error = nullptr;
};

// Stacks caption, entry, optional note and error label in that order, naming the parts after the
// entry: "x" gives "x-label", "x-note" and "x-error".
FormField addField(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& caption,
                   const std::string& name, const char* note = nullptr) {
    form.pack_start(*formLabel(caption, name + "-label"), false, false);
    FormField field;
    field.entry = Gtk::make_managed<Gtk::Entry>();
    field.entry->set_name(name);
    field.entry->set_activates_default(false);
    form.pack_start(*field.entry, false, false);
    if (note) {
        auto* hint = formLabel(note, name + "-note");
        vondi::setLabelTextStyle(*hint, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        form.pack_start(*hint, false, false);
    }
    field.error = formLabel("", name + "-error");
    vondi::setLabelTextStyle(*field.error, theme.textTheme.bodySmall, theme.colorScheme.error);
    // Without this, the show_all on the finished card would reveal the empty error label; it
    // appears only when showCheck makes it visible.
    field.error->set_no_show_all(true);
    form.pack_start(*field.error, false, false);
    return field;
}

// Shows message under the field, or clears it; true when the field passes.
bool showCheck(const FormField& field, const std::optional<std::string>& message) {
    field.error->set_text(message.value_or(""));
    field.error->set_visible(message.has_value());
    return !message;
}

// Whitespace alone counts as missing, in line with the trimming done when the filing is filled in.
std::optional<std::string> requiredError(const Gtk::Entry& entry) {
    if (vondi::trimWhitespace(entry.get_text().raw()).empty()) return std::string("Required");
    return std::nullopt;
}

}  // namespace

// Only exactly one is singular: 1 gives "File 1 wall as...", 3 gives "File 3 walls as...", and 0
// takes the plural too.
std::string candidateFilingTitle(std::size_t candidates) {
    return "File " + std::to_string(candidates) + (candidates == 1 ? " wall" : " walls") + " as...";
}

// The lengths are added at full precision and formatted once, so rounding does not build up from
// one candidate to the next. An empty list totals zero.
std::string candidateFilingTotalLine(const std::vector<DrawingCandidate>& candidates, std::int64_t pageNumber) {
    double total = 0;
    for (const DrawingCandidate& candidate : candidates) total += candidate.lengthM;
    return fixedText(total, 2) + " m of centre line on page " + std::to_string(pageNumber);
}

// The whole trimmed text has to be one number above zero: " +2400 " gives 2400 and "1e3" gives
// 1000, while "2400 mm", "2,400", "0" and "-5" give nothing.
std::optional<double> parsePositiveMillimetres(std::string_view text) {
    text = vondi::trimWhitespace(text);
    // from_chars does not accept a leading plus sign, so a single one is removed by hand. A lone
    // "+" is then empty and refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    // from_chars reads "." as the decimal point whatever the process locale says.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars succeeds on a numeric prefix, so "2,400" would read as 2 if the end position were
    // not checked as well.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // "inf", "nan" and overflowing exponents would reach a JSON body, which cannot hold them.
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

// A blank height passes, because the field is optional; only text that is there but does not parse
// is an error.
std::optional<std::string> candidateHeightError(std::string_view text) {
    if (vondi::trimWhitespace(text).empty() || parsePositiveMillimetres(text)) return std::nullopt;
    return std::string("A height in millimetres");
}

engine::Future<std::optional<ComponentFiling>> showCandidateFilingDialog(Gtk::Widget& context, std::int64_t pageNumber,
                                                                         const TakeoffTypes& types,
                                                                         std::vector<DrawingCandidate> candidates) {
    // Only types of kind "wall" are offered. The copies are held by a shared pointer because the
    // handlers use them after this function has returned, when the caller's types may be gone.
    auto wallTypes = std::make_shared<std::vector<TakeoffType>>();
    for (const TakeoffType& type : types.types) {
        if (type.kind == "wall") wallTypes->push_back(type);
    }
    const vondi::AppThemeData& theme = viewers::themeOf(context);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    card->set_name("candidate-filing-dialog");
    auto* title = formLabel(candidateFilingTitle(candidates.size()), "candidate-filing-title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
    card->pack_start(*title, false, false);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with the form up to 520 pixels and scrolls beyond that, so a short form
    // leaves no empty space.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(520);
    auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    form->set_size_request(420, -1);
    scroller->add(*form);
    card->pack_start(*scroller, true, true);

    form->pack_start(*formLabel(candidateFilingTotalLine(candidates, pageNumber), "candidate-filing-total"), false,
                     false);

    form->pack_start(*formLabel("Type", "candidate-filing-type-label"), false, false);
    auto* typeBox = Gtk::make_managed<Gtk::ComboBoxText>();
    typeBox->set_name("candidate-filing-type");
    // This row comes first, which shifts the others by one: row n stands for wallTypes[n - 1].
    // Both places that read the active row depend on it.
    typeBox->append("A new type");
    for (const TakeoffType& type : *wallTypes) typeBox->append(type.name + " - " + type.summary());
    // Sideways scrolling is off, so a long type name would otherwise widen the whole dialog.
    // Ellipsizing with a requested width of one character lets the box take the form's width
    // instead.
    for (Gtk::CellRenderer* cell : typeBox->get_cells()) {
        if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
            text->property_ellipsize() = Pango::ELLIPSIZE_END;
            text->property_width_chars() = 1;
        }
    }
    typeBox->set_active(0);
    form->pack_start(*typeBox, false, false);

    const FormField name = addField(*form, theme, "Name", "candidate-filing-name");
    const FormField mark = addField(*form, theme, "Mark (as the drawing letters it)", "candidate-filing-mark");
    const FormField element = addField(*form, theme, "Element (e.g. brick veneer wall)", "candidate-filing-element");

    form->pack_start(*formLabel("Side", "candidate-filing-side-label"), false, false);
    auto* sideBox = Gtk::make_managed<Gtk::ComboBoxText>();
    sideBox->set_name("candidate-filing-side");
    for (const char* side : kSides) sideBox->append(side, side);
    sideBox->set_active(0);
    form->pack_start(*sideBox, false, false);

    const FormField from = addField(*form, theme, "From level (as the sheet letters it)", "candidate-filing-from");
    const FormField to = addField(*form, theme, "To level (as the sheet letters it)", "candidate-filing-to");
    const FormField height = addField(*form, theme, "Height between the levels, mm", "candidate-filing-height",
                                      "Leave empty to read it off the section");
    // This is a hint for input methods and does not filter what is typed, so the text is still
    // checked on submit.
    height.entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);

    // An existing type brings its name and mark; "A new type" keeps what was typed.
    typeBox->signal_changed().connect([typeBox, wallTypes, name, mark] {
        const int chosen = typeBox->get_active_row_number();
        // Row 0 and no selection (-1) both leave the entries alone. Row 2, for instance, copies
        // from wallTypes[1], and the copied name and mark can still be edited before filing.
        if (chosen <= 0 || chosen > static_cast<int>(wallTypes->size())) return;
        const TakeoffType& type = (*wallTypes)[static_cast<std::size_t>(chosen - 1)];
        name.entry->set_text(type.name);
        mark.entry->set_text(type.mark);
    });

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("candidate-filing-cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    auto* file = Gtk::make_managed<Gtk::Button>("File");
    file->set_name("candidate-filing-submit");
    file->get_style_context()->add_class("suggested-action");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*file, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(context, *card, 16);
    card->show_all();

    engine::ui::OverlayEntryOptions options;
    options.name = "candidate_filing_dialog_entry";
    options.barrierDismissible = true;
    // The candidates are moved out here, so the title and the total line have to be built above
    // this point. Sharing the list also lets the nested handlers copy a pointer rather than the
    // candidates.
    auto shared = std::make_shared<std::vector<DrawingCandidate>>(std::move(candidates));
    return openEntryDialog<ComponentFiling>(
        context, *card, options,
        [=](EntryClose<ComponentFiling> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            file->signal_clicked().connect([=] {
                // Every field is checked, so each failing one shows its message at once.
                bool valid = showCheck(name, requiredError(*name.entry));
                valid = showCheck(element, requiredError(*element.entry)) && valid;
                valid = showCheck(from, requiredError(*from.entry)) && valid;
                valid = showCheck(to, requiredError(*to.entry)) && valid;
                valid = showCheck(height, candidateHeightError(height.entry->get_text().raw())) && valid;
                if (!valid) return;
                ComponentFiling filing;
                filing.pageNumber = pageNumber;
                for (const DrawingCandidate& candidate : *shared) filing.keys.push_back(candidate.id);
                filing.name = std::string(vondi::trimWhitespace(name.entry->get_text().raw()));
                filing.mark = std::string(vondi::trimWhitespace(mark.entry->get_text().raw()));
                // The name and mark come from the entries, even for an existing type; the chosen
                // row adds only its line item. A type without a line item id leaves the list
                // empty, the same as a new type.
                const int chosen = typeBox->get_active_row_number();
                if (chosen > 0 && chosen <= static_cast<int>(wallTypes->size())) {
                    const std::string& lineItemId = (*wallTypes)[static_cast<std::size_t>(chosen - 1)].lineItemId;
                    if (!lineItemId.empty()) filing.lineItemIds.push_back(lineItemId);
                }
                filing.nature.element = std::string(vondi::trimWhitespace(element.entry->get_text().raw()));
                filing.nature.side = sideBox->get_active_id();
                // With no active side the id is empty, so the filing falls back to "exterior".
                if (filing.nature.side.empty()) filing.nature.side = kSides[0];
                filing.nature.from = std::string(vondi::trimWhitespace(from.entry->get_text().raw()));
                filing.nature.to = std::string(vondi::trimWhitespace(to.entry->get_text().raw()));
                // The height has passed its check by now, so no value here means that the field
                // was left blank.
                filing.heightMM = parsePositiveMillimetres(height.entry->get_text().raw());
                close(std::move(filing));
            });
        });
}

}  // namespace quillory
