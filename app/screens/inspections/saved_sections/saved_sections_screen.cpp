/*
 * Shows the user's saved sections as one keyed virtual list and sends each change as a partial
 * write. onMount listens to the provider; show picks spinner, failure or list, and showSections
 * fills sections_ and hands the list its row keys, while buildRow and updateRow make or refresh
 * rows by index. A card's controls go through CardHandlers to update or edit, and a saved edit
 * ends in update too. update runs patchSavedSection, whose invalidate brings the new values back
 * through show, so a card shows a change only once the write has gone through.
 */
#include "app/screens/inspections/saved_sections/saved_sections_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "app/screens/inspections/saved_sections/saved_section_rules.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/services/inspection/inspection_providers.h"
#include "engine/async/abort.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

namespace quillory {

namespace saved_sections_parts {
namespace {

using vondi::Json;

constexpr const char* kHeadingKey = "heading";
constexpr const char* kTextKey = "text";
constexpr const char* kEmptyKey = "empty";
// The heading and the text come before the cards, so row 2 is sections_[0]. showSections, buildRow
// and updateRow all rely on this, and another fixed row means changing them together.
constexpr std::size_t kCardsFrom = 2;

// The prefix keeps an id such as empty from clashing with the fixed row keys.
std::string cardKey(const std::string& id) { return "section:" + id; }

std::string failureText(std::exception_ptr failure) {
    return vondi::withoutExceptionPrefix(vondi::errorText(failure));
}

// The write: on the container's own scope, so a reply after the screen has gone still reloads the list.
engine::Future<void> patchSavedSection(engine::Ref ref, std::string id, Json fields) {
    // Arguments are taken by value and no screen is touched, so this can go on after the screen
    // that started it has been destroyed.
    std::shared_ptr<InspectionApi> api = co_await ref.read(inspectionApiProvider.future());
    co_await api->updateSaved(std::move(id), std::move(fields));
    ref.invalidate(savedSectionsProvider);
}

// A switch that shows the stored value only: a user's flip is handed on and set back.
class StoredSwitch : public Gtk::Switch {
public:
    // The switch is set back before onFlip_ runs, so a failed write has nothing to undo. With off
    // stored, a flip gives wanted true: the knob returns to off, onFlip_ gets true, and the switch
    // turns on only when a reload calls setStored(true).
    StoredSwitch(const std::string& name, std::function<void(bool)> onFlip) : onFlip_(std::move(onFlip)) {
        set_name(name);
        set_valign(Gtk::ALIGN_CENTER);
        // A flip is asked for through state-set; answering it here keeps the
        // stored state, and the knob is put back at once.
        signal_state_set().connect(
            [this](bool wanted) {
                // set_active in setStored emits state-set again; returning false then lets GTK's
                // own handler bring the state in line, and no write is sent.
                if (settingBack_) return false;
                setStored(!wanted);
                onFlip_(wanted);
                // True stops GTK's default handler, which would make the wanted value the state.
                // The false below connects this handler ahead of that default one.
                return true;
            },
            false);
    }
    // Sets both the knob (active) and the underlying state, with settingBack_ raised so that
    // neither counts as a user's flip. Without the flag, filling a card from a reload would send
    // writes back to the backend.
    void setStored(bool value) {
        settingBack_ = true;
        if (get_active() != value) set_active(value);
        if (get_state() != value) set_state(value);
        settingBack_ = false;
    }

private:
    std::function<void(bool)> onFlip_;
    bool settingBack_ = false;
};

struct CardHandlers {
    std::function<void(const std::string& id, Json fields)> update;
    std::function<void(const std::string& id)> edit;
};

// One saved section's card; set() brings it up to date after a reload.
class SavedSectionCard : public InspectionPanel {
public:
    SavedSectionCard(const SavedSection& section, CardHandlers handlers) : handlers_(std::move(handlers)) {
        set_name(cardKey(section.id));
        auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        title_ = stepLabel("", "saved_section_title");
        title_->get_style_context()->add_class("title");
        subtitle_ = stepLabel("", "saved_section_subtitle");
        subtitle_->get_style_context()->add_class("dim-label");
        texts->pack_start(*title_, false, false);
        texts->pack_start(*subtitle_, false, false);
        tile->pack_start(*texts, true, true);
        remove_ = Gtk::manage(new Gtk::Button());
        remove_->set_name("saved_section_remove");
        remove_->set_relief(Gtk::RELIEF_NONE);
        remove_->set_valign(Gtk::ALIGN_CENTER);
        remove_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("delete_outline", 20))));
        // id_ is read at the click, so a card that set() has moved to another section acts on that
        // one. Removing is an ordinary write of the removed field; the card goes when the reloaded
        // list leaves the section out.
        remove_->signal_clicked().connect([this] { handlers_.update(id_, Json::object({{"removed", true}})); });
        tile->pack_end(*remove_, false, false);
        content().pack_start(*tile, false, false);

