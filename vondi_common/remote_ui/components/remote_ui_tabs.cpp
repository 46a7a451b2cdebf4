// Tabs and Collapsible.

#include "vondi_common/remote_ui/components/remote_ui_component_parts.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/stack.h>

#include <utility>

namespace vondi::remote_ui {

namespace {

// A box whose children belong to the runtime: when the box is destroyed
// they leave it first, so they live on for the next body.
class HeldChildrenBox : public Gtk::Box {
public:
    // Writes itself into the slot shared with the CollapsibleView, which can then reach the live
    // body. Shared ownership keeps the slot valid whichever of the two goes last.
    explicit HeldChildrenBox(std::shared_ptr<Gtk::Box*> slot)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), slot_(std::move(slot)) {
        set_name("collapsible_body");
        *slot_ = this;
        // Handlers connected to "destroy" run before the container's own default one, which would
        // destroy the children still inside.
        g_signal_connect(gobj(), "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                             // This list is a copy, so removing children while walking it is fine.
                             // The list itself must be freed, but the widgets in it are not owned
                             // by it.
                             GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
                             for (GList* each = children; each; each = each->next)
                                 gtk_container_remove(GTK_CONTAINER(widget), GTK_WIDGET(each->data));
                             g_list_free(children);
                         }),
                         nullptr);
    }
    ~HeldChildrenBox() override {
        // A newer body may have taken the slot before this one is gone. Clearing it then would cut
        // the view off from the body on screen.
        if (*slot_ == this) *slot_ = nullptr;
    }

private:
    std::shared_ptr<Gtk::Box*> slot_;
};

// A titled section that opens and closes. It keeps the current children itself, because the
// section asks for a body through a callback and the body can come and go while the view stays.
class CollapsibleView : public Gtk::Box {
public:
    explicit CollapsibleView(bool expanded)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          controller_(std::make_shared<DocExpansionController>(false)),
          openWhenShown_(expanded) {
        set_name("Collapsible");
        section_ = Gtk::manage(new DocSection(inputs()));
        section_->set_name("collapsible_section");
        pack_start(*section_, true, true);
        // A body built before the section is in a window is measured before
        // its texts are laid out, and the card comes out short: an open
        // section opens, at once, when it is first shown.
        signal_map().connect([this] {
            // The exchange makes this happen once. Later maps, such as after a tab switch, leave
            // the section as the user left it.
            if (!std::exchange(openWhenShown_, false)) return;
            Gtk::Revealer& revealer = section_->revealer();
            const guint duration = revealer.get_transition_duration();
            // With a duration of 0 the section opens without animation. The old duration is put
            // back afterwards for the user's own toggles.
            revealer.set_transition_duration(0);
            controller_->expand();
            revealer.set_transition_duration(duration);
        });
    }
    // New children go straight into the live body if there is one, else they wait in children_ for
    // the next makeBody. They are stored before setInputs, whose callback reads them. An unchanged
    // title ends the update there, leaving the section alone.
    void update(std::string title, std::vector<Gtk::Widget*> children) {
        children_ = std::move(children);
        if (*body_) placeChildren(**body_, children_);
        if (title == title_) return;
        title_ = std::move(title);
        section_->setInputs(inputs());
    }
    DocSection& section() { return *section_; }

private:
    // The open state is the controller's, made once: new inputs keep it.
    DocSectionInputs inputs() {
        // The callback reads children_ when it is called and not when the inputs are made, so it
        // delivers the latest children.
        return {.title = title_,
                .children = [this] { return std::vector<Gtk::Widget*>{makeBody()}; },
                .controller = controller_,
                .spacing = 12};
    }
    // Makes a body that registers itself in body_, then fills it with the stored children.
    Gtk::Widget* makeBody() {
        auto* body = Gtk::manage(new HeldChildrenBox(body_));
        placeChildren(*body, children_);
        return body;
    }
    std::shared_ptr<DocExpansionController> controller_;
    bool openWhenShown_;
    DocSection* section_;
    std::string title_;
    std::vector<Gtk::Widget*> children_;
    // The body while the section has one.
    std::shared_ptr<Gtk::Box*> body_ = std::make_shared<Gtk::Box*>(nullptr);
};

// The tab chips over a stack of the panels; the selected index is this
// view's and survives the document's updates.
class TabsView : public Gtk::Box {
public:
    TabsView() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        set_name("Tabs");
        set_hexpand(true);
        chips_ = Gtk::manage(new DocTagWrap(6, 6, Gtk::ALIGN_START));
        chips_->set_name("tabs_chips");
        chips_->set_margin_bottom(12);
        stack_.set_name("tabs_panels");
        // All panels get the size of the largest one, so the view does not jump when the tab
        // changes.
        stack_.set_homogeneous(true);
        stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
        pack_start(*chips_, false, false);
        pack_start(stack_, false, false);
        // A theme change restyles the chips directly. showSelected would skip it, as the index has
        // not changed.
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
    }
    // Labels and panels are paired by position and cut to the shorter list: three labels with two
    // panels make two tabs. From here on labels_ and panels_ have equal length, which showSelected
    // relies on. Chips and panels are each rebuilt only when their own list differs.
    void update(std::vector<std::string> labels, std::vector<Gtk::Widget*> panels) {
        const std::size_t count = std::min(labels.size(), panels.size());
        labels.resize(count);
        panels.resize(count);
        // An empty view hides itself, and this flag stops a parent's show_all from bringing it
        // back.
        set_no_show_all(count == 0);
        set_visible(count > 0);
        if (labels != labels_) {
            labels_ = std::move(labels);
            makeChips();
        }
        if (panels != panels_) {
            // Old panels are only taken out, not deleted as the chips are: they come from the
            // caller and may be in the new list too.
            for (Gtk::Widget* child : stack_.get_children()) stack_.remove(*child);
            panels_ = std::move(panels);
            for (Gtk::Widget* panel : panels_) {
                // GTK accepts a child only when it has no parent, and a panel may still sit
                // elsewhere.
                detachWidget(*panel);
                stack_.add(*panel);
                // A stack can only switch to a child that is itself visible.
                panel->show();
            }
        }
        showSelected();
    }
    int selected() const { return selected_; }
    // The tab shown: the selected one, or the first when it is not there.
    int shown() const { return selected_ < static_cast<int>(labels_.size()) ? selected_ : 0; }
    const std::vector<Gtk::Button*>& chips() const { return chipButtons_; }
    Gtk::Stack& stack() { return stack_; }

