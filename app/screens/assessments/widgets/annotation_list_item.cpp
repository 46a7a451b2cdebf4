/*
 * Builds the list row for one mark and the page dialog that lists such rows. A row is a function
 * of its inputs and two delete flags: rebuild() throws the whole child tree away and makes it
 * again, and the click handlers change a flag and call it instead of patching widgets. Deleting
 * takes two clicks, the first of which swaps the row's buttons for a confirmation, and runDelete()
 * then awaits the caller's callback. The dialog waits for the assessment's line item tree before
 * it makes its rows, because a row works out its links from the tree it is given at construction.
 */
#include "app/screens/assessments/widgets/annotation_list_item.h"

#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/damage_tags.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <exception>

namespace quillory {

namespace {

// The mark's shape kind in its paint colour: one icon for all straight marks.
class ShapeIcon : public Gtk::DrawingArea {
public:
    // The 20 by 20 request matches the fixed coordinates in on_draw, which run from 3 to 17 and do
    // not scale with the allocation.
    ShapeIcon(vondi::AnnotationType type, std::uint32_t argb) : type_(type), argb_(argb) { set_size_request(20, 20); }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The colour is packed as 0xAARRGGBB and cairo wants fractions from 0 to 1. For
        // 0xFF336699, red is 0x33 = 51, so 51 / 255 = 0.2, green is 0.4, blue 0.6 and alpha 1.0.
        cr->set_source_rgba(((argb_ >> 16) & 0xFF) / 255.0, ((argb_ >> 8) & 0xFF) / 255.0, (argb_ & 0xFF) / 255.0,
                            ((argb_ >> 24) & 0xFF) / 255.0);
        cr->set_line_width(2);
        switch (type_) {
        case vondi::AnnotationType::rectangle:
            cr->rectangle(3, 5, 14, 10);
            break;
        case vondi::AnnotationType::oval:
            // A unit circle moved to (10, 10) and scaled by 7 and 5 spans 3 to 17 across and 5 to
            // 15 down, the same box as the rectangle. The scale has to be undone before the stroke
            // below, or the 2 px line would be stretched with it and come out thicker at the
            // sides. The path itself survives restore().
            cr->save();
            cr->translate(10, 10);
            cr->scale(7, 5);
            cr->arc(0, 0, 1, 0, 2 * 3.14159265358979);
            cr->restore();
            break;
        case vondi::AnnotationType::freeform:
            cr->move_to(3, 15);
            cr->line_to(7, 4);
            cr->line_to(13, 9);
            cr->line_to(17, 3);
            cr->line_to(16, 16);
            cr->close_path();
            break;
        // Kinds without a case above share this rising diagonal, so a new kind gets it as well
        // until it has its own.
        default:
            cr->move_to(3, 17);
            cr->line_to(17, 3);
            break;
        }
        cr->stroke();
        return true;
    }

    vondi::AnnotationType type_;
    std::uint32_t argb_;
};

Gtk::Label* textLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);  // names and figures are plain text
    label->set_name(name);
    label->set_xalign(0);
    return label;
}

// Plain text label with the "chip" style class and a raised surface colour, used for the
// combined-pieces and origin notes beside the title.
Gtk::Label* chipLabel(const std::string& text, const std::string& name) {
    auto* chip = textLabel(text, name);
    chip->get_style_context()->add_class("chip");
    vondi::applyThemeRole(GTK_WIDGET(chip->gobj()), vondi::ThemeRole::surfaceContainerHighest);
    return chip;
}

// Icon-only button: the tooltip is its sole wording, so callers pass one that also explains a
// disabled state, as the link button does.
Gtk::Button* iconButton(const char* icon, const std::string& name, const std::string& tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 18))));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    return button;
}

}  // namespace

AnnotationListItem::AnnotationListItem(engine::Ref ref, AnnotationListItemInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name("annotation_list_item");
    set_activatable(false);
    rebuild();
}

AnnotationListItem::~AnnotationListItem() = default;