        always_ = Gtk::manage(new StoredSwitch("saved_section_always", [this](bool value) {
            handlers_.update(id_, Json::object({{"alwaysSuggest", value}}));
        }));
        sensitive_ = Gtk::manage(new StoredSwitch("saved_section_sensitive", [this](bool value) {
            handlers_.update(id_, Json::object({{"sensitive", value}}));
        }));
        content().pack_start(*switchRow("Always suggest", *always_), false, false);
        content().pack_start(*switchRow("Sensitive", *sensitive_), false, false);

        auto* edit = stepButton("saved_section_edit", "Edit name and items", StepButtonWeight::text);
        edit->set_halign(Gtk::ALIGN_START);
        edit->signal_clicked().connect([this] { handlers_.edit(id_); });
        content().pack_start(*edit, false, false);
        set(section);
        show_all();
    }

    // Also called by the constructor, so a new card and a refreshed one are filled the same way.
    // id_ comes along because the handlers use it.
    void set(const SavedSection& section) {
        id_ = section.id;
        set_name(cardKey(section.id));
        if (title_->get_text() != section.title) title_->set_text(section.title);
        const std::string subtitle = savedSectionCardSubtitle(section);
        if (subtitle_->get_text() != subtitle) subtitle_->set_text(subtitle);
        // Plain text: a tooltip set as text is never read as markup.
        const std::string tip = "Remove " + section.title;
        if (remove_->get_tooltip_text() != tip) remove_->set_tooltip_text(tip);
        always_->setStored(section.alwaysSuggest);
        sensitive_->setStored(section.sensitive);
    }

private:
    Gtk::Box* switchRow(const std::string& label, Gtk::Switch& toggle) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        row->pack_start(*stepLabel(label, toggle.get_name() + "_label", false), true, true);
        row->pack_end(toggle, false, false);
        return row;
    }

    CardHandlers handlers_;
    std::string id_;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Button* remove_ = nullptr;
    StoredSwitch* always_ = nullptr;
    StoredSwitch* sensitive_ = nullptr;
};

struct EditedSection {
    std::string title;
    std::vector<std::string> items;
};

