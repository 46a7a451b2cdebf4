/*
 * Builds the two prompts that ask for a location name for a set of images, a bottom sheet and a
 * small card, and restyles a button in an already open overlay. Both prompts follow the same
 * order: the managed widgets are built and shown, then openEntryDialog places the card and hands
 * over a close callback, which the button and entry handlers copy. The returned future carries
 * what close was given. Neither prompt moves or renames anything itself; that is left to whoever
 * awaits the name.
 */
#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/grouped_image_panel_parts.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

namespace quillory::image_panel {
namespace {

constexpr int kSheetMaxHeight = 560;

// The label is managed, so the container it is packed into owns it. The text goes in through
// set_text, not as markup, so a location name holding & or < shows as typed. css takes bare
// declarations, which are wrapped in a label rule here; when it is empty, no stylesheet is set.
Gtk::Label* plainLabel(const std::string& name, const std::string& text, const std::string& css = {}) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_text(text);
    label->set_xalign(0);
    if (!css.empty()) vondi::setOwnStylesheet(*label, "image-dialog-text", "label { " + css + " }");
    return label;
}

// The std::string is built while the temporary from get_text() still exists, so the result stays
// valid after the entry changes or goes away.
std::string trimmed(const Gtk::Entry& entry) { return std::string(vondi::trimWhitespace(entry.get_text().raw())); }

}  // namespace

namespace {

// Depth-first search that tests a widget before its children, so the outermost, earliest match
// wins. forall also visits a container's internal children and cannot be stopped early; the check
// on found turns the remaining calls into no-ops. Null when nothing carries the name.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (!container) return nullptr;
    Gtk::Widget* found = nullptr;
    container->forall([&](Gtk::Widget& child) {
        if (!found) found = findNamed(child, name);
    });
    return found;
}

}  // namespace

// Call this after the dialog is open, since its button must already be in the layer. The whole
// layer is searched, not just the newest dialog, so the name should be unique there. With no layer
// or no match, nothing happens.
void markDestructive(Gtk::Widget& opener, const std::string& name) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) return;
    if (auto* button = findNamed(*layer, name)) button->get_style_context()->add_class("destructive-action");
}

// A typed name is not compared with locations, so typing an existing one closes with the same
// string as clicking its row. imageCount only feeds the title.
engine::Future<std::optional<std::string>> showMoveImagesLocationSheet(Gtk::Widget& opener,
                                                                       std::vector<std::string> locations,
                                                                       std::size_t imageCount) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("image_move_sheet_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the sheet grow with its content up to the cap below, 560 - 48 = 512. Content 300 high
    // asks for 300; content 900 high stops at 512 and scrolls. Without this the scroller would not
    // ask for its content's height.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(kSheetMaxHeight - 48);
    auto* sheet = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    sheet->set_name("image_move_sheet");
    vondi::setOwnStylesheet(*sheet, "image-move-sheet", "box { padding: 8px 24px 16px 24px; }");
    auto* handle = Gtk::manage(new Gtk::Box());
    handle->set_halign(Gtk::ALIGN_CENTER);
    // An empty box has no size of its own, so the request is what makes the bar visible. Its 2px
    // radius is half the height of 4, which rounds the ends fully.
    handle->set_size_request(36, 4);
    vondi::setOwnStylesheet(*handle, "image-move-sheet-handle",
                            "box { border-radius: 2px; background-color: " + vondi::cssColor(scheme.outlineVariant) + "; }");
    sheet->pack_start(*handle, false, false);
    sheet->pack_start(*plainLabel("image_move_sheet_title", "Move " + std::to_string(imageCount) + " image" +
                                                                plural(imageCount),
                                  "font-size: 18px; font-weight: 600;"),
                      false, false);
    sheet->pack_start(*plainLabel("image_move_sheet_field_label", "New location", "font-size: 12px;"), false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("image_move_sheet_entry");
    entry->set_placeholder_text("Enter location name");
    sheet->pack_start(*entry, false, false);
    auto* create = Gtk::manage(new Gtk::Button());
    create->set_name("image_move_sheet_create");
    auto* createContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    createContent->set_halign(Gtk::ALIGN_CENTER);
    createContent->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("add", 18))), false, false);
    createContent->pack_start(*plainLabel("image_move_sheet_create_label", "Create and Move"), false, false);
    create->add(*createContent);
    create->get_style_context()->add_class("suggested-action");
    sheet->pack_start(*create, false, false);
    // The rows are built before a close callback exists, so each button is kept with its name and
    // connected later. The pointers only borrow; the list box owns the buttons.
    std::vector<std::pair<Gtk::Button*, std::string>> rows;
    if (!locations.empty()) {
        sheet->pack_start(*plainLabel("image_move_sheet_existing", "Existing locations", "font-weight: 600;"), false,
                          false);
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        for (const auto& name : locations) {
            auto* row = Gtk::manage(new Gtk::Button());
            row->set_name("image_move_sheet_location_" + name);
            row->set_relief(Gtk::RELIEF_NONE);
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            // kNoLocation gets its own icon but is otherwise an ordinary row: clicking it closes
            // with that same string, which the caller must recognise.
            line->pack_start(*Gtk::manage(Glib::wrap(
                                 vondi::materialIcon(name == kNoLocation ? "location_off" : "location_on", 18))),
                             false, false);
            auto* text = plainLabel("image_move_sheet_location_name_" + name, name);
            // The scroller never scrolls sideways, so without the ellipsis one long name would
            // widen the whole sheet.
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            line->pack_start(*text, true, true);
            line->pack_end(*Gtk::manage(Glib::wrap(vondi::materialIcon("chevron_right", 18))), false, false);
            row->add(*line);
            list->pack_start(*row, false, false);
            rows.emplace_back(row, name);
        }
        sheet->pack_start(*list, false, false);
    }
    scroller->add(*sheet);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("image_move_sheet_card");
    card->set_size_request(-1, -1);
    card->pack_start(*scroller, true, true);
    vondi::setOwnStylesheet(*card, "image-move-sheet-card",
                            "box { background-color: " + vondi::cssColor(scheme.surfaceContainerLow) +
                                "; border-radius: 16px 16px 0 0; }");
    card->show_all();

    engine::ui::OverlayEntryOptions options;
    options.name = "image_move_sheet_entry_frame";
    // This lambda reads create, entry and rows by reference, so it has to run before the function
    // returns. The handlers it connects live longer and therefore copy close and the pointers;
    // opener is still held by reference and must outlive them.
    auto result = openEntryDialog<std::string>(opener, *card, options, [&](EntryClose<std::string> close) {
        auto submit = [close, entry, &opener] {
            // Input of spaces only trims to an empty string, which shows the toast and leaves the
            // sheet open because close is not called.
            const std::string name = trimmed(*entry);
            if (name.empty()) {
                BuildContextExtensions::showErrorToast(opener, "Location name cannot be empty");
                return;
            }
            close(name);
        };
        create->signal_clicked().connect(submit);
        entry->signal_activate().connect(submit);
        // name is copied into each handler because rows is gone by the time of a click.
        for (const auto& [row, name] : rows) row->signal_clicked().connect([close, name] { close(name); });
    });
    // A sheet: across the window's width at its bottom.
    if (auto* holder = card->get_parent()) {
        // The card has no parent until openEntryDialog places it, so this must follow that call.
        // The alignment is set on the parent because that is what positions the card in the
        // window.
        holder->set_valign(Gtk::ALIGN_END);
        holder->set_halign(Gtk::ALIGN_FILL);
        holder->set_hexpand(true);
    }
    return result;
}