// Replaces the row's content from inputs_ and the delete flags. Handlers of buttons inside the row
// call this as their last step, since it removes the very button whose click is being handled; do
// not touch that button afterwards. An entry without an annotation leaves the row empty.
void AnnotationListItem::rebuild() {
    if (get_child()) remove();
    const auto& annotation = inputs_.entry.annotation;
    if (!annotation) return;
    const bool saved = isSavedMark(annotation->id);
    // Three cases: an unsaved mark has no links, a shared index answers by lookup, and without an
    // index the tree is searched for this row alone. alsoLinkedIds goes into both searches, so the
    // two ways get the same extra ids. The result decides the title, the subtitle and the
    // subtitle's colour below.
    const auto linked = !saved ? std::vector<vondi::LineItemPtr>{}
                        : inputs_.linkedIndex ? inputs_.linkedIndex->linkedTo(annotation->id, inputs_.alsoLinkedIds)
                                              : vondi::linkedLineItemsForAnnotation(annotation->id, inputs_.lineItems,
                                                                                    inputs_.alsoLinkedIds);

    auto* tapArea = Gtk::make_managed<Gtk::EventBox>();
    tapArea->set_name("annotation_list_item_tap");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    line->property_margin() = 6;
    line->pack_start(*Gtk::make_managed<ShapeIcon>(annotation->type, annotation->paint.color), false, false);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* titleLine = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* title = textLabel(semanticAreaName({annotation, linked, inputs_.entry.measurementText, {}, {}}),
                            "annotation_list_item_title");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    titleLine->pack_start(*title, false, false);
    if (auto figure = markRowFigure(inputs_.entry.measurementText, inputs_.pieceCount, inputs_.combinedText)) {
        auto* figureLabel = textLabel(*figure, "annotation_list_item_figure");
        auto attributes = Pango::AttrList();
        auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
        attributes.insert(weight);
        // Tabular digits have equal width, so figures keep their digits in step when the number
        // changes or rows stand under each other.
        auto tabular = Pango::Attribute::create_attr_font_features("tnum");
        attributes.insert(tabular);
        figureLabel->set_attributes(attributes);
        vondi::applyThemeRole(GTK_WIDGET(figureLabel->gobj()), vondi::ThemeRole::primary);
        titleLine->pack_start(*figureLabel, false, false);
    }
    if (auto combined = combinedPiecesText(inputs_.pieceCount)) {
        titleLine->pack_start(*chipLabel(*combined, "annotation_list_item_combined"), false, false);
    }
    if (auto origin = markOriginChip(annotation->source)) {
        titleLine->pack_start(*chipLabel(*origin, "annotation_list_item_origin"), false, false);
    }
    texts->pack_start(*titleLine, false, false);
    // Chips need both links and somewhere to go when one is opened. Without onOpenLineItem the
    // same links are shown as one line of text, and with no links the text takes the quieter
    // colour.
    if (!linked.empty() && inputs_.onOpenLineItem) {
        texts->pack_start(*Gtk::make_managed<LinkedLineItemChips>(containerRef(),
                                                                  LinkedLineItemChipsInputs{linked, inputs_.onOpenLineItem}),
                          false, false);
    } else {
        auto* subtitle = textLabel(linkedItemsText(linked), "annotation_list_item_links");
        subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::applyThemeRole(GTK_WIDGET(subtitle->gobj()),
                              linked.empty() ? vondi::ThemeRole::onSurfaceVariant : vondi::ThemeRole::primary);
        texts->pack_start(*subtitle, false, false);
    }
    line->pack_start(*texts, true, true);

    // The buttons sit beside the tap area, so their clicks are no row taps.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    tapArea->add(*line);
    row->pack_start(*tapArea, true, true);
    auto* trailing = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
    trailing->set_valign(Gtk::ALIGN_CENTER);
    buildButtons(*trailing, saved);
    row->pack_end(*trailing, false, false);
    if (inputs_.onTap) {
        // Connected just when a callback was given at build time, and checked again when the event
        // arrives. Returning false lets the release travel on to other handlers.
        tapArea->signal_button_release_event().connect([this](GdkEventButton*) {
            if (inputs_.onTap && inputs_.entry.annotation) inputs_.onTap(inputs_.entry.annotation->id);
            return false;
        });
    }
    if (inputs_.selected) {
        // Set by hand, as the row does not count on the list box's own selection: the dialog's
        // list, for one, turns selection off. The false keeps the row's other state flags.
        set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    }
    add(*row);
    // Freshly made GTK 3 widgets start hidden, so each rebuild has to show the new children again.
    show_all();
}