// "Edit saved section": the name and the items, one a line.
Gtk::Widget* editDialog(const SavedSection& section, std::function<void(std::optional<EditedSection>)> close) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name("saved_section_dialog");
    box->set_size_request(420, -1);
    auto* heading = stepLabel("Edit saved section", "saved_section_dialog_title");
    heading->get_style_context()->add_class("title");
    box->pack_start(*heading, false, false);

    box->pack_start(*stepLabel("Section name", "saved_section_name_label", false), false, false);
    auto* name = Gtk::manage(new Gtk::Entry());
    name->set_name("saved_section_name");
    name->set_text(section.title);
    box->pack_start(*name, false, false);

    box->pack_start(*stepLabel("Items · one per line", "saved_section_items_label", false), false, false);
    auto* items = Gtk::manage(new Gtk::TextView());
    items->set_name("saved_section_items");
    items->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    items->get_buffer()->set_text(savedSectionItemsText(section.items));
    auto* itemsScroll = Gtk::manage(new Gtk::ScrolledWindow());
    itemsScroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    itemsScroll->set_shadow_type(Gtk::SHADOW_IN);
    itemsScroll->add(*items);
    // Three lines high at least, six at most; longer items scroll.
    const int line = std::max(1, items->create_pango_layout("Ag")->get_pixel_logical_extents().get_height());
    // A line of 17 pixels gives 3 * 17 + 8 = 59 at least and 6 * 17 + 8 = 110 at most. The line is
    // measured with the field's own font, so the limits follow the text size.
    itemsScroll->set_min_content_height(3 * line + 8);
    itemsScroll->set_max_content_height(6 * line + 8);
    itemsScroll->set_propagate_natural_height(true);
    box->pack_start(*itemsScroll, false, false);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    auto* cancel = stepButton("saved_section_cancel", "Cancel", StepButtonWeight::text);
    auto* save = stepButton("saved_section_save", "Save", StepButtonWeight::filled);
    buttons->pack_start(*cancel, false, false);
    buttons->pack_start(*save, false, false);
    box->pack_start(*buttons, false, false);

    save->set_sensitive(!trimmedSectionName(name->get_text().raw()).empty());
    name->signal_changed().connect([name, save] { save->set_sensitive(!trimmedSectionName(name->get_text().raw()).empty()); });
    cancel->signal_clicked().connect([close] { close(std::nullopt); });
    // The button and both fields live in the same box, so the captured pointers hold as long as
    // the button can be clicked. The name is checked again here, so an empty title never reaches
    // close.
    save->signal_clicked().connect([close, name, items] {
        const std::string title = trimmedSectionName(name->get_text().raw());
        if (title.empty()) return;
        close(EditedSection{title, savedSectionItemLines(items->get_buffer()->get_text().raw())});
    });
    return box;
}

}  // namespace
}  // namespace saved_sections_parts

using namespace saved_sections_parts;
using vondi::Json;

SavedSectionsScreen::SavedSectionsScreen(engine::Ref viewRef)
    : View(std::move(viewRef), Gtk::ORIENTATION_VERTICAL) {
    set_name("SavedSectionsScreen");
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("saved_sections_loading");
    spinner_->set_size_request(32, 32);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    // show_all on a parent skips this widget, so only show decides which of the spinner, the
    // failure and the list is visible. Children of the hidden parts need showing one by one for
    // the same reason.
    spinner_->set_no_show_all(true);
    pack_start(*spinner_, true, true);

    failure_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    failure_->set_name("saved_sections_error");
    failure_->set_halign(Gtk::ALIGN_CENTER);
    failure_->set_valign(Gtk::ALIGN_CENTER);
    failure_->set_no_show_all(true);
    failureText_ = stepLabel("", "saved_sections_error_text");
    failureText_->set_justify(Gtk::JUSTIFY_CENTER);
    failureText_->set_max_width_chars(60);
    failureText_->show();
    auto* retry = stepButton("saved_sections_retry", "Retry", StepButtonWeight::text);
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { ref().invalidate(savedSectionsProvider); });
    retry->show_all();
    failure_->pack_start(*failureText_, false, false);
    failure_->pack_start(*retry, false, false);
    pack_start(*failure_, true, true);

    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("saved_sections_scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_no_show_all(true);
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 180}));
    list_->set_name("saved_sections_list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateRow(widget, index); });
    scroller_->add(*list_);
    list_->show();
    pack_start(*scroller_, true, true);
}

void SavedSectionsScreen::onMount() {
    listen(savedSectionsProvider, [this](const engine::AsyncValue<std::vector<SavedSection>>& value) { show(value); },
           {.fireImmediately = true});
}

void SavedSectionsScreen::show(const engine::AsyncValue<std::vector<SavedSection>>& value) {
    // Exactly one of the three parts is visible. An error that is being retried does not count as
    // failed: it shows the list if a value is held, the spinner if not. A settled error hides the
    // list even when an older value is held.
    const bool failed = value.hasError() && !value.isLoading();
    const bool listed = !failed && value.hasValue();
    spinner_->set_visible(!failed && !listed);
    if (spinner_->get_visible()) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    failure_->set_visible(failed);
    if (failed) failureText_->set_text("Could not load Your sections: " + failureText(value.error()));
    scroller_->set_visible(listed);
    if (listed) showSections(value.value());
}

