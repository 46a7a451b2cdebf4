#include "app/screens/assessments/widgets/project_programme_dialog.h"

#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/project_views_style.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/date_picker_dialog.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

using project_views::colourCss;
using project_views::glyph;
using project_views::plainLabel;

constexpr int kInstructionLinesMin = 3;
constexpr int kInstructionLinesMax = 6;

vondi::DateTime dayOf(const vondi::DateTime& time) { return vondi::localDayOf(time); }

void styleCard(Gtk::Widget& opener, Gtk::Widget& card) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    vondi::setOwnStylesheet(card, "programme-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; padding: 24px; }");
}

int windowWidth(const Gtk::Widget& widget) {
    const auto* top = widget.get_toplevel();
    return top && top->get_is_toplevel() ? top->get_allocated_width() : 0;
}

}  // namespace

std::string programmeDateText(const vondi::DateTime& day) {
    const auto d = day.calendarDay();
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
    return text;
}

ProgrammeDatePickerRange programmeDatePickerRange(bool completionField, const std::optional<vondi::DateTime>& value,
                                                  const std::optional<vondi::DateTime>& commencement,
                                                  const vondi::DateTime& today) {
    ProgrammeDatePickerRange range{vondi::DateTime::local(2000, 1, 1), vondi::DateTime::local(2100, 1, 1), dayOf(today)};
    if (completionField && commencement) range.first = dayOf(*commencement);
    if (value) {
        range.initial = dayOf(*value);
    } else if (commencement) {
        range.initial = dayOf(*commencement);
    }
    range.initial = std::clamp(range.initial, range.first, range.last);
    return range;
}

