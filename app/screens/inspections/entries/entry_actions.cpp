/*
 * Carries out what an observation card's buttons ask for: moving the entry to another section,
 * playing its clip, showing its photo and asking for its transcript again. Each is a coroutine,
 * and the first three open a sheet or dialog from a builder whose callback hands back the result
 * the coroutine waits for. The builders capture copies, so they do not depend on the caller's
 * objects. A move goes from buildMoveSheet's choice to applyMove; a clip or photo without a file
 * or an address ends in a notice from the controller and opens no dialog.
 */
#include "app/screens/inspections/entries/entry_actions.h"

#include "app/screens/inspections/sections/inspection_section_ops.h"
#include "app/screens/records/audio_player_bar.h"
#include "app/screens/records/diarized_transcript.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/async/task_scope.h"
#include "engine/state/ref.h"
#include "engine/ui/bottom_sheet.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

namespace quillory {

using vondi::InspectionRecord;
using vondi::RecordEntry;
using vondi::RecordSection;

namespace {

Gtk::Widget* actionIcon(const char* name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

// Markup is off because titles and transcripts are free text, in which "&" or "<" has to show as
// typed. Wrapping may also break inside a word, so one long word cannot force the label wide.
Gtk::Label* plainLabel(const std::string& text, const char* name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

// A flat row: an icon before its title.
Gtk::Button* sheetRow(const std::string& name, const char* icon, const std::string& title) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->get_style_context()->add_class("flat");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->pack_start(*actionIcon(icon, 22), false, false);
    Gtk::Label* label = plainLabel(title, "entry-move-row-title");
    row->pack_start(*label, true, true);
    button->add(*row);
    button->set_tooltip_text(title);
    return button;
}

// Lists the sections an entry can go to, then a row for a new one. finish gets a RecordSection
// when a listed row is clicked and a string when a new name is entered; applyMove tells the two
// apart by that type.
Gtk::Widget* buildMoveSheet(const InspectionRecord& record, const RecordEntry& entry,
                            std::function<void(MoveChoice)> finish) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_name("entry-move-choices");
    column->set_border_width(8);
    Gtk::Label* header = plainLabel("Move to section", "entry-move-header");
    header->get_style_context()->add_class("text-title-medium");
    header->set_margin_start(16);
    header->set_margin_bottom(8);
    column->pack_start(*header, false, false);
    for (const RecordSection& section : record.activeSections()) {
        // The entry's own section is left out, as moving it there would change nothing.
        if (entry.sectionId == section.id) continue;
        Gtk::Button* row = sheetRow("entry-move-section-" + section.id, "meeting_room", section.title);
        // section is a reference that ends with the loop, while the click comes later, so the
        // handler keeps a copy.
        row->signal_clicked().connect([finish, section] { finish(section); });
        column->pack_start(*row, false, false);
    }
    // "New section" turns into the field that names it.
    auto* newRow = sheetRow("entry-move-new-section", "add", "New section");
    column->pack_start(*newRow, false, false);
    auto* fieldRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    fieldRow->set_name("entry-move-new-row");
    fieldRow->set_margin_start(16);
    fieldRow->set_margin_end(8);
    // Keeps the show_all on the scroller below from revealing the name field before "New section"
    // is clicked.
    fieldRow->set_no_show_all(true);
    auto* fieldColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    Gtk::Label* fieldLabel = plainLabel("New section name", "entry-move-new-label");
    fieldLabel->get_style_context()->add_class("dim-label");
    fieldColumn->pack_start(*fieldLabel, false, false);
    auto* field = Gtk::make_managed<Gtk::Entry>();
    field->set_name("entry-move-new-field");
    field->set_placeholder_text("e.g. Kitchen");
    fieldColumn->pack_start(*field, false, false);
    fieldRow->pack_start(*fieldColumn, true, true);
    auto* add = Gtk::make_managed<Gtk::Button>();
    add->set_name("entry-move-new-add");
    add->set_tooltip_text("Add and move");
    add->get_style_context()->add_class("circular");
    add->add(*actionIcon("check", 22));
    add->set_valign(Gtk::ALIGN_END);
    fieldRow->pack_start(*add, false, false);
    // show_all on the sheet skips the hidden row and everything in it, so its children are shown
    // here; later a plain show() on the row is enough.
    fieldColumn->show_all();
    add->show_all();
    column->pack_start(*fieldRow, false, false);
    // Shared by Enter in the field and the check button. The name is trimmed, so " Kitchen " is
    // added as "Kitchen", and a blank one does nothing and leaves the sheet open.
    auto submit = [finish, field] {
        const std::string title(vondi::trimWhitespace(field->get_text().raw()));
        if (!title.empty()) finish(title);
    };
    field->signal_activate().connect(submit);
    add->signal_clicked().connect(submit);
    newRow->signal_clicked().connect([newRow, fieldRow, field] {
        newRow->hide();
        fieldRow->show();
        // Comes after show(), since a hidden field cannot take the focus.
        field->grab_focus();
    });
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_name("entry-move-sheet-content");
    // With no sideways scrolling, long titles wrap to the width. The natural height is passed on,
    // so a short list makes a low sheet and a long one scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(*column);
    scroller->show_all();
    fieldRow->hide();
    return scroller;
}

// A dialog card in the theme of the layer it opens on.
class DialogCard : public vondi::DocBox {
public:
    DialogCard() : vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 12) {
        // The heading is checked because it is set after construction, and a card without a title
        // never gets one.
        follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
            setLook({.fill = theme.colorScheme.surfaceContainerHigh, .radius = 24});
            if (heading) vondi::setLabelTextStyle(*heading, theme.textTheme.titleLarge, theme.colorScheme.onSurface);
        });
    }
    // Owned by the box it is packed into, not by this pointer; null when the card has no title.
    Gtk::Label* heading = nullptr;

