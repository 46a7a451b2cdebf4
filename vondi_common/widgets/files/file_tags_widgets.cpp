/*
 * Builds the GTK widgets around tags: the chips of a file, the filter bar and the tag editor. The
 * bar and the editor share one toggle chip that undoes its own flip on a click and reports to a
 * callback; the new state is shown later, by updateCounts() on the bar or by a rebuild in the
 * editor. The editor's state sits in a shared TagsEditor that the overlay layer keeps alive
 * through its dismissal callback, while the buttons hold it weakly. Its future completes once,
 * with whichever outcome comes first.
 */
#include "vondi_common/widgets/files/file_tags.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/files/file_tag_chip_field.h"
#include "vondi_common/widgets/files/files_text.h"

#include <glibmm/main.h>
#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <utility>

namespace vondi {

namespace {

// Checked when a tag is added, not on the initial list: a file that comes with 25 tags keeps them,
// and takes a new one once 6 are gone.
constexpr int kMaxEditedTags = 20;
// Counted in characters, by the entry's own limit and by the counter below it. Initial and
// suggested tags are not held to it.
constexpr int kMaxTypedTagLength = 40;

constexpr const char* kSuggestedTags[] = {"Architectural", "Structural", "Civil",  "Services", "Requirements",
                                          "Schedule",      "Report",     "Photo", "Contract"};

bool containsIgnoringCase(const std::vector<std::string>& tags, const std::string& tag) {
    const std::string lowered = files_text::loweredForMatching(tag);
    for (const auto& candidate : tags) {
        if (files_text::loweredForMatching(candidate) == lowered) return true;
    }
    return false;
}

// Writes just the properties the style sets, so the rest still comes from the surrounding theme.
// The size is cut to whole pixels: 14.5 becomes 14px.
std::string tagTextCss(const TextStyle& style) {
    std::string css;
    if (style.fontSize) css += "font-size: " + std::to_string(static_cast<int>(*style.fontSize)) + "px;";
    if (style.fontWeight) css += "font-weight: " + std::to_string(*style.fontWeight) + ";";
    if (style.color) css += "color: " + cssColor(*style.color) + ";";
    return css;
}

// Plain text only: tags and file names are never markup.
Gtk::Label* plainLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    return label;
}

// What a filter chip stands for, kept on the chip so another count or tag can be shown on it.
struct FilterChipChoice {
    // May be empty. updateCounts() replaces it when the chip comes to stand for another tag.
    std::function<void()> chosen;
    // The state the owner wants shown. A click flips the toggle itself, not this value, and the
    // toggle is then set back to it.
    bool selected = false;
    // Setting the state back emits clicked again: that one is not a choice.
    bool restoring = false;
};

// The key under which a chip carries its FilterChipChoice. Made on first use and shared by the
// storing and the reading side.
const Glib::Quark& filterChipQuark() {
    static const Glib::Quark quark("quillory-filter-chip-choice");
    return quark;
}

// Null for a toggle that filterChip() did not make. The cast relies on nothing else being stored
// under this quark.
FilterChipChoice* filterChipChoice(Gtk::Widget& chip) {
    return static_cast<FilterChipChoice*>(chip.get_data(filterChipQuark()));
}

// Shows selected on the chip without it counting as a choice.
void setFilterChipSelected(Gtk::ToggleButton& chip, FilterChipChoice& choice, bool selected) {
    choice.selected = selected;
    if (chip.get_active() == selected) return;
    choice.restoring = true;
    chip.set_active(selected);
    choice.restoring = false;
}

// A filter chip without a check mark: a toggle that shows `selected` and
// leaves the choice to the callback, since the owner rebuilds it.
Gtk::ToggleButton* filterChip(const std::string& text, const std::string& name, bool selected,
                              std::function<void()> chosen) {
    auto* chip = Gtk::manage(new Gtk::ToggleButton());
    chip->add(*plainLabel(text, "filter_chip_label"));
    chip->set_name(name);
    chip->get_style_context()->add_class("chip");
    // Owned by the chip: the deleter given to set_data ends it with the chip's data, so the click
    // handler can hold the bare pointer.
    auto* choice = new FilterChipChoice{std::move(chosen), selected};
    chip->set_data(filterChipQuark(), choice, [](gpointer data) { delete static_cast<FilterChipChoice*>(data); });
    // Done before the handler is connected, so the first state cannot reach the callback.
    setFilterChipSelected(*chip, *choice, selected);
    // GTK has already flipped the toggle when this runs. The flip is undone first, which emits
    // clicked once more and stops at the restoring test; then the callback hears of one choice.
    chip->signal_clicked().connect([chip, choice] {
        if (choice->restoring) return;
        setFilterChipSelected(*chip, *choice, choice->selected);
        if (choice->chosen) choice->chosen();
    });
    return chip;
}

}  // namespace