ProjectProgrammeDialog::ProjectProgrammeDialog(engine::Ref ref, std::string initialName, Close close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16), close_(std::move(close)) {
    set_name("project-programme-dialog");
    auto* title = plainLabel("Generate project", "project-programme-title", "font-size: 20px; font-weight: bold;");
    pack_start(*title, Gtk::PACK_SHRINK);

    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    form->set_name("project-programme-form");
    auto* nameBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    nameBox->pack_start(*plainLabel("Project name", "project-programme-name-label"), Gtk::PACK_SHRINK);
    name_ = Gtk::manage(new Gtk::Entry());
    name_->set_name("project-programme-name");
    name_->set_text(initialName);
    nameBox->pack_start(*name_, Gtk::PACK_SHRINK);
    nameError_ = plainLabel("", "project-programme-name-error");
    nameError_->set_no_show_all(true);
    nameBox->pack_start(*nameError_, Gtk::PACK_SHRINK);
    form->pack_start(*nameBox, Gtk::PACK_SHRINK);

    dates_.set_name("project-programme-dates");
    dates_.set_homogeneous(true);
    dates_.pack_start(*buildDateField(false), Gtk::PACK_EXPAND_WIDGET);
    dates_.pack_start(*buildDateField(true), Gtk::PACK_EXPAND_WIDGET);
    form->pack_start(dates_, Gtk::PACK_SHRINK);

    auto* instructionsBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    instructionsBox->pack_start(*plainLabel("Programme instructions (optional)", "project-programme-instructions-label"),
                                Gtk::PACK_SHRINK);
    instructions_ = Gtk::manage(new Gtk::TextView());
    instructions_->set_name("project-programme-instructions");
    instructions_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    instructions_->set_left_margin(8);
    instructions_->set_right_margin(8);
    instructions_->set_top_margin(8);
    instructions_->set_bottom_margin(8);
    auto* hint = plainLabel("Sequencing, access, milestones, or other constraints", "project-programme-instructions-hint");
    hint->set_valign(Gtk::ALIGN_START);
    hint->set_margin_start(10);
    hint->set_margin_top(8);
    hint->set_sensitive(false);
    auto buffer = instructions_->get_buffer();
    buffer->signal_changed().connect([raw = buffer.get(), hint] { hint->set_visible(raw->get_char_count() == 0); });
    auto* instructionsScroller = Gtk::manage(new Gtk::ScrolledWindow());
    instructionsScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    instructionsScroller->set_shadow_type(Gtk::SHADOW_IN);
    instructionsScroller->set_propagate_natural_height(true);
    const int lineHeight = instructions_->create_pango_layout("Ag")->get_logical_extents().get_height() / PANGO_SCALE;
    instructionsScroller->set_min_content_height(lineHeight * kInstructionLinesMin + 16);
    instructionsScroller->set_max_content_height(lineHeight * kInstructionLinesMax + 16);
    instructionsScroller->add(*instructions_);
    auto* instructionsOverlay = Gtk::manage(new Gtk::Overlay());
    instructionsOverlay->add(*instructionsScroller);
    instructionsOverlay->add_overlay(*hint);
    instructionsOverlay->set_overlay_pass_through(*hint, true);
    instructionsBox->pack_start(*instructionsOverlay, Gtk::PACK_SHRINK);
    form->pack_start(*instructionsBox, Gtk::PACK_SHRINK);

    auto* note = Gtk::manage(new Gtk::EventBox());
    note->set_name("project-programme-note");
    auto* noteRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    noteRow->set_border_width(12);
    noteIcon_ = Gtk::manage(new Gtk::Box());
    noteRow->pack_start(*noteIcon_, Gtk::PACK_SHRINK);
    noteRow->pack_start(*plainLabel("The source estimate remains read-only. Programme tasks are created only in the "
                                   "linked project.",
                                   "project-programme-note-text"),
                        Gtk::PACK_EXPAND_WIDGET);
    note->add(*noteRow);
    note_ = note;

    // The form scrolls when the window is too short for it.
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("project-programme-scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(*form);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    // Below the scrolling form, so its wrapped lines always have their height.
    pack_start(*note, Gtk::PACK_SHRINK);

    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("project-programme-cancel");
    cancel->signal_clicked().connect([this] {
        if (close_) close_(std::nullopt);
    });
    auto* submit = Gtk::manage(new Gtk::Button("Create & generate"));
    submit->set_name("project-programme-submit");
    submit->signal_clicked().connect([this] { this->submit(); });
    actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    actions->pack_start(*submit, Gtk::PACK_SHRINK);
    pack_start(*actions, Gtk::PACK_SHRINK);
    refresh();
}

ProjectProgrammeDialog::~ProjectProgrammeDialog() {
    pendingArrange_.disconnect();
    windowResized_.disconnect();
}

Gtk::Widget* ProjectProgrammeDialog::buildDateField(bool completion) {
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* field = Gtk::manage(new Gtk::Button());
    field->set_name(completion ? "project-programme-completion" : "project-programme-commencement");
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->pack_start(*plainLabel(completion ? "Contract completion (optional)" : "Commencement date",
                                 completion ? "project-programme-completion-label" : "project-programme-commencement-label",
                                 "font-size: 12px;"),
                      Gtk::PACK_SHRINK);
    auto* value = plainLabel("Select date",
                            completion ? "project-programme-completion-value" : "project-programme-commencement-value");
    texts->pack_start(*value, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* iconSlot = Gtk::manage(new Gtk::Box());
    iconSlot->set_name(completion ? "project-programme-completion-icon" : "project-programme-commencement-icon");
    row->pack_start(*iconSlot, Gtk::PACK_SHRINK);
    (completion ? completionIcon_ : commencementIcon_) = iconSlot;
    field->add(*row);
    field->signal_clicked().connect([this, completion] {
        if (!picking_) spawn(pickDate(completion));
    });
    column->pack_start(*field, Gtk::PACK_SHRINK);
    if (completion) {
        completionValue_ = value;
    } else {
        commencementValue_ = value;
        commencementError_ = plainLabel("", "project-programme-commencement-error");
        commencementError_->set_no_show_all(true);
        column->pack_start(*commencementError_, Gtk::PACK_SHRINK);
    }
    return column;
}

void ProjectProgrammeDialog::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string error = colourCss(scheme.error) + " font-size: 12px;";
    vondi::setOwnStylesheet(*nameError_, "form-label", "* { " + error + " }");
    vondi::setOwnStylesheet(*commencementError_, "form-label", "* { " + error + " }");
    for (auto* slot : {commencementIcon_, completionIcon_}) {
        slot->pack_start(*glyph("calendar_today", 18, scheme.onSurfaceVariant), Gtk::PACK_SHRINK);
        slot->show_all();
    }
    noteIcon_->pack_start(*glyph("info_outline", 18, scheme.primary), Gtk::PACK_SHRINK);
    noteIcon_->show_all();
    vondi::setOwnStylesheet(*note_, "note-tint",
                            "* { background-color: " + vondi::cssColor(vondi::withOpacity(scheme.primary, 0.08)) +
                                "; border-radius: 8px; }");
    arrangeDates();
    // The window's width decides the dialog's width and the date fields' arrangement.
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) {
        windowResized_ = top->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
            if (allocation.get_width() == windowWidth_ || pendingArrange_.connected()) return;
            // Not inside an allocation: the change waits for the idle turn.
            pendingArrange_ = Glib::signal_idle().connect([this] {
                arrangeDates();
                queue_resize();
                return false;
            });
        });
    }
    name_->grab_focus();
}