// Fills the trailing box in one of two modes. While a delete is being confirmed it holds Delete
// and Cancel alone, so no link or edit can be started from the row in that time; otherwise it
// holds link, delete where allowed, and edit.
void AnnotationListItem::buildButtons(Gtk::Box& trailing, bool saved) {
    if (confirmingDelete_) {
        auto* confirm = Gtk::make_managed<Gtk::Button>("Delete");
        confirm->set_name("annotation_list_item_confirm_delete");
        confirm->get_style_context()->add_class("destructive-action");
        // Both buttons go grey while the deletion runs, so it can be neither repeated nor
        // cancelled halfway.
        confirm->set_sensitive(!deleting_);
        confirm->signal_clicked().connect([this] { spawn(runDelete()); });
        auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
        cancel->set_name("annotation_list_item_cancel_delete");
        cancel->set_sensitive(!deleting_);
        cancel->signal_clicked().connect([this] {
            confirmingDelete_ = false;
            rebuild();
        });
        trailing.pack_start(*confirm, false, false);
        trailing.pack_start(*cancel, false, false);
        return;
    }
    auto* link = iconButton("link", "annotation_list_item_link",
                            saved ? "Link to line item" : "Available once the drawing is saved");
    link->set_sensitive(saved);
    link->signal_clicked().connect([this, saved] {
        // Enforced here too, not only by the button's state.
        if (!saved || !inputs_.entry.annotation) return;
        const std::string id = inputs_.entry.annotation->id;
        // With onLink set the caller owns the whole linking step, and onLinked is not used by this
        // row; it is handed on to the built-in dialog alone.
        if (inputs_.onLink) {
            inputs_.onLink(id);
            return;
        }
        spawn(showLinkAnnotationDialog(id, inputs_.assessmentId, *this, inputs_.onLinked, containerRef()));
    });
    trailing.pack_start(*link, false, false);
    if (saved && inputs_.onDelete) {
        auto* remove = iconButton("delete", "annotation_list_item_delete", "Delete measurement");
        vondi::applyThemeRole(GTK_WIDGET(remove->gobj()), vondi::ThemeRole::error);
        // The first click deletes nothing. It turns on the confirmation and rebuilds, and
        // runDelete() is reached from the button that then appears.
        remove->signal_clicked().connect([this] {
            confirmingDelete_ = true;
            rebuild();
        });
        trailing.pack_start(*remove, false, false);
    }
    auto* edit = iconButton("edit", "annotation_list_item_edit", "Edit measurement geometry");
    // Unlike delete, edit stays visible without its callback and is merely greyed out, which is
    // how it looks in the page dialog.
    edit->set_sensitive(static_cast<bool>(inputs_.onEditGeometry));
    edit->signal_clicked().connect([this] {
        if (inputs_.onEditGeometry) inputs_.onEditGeometry(inputs_.entry.annotation);
    });
    trailing.pack_start(*edit, false, false);
}

