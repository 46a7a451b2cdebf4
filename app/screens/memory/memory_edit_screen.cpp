/*
 * Shows one memory's name and markdown for editing or reading, and hands the outcome back through
 * the router. openMemoryEditScreen pushes the edit location with the inputs attached, and
 * memoryEditRoute builds the page from them. save() stores nothing itself: it pops the page with a
 * MemoryEditResult, which openMemoryEditScreen unwraps for its caller. Closing pops without a
 * result, and the caller gets nullopt. A linked memory opens the same way, as a read-only page on
 * top.
 */
#include "app/screens/memory/memory_edit_screen.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/memory/memory_edit_route.h"
#include "app/screens/memory/memory_scope_selector.h"
#include "app/screens/memory/memory_tab_rules.h"
#include "app/widgets/markdown/markdown_rich_editor.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "vondi_common/memory/widgets/memory_links_section.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/appearance/widgets/segmented_button.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <gtkmm/bin.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textbuffer.h>

#include <algorithm>
#include <any>
#include <utility>

namespace quillory {

namespace {

// Lays its one child out centred, at most kMemoryEditMaxWidth wide, inside
// the insets of the width it is given.
class CentredBody : public Gtk::Bin {
public:
    CentredBody() { set_name("memory-edit-body"); }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override {
        // The base handler is not called, so the widget's own allocation has to be recorded here.
        set_allocation(allocation);
        Gtk::Widget* child = get_child();
        if (!child || !child->get_visible()) return;
        // The insets follow from the full width given, not from the capped one.
        const MemoryEditInsets insets = memoryEditInsets(allocation.get_width());
        const int outer = std::min(allocation.get_width(), kMemoryEditMaxWidth);
        // Were the cap 800, the width 1000 and the horizontal inset 24, the child would start at
        // 100 + 24 = 124 and be 800 - 48 = 752 wide. The floor of 1 keeps the size positive when
        // the insets use up all the room.
        Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - outer) / 2 + insets.horizontal,
                              allocation.get_y() + insets.vertical, std::max(1, outer - 2 * insets.horizontal),
                              std::max(1, allocation.get_height() - 2 * insets.vertical));
        child->size_allocate(inner);
    }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::Bin::get_preferred_width_vfunc(minimum, natural);
        // Fixed amounts for the insets, because memoryEditInsets needs a width and none is given
        // while sizes are being asked for.
        minimum += 24;
        natural += 48;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Bin::get_preferred_height_vfunc(minimum, natural);
        minimum += 32;
        natural += 32;
    }
};

Gtk::Widget* materialIcon(const char* name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

std::string trimmed(const std::string& text) { return std::string(vondi::trimWhitespace(text)); }

}  // namespace