private:
    // Owned by the card, as its callback holds this and must not outlive it.
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// A dialog card: its title, the content and one "Close" button.
Gtk::Widget* dialogCard(const std::string& name, const std::string& title, Gtk::Widget& content,
                        std::function<void(std::optional<bool>)> complete) {
    auto* card = Gtk::make_managed<DialogCard>();
    card->set_name(name);
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    card->set_margin_start(24);
    card->set_margin_end(24);
    // At least 360 wide, with the height left to the content.
    card->set_size_request(360, -1);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    inner->set_margin_start(24);
    inner->set_margin_end(24);
    inner->set_margin_top(20);
    inner->set_margin_bottom(12);
    card->pack_start(*inner, true, true);
    // An empty title adds no label and leaves no gap, as the photo dialog uses it.
    if (!title.empty()) {
        card->heading = plainLabel(title, "entry-dialog-title");
        inner->pack_start(*card->heading, false, false);
    }
    inner->pack_start(content, true, true);
    auto* close = Gtk::make_managed<Gtk::Button>("Close");
    close->set_name("entry-dialog-close");
    close->get_style_context()->add_class("flat");
    close->set_halign(Gtk::ALIGN_END);
    // Neither dialog reads the value: the callers just wait for the dialog to end.
    close->signal_clicked().connect([complete] { complete(true); });
    inner->pack_start(*close, false, false);
    card->show_all();
    return card;
}

// Takes its arguments by value, because a coroutine goes on after its caller's references may have
// ended. The record is refreshed only after the request has succeeded; an exception from the
// request skips the refresh and passes to whoever awaits this.
engine::Future<void> retryStep(engine::Ref ref, std::weak_ptr<InspectionController> weak, std::string recordId,
                               std::string entryId, vondi::AssessmentFile clip) {
    std::shared_ptr<InspectionApi> api = co_await ref.read(inspectionApiProvider.future());
    co_await api->retryTranscript(recordId, entryId, clip);
    // The controller may have gone while the request ran. The retry has been sent by then, and
    // there is just no record left to refresh.
    if (auto controller = weak.lock()) co_await controller->refresh();
}

// A new section is added first (with its own undo); the refile's undo replaces that offer.
engine::Future<void> applyMove(std::shared_ptr<InspectionController> controller, MoveChoice choice, RecordEntry entry) {
    RecordSection section;
    // A string is the name of a section still to be made; otherwise the choice holds an existing
    // section.
    if (const std::string* title = std::get_if<std::string>(&choice)) {
        std::optional<RecordSection> added = co_await InspectionSectionOps(controller).add(*title);
        // Without the new section there is nowhere to move to, so the entry stays where it is.
        if (!added) co_return;
        section = *added;
    } else {
        section = std::get<RecordSection>(choice);
    }
    // The add answered a newer record: refile what it holds now.
    RecordEntry current = controller->currentEntry(entry.id).value_or(entry);
    co_await controller->refileEntry(std::move(current), std::move(section));
}

}  // namespace

engine::Future<void> moveEntryToSection(Gtk::Widget& context, const engine::Ref& ref, InspectionTarget target,
                                        RecordEntry entry) {
    std::shared_ptr<InspectionController> controller = ref.read(inspectionProvider(target).notifier());
    // Without a loaded record there are no sections to offer, so this ends without opening a
    // sheet.
    if (!controller || !controller->state().record) co_return;
    // A copy, so the sheet keeps the sections it opened with even if the state changes while it
    // waits. applyMove looks the entry up again for that reason.
    const InspectionRecord record = *controller->state().record;
    auto build = [record, entry](std::function<void(MoveChoice)> finish) -> Gtk::Widget* {
        return buildMoveSheet(record, entry, std::move(finish));
    };
    std::optional<MoveChoice> choice = co_await engine::ui::showModalBottomSheet<MoveChoice>(
        context, build, {.name = "entry-move-sheet", .maxHeightFraction = 1.0});
    // The sheet was dismissed without a choice. From here on context is no longer used, so the
    // card may already be gone.
    if (!choice) co_return;
    // The user chose: the move goes on even when the card is rebuilt meanwhile.
    co_await engine::outlivingTheCaller(applyMove(controller, std::move(*choice), std::move(entry)));
}