Gtk::Widget* FileTagChips::build() const {
    auto all = chips();
    // The empty box bears the same name as a real field but is not one, so update() on it returns
    // false and a file gaining its first tag needs a new widget.
    if (all.empty()) {
        auto* empty = Gtk::manage(new Gtk::Box());
        empty->set_name("file_tag_chips");
        return empty;
    }
    // Must agree with the cut in chips(): true exactly when that list ends in a "+<n>" chip.
    // Otherwise the field would treat a real tag as the overflow chip, or shorten the "+<n>".
    const bool overflowed = maxVisible && static_cast<std::size_t>(std::max(*maxVisible, 0)) < tags.size();
    // With a limit: one line, the tag chips giving way short of room and the
    // overflow chip keeping its text; without: every chip, wrapping.
    auto* field = makeFileTagChipField(std::move(all), maxVisible.has_value(), overflowed);
    field->set_halign(Gtk::ALIGN_START);
    field->set_valign(maxVisible ? Gtk::ALIGN_CENTER : Gtk::ALIGN_START);
    if (!maxVisible) field->set_hexpand(false);
    return field;
}

bool FileTagChips::update(Gtk::Widget& built) const {
    const bool overflowed = maxVisible && static_cast<std::size_t>(std::max(*maxVisible, 0)) < tags.size();
    return setFileTagChipFieldChips(built, chips(), maxVisible.has_value(), overflowed);
}

Gtk::Widget* FilesTagFilterBar::build() const {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("files_tag_filter_bar");
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_size_request(-1, 48);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_valign(Gtk::ALIGN_CENTER);
    // The handlers hold their own copies of the callback and the tag, so the bar goes on working
    // after this struct is gone.
    auto select = onSelectTag;
    // "All" comes first and the tags follow in the order of tagCounts; updateCounts() finds its
    // chips by that order.
    row->pack_start(*filterChip("All (" + std::to_string(totalCount) + ")", "files_tag_filter_all", !selectedTag,
                                [select] {
                                    if (select) select(std::nullopt);
                                }),
                    Gtk::PACK_SHRINK);
    for (const auto& [rawTag, count] : tagCounts) {
        const std::string tag = files_text::repairedUtf8(rawTag);
        // Compared and reported as the raw key, with the repaired text for display alone: a tag
        // with broken UTF-8 still matches its entry in tagCounts.
        const bool selected = selectedTag && *selectedTag == rawTag;
        row->pack_start(*filterChip(tag + " (" + std::to_string(count) + ")", "files_tag_filter_" + tag, selected,
                                    [select, rawTag, selected] {
                                        if (select) select(selected ? std::nullopt : std::optional(rawTag));
                                    }),
                        Gtk::PACK_SHRINK);
    }
    // A Box cannot scroll by itself, so the scrolled window puts a viewport around it. That is why
    // updateCounts() goes down two levels to reach the row.
    scroller->add(*row);
    scroller->show_all();
    return scroller;
}