void SavedSectionsScreen::showSections(const std::vector<SavedSection>& sections) {
    // sections_ must be replaced before setRows, because buildRow and updateRow look sections up
    // by index.
    sections_ = visibleSavedSections(sections);
    std::vector<std::string> keys{kHeadingKey, kTextKey};
    keys.reserve(kCardsFrom + std::max<std::size_t>(1, sections_.size()));
    // Without sections one row says so: the keys are heading, text, empty. Two sections with ids a
    // and b give four rows: heading, text, section:a, section:b.
    if (sections_.empty()) keys.emplace_back(kEmptyKey);
    for (const SavedSection& section : sections_) keys.push_back(cardKey(section.id));
    list_->setRows(keys);
}

Gtk::Widget* SavedSectionsScreen::buildRow(std::size_t index) {
    Gtk::Widget* row = nullptr;
    if (index == 0) {
        auto* heading = stepLabel("Your sections", "saved_sections_heading");
        heading->get_style_context()->add_class("title-1");
        row = heading;
    } else if (index == 1) {
        row = stepLabel("Added sections are saved automatically. Removing one leaves past site visits unchanged.",
                        "saved_sections_text");
    } else if (sections_.empty()) {
        row = stepLabel("No saved sections yet", "saved_sections_empty");
    } else {
        row = Gtk::manage(new SavedSectionCard(
            sections_.at(index - kCardsFrom),
            {.update = [this](const std::string& id, Json fields) { update(id, std::move(fields)); },
             .edit = [this](const std::string& id) {
                 // Looks the section up at the click, so the dialog opens with the values last
                 // loaded; an id no longer listed does nothing.
                 for (const SavedSection& section : sections_) {
                     if (section.id == id) return edit(section);
                 }
             }}));
    }
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(index == 0 ? 16 : 4);
    row->set_margin_bottom(8);
    row->show_all();
    return row;
}

void SavedSectionsScreen::updateRow(Gtk::Widget& widget, std::size_t index) {
    // The heading and text rows have nothing to update. Their test must come before the
    // subtraction, which on an unsigned index below 2 would wrap to a huge number.
    if (index < kCardsFrom || index - kCardsFrom >= sections_.size()) return;
    if (auto* card = dynamic_cast<SavedSectionCard*>(&widget)) card->set(sections_[index - kCardsFrom]);
}

void SavedSectionsScreen::update(std::string id, Json fields) {
    spawn([this, id = std::move(id), fields = std::move(fields)]() -> engine::Future<void> {
        try {
            co_await engine::outlivingTheCaller(
                engine::onContainerScope(containerRef(), &patchSavedSection, id, fields));
        } catch (const engine::AbortedError&) {
            // Being cancelled is not a failed save, so it passes on without a toast.
            throw;
        } catch (...) {
            // The write can outlast the screen, and a toast needs one that is still shown.
            if (!active()) co_return;
            BuildContextExtensions::showErrorToast(*this, "Could not save section: " +
                                                              failureText(std::current_exception()));
        }
    });
}

void SavedSectionsScreen::edit(const SavedSection& section) {
    // The section is captured by value: a reload while the dialog is open replaces sections_, and
    // the reference passed in would dangle.
    spawn([this, section]() -> engine::Future<void> {
        std::optional<EditedSection> edited = co_await showInspectionDialog<EditedSection>(
            *this, [section](std::function<void(std::optional<EditedSection>)> close) {
                return editDialog(section, std::move(close));
            });
        // The dialog was cancelled, or the screen ended while it was open; update must not run
        // then.
        if (!edited || scopes().ended()) co_return;
        Json items = Json::array();
        for (const std::string& item : edited->items) items.push_back(item);
        // Title and items go in one write, the items as a whole list, and the switches' fields are
        // left out.
        update(section.id, Json::object({{"title", edited->title}, {"items", std::move(items)}}));
    });
}

}  // namespace quillory