// Runs the caller's deletion once. The deleting_ check drops a second start while one is under
// way. The annotation is read without a null check, because the button that leads here exists only
// when rebuild() found an annotation.
engine::Future<void> AnnotationListItem::runDelete() {
    if (!inputs_.onDelete || deleting_ || !isSavedMark(inputs_.entry.annotation->id)) co_return;
    deleting_ = true;
    // Redrawn before the wait so that the confirmation buttons are already disabled while the
    // callback is running.
    rebuild();
    std::exception_ptr failure;
    try {
        co_await inputs_.onDelete(inputs_.entry.annotation);
    } catch (...) {
        // The failure is kept so that the flags are reset on both paths. It goes to the log and
        // not to the user: after success and failure alike the row returns to its normal buttons,
        // and taking a deleted mark out of the list is left to the owner of the list.
        failure = std::current_exception();
    }
    if (failure) vondi::logError("Delete annotation failed: " + vondi::errorText(failure));
    deleting_ = false;
    confirmingDelete_ = false;
    rebuild();
}

namespace {

// The dialog's rows, listed once the tree is known (or failed to load).
class PageAnnotationsList : public engine::ui::View<Gtk::Box> {
public:
    PageAnnotationsList(engine::Ref ref, std::string assessmentId, std::vector<PageAnnotationEntry> entries)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), assessmentId_(std::move(assessmentId)),
          entries_(std::move(entries)) {
        set_name("page_annotations_list");
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("page_annotations_loading");
        spinner->start();
        spinner->set_size_request(32, 32);
        pack_start(*spinner, true, false);
        spawn(load());
    }

private:
    // Swaps the spinner for the rows. It runs once, from the constructor, so rows keep the tree as
    // it was at that moment. On a failed load roots stays empty and the rows are still listed.
    engine::Future<void> load() {
        std::vector<vondi::LineItemPtr> roots;
        try {
            roots = (co_await containerRef().read(assessmentLineItemsProvider(assessmentId_).future())).allItems;
        } catch (...) {
            // Listed without line items: every row reads "Not linked".
        }
        for (auto* child : get_children()) remove(*child);
        auto* list = Gtk::make_managed<Gtk::ListBox>();
        list->set_name("page_annotations_rows");
        list->set_selection_mode(Gtk::SELECTION_NONE);
        // Inputs not set here keep their defaults, and that shapes the rows: no onDelete means no
        // delete button, no onEditGeometry a greyed edit button, no onTap no tap handler, and no
        // linkedIndex a tree search per row.
        for (const auto& entry : entries_) {
            AnnotationListItemInputs inputs;
            inputs.entry = entry;
            inputs.assessmentId = assessmentId_;
            inputs.lineItems = roots;
            list->add(*Gtk::make_managed<AnnotationListItem>(containerRef(), std::move(inputs)));
        }
        pack_start(*list, true, true);
        show_all();
    }

    std::string assessmentId_;
    std::vector<PageAnnotationEntry> entries_;
};

}  // namespace

// Builds the card, then waits until its entry closes. The strings and entries come by value and
// are moved into the list, but context is a reference that is still used when the entry opens.
engine::Future<void> showPageAnnotationsDialog(std::string assessmentId, Gtk::Widget& context,
                                               std::vector<PageAnnotationEntry> entries, engine::Ref ref) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("page_annotations_dialog");
    card->set_size_request(620, 420);
    card->property_margin() = 16;
    auto* title = textLabel("Measurements on this page", "page_annotations_title");
    title->get_style_context()->add_class("heading");
    card->pack_start(*title, false, false);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*Gtk::make_managed<PageAnnotationsList>(std::move(ref), std::move(assessmentId), std::move(entries)));
    card->pack_start(*scroller, true, true);
    auto* close = Gtk::make_managed<Gtk::Button>("Close");
    close->set_name("page_annotations_close");
    close->set_halign(Gtk::ALIGN_END);
    card->pack_start(*close, false, false);
    styleMarkDialogCard(context, *card);
    card->show_all();
    engine::ui::OverlayEntryOptions options;
    options.name = "page_annotations_dialog_entry";
    (void)co_await openEntryDialog<bool>(context, *card, options, [close](EntryClose<bool> done) {
        close->signal_clicked().connect([done] { done(true); });
    });
}

}  // namespace quillory