bool FilesTagFilterBar::updateCounts(Gtk::Widget& built) const {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&built);
    auto* viewport = scroller ? dynamic_cast<Gtk::Bin*>(scroller->get_child()) : nullptr;
    auto* row = viewport ? dynamic_cast<Gtk::Box*>(viewport->get_child()) : nullptr;
    if (!row) return false;
    const auto chips = row->get_children();
    // One more than the tags, for "All": a bar of 4 chips can show 3 tags, whichever they are.
    if (chips.size() != tagCounts.size() + 1) return false;
    struct Shown {
        Gtk::ToggleButton* chip;
        FilterChipChoice* choice;
        Gtk::Label* label;
    };
    // The chips are all looked up before the first is changed, so a false return leaves the bar as
    // it was.
    std::vector<Shown> shown;
    for (auto* widget : chips) {
        auto* toggle = dynamic_cast<Gtk::ToggleButton*>(widget);
        auto* label = toggle ? dynamic_cast<Gtk::Label*>(toggle->get_child()) : nullptr;
        auto* choice = toggle ? filterChipChoice(*toggle) : nullptr;
        if (!label || !choice) return false;
        shown.push_back({toggle, choice, label});
    }
    auto show = [](const Shown& at, const std::string& name, const std::string& text, bool selected,
                   std::function<void()> chosen) {
        // Equal names and texts are left alone, so a change of one count touches one label.
        if (at.chip->get_name() != name) at.chip->set_name(name);
        if (at.label->get_text() != text) at.label->set_text(text);
        // Replaced even when the text is the same: the old callback may hold an earlier
        // onSelectTag or an earlier selected state.
        at.choice->chosen = std::move(chosen);
        setFilterChipSelected(*at.chip, *at.choice, selected);
    };
    auto select = onSelectTag;
    show(shown[0], "files_tag_filter_all", "All (" + std::to_string(totalCount) + ")", !selectedTag, [select] {
        if (select) select(std::nullopt);
    });
    // Index 0 is "All". The size test above keeps i within the chips.
    std::size_t i = 1;
    for (const auto& [rawTag, count] : tagCounts) {
        const std::string tag = files_text::repairedUtf8(rawTag);
        const bool selected = selectedTag && *selectedTag == rawTag;
        show(shown[i++], "files_tag_filter_" + tag, tag + " (" + std::to_string(count) + ")", selected,
             [select, rawTag = rawTag, selected] {
                 if (select) select(selected ? std::nullopt : std::optional(rawTag));
             });
    }
    return true;
}

namespace {

using TagsResult = std::optional<std::vector<std::string>>;

// The editor's state: the edited list and the widgets it rebuilds.
struct TagsEditor : std::enable_shared_from_this<TagsEditor> {
    // Not owned. finish() uses it to close the entry when a button decided the outcome.
    engine::ui::OverlayLayer* layer = nullptr;
    // Known once openEntry() has returned.
    std::uint64_t entry = 0;
    engine::Completer<TagsResult> completer;
    // Kept in normalized form: the initial list and each addition go through normalizeFileTags(),
    // and a removal cannot break it.
    std::vector<std::string> tags;
    // This and the three widgets below belong to the editor's body, not to this struct. They are
    // set before the first rebuild().
    Gtk::FlowBox* options = nullptr;
    Gtk::Entry* input = nullptr;
    Gtk::Label* counter = nullptr;
    Gtk::Button* clear = nullptr;

    // The first outcome wins; the entry closes before the caller hears.
    void finish(TagsResult result, bool chosen) {
        if (completer.isCompleted()) return;
        // True for the three buttons and false for the layer's dismissal callback, which does not
        // ask for a close.
        if (chosen) {
            // Set on the shared state before completion, so code woken by the future can already
            // read it.
            completer.future().state()->answersTheUser = true;
            if (layer) layer->closeEntry(entry);
        }
        completer.complete(std::move(result));
    }

    // Takes the tag off if it is there in any letter case, else adds it at the end. With
    // {"Report"}, toggling "report" leaves an empty list.
    void toggle(const std::string& tag) {
        if (containsIgnoringCase(tags, tag)) {
            const std::string lowered = files_text::loweredForMatching(tag);
            std::erase_if(tags, [&](const std::string& t) { return files_text::loweredForMatching(t) == lowered; });
        } else if (static_cast<int>(tags.size()) < kMaxEditedTags) {
            tags.push_back(tag);
            tags = normalizeFileTags(tags);
        } else {
            // The list is full, so nothing changed and no rebuild is needed: the clicked chip has
            // already put itself back to unselected.
            return;
        }
        rebuild();
    }