// The argument is moved into inputs_, so scope_ and editor_ read the member instead. This relies
// on inputs_ being declared before them in the class.
MemoryEditScreen::MemoryEditScreen(engine::Ref ref, MemoryEditScreenInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      scope_(inputs_.scope),
      editor_(std::make_unique<MarkdownRichEditorController>(inputs_.content)) {
    set_name("memory-edit-screen");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(*buildTopBar(), false, false);

    auto* body = Gtk::manage(new CentredBody());
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    // The selector only writes scope_, which save() reads later. Without a selector scope_ keeps
    // the scope the page was opened with.
    if (inputs_.scopeChoosable && !inputs_.readOnly) {
        column->pack_start(*memoryScopeSelector(scope_, [this](vondi::MemoryScope scope) { scope_ = scope; },
                                                "memory-edit-scope"),
                           false, false);
    }
    auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* label = Gtk::manage(new Gtk::Label("Name"));
    label->set_name("memory-edit-name-label");
    label->set_xalign(0);
    field->pack_start(*label, false, false);
    name_ = Gtk::manage(new Gtk::Entry());
    name_->set_name("memory-edit-name");
    name_->set_placeholder_text("e.g. roof-materials, client-preferences");
    name_->set_text(inputs_.name);
    name_->set_editable(!inputs_.readOnly);
    // A read-only name also stays out of the Tab order.
    name_->set_can_focus(!inputs_.readOnly);
    name_->set_activates_default(false);
    // The label above is a separate widget not tied to the entry, so the entry carries the name
    // for assistive tools itself.
    name_->get_accessible()->set_name("Name");
    field->pack_start(*name_, false, false);
    column->pack_start(*field, false, false);

    auto* editor = Gtk::manage(new MarkdownRichEditor(this->ref(), *editor_, !inputs_.readOnly));
    editor->set_name("memory-edit-content");
    editor->set_vexpand(true);
    column->pack_start(*editor, true, true);

    // Links are looked up by id, so a memory without one, such as a new one, gets no section.
    if (!inputs_.uid.empty()) {
        column->pack_start(*Gtk::manage(new vondi::MemoryLinksSection(
                               this->ref(), inputs_.uid, [this](const vondi::Memory& linked) { openLinked(linked); })),
                           false, false);
    }
    body->add(*column);
    pack_start(*body, true, true);
    show_all();
}

MemoryEditScreen::~MemoryEditScreen() {
    // The name field goes with the widgets; the editor's state is let go here.
    if (editor_) editor_->dispose();
}

// A read-only page gets a back arrow and no Save; an editable one gets a close cross and Save. It
// also sets title_, which onMount styles.
Gtk::Widget* MemoryEditScreen::buildTopBar() {
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar->set_name("memory-edit-app-bar");
    bar->set_border_width(4);
    auto* leading = Gtk::manage(new Gtk::Button());
    leading->set_name("memory-edit-close");
    leading->set_relief(Gtk::RELIEF_NONE);
    const char* tooltip = inputs_.readOnly ? "Back" : "Cancel";
    leading->set_tooltip_text(tooltip);
    // The button shows only an icon, so assistive tools need the words given here.
    leading->get_accessible()->set_name(tooltip);
    leading->add(*materialIcon(inputs_.readOnly ? "arrow_back" : "close", 24));
    leading->signal_clicked().connect([this] { engine::popSelf(*this); });
    bar->pack_start(*leading, false, false);

    title_ = Gtk::manage(new Gtk::Label(inputs_.title));
    title_->set_name("memory-edit-title");
    // The title is shown as it is written: an & or < in it is not read as markup.
    title_->set_use_markup(false);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    title_->set_xalign(0);
    bar->pack_start(*title_, true, true);

    if (!inputs_.readOnly) {
        auto* saveButton = Gtk::manage(new Gtk::Button("Save"));
        saveButton->set_name("memory-edit-save");
        saveButton->set_relief(Gtk::RELIEF_NONE);
        saveButton->signal_clicked().connect([this] { save(); });
        bar->pack_end(*saveButton, false, false);
    }
    return bar;
}

// Styling waits until here because the theme is looked up from the widget's place in the tree,
// which the constructor does not have yet.
void MemoryEditScreen::onMount() {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    setLabelStyle(*title_, theme.textTheme.titleLarge.fontSize.value_or(22), PANGO_WEIGHT_NORMAL,
                  theme.colorScheme.onSurface);
    if (!inputs_.readOnly) name_->grab_focus();
}

void MemoryEditScreen::save() {
    std::string name = trimmed(name_->get_text().raw());
    // A name of blanks only does nothing: the page stays open with what was typed.
    if (name.empty()) return;
    // Lines of blanks only are no content, though the markdown keeps their spaces.
    const Glib::RefPtr<Gtk::TextBuffer> buffer = editor_->buffer();
    // Judged by the buffer's plain text: three spaces give an empty content. Without a buffer the
    // text counts as not blank and the markdown is used.
    const bool blank = buffer && trimmed(buffer->get_text(false).raw()).empty();
    MemoryEditResult result{.content = blank ? std::string() : trimmed(editor_->markdown()),
                            .name = std::move(name),
                            .scope = scope_};
    // The std::any must hold exactly a MemoryEditResult, as openMemoryEditScreen casts to that
    // type and takes anything else for no result.
    engine::popSelf(*this, std::any(std::move(result)));
}

// Uses the name and content already in the linked memory, without fetching it. Its id is passed
// on, so the new page lists links too and can open further ones.
void MemoryEditScreen::openLinked(const vondi::Memory& memory) {
    MemoryEditScreenInputs linked{.title = kLinkedMemoryTitle,
                                  .name = memory.name,
                                  .content = memory.content,
                                  .scope = inputs_.scope,
                                  .scopeChoosable = false,
                                  .uid = memory.id,
                                  .readOnly = true};
    // Nothing comes back from a page that only reads.
    spawn(openMemoryEditScreen(*this, std::move(linked)));
}

engine::Future<std::optional<MemoryEditResult>> openMemoryEditScreen(Gtk::Widget& context,
                                                                     MemoryEditScreenInputs inputs) {
    // context is used only before the wait, so the widget may go while the page is open; the
    // shared pointer keeps the router alive until the result is there.
    std::shared_ptr<engine::Router> router = engine::routerOf(context);
    if (!router) co_return std::nullopt;
    std::any result = co_await router->push(kMemoryEditLocation, std::any(std::move(inputs)));
    // The pointer form of any_cast gives null for an empty or different value instead of throwing.
    if (auto* done = std::any_cast<MemoryEditResult>(&result)) co_return std::move(*done);
    co_return std::nullopt;
}

engine::Route memoryEditRoute(std::shared_ptr<engine::NavigatorKey> navigator) {
    return engine::Route{
        .path = kMemoryEditLocation,
        .builder = [](const engine::PageContext& context) -> Gtk::Widget* {
            // Without inputs the page is built from default ones, so the pointer is never followed
            // when null.
            const auto* inputs = context.state.extraAs<MemoryEditScreenInputs>();
            return Gtk::manage(new MemoryEditScreen(context.ref, inputs ? *inputs : MemoryEditScreenInputs{}));
        },
        .redirect = [](const engine::RouteState& state) -> std::optional<std::string> {
            // Inputs travel only as the pushed extra, not in the path, so a location opened by its
            // path alone is sent to the dashboard.
            if (state.extraAs<MemoryEditScreenInputs>()) return std::nullopt;
            return std::string("/dashboard");
        },
        .parentNavigator = std::move(navigator)};
}

}  // namespace quillory
