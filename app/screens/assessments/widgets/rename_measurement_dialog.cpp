#include "app/screens/assessments/widgets/rename_measurement_dialog.h"

#include "app/core/widgets/label_style.h"
#include "app/models/traced_region.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <cmath>
#include <cstdio>

namespace quillory {

namespace {


// A title, and a labelled text field below it; the field's hint is plain text.
Gtk::Entry* addField(Gtk::Box& card, const std::string& name, const std::string& label, const std::string& hint,
                     const vondi::ColorScheme& scheme) {
    auto* caption = Gtk::manage(new Gtk::Label(label));
    caption->set_xalign(0);
    setLabelStyle(*caption, 12, PANGO_WEIGHT_MEDIUM, scheme.onSurfaceVariant);
    card.pack_start(*caption, false, false);
    auto* field = Gtk::manage(new Gtk::Entry());
    field->set_name(name);
    field->set_placeholder_text(hint);
    field->set_size_request(360, -1);
    card.pack_start(*field, false, false);
    return field;
}

Gtk::Box* dialogCard(const std::string& prefix, const std::string& title, const vondi::ColorScheme& scheme) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_name(prefix + "_title");
    heading->set_xalign(0);
    setLabelStyle(*heading, 20, PANGO_WEIGHT_BOLD, scheme.onSurface);
    card->pack_start(*heading, false, false);
    return card;
}

std::pair<Gtk::Button*, Gtk::Button*> addActions(Gtk::Box& card, const std::string& prefix) {
    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name(prefix + "_cancel");
    auto* save = Gtk::manage(new Gtk::Button("Save"));
    save->set_name(prefix + "_save");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*save, false, false);
    card.pack_start(*actions, false, false);
    return {cancel, save};
}

}  // namespace

std::string trimmedPitchDegrees(double degrees) {
    const double whole = std::round(degrees);
    if (std::abs(degrees - whole) < 0.05) return std::to_string(static_cast<long long>(whole));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", degrees);
    return buffer;
}

PitchStatus pitchStatusFor(const std::string& fieldText) {
    const std::string text(vondi::trimWhitespace(fieldText));
    if (text.empty()) return {.text = "No pitch — the area is quoted flat, as the plan draws it."};
    const std::optional<double> degrees = parsePitchDegrees(text);
    if (!degrees) {
        return {.text = "Not a pitch. Give degrees (25), a ratio (1:12), a percentage (8%), or inches in twelve "
                        "(5 in 12).",
                .error = true,
                .canSubmit = false};
    }
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.3f", 1.0 / std::cos(*degrees * M_PI / 180.0));
    return {.text = describePitch(*degrees) + " — ×" + factor + " on the slope.", .degrees = degrees};
}

engine::Future<std::optional<std::string>> showRenameMeasurementDialog(Gtk::Widget& context,
                                                                       std::optional<std::string> currentName,
                                                                       std::optional<std::string> hintText) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    Gtk::Box* card = dialogCard("rename_measurement", "Rename Measurement", scheme);
    Gtk::Entry* field = addField(*card, "rename_measurement_field", "Name", hintText.value_or("e.g. Kitchen wall"), scheme);
    field->set_text(currentName.value_or(""));
    auto [cancel, save] = addActions(*card, "rename_measurement");
    detail::styleDialogCard(context, *card, 16);
    auto result = openEntryDialog<std::string>(
        context, *card, {.name = "rename_measurement_dialog"}, [cancel, save, field](EntryClose<std::string> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            auto submit = [close, field] { close(std::string(vondi::trimWhitespace(std::string(field->get_text())))); };
            save->signal_clicked().connect(submit);
            field->signal_activate().connect(submit);
        });
    field->grab_focus();
    return result;
}

engine::Future<std::optional<PitchChoice>> showSetPitchDialog(Gtk::Widget& context, std::optional<double> initialDegrees) {
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    Gtk::Box* card = dialogCard("set_pitch", "Surface Pitch", scheme);
    auto* explain = Gtk::manage(new Gtk::Label("A plan draws what a roof or raking ceiling covers, not what is laid on "
                                               "it. Give the pitch and the label carries both figures."));
    explain->set_name("set_pitch_explanation");
    explain->set_xalign(0);
    explain->set_line_wrap(true);
    explain->set_max_width_chars(50);
    setLabelStyle(*explain, 12, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
    card->pack_start(*explain, false, false);
    Gtk::Entry* field = addField(*card, "set_pitch_field", "Pitch", "e.g. 25, 1:12, 8%", scheme);
    field->set_text(initialDegrees ? trimmedPitchDegrees(*initialDegrees) : std::string());
    auto* status = Gtk::manage(new Gtk::Label());
    status->set_name("set_pitch_status");
    status->set_xalign(0);
    status->set_line_wrap(true);
    status->set_max_width_chars(50);
    card->pack_start(*status, false, false);
    auto [cancel, save] = addActions(*card, "set_pitch");
    const vondi::Argb muted = scheme.onSurfaceVariant, error = scheme.error;
    auto refresh = [field, status, save, muted, error] {
        const PitchStatus now = pitchStatusFor(field->get_text());
        status->set_text(now.text);
        setLabelStyle(*status, 12, PANGO_WEIGHT_NORMAL, now.error ? error : muted);
        save->set_sensitive(now.canSubmit);
    };
    refresh();
    field->signal_changed().connect(refresh);
    detail::styleDialogCard(context, *card, 16);
    auto result = openEntryDialog<PitchChoice>(
        context, *card, {.name = "set_pitch_dialog"}, [cancel, save, field](EntryClose<PitchChoice> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            auto submit = [close, field] {
                const PitchStatus now = pitchStatusFor(field->get_text());
                if (now.canSubmit) close(PitchChoice{now.degrees});
            };
            save->signal_clicked().connect(submit);
            field->signal_activate().connect(submit);
        });
    field->grab_focus();
    return result;
}

}  // namespace quillory