    void addTyped() {
        // The whole text counts as one tag, commas included, so the result holds one entry or
        // none. Blank input stays in the field.
        const auto typed = normalizeFileTags({input->get_text()});
        if (typed.empty()) return;
        // Without this test, typing a tag that is already on would take it off through toggle().
        if (!containsIgnoringCase(tags, typed.front())) toggle(typed.front());
        // This emits changed, which brings the counter back to 0.
        input->set_text("");
    }

    void rebuild() {
        // The FlowBox wraps a chip in a child of its own; destroying that wrapper takes the chip
        // along. get_children() returns a separate list, so the loop is not upset by it.
        for (auto* child : options->get_children()) gtk_widget_destroy(child->gobj());
        std::vector<std::string> shown(std::begin(kSuggestedTags), std::end(kSuggestedTags));
        for (const auto& tag : tags) {
            // The suggestions keep their places and the file's other tags follow. A tag "report"
            // lights the suggestion "Report" and gets no second chip.
            if (!containsIgnoringCase(shown, tag)) shown.push_back(tag);
        }
        // Weak, so an idle call still queued when the dialog has ended finds no editor and does
        // nothing.
        std::weak_ptr<TagsEditor> weak = weak_from_this();
        for (const auto& tag : shown) {
            auto* chip = filterChip(tag, "file_tag_option_" + tag, containsIgnoringCase(tags, tag), [weak, tag] {
                // Rebuilding destroys the chip whose click is running: do it after.
                Glib::signal_idle().connect_once([weak, tag] {
                    if (auto self = weak.lock()) self->toggle(tag);
                });
            });
            chip->set_halign(Gtk::ALIGN_START);
            options->add(*chip);
        }
        options->show_all();
        // Run on each rebuild, the first included, so "Clear" can be pressed only while there is a
        // tag to clear.
        clear->set_sensitive(!tags.empty());
    }

    void updateCounter() {
        counter->set_text(std::to_string(input->get_text_length()) + "/" + std::to_string(kMaxTypedTagLength));
    }
};

}  // namespace

