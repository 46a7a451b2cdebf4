/*
 * Shows an inspection's name and briefing as a form, with the people present and start time below
 * it. Session updates drive it: the first one carrying a record builds the widgets, and every
 * later one only refreshes what is enabled or visible. Typing runs the same refresh, so the Save
 * button follows the text. Saving goes through the controller, and onDone is called only after it
 * succeeds.
 */
#include "app/screens/inspections/steps/details_view.h"

#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/services/providers/inspection_provider.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/time_of_day.h"

#include <gtkmm.h>

namespace quillory {

namespace {

constexpr int kBriefingLineHeight = 20;

std::string bufferText(Gtk::TextView& view) { return view.get_buffer()->get_text(); }

// Strings are taken by value so they live in the coroutine frame across the await. Both have the
// same type, so swapping briefing and name would still compile. If the controller is already gone,
// this finishes without saving.
engine::Future<void> saveDetails(std::weak_ptr<InspectionController> weak, std::string briefing, std::string name) {
    if (auto c = weak.lock()) co_await c->updateDetails(std::move(briefing), std::move(name));
}

}  // namespace

DetailsView::DetailsView(engine::Ref ref, DetailsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16), inputs_(std::move(inputs)) {
    set_name("details_view");
    set_border_width(16);
}

DetailsView::~DetailsView() = default;

void DetailsView::onMount() {
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) {
        session_ = session;
        // The fields are filled just once, so a later session update can't overwrite what the user
        // is typing.
        if (!built_ && session.record) build(*session.record);
        update();
    }, {.fireImmediately = true});
}

// False until a record has arrived, and again once it is signed off.
bool DetailsView::editable() const {
    return session_ && session_->record && session_->record->status != vondi::InspectionStatus::signedOff;
}

void DetailsView::build(const vondi::InspectionRecord& opened) {
    built_ = true;
    auto* about = Gtk::make_managed<InspectionPanel>(
        InspectionPanelOptions{.icon = "description", .title = "About this site visit"});
    Gtk::Box& fields = about->content();
    fields.pack_start(*stepLabel("Name", "details_name_caption"), false, false);
    name_ = Gtk::make_managed<Gtk::Entry>();
    name_->set_name("details_name");
    name_->set_placeholder_text("Site visit");
    name_->set_text(opened.title);
    name_->set_hexpand(true);
    fields.pack_start(*name_, false, false);
    fields.pack_start(*stepLabel("Briefing", "details_briefing_caption"), false, false);

    briefing_ = Gtk::make_managed<Gtk::TextView>();
    briefing_->set_name("details_briefing");
    briefing_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab moves the focus on instead of typing a tab character.
    briefing_->set_accepts_tab(false);
    briefing_->set_left_margin(8);
    briefing_->set_right_margin(8);
    briefing_->set_top_margin(6);
    briefing_->set_bottom_margin(6);
    briefing_->get_buffer()->set_text(opened.briefing);
    // Three lines at least, ten at most; more scrolls inside the field.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    // The extra 12 covers the 6 px margins above and below the text: 3 * 20 + 12 = 72 px at least,
    // 10 * 20 + 12 = 212 px at most.
    scroller->set_min_content_height(3 * kBriefingLineHeight + 12);
    scroller->set_max_content_height(10 * kBriefingLineHeight + 12);
    scroller->set_propagate_natural_height(true);
    scroller->add(*briefing_);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    overlay->add(*scroller);
    briefingHint_ = stepLabel("What's the claim and what are you seeing?", "details_briefing_hint");
    briefingHint_->set_valign(Gtk::ALIGN_START);
    briefingHint_->set_margin_start(10);
    briefingHint_->set_margin_top(7);
    briefingHint_->set_sensitive(false);
    // Keeps show_all_children() from revealing the hint over a filled briefing; update() decides
    // when it shows.
    briefingHint_->set_no_show_all(true);
    overlay->add_overlay(*briefingHint_);
    // Clicks on the hint fall through to the text view beneath it.
    overlay->set_overlay_pass_through(*briefingHint_, true);
    fields.pack_start(*overlay, false, false);
    pack_start(*about, false, false);

    auto* people = Gtk::make_managed<InspectionPanel>();
    people->content().pack_start(*stepTile(Gtk::make_managed<InspectionBadge>("groups"), "Who's here",
                                           peoplePresentText(opened.peoplePresent), "details_people"),
                                 false, false);
    // Without a start time the tile is left out.
    if (opened.startedAt) {
        people->content().pack_start(
            *stepTile(Gtk::make_managed<InspectionBadge>("schedule"), "Started",
                      vondi::localFullDate(opened.startedAt->millisecondsSinceEpoch()), "details_started"),
            false, false);
    }
    pack_start(*people, false, false);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    cancel_ = stepButton("details_cancel", "Cancel", StepButtonWeight::text);
    cancelLabel_ = stepButtonLabel(*cancel_);
    buttons->pack_start(*cancel_, false, false);
    save_ = stepButton("details_save", "Save", StepButtonWeight::filled);
    // Shown only while editable: its own content is shown here, as show_all passes it by.
    save_->get_child()->show_all();
    save_->set_no_show_all(true);
    buttons->pack_start(*save_, false, false);
    pack_start(*buttons, false, false);

    // "next" on the name moves on to the briefing.
    name_->signal_activate().connect([this] { briefing_->grab_focus(); });
    // Connected after the initial set_text calls and once all widgets exist, since update() uses
    // the Save button and the Cancel label, which are created last.
    name_->signal_changed().connect([this] { update(); });
    briefing_->get_buffer()->signal_changed().connect([this] { update(); });
    cancel_->signal_clicked().connect([this] {
        if (inputs_.onDone) inputs_.onDone();
    });
    save_->signal_clicked().connect([this] { spawn(save()); });
    show_all_children();
}

void DetailsView::update() {
    if (!built_) return;
    const bool canEdit = editable();
    // Points into session_, so it must not be kept beyond this call.
    const vondi::InspectionRecord* now = session_ && session_->record ? &*session_->record : nullptr;
    name_->set_sensitive(canEdit);
    briefing_->set_sensitive(canEdit);
    briefing_->set_editable(canEdit);
    briefingHint_->set_visible(bufferText(*briefing_).empty());
    cancelLabel_->set_text(canEdit ? "Cancel" : "Close");
    save_->set_visible(canEdit);
    const bool busy = session_ && session_->busy;
    // Save needs an editable record, no work in progress and text that differs from the latest
    // record, not from the one the form was built with.
    save_->set_sensitive(canEdit && !busy && now && detailsChanged(name_->get_text(), bufferText(*briefing_), *now));
}

// Copies both texts before awaiting, so edits made meanwhile don't alter what is sent. The local
// controller pointer keeps it alive until perform() completes, while the action itself holds only
// a weak one.
engine::Future<void> DetailsView::save() {
    auto controller = read(inspectionProvider(inputs_.target).notifier());
    std::weak_ptr<InspectionController> weak = controller;
    std::string name = name_->get_text();
    std::string briefing = bufferText(*briefing_);
    const bool ok = co_await controller->perform([weak, name, briefing] { return saveDetails(weak, briefing, name); });
    // A failed save leaves the form open with the typed text still in it.
    if (ok && !scopes().ended() && inputs_.onDone) inputs_.onDone();
}

}  // namespace quillory