// The name is not compared with currentLocation, so confirming an unchanged one still closes with
// it rather than with none.
engine::Future<std::optional<std::string>> showEditLocationDialog(Gtk::Widget& opener, std::string currentLocation,
                                                                  std::size_t imageCount) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_name("image_location_dialog");
    card->set_size_request(380, -1);
    detail::styleDialogCard(opener, *card, 16);
    card->pack_start(*plainLabel("image_location_dialog_title", "Edit Location Name", "font-size: 18px; font-weight: 600;"),
                     false, false);
    card->pack_start(*plainLabel("image_location_dialog_count",
                                 "Update location for " + std::to_string(imageCount) + " image(s)"),
                     false, false);
    card->pack_start(*plainLabel("image_location_dialog_field_label", "Location Name", "font-size: 12px;"), false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("image_location_dialog_entry");
    entry->set_placeholder_text("Enter new location name");
    // kNoLocation is shown as an empty field, so the placeholder appears and the marker text is
    // not edited as if it were a real name. A location such as "Kitchen" is filled in as it is.
    entry->set_text(currentLocation == kNoLocation ? std::string() : currentLocation);
    card->pack_start(*entry, false, false);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("image_location_dialog_cancel");
    auto* update = Gtk::manage(new Gtk::Button("Update"));
    update->set_name("image_location_dialog_update");
    update->get_style_context()->add_class("suggested-action");
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*update, false, false);
    card->pack_start(*buttons, false, false);
    card->show_all();

    engine::ui::OverlayEntryOptions options;
    options.name = "image_location_dialog_frame";
    auto result = openEntryDialog<std::string>(opener, *card, options, [&](EntryClose<std::string> close) {
        // Cancelling gives nullopt, never an empty string; the other handlers close only with a
        // non-empty name.
        cancel->signal_clicked().connect([close] { close(std::nullopt); });
        update->signal_clicked().connect([close, entry, &opener] {
            const std::string name = trimmed(*entry);
            if (name.empty()) {
                BuildContextExtensions::showErrorToast(opener, "Location name cannot be empty");
                return;
            }
            close(name);
        });
        // Enter on an empty field does nothing, without a message.
        entry->signal_activate().connect([close, entry] {
            const std::string name = trimmed(*entry);
            if (!name.empty()) close(name);
        });
    });
    // An entry can take the keyboard focus only once it sits in a window, so this comes after the
    // dialog is opened. By GTK's default, grabbing the focus also selects the text, so typing
    // replaces the old name.
    entry->grab_focus();
    return result;
}

}  // namespace quillory::image_panel