void ProjectProgrammeDialog::get_preferred_width_vfunc(int& minimum, int& natural) const {
    View::get_preferred_width_vfunc(minimum, natural);
    const int window = windowWidth(*this);
    natural = window > 0 ? std::clamp(window - 32, minimum, std::max(minimum, kMaxWidth)) : std::max(minimum, kMaxWidth);
}

void ProjectProgrammeDialog::arrangeDates() {
    windowWidth_ = windowWidth(*this);
    const bool sideBySide = windowWidth_ >= kSideBySideWidth;
    dates_.set_orientation(sideBySide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    dates_.set_homogeneous(sideBySide);
}

engine::Future<void> ProjectProgrammeDialog::pickDate(bool completion) {
    picking_ = true;
    const auto range = programmeDatePickerRange(completion, completion ? completion_ : commencement_, commencement_,
                                                vondi::DateTime::now());
    const std::optional<vondi::DateTime> picked = co_await vondi::showDatePicker(*this, range, "programme-date-picker");
    picking_ = false;
    if (!picked) co_return;
    if (completion) {
        pickCompletion(*picked);
    } else {
        pickCommencement(*picked);
    }
}

void ProjectProgrammeDialog::pickCommencement(const vondi::DateTime& day) {
    commencement_ = dayOf(day);
    if (completion_ && *completion_ < *commencement_) completion_.reset();
    refresh();
}

void ProjectProgrammeDialog::pickCompletion(const vondi::DateTime& day) {
    completion_ = dayOf(day);
    refresh();
}

void ProjectProgrammeDialog::refresh() {
    commencementValue_->set_text(commencement_ ? programmeDateText(*commencement_) : "Select date");
    completionValue_->set_text(completion_ ? programmeDateText(*completion_) : "Select date");
    const bool missing = submitted_ && !commencement_;
    commencementError_->set_text(missing ? "Commencement date is required" : "");
    commencementError_->set_visible(missing);
}

void ProjectProgrammeDialog::submit() {
    submitted_ = true;
    const std::string name(vondi::trimWhitespace(std::string(name_->get_text())));
    nameError_->set_text(name.empty() ? "Project name is required" : "");
    nameError_->set_visible(name.empty());
    refresh();
    if (name.empty() || !commencement_) return;
    const std::string instructions(
        vondi::trimWhitespace(std::string(instructions_->get_buffer()->get_text())));
    ProjectProgrammeDialogResult result{name, *commencement_, completion_,
                                        instructions.empty() ? std::nullopt : std::optional<std::string>(instructions)};
    if (close_) close_(std::move(result));
}

engine::Future<std::optional<ProjectProgrammeDialogResult>> ProjectProgrammeDialog::show(Gtk::Widget& context,
                                                                                          std::string initialName) {
    auto close = std::make_shared<Close>();
    auto* dialog = Gtk::manage(new ProjectProgrammeDialog(engine::Ref{}, std::move(initialName),
                                                          [close](std::optional<ProjectProgrammeDialogResult> result) {
                                                              if (*close) (*close)(std::move(result));
                                                          }));
    styleCard(context, *dialog);
    return openEntryDialog<ProjectProgrammeDialogResult>(
        context, *dialog, {.name = "ProjectProgrammeDialog"},
        [close](EntryClose<ProjectProgrammeDialogResult> done) { *close = done; });
}

}  // namespace quillory