// Gives the text of each segment in order, without the speakers. A clip with no transcript, an
// empty one or one that cannot be read gives no lines, and playEntryClip then shows the player
// alone.
std::vector<std::string> clipTranscriptLines(const vondi::AssessmentFile& clip) {
    std::vector<std::string> lines;
    if (!clip.transcriptJson || clip.transcriptJson->empty()) return lines;
    try {
        const DiarizedTranscript transcript = DiarizedTranscript::fromJson(vondi::Json::parse(*clip.transcriptJson));
        for (const TranscriptSegment& segment : transcript.segments) lines.push_back(segment.text);
    } catch (const std::exception& e) {
        // The player still opens; the clip's text is not logged.
        vondi::logWarning("Could not read the transcript of clip " + clip.id + ": " + e.what());
        // A failure part of the way through shows no text at all instead of half a transcript.
        lines.clear();
    }
    return lines;
}

// The address is fetched before the dialog opens, so a failure appears as a notice and not as a
// player with nothing to play.
engine::Future<void> playEntryClip(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                   vondi::AssessmentFile clip) {
    if (!clip.file) {
        controller->showNotice("Audio file is missing");
        co_return;
    }
    vondi::SignedReadUrl address;
    try {
        address = co_await clip.file->previewUrl({.assessmentFileId = clip.id});
    } catch (const std::exception& e) {
        controller->showNotice(vondi::withoutExceptionPrefix(e.what()));
        co_return;
    }
    // A missing name and an empty one both fall back to the general title.
    const std::string title = clip.name && !clip.name->empty() ? *clip.name : "Voice observation";
    const std::vector<std::string> lines = clipTranscriptLines(clip);
    const std::string url = address.url;
    auto build = [title, lines, url](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        auto* player = Gtk::make_managed<AudioPlayerBar>(url);
        player->set_name("entry-clip-player");
        content->pack_start(*player, false, false);
        if (!lines.empty()) {
            auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
            text->set_name("entry-clip-transcript");
            for (const std::string& line : lines) text->pack_start(*plainLabel(line, "entry-clip-line"), false, false);
            auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
            scroller->set_name("entry-clip-transcript-scroller");
            scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            // The transcript grows with its text up to 240 pixels and scrolls beyond that, so a
            // long one does not push the Close button away.
            scroller->set_max_content_height(240);
            scroller->set_propagate_natural_height(true);
            scroller->add(*text);
            content->pack_start(*scroller, true, true);
        }
        return dialogCard("entry-clip-dialog", title, *content, complete);
    };
    co_await vondi::showOverlayDialog<bool>(context, build, {.name = "entry-clip-dialog-entry"});
}

engine::Future<void> showEntryPhoto(Gtk::Widget& context, std::shared_ptr<InspectionController> controller,
                                    vondi::AssessmentImage photo) {
    if (!photo.image) {
        controller->showNotice("Image file is missing");
        co_return;
    }
    // A copy for the builder to keep, so the picture does not depend on photo after the dialog
    // opens.
    vondi::S3Object object = *photo.image;
    try {
        // The returned address is not used here. The call is made to sign it ahead of the picture
        // and to catch a failure while a notice can still take the dialog's place.
        co_await object.previewUrl({.assessmentImageId = photo.id});
    } catch (const std::exception& e) {
        controller->showNotice(vondi::withoutExceptionPrefix(e.what()));
        co_return;
    }
    auto build = [object, id = photo.id](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
        // The address just signed is in the cache: the picture loads from it.
        auto* image = Gtk::make_managed<vondi::CachedS3Image>(vondi::CachedS3ImageParams{
            .s3Object = object, .width = 480, .height = 360, .fit = vondi::ImageFit::contain,
            .placeholder = [] { return actionIcon("photo", 48); },
            .errorView = [] { return actionIcon("photo", 48); }});
        image->set_name("entry-photo-image");
        return dialogCard("entry-photo-dialog", "", *image, complete);
    };
    co_await vondi::showOverlayDialog<bool>(context, build, {.name = "entry-photo-dialog-entry"});
}

// Answers what perform reports, or false at once when the controller has no record id, in which
// case no request is made.
engine::Future<bool> retryEntryTranscript(const engine::Ref& ref, std::shared_ptr<InspectionController> controller,
                                          std::string entryId, vondi::AssessmentFile clip) {
    const std::optional<std::string> recordId = controller->recordId();
    if (!recordId) co_return false;
    // The step handed to the controller holds it weakly, so a controller that keeps the step does
    // not keep itself alive through it.
    std::weak_ptr<InspectionController> weak = controller;
    // ref is the caller's reference; the step may run after the caller has gone, so it needs a
    // copy of its own.
    engine::Ref held = ref;
    const bool done = co_await controller->perform(
        [held, weak, id = *recordId, entryId, clip] { return retryStep(held, weak, id, entryId, clip); });
    co_return done;
}

}  // namespace quillory