engine::Future<std::optional<std::vector<std::string>>> showFileTagsEditor(Gtk::Widget& context,
                                                                           std::string fileName,
                                                                           std::vector<std::string> initialTags) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    // Nothing to show the editor on: the caller gets a finished future instead of one that would
    // stay open.
    if (!layer) return engine::makeReadyFuture(TagsResult());
    auto editor = std::make_shared<TagsEditor>();
    editor->layer = layer;
    // "Save" without an edit returns this cleaned list, which can differ from the one passed in:
    // {" Report", "report"} comes back as {"Report"}.
    editor->tags = normalizeFileTags(initialTags);
    const AppThemeData& theme = appThemeOf(context);

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    body->set_name("file_tags_editor");
    setOwnStylesheet(*body, "file_tags_editor",
                     "#file_tags_editor { padding: 24px;" + boxDecorationCss(dec(context)->cardElevated()) + "}");
    auto* title = plainLabel("Tags for " + files_text::repairedUtf8(fileName), "file_tags_title");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_max_width_chars(40);
    setSharedStylesheet(*title, "file_tags_title", "* {" + tagTextCss(theme.textTheme.titleLarge) + "}");
    body->pack_start(*title, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("file_tags_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(420);
    scroller->set_size_request(420, -1);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    editor->options = Gtk::manage(new Gtk::FlowBox());
    editor->options->set_name("file_tag_options");
    editor->options->set_selection_mode(Gtk::SELECTION_NONE);
    editor->options->set_column_spacing(8);
    editor->options->set_row_spacing(8);
    editor->options->set_min_children_per_line(3);
    editor->options->set_max_children_per_line(32);
    content->pack_start(*editor->options, Gtk::PACK_SHRINK);

    auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* fieldLabel = plainLabel("Add a tag", "file_tag_input_label");
    fieldLabel->set_xalign(0);
    field->pack_start(*fieldLabel, Gtk::PACK_SHRINK);
    auto* inputRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    editor->input = Gtk::manage(new Gtk::Entry());
    editor->input->set_name("file_tag_input");
    editor->input->set_max_length(kMaxTypedTagLength);
    editor->input->set_placeholder_text("Add a tag");
    inputRow->pack_start(*editor->input, Gtk::PACK_EXPAND_WIDGET);
    auto* add = Gtk::manage(new Gtk::Button());
    add->set_name("file_tag_add");
    add->add(*Gtk::manage(Glib::wrap(materialIcon("add", 20))));
    add->set_tooltip_text("Add tag");
    add->get_style_context()->add_class("flat");
    inputRow->pack_start(*add, Gtk::PACK_SHRINK);
    field->pack_start(*inputRow, Gtk::PACK_SHRINK);
    editor->counter = plainLabel("", "file_tag_input_counter");
    editor->counter->set_xalign(1);
    field->pack_start(*editor->counter, Gtk::PACK_SHRINK);
    content->pack_start(*field, Gtk::PACK_SHRINK);

    auto* hint = plainLabel("Edit your tags. Document-inferred tags remain visible.", "file_tags_hint");
    hint->set_xalign(0);
    hint->set_line_wrap(true);
    setSharedStylesheet(*hint, "file_tags_hint", "* {" + tagTextCss(theme.textTheme.bodySmall) + "}");
    content->pack_start(*hint, Gtk::PACK_SHRINK);
    scroller->add(*content);
    body->pack_start(*scroller, Gtk::PACK_SHRINK);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("file_tags_cancel");
    cancel->get_style_context()->add_class("flat");
    editor->clear = Gtk::manage(new Gtk::Button("Clear"));
    editor->clear->set_name("file_tags_clear");
    editor->clear->get_style_context()->add_class("flat");
    auto* save = Gtk::manage(new Gtk::Button("Save"));
    save->set_name("file_tags_save");
    save->get_style_context()->add_class("filled");
    actions->pack_start(*cancel, Gtk::PACK_SHRINK);
    actions->pack_start(*editor->clear, Gtk::PACK_SHRINK);
    actions->pack_start(*save, Gtk::PACK_SHRINK);
    body->pack_start(*actions, Gtk::PACK_SHRINK);

    // Handlers that held the editor strongly would make its life depend on the widgets as well as
    // on the layer.
    std::weak_ptr<TagsEditor> weak = editor;
    auto withEditor = [weak](auto action) {
        return [weak, action] {
            // The locked pointer keeps the editor alive to the end of the action, even if closing
            // the entry drops the layer's callback and its reference.
            if (auto self = weak.lock()) action(*self);
        };
    };
    cancel->signal_clicked().connect(withEditor([](TagsEditor& e) { e.finish(std::nullopt, true); }));
    // The vector is spelled out because a bare {} would make an empty optional, which is the
    // answer of "Cancel".
    editor->clear->signal_clicked().connect(withEditor([](TagsEditor& e) { e.finish(std::vector<std::string>{}, true); }));
    save->signal_clicked().connect(withEditor([](TagsEditor& e) { e.finish(e.tags, true); }));
    add->signal_clicked().connect(withEditor([](TagsEditor& e) { e.addTyped(); }));
    editor->input->signal_activate().connect(withEditor([](TagsEditor& e) { e.addTyped(); }));
    editor->input->signal_changed().connect(withEditor([](TagsEditor& e) { e.updateCounter(); }));

    // Both calls use the widgets set above, and rebuild() needs weak_from_this(), which works
    // because the editor was made by make_shared.
    editor->rebuild();
    editor->updateCounter();
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_valign(Gtk::ALIGN_CENTER);
    body->show_all();
    // The layer holds the editor through its dismissal callback while the entry is open.
    editor->entry = layer->openEntry(context, *body, {.name = "file_tags_dialog"},
                                     [editor] { editor->finish(std::nullopt, false); });
    // Comes after openEntry(), since an entry can take the focus only once it sits in a window.
    editor->input->grab_focus();
    return editor->completer.future();
}

}  // namespace vondi