private:
    void makeChips() {
        // Walks a copy, since each remove changes the wrap's children.
        for (Gtk::Widget* child : std::vector<Gtk::Widget*>(chips_->children())) {
            chips_->remove(*child);
            delete child;
        }
        chipButtons_.clear();
        chipTexts_.clear();
        chipBoxes_.clear();
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            auto* button = Gtk::manage(new DocFlatButton());
            button->set_name("tabs_chip");
            auto* box = Gtk::manage(new DocBox());
            auto* text = Gtk::manage(new DocText(labels_[i]));
            text->set_name("tabs_chip_label");
            text->set_margin_start(12);
            text->set_margin_end(12);
            text->set_margin_top(7);
            text->set_margin_bottom(7);
            box->pack_start(*text, false, false);
            button->add(*box);
            // The click keeps the chip's index, which stays right because a change of labels makes
            // all chips anew.
            button->signal_clicked().connect([this, i] {
                selected_ = static_cast<int>(i);
                showSelected();
            });
            chips_->append(*button);
            button->show_all();
            chipButtons_.push_back(button);
            chipTexts_.push_back(text);
            chipBoxes_.push_back(box);
        }
        // New chips have no look yet. Without this reset, showSelected would skip the styling when
        // the index is the same as before.
        styled_ = -1;
    }
    // Brings the stack and the chips in line with shown(). Both steps are skipped when already
    // right, so it can be called after every update.
    void showSelected() {
        if (labels_.empty()) return;
        const int index = shown();
        if (stack_.get_visible_child() != panels_[static_cast<std::size_t>(index)])
            stack_.set_visible_child(*panels_[static_cast<std::size_t>(index)]);
        if (styled_ != index) restyle(appThemeOf(*this));
    }
    // Styles all chips and not just the two that changed, as a new theme affects each of them. It
    // records the index so that showSelected knows what is drawn.
    void restyle(const AppThemeData& theme) {
        const ColorScheme& colors = theme.colorScheme;
        const int index = shown();
        for (std::size_t i = 0; i < chipBoxes_.size(); ++i) {
            const bool on = static_cast<int>(i) == index;
            chipBoxes_[i]->setLook({.fill = on ? colors.secondaryContainer : colors.surfaceContainerLow,
                                    .border = colors.outlineVariant,
                                    .borderWidth = 1,
                                    .radius = 4});
            chipTexts_[i]->setOptions({.style = theme.textTheme.labelMedium.withWeight(on ? 700 : 500),
                                       .color = on ? colors.onSecondaryContainer : colors.onSurface});
        }
        styled_ = index;
    }

    DocTagWrap* chips_;
    Gtk::Stack stack_;
    std::vector<std::string> labels_;
    std::vector<Gtk::Widget*> panels_;
    // The three chip lists run parallel to labels_: the same index gives the button, its text and
    // its box.
    std::vector<Gtk::Button*> chipButtons_;
    std::vector<DocText*> chipTexts_;
    std::vector<DocBox*> chipBoxes_;
    int selected_ = 0;
    // The index the chips are styled for, or -1 when they need styling.
    int styled_ = -1;
    // Declared last and so destroyed first: its callback uses the members above.
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace

RemoteUiBuilder tabsBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        std::vector<std::string> labels;
        // A tab may be an object with a label or a plain text. Otherwise it is numbered from 1, so
        // the entry at index 0 becomes "Tab 1". Each entry yields a label, which keeps the
        // positions in step with the panels.
        for (std::size_t i = 0, n = source.length({"tabs"}); i < n; ++i) {
            if (auto label = source.text({"tabs", i, "label"})) labels.push_back(*label);
            else if (auto text = source.text({"tabs", i})) labels.push_back(*text);
            else labels.push_back("Tab " + std::to_string(i + 1));
        }
        auto* view = dynamic_cast<TabsView*>(existing);
        if (!view) view = Gtk::manage(new TabsView());
        view->update(std::move(labels), build.children({"children"}));
        return view;
    };
}

RemoteUiBuilder collapsibleBuilder(bool expandByDefault) {
    return [expandByDefault](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        // The document's flag wins over the default given to this builder.
        const bool expanded = source.flag({"initiallyExpanded"}).value_or(expandByDefault);
        auto* view = dynamic_cast<CollapsibleView*>(existing);
        std::vector<Gtk::Widget*> children = build.children({"children"});
        // The flag counts only for a new view. An existing one keeps its open state, so an update
        // does not reopen what the user closed.
        if (!view) view = Gtk::manage(new CollapsibleView(expanded));
        view->update(source.text({"title"}).value_or(""), std::move(children));
        return view;
    };
}

}  // namespace vondi::remote_ui
