/*
 * Builds the sign-in page: an authenticator whose current step is framed with logo, titles and
 * footer, beside a gradient panel of rotating taglines when the window is wide enough. Mounting
 * starts the loads of the app version and the environment override, then builds the authenticator,
 * which calls back into buildStep for each step. The screen and the current StepFrame point at
 * each other, and detach() must cut that link before either is replaced or destroyed. Choosing
 * another backend stores it, shows a progress page, runs the caller's switch and rebuilds the
 * authenticator over a new state machine.
 */
#include "vondi_common/widgets/auth/shared_login_screen.h"

#include "engine/ui/widget_signals.h"

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "engine/ui/frame_wait.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/appearance/gradient_config.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/auth/app_version.h"
#include "vondi_common/widgets/auth/auth_form_parts.h"
#include "vondi_common/widgets/auth/auth_forms.h"
#include "vondi_common/widgets/auth/auth_service.h"
#include "vondi_common/widgets/auth/authenticator.h"
#include "vondi_common/widgets/auth/authenticator_state.h"
#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <pango/pango.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace vondi {

namespace {

// The class that scopes the caller's theme to the authenticator.
constexpr const char* kThemeClass = "login-screen-theme";

// Rethrowing is how the type behind the pointer is found, so the pointer must not be null.
// IdentityException is caught first because its message() is preferred; what() stands in when that
// message is empty.
std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const IdentityException& e) {
        return e.message().empty() ? e.what() : e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The mask drops the alpha byte, since the markup colour takes six digits: 0xFF1A2B3C becomes
// "#1A2B3C".
std::string hexColor(Argb argb) { return fmt::format("#{:06X}", argb & 0xFFFFFFu); }

// Size in logical pixels, weight and (when given) line height, as attributes so the theme's colours still apply.
void styleText(Gtk::Label& label, double px, int weight = PANGO_WEIGHT_NORMAL, double lineHeight = 0) {
    // The new list replaces whatever attributes the label had, so code that wants to add one, such
    // as breakOnlyAtSpaces, must copy the present list and go on from there.
    PangoAttrList* list = pango_attr_list_new();
    // Attributes made without indexes cover the whole text, whatever it is later changed to. Pango
    // counts in 1/1024 units, so 24 px is passed as 24576. Inserting hands the attribute over to
    // the list, while the label takes its own reference to the list; that is why only the list is
    // released below.
    pango_attr_list_insert(list, pango_attr_size_new_absolute(static_cast<int>(px * PANGO_SCALE)));
    pango_attr_list_insert(list, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    if (lineHeight > 0) pango_attr_list_insert(list, pango_attr_line_height_new(lineHeight));
    gtk_label_set_attributes(label.gobj(), list);
    pango_attr_list_unref(list);
}

// The label is managed but has no parent yet: the caller has to pack it into a container, which
// then owns it.
Gtk::Label& textLabel(const std::string& text, double px, int weight = PANGO_WEIGHT_NORMAL) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    styleText(*label, px, weight);
    return *label;
}

// Lines break only at spaces, so an address or a password such as
// "Correct-horse-1" is never split at its hyphens.
void breakOnlyAtSpaces(Gtk::Label& label) {
    // The list belongs to the label, so it is copied before anything is inserted; a label without
    // attributes gives null and starts from an empty list. The copy keeps the size and weight set
    // by styleText.
    PangoAttrList* given = gtk_label_get_attributes(label.gobj());
    PangoAttrList* list = given ? pango_attr_list_copy(given) : pango_attr_list_new();
    // Pango indexes are byte offsets, hence the raw UTF-8 string rather than character positions.
    // The spans fit the text as it is now, so this must run after the text is set.
    const std::string text = label.get_text().raw();
    for (std::size_t start = text.find_first_not_of(' '); start != std::string::npos;) {
        // The last word has no space after it: find gives npos, which min turns into the text's
        // length. For "ab c-d" the spans are 0 to 2 and 3 to 6, and the search from 6 then ends
        // the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
        whole->start_index = static_cast<guint>(start);
        whole->end_index = static_cast<guint>(end);
        pango_attr_list_insert(list, whole);
        start = text.find_first_not_of(' ', end);
    }
    gtk_label_set_attributes(label.gobj(), list);
    pango_attr_list_unref(list);
}

Gtk::Widget& gap(int height) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(-1, height);
    return *box;
}

class TaglineStack;

// One tagline; its width (and its height without a width) come from the
// stack's measure of every text, so a new one is laid out only to be drawn.
class TaglineLabel : public Gtk::Label {
public:
    TaglineLabel(const TaglineStack& stack, int index) : stack_(stack), index_(index) {}

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

private:
    const TaglineStack& stack_;
    int index_;
};

// A cross-fading stack of wrapping taglines that holds only the shown one, the
// one before while it fades out and the next once the page is drawn, yet asks
// for the size a stack of all of them would: each text is laid out with the shown label's own layout
// settings the way a label measures itself, once per font and once per width.
class TaglineStack : public Gtk::Stack {
public:
    // A text's own widths and height without a width, as its label would measure them.
    bool textSize(int index, int& minWidth, int& naturalWidth, int& height) const {
        const Sizes* sizes = measured();
        // False means the stack cannot answer, for instance because no tagline is visible yet; the
        // outputs are then untouched and the label measures itself.
        if (!sizes || index < 0 || static_cast<std::size_t>(index) >= sizes->texts.size()) return false;
        const Text& text = sizes->texts[index];
        minWidth = text.minWidth;
        naturalWidth = text.naturalWidth;
        height = text.height;
        return true;
    }

    TaglineStack(std::vector<std::string> texts, std::string colour, double size)
        : texts_(std::move(texts)), colour_(std::move(colour)), size_(size) {
        // Once a fade is over, the tagline that faded out goes and the next one is built, so the next
        // fade only switches.
        property_transition_running().signal_changed().connect([this] {
            // The property changes at the start of a fade as well as at its end. Cleaning up at
            // the start would delete the tagline that is still fading out.
            if (!get_transition_running()) prepareNext();
        });
        // The first fade's tagline too, once the page's first frame is on screen.
        firstNext_ = engine::ui::afterNextPaint(GTK_WIDGET(gobj()), [this] { prepareNext(); });
        // The signal also comes when the stack is taken off a window, so measureAhead checks for
        // itself whether there is a window now.
        signal_hierarchy_changed().connect([this](Gtk::Widget*) { measureAhead(); });
    }

    // Takes the label that prepareNext made ready if it is there and builds one otherwise, as for
    // the first tagline or a jump to another index. An index out of range and the index already
    // shown are ignored, so a single tagline never fades into itself.
    void show(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= texts_.size() || index == shown_) return;
        Gtk::Widget* current = get_visible_child();
        Gtk::Widget* next = get_child_by_name(std::to_string(index));
        // The tagline before the one now shown has finished fading out.
        for (Gtk::Widget* child : get_children()) {
            // get_children returns a separate list, so deleting while walking it is sound. At most
            // the current and the wanted label remain, even when the previous fade was cut short.
            if (child != current && child != next) delete child;
        }
        if (!next) next = build(index);
        set_visible_child(*next);
        shown_ = index;
    }

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // The base class measures only the one to three labels now in the stack. Raising its
        // answer to cover every text keeps the request steady as taglines come and go, so a change
        // of tagline does not shift the layout.
        Gtk::Stack::get_preferred_width_vfunc(minimum, natural);
        widenToEveryText(minimum, natural);
    }
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        // A wrapping label's width does not depend on a height.
        Gtk::Stack::get_preferred_width_for_height_vfunc(height, minimum, natural);
        widenToEveryText(minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        Gtk::Stack::get_preferred_height_vfunc(minimum, natural);
        if (const Sizes* sizes = measured()) {
            minimum = std::max(minimum, sizes->minHeight);
            natural = std::max(natural, sizes->naturalHeight);
        }
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        Gtk::Stack::get_preferred_height_for_width_vfunc(width, minimum, natural);
        if (const Sizes* sizes = measured()) {
            // Follows the width offered: a narrower panel wraps the texts into more lines, and the
            // tallest of them sets the height even while a shorter one is shown.
            const int tallest = heightFor(*sizes, width);
            minimum = std::max(minimum, tallest);
            natural = std::max(natural, tallest);
        }
    }

private:
    // Both the labels and the measuring functions get this limit; with two different values the
    // measured sizes would no longer match what the labels draw.
    static constexpr int kMaxWidthChars = 28;

    void widenToEveryText(int& minimum, int& natural) const {
        if (const Sizes* sizes = measured()) {
            minimum = std::max(minimum, sizes->minWidth);
            natural = std::max(natural, sizes->naturalWidth);
        }
    }

    // Makes the label and adds it under its index as the child name, by which show() and
    // prepareNext() find it again.
    Gtk::Widget* build(int index) {
        auto* label = Gtk::manage(new TaglineLabel(*this, index));
        label->set_name("login-tagline-" + std::to_string(index));
        label->set_line_wrap(true);
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_max_width_chars(kMaxWidthChars);
        styleText(*label, size_, PANGO_WEIGHT_BOLD, 1.4);
        // The text is escaped, so an "&" or "<" in a tagline appears as written instead of
        // breaking the markup. GTK keeps markup apart from the label's own attributes, so the
        // size, weight and line height set above stay in force.
        label->set_markup("<span foreground=\"" + colour_ + "\">" + Glib::Markup::escape_text(texts_[index]) +
                          "</span>");
        add(*label, std::to_string(index));
        // A stack does not switch to a hidden child, so the label must be visible before show()
        // selects it.
        label->show();
        return label;
    }

    // Leaves the stack with the shown tagline and its successor. With three taglines and index 2
    // shown, the successor is (2 + 1) % 3 = 0, so label 1 is deleted and label 0 is built if
    // missing. With fewer than two texts there is nothing to fade to.
    void prepareNext() {
        if (shown_ < 0 || texts_.size() < 2) return;
        Gtk::Widget* current = get_visible_child();
        const std::string next = std::to_string((shown_ + 1) % static_cast<int>(texts_.size()));
        for (Gtk::Widget* child : get_children()) {
            if (child != current && child_property_name(*child).get_value() != next) delete child;
        }
        if (!get_child_by_name(next)) build(std::stoi(next));
    }

    using Sizes = WrappedTextSizes;
    using Text = WrappedTextSizes::Text;

    // What tells one font from another for these layouts: the label's context and its own attributes.
    static std::string fontKey(Gtk::Label& label, PangoLayout* layout) {
        // The attributes are written out as text so that two labels with equal settings give equal
        // keys. Pango allocates that text, so it is copied and freed here; a label without
        // attributes contributes an empty string.
        std::string attributes;
        if (PangoAttrList* attrs = gtk_label_get_attributes(label.gobj())) {
            char* text = pango_attr_list_to_string(attrs);
            attributes = text;
            g_free(text);
        }
        return wrappedTextFontKey(pango_layout_get_context(layout), attributes);
    }

    // Once the stack is on a window, with the page's styles, the font worker measures every text
    // beside the rest of the page's build.
    void measureAhead() {
        // Without a window, get_toplevel returns the topmost widget so far, which is not a real
        // toplevel, and the page's styles may not apply yet. The request is also skipped when one
        // was made before or when measured() has already done the work.
        if (askedAhead_ || sizes_ || !get_toplevel()->get_is_toplevel()) return;
        askedAhead_ = true;
        if (auto* shown = dynamic_cast<Gtk::Label*>(get_visible_child())) {
            measureOnSignInFontWorker(GTK_WIDGET(shown->gobj()), texts_, kMaxWidthChars);
        }
    }

    // The sizes of every text, as the label shown would measure it with that text.
    const Sizes* measured() const {
        // get_visible_child has no const form, so the cast lets the const size methods call it;
        // the stack's children are not changed here.
        auto* shown = dynamic_cast<Gtk::Label*>(const_cast<TaglineStack*>(this)->get_visible_child());
        if (!shown) return nullptr;
        // The shown label's layout with another text: its colour span, the one attribute that follows
        // its own text, sets no size.
        PangoLayout* own = gtk_label_get_layout(shown->gobj());
        std::string key = fontKey(*shown, own);
        // GTK asks for sizes many times during a layout, and the stored ones hold as long as the
        // font key does. A changed font or attribute gives another key and a new measure.
        if (sizes_ && key == key_) return sizes_.get();
        // The font worker's, when it measured them as this label would; any it had not reached, here.
        sizes_ = measureWrappedTexts(own, texts_, kMaxWidthChars, nullptr,
                                     takeSignInFontWorkerSizes(own, key, texts_, kMaxWidthChars));
        // The heights per width live inside the Sizes object, so replacing it has dropped those of
        // the old font too. Pointers handed out earlier end with it, which is why the callers use
        // theirs at once and keep none.
        key_ = std::move(key);
        return sizes_.get();
    }

    // The tallest text at a width, each no narrower than it can be.
    int heightFor(Sizes& sizes, int width) const {
        // Remembered per width, because wrapping every text again is the costly part and the same
        // width is asked for repeatedly.
        if (auto known = sizes.heightForWidth.find(width); known != sizes.heightForWidth.end()) return known->second;
        int tallest = 0;
        for (const Text& text : sizes.texts) {
            // A text is not laid out narrower than its own minimum: asked for 100 px with a
            // minimum of 140, it is measured at 140. The outer max keeps the width at 1 or more,
            // and the factor turns pixels into Pango units.
            tallest = std::max(tallest, wrappedTextHeight(text, std::max(1, std::max(width, text.minWidth)) * PANGO_SCALE));
        }
        sizes.heightForWidth.emplace(width, tallest);
        return tallest;
    }
    // The size methods are const but still fill the cache of heights. Casting const away is well
    // defined because the Sizes object held by sizes_ was not created const.
    int heightFor(const Sizes& sizes, int width) const { return heightFor(const_cast<Sizes&>(sizes), width); }

    std::vector<std::string> texts_;
    std::string colour_;
    double size_;
    // -1 means that nothing has been shown, so that the first show(0) is not taken for a repeat
    // and prepareNext has no successor to work out.
    int shown_ = -1;
    engine::Subscription firstNext_;
    bool askedAhead_ = false;
    // The key and the sizes are a cache filled on demand from GTK's const size methods, hence
    // mutable. They belong together: the sizes are valid for this key alone.
    mutable std::string key_;
    mutable std::unique_ptr<Sizes> sizes_;
};

void TaglineLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
    int height = 0;
    // Reports this text's own widths, not the widest of all; the stack itself widens the request
    // to cover every text.
    if (!stack_.textSize(index_, minimum, natural, height)) Gtk::Label::get_preferred_width_vfunc(minimum, natural);
}

void TaglineLabel::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
    // A wrapping label's width does not depend on a height.
    int own = 0;
    if (!stack_.textSize(index_, minimum, natural, own)) {
        Gtk::Label::get_preferred_width_for_height_vfunc(height, minimum, natural);
    }
}

void TaglineLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minWidth = 0, naturalWidth = 0;
    // The height is written straight into minimum, and natural is set equal to it, because without
    // a width to wrap to a text has a single height.
    if (stack_.textSize(index_, minWidth, naturalWidth, minimum)) {
        natural = minimum;
    } else {
        Gtk::Label::get_preferred_height_vfunc(minimum, natural);
    }
}

// The brand gradient with the tagline at the current index, cross-fading between them.
class BrandPanel : public Gtk::Box {
public:
    // The text colour and size are read from the theme once, here. A later theme reaches the
    // taglines when StepFrame builds a new panel. Without a headline size in the theme, 24 is
    // used.
    BrandPanel(LinearGradient gradient, const std::vector<std::string>& taglines, int index, const AppThemeData& theme)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          gradient_(std::move(gradient)),
          taglines_(taglines, hexColor(theme.colorScheme.onPrimary),
                    theme.textTheme.headlineSmall.fontSize.value_or(24)) {
        set_name("login-brand-panel");
        set_hexpand(true);
        set_vexpand(true);
        set_app_paintable(true);
        taglines_.set_name("login-taglines");
        taglines_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
        taglines_.set_transition_duration(500);
        taglines_.set_margin_start(48);
        taglines_.set_margin_end(48);
        taglines_.set_margin_top(48);
        taglines_.set_margin_bottom(48);
        taglines_.set_valign(Gtk::ALIGN_CENTER);
        taglines_.set_halign(Gtk::ALIGN_CENTER);
        taglines_.set_vexpand(true);
        pack_start(taglines_, true, true);
        // Builds the first label at the index the screen has reached, so a panel made anew by a
        // change of layout goes on with the same tagline instead of starting over.
        show(index);
    }

    void show(int index) { taglines_.show(index); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const PaintRect rect{0, 0, static_cast<double>(get_allocated_width()),
                             static_cast<double>(get_allocated_height())};
        // The gradient is filled first and the base class then draws the children, so the taglines
        // come out on top. The rectangle is in the widget's own coordinates, starting at 0, 0.
        cr->rectangle(0, 0, rect.width, rect.height);
        fillWithGradient(cr->cobj(), gradient_, rect);
        return Gtk::Box::on_draw(cr);
    }

private:
    LinearGradient gradient_;
    TaglineStack taglines_;
};

// The selector's outline: 8 px corners, 12 px across and 8 px down inside.
void styleBackendSelector() {
    // The provider is added to the whole screen, while buildFooter calls this for every footer
    // that has a selector. The flag keeps repeated rebuilds from adding the same rules again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "#login-backend-selector button { border-radius: 8px; padding: 8px 12px; min-height: 0; }");
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

engine::Future<void> waitForFrame(engine::ui::ViewScopes& scopes) {
    // Turns the after-frame callback into something a coroutine can await. The subscription is a
    // local of the coroutine, so it is held until the await has ended, and the callback takes its
    // own copy of the completer.
    engine::Completer<void> done;
    const engine::Subscription pending = scopes.afterFrame([done] { done.complete(); });
    co_await done.future();
}

}  // namespace

// One step's view in the layout the window's width chooses; it re-arranges
// in place (the step view and footer move, they are not rebuilt).
class SharedLoginScreen::StepFrame : public Gtk::Box {
public:
    StepFrame(SharedLoginScreen& screen, std::string title, std::string subtitle, Gtk::Widget& stepView)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
          screen_(&screen),
          title_(std::move(title)),
          subtitle_(std::move(subtitle)) {
        set_name("login-frame");
        // Equal shares: in the two-column layout the form and the brand panel each get half the
        // width, and a form on its own gets all of it.
        set_homogeneous(true);
        stepHolder_.pack_start(stepView, false, false);
        stepHolder_.set_name("login-step");
        // From here the screen's footer refreshes and tagline changes reach this frame. It must
        // happen after the previous frame was detached, which framed() sees to.
        screen_->frame_ = this;
        arrange(screen_->desktop_);
    }
    ~StepFrame() override {
        // A new frame may have registered before this one is destroyed, so the pointer is cleared
        // only if it still names this frame.
        if (screen_ && screen_->frame_ == this) screen_->frame_ = nullptr;
    }

    // After this the frame neither re-arranges nor touches the screen from its destructor, so it
    // can outlive its role, or the screen, while GTK still holds it.
    void detach() { screen_ = nullptr; }

    void arrange(bool desktop) {
        if (!screen_) return;
        desktop_ = desktop;
        // The two holders are members that go into the new column, so they must leave the old one
        // before it is deleted. The step view inside keeps its state this way, including what the
        // user has typed. On the first call they have no parent and the loop does nothing.
        for (Gtk::Widget* holder : std::initializer_list<Gtk::Widget*>{&stepHolder_, &footerHolder_}) {
            if (auto* parent = holder->get_parent()) parent->remove(*holder);
        }
        for (Gtk::Widget* child : get_children()) delete child;
        // The panel was one of the children just deleted. In the single-column layout the pointer
        // stays null, and showTagline relies on that.
        brand_ = nullptr;

        auto& options = screen_->options_;
        // The space between the column's parts is each part's top margin: no widget of its own.
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_name("login-column");
        // Stays 0 when there is no logo builder or it returns null, so the title then starts at
        // the top of the column without an empty gap.
        int titleGap = 0;
        if (options.logoBuilder) {
            if (Gtk::Widget* logo = options.logoBuilder(*screen_, desktop ? 56 : 40)) {
                logo->set_name("login-logo");
                logo->set_halign(Gtk::ALIGN_CENTER);
                column->pack_start(*logo, false, false);
                titleGap = desktop ? 40 : 32;
            }
        }
        auto& title = textLabel(title_, desktop ? 24 : 22, PANGO_WEIGHT_BOLD);
        title.set_name("login-title");
        title.set_margin_top(titleGap);
        column->pack_start(title, false, false);
        auto& subtitle = textLabel(subtitle_, desktop ? 14 : 13);
        subtitle.set_name("login-subtitle");
        subtitle.set_margin_top(8);
        applyThemeRole(GTK_WIDGET(subtitle.gobj()), ThemeRole::onSurfaceVariant);
        column->pack_start(subtitle, false, false);
        stepHolder_.set_margin_top(desktop ? 32 : 24);
        column->pack_start(stepHolder_, false, false);
        footerHolder_.set_margin_top(desktop ? 24 : 16);
        column->pack_start(footerHolder_, false, false);
        fillFooter();

        auto* limit = Gtk::manage(new auth_form::MaxWidthBox(desktop ? 400 : 380));
        limit->pack_start(*column, true, true);
        limit->set_margin_top(desktop ? 24 : 16);
        limit->set_margin_bottom(desktop ? 24 : 16);
        limit->set_valign(Gtk::ALIGN_CENTER);
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        // The form scrolls down in a low window but not sideways, so the content's minimum width
        // counts towards the window's. Long texts have to wrap for a narrow window to be possible.
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->add(*limit);
        // An event box, because it has a window of its own on which the surface colour can be
        // painted behind the form.
        auto* formColumn = Gtk::manage(new Gtk::EventBox());
        formColumn->set_name("login-form-column");
        applyThemeRole(GTK_WIDGET(formColumn->gobj()), ThemeRole::surface);
        scroll->set_margin_start(desktop ? 48 : 24);
        scroll->set_margin_end(desktop ? 48 : 24);
        scroll->set_margin_top(desktop ? 48 : 24);
        scroll->set_margin_bottom(desktop ? 48 : 24);
        formColumn->add(*scroll);
        pack_start(*formColumn, true, true);
        if (desktop) {
            // The caller's theme, when given, holds everything under the authenticator, the taglines too.
            const Gtk::Widget& themed = screen_->authenticatorHost_ ? *screen_->authenticatorHost_ : *screen_;
            brand_ = Gtk::manage(new BrandPanel(screen_->brandGradient(), options.taglines, screen_->taglineIndex_,
                                                appThemeOf(themed)));
            pack_start(*brand_, true, true);
        }
        show_all();
    }

    // Builds the whole footer again instead of updating parts of it, so its callers just change
    // the screen's members and call this. It uses screen_ without a check, so it must be reached
    // through the screen's frame_ or from arrange().
    void fillFooter() {
        // The environment choice inside the footer may be what asked for a new one.
        engine::ui::destroyChildrenOnIdle(footerHolder_);
        footerHolder_.pack_start(*screen_->buildFooter(desktop_), false, false);
        footerHolder_.show_all();
    }

    void showTagline(int index) {
        // Without a panel the screen still counts on, and the next panel starts from that count.
        if (brand_) static_cast<BrandPanel*>(brand_)->show(index);
    }

private:
    SharedLoginScreen* screen_;
    std::string title_;
    std::string subtitle_;
    bool desktop_ = true;
    Gtk::Box stepHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box footerHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Widget* brand_ = nullptr;
};

// Sets up the two pages and leaves the authenticator to onMount, where the window's width can
// decide the first layout.
SharedLoginScreen::SharedLoginScreen(engine::Ref ref, SharedLoginScreenOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)) {
    set_name("shared-login-screen");
    set_hexpand(true);
    set_vexpand(true);
    // The authenticator's theme sheet before this page or its parents have styles.
    if (options_.themeBuilder) loadScopedAppTheme(options_.themeBuilder(*this), kThemeClass);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("login-switching-progress");
    spinner->set_size_request(32, 32);
    // Its page is out of sight but for an environment switch.
    auth_form::spinWhileMapped(*spinner);
    applyThemeRole(GTK_WIDGET(spinner->gobj()), ThemeRole::primary);
    auto& text = textLabel("Switching backend environment...", 16);
    switchingPage_.set_name("login-switching");
    switchingPage_.set_valign(Gtk::ALIGN_CENTER);
    switchingPage_.set_halign(Gtk::ALIGN_CENTER);
    switchingPage_.pack_start(*spinner, false, false);
    switchingPage_.pack_start(text, false, false);
    pages_.add(main_, "main");
    pages_.add(switchingPage_, "switching");
    // Shown here: a routed page gets only itself shown, and a stack shows no hidden child.
    main_.show();
    switchingPage_.show_all();
    pages_.show();
    pages_.set_visible_child("main");
    pack_start(pages_, true, true);
}

SharedLoginScreen::~SharedLoginScreen() {
    // The pages are members and are destroyed after this body. Without the detach, the frame's
    // destructor would then write to a screen that is already partly gone.
    if (frame_) frame_->detach();
}

void SharedLoginScreen::onMount() {
    if (!options_.taglines.empty()) taglineTimer_ = every(kTaglinePeriod, [this] { rotateTagline(); });
    // The two loads may finish in either order, before or after the first frame exists:
    // refreshFooter does nothing without a frame, and a frame built later reads the members as
    // they are by then.
    spawn(loadAppVersion());
    spawn(loadEnvironmentOverride());
    // Lay out for the window as it is: a two-column first layout would widen a
    // narrow window, and a window never narrows again by itself.
    if (Gtk::Widget* top = get_toplevel(); top && top->get_is_toplevel() && top->get_allocated_width() > 1) {
        desktop_ = top->get_allocated_width() >= kDesktopBreakpoint;
    }
    buildAuthenticator();
}

void SharedLoginScreen::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    Gtk::Widget* top = get_toplevel();
    // The window's width decides, not the width given to this widget, so that onMount and this
    // method agree when the screen fills only part of the window. Its own width is used when there
    // is no toplevel.
    const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
    const bool desktop = width >= kDesktopBreakpoint;
    if (desktop == desktop_) return;
    desktop_ = desktop;
    // Re-arranging inside an allocation would re-enter it: do it on the idle turn.
    if (relayoutQueued_) return;
    // One idle call serves several allocations. desktop_ is updated before this check and read
    // when the call runs, so after crossing the breakpoint twice the frame is arranged once, for
    // the latest width. track_obj drops the call if the screen is destroyed first.
    relayoutQueued_ = true;
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            relayoutQueued_ = false;
            if (frame_) frame_->arrange(desktop_);
        },
        *this));
}

LinearGradient SharedLoginScreen::brandGradient() const {
    return options_.brandGradient ? *options_.brandGradient : GradientPresets::sunsetGlow().toLinearGradient();
}

// Used for the first build and again after an environment switch. The old frame is detached before
// the host is removed, because that removal takes the frame with it and the pointers must not lead
// to either afterwards.
void SharedLoginScreen::buildAuthenticator() {
    if (frame_) {
        frame_->detach();
        frame_ = nullptr;
    }
    if (authenticatorHost_) {
        main_.remove(*authenticatorHost_);  // its authenticator view takes the host with it
        authenticatorHost_ = nullptr;
        authenticator_ = nullptr;
    }
    std::shared_ptr<AuthenticatorState> machine;
    // With a service given, the screen owns the state machine and keeps it across rebuilds, so it
    // is created and started once until handleEnvironmentChanged resets it. Without one, machine
    // stays null and the Authenticator is given none.
    if (auto adapter = read(loginAuthServiceOverrideProvider)) {
        if (!stateMachine_) {
            stateMachine_ = AuthenticatorState::create(adapter);
            stateMachine_->start();
        }
        machine = stateMachine_;
    }
    AuthenticatorOptions options;
    options.stateMachine = machine;
    options.stepBuilder = [this](const std::shared_ptr<AuthenticatorState>& state) { return buildStep(state); };
    options.onException = [this](std::exception_ptr error) { logAuthException(std::move(error)); };
    // Runs when the authenticator needs its signed-in view: the caller's own if there is one,
    // otherwise the redirect that waits for the user and then calls onAuthenticated.
    options.signedInBuilder = [this]() -> Gtk::Widget* {
        if (options_.authenticatedBuilder) return options_.authenticatedBuilder(*this);
        return createAuthenticatedRedirect(ref(), options_.onAuthenticated);
    };
    authenticator_ = Gtk::manage(new Authenticator(ref(), std::move(options)));
    auto* host = Gtk::manage(new Gtk::EventBox());
    host->set_name("login-authenticator-host");
    // The box is there to carry the theme class for everything below it; without a visible window
    // it paints no background of its own.
    host->set_visible_window(false);
    if (options_.themeBuilder) applyScopedAppTheme(*host, options_.themeBuilder(*this), kThemeClass);
    host->add(*authenticator_);
    authenticatorHost_ = host;
    main_.pack_start(*host, true, true);
    host->show_all();
}

Gtk::Widget* SharedLoginScreen::framed(const std::string& title, const std::string& subtitle, Gtk::Widget& stepView) {
    // Detached first, because the new frame registers itself in its constructor while the old one
    // may still be on screen for a moment.
    if (frame_) frame_->detach();
    return Gtk::manage(new StepFrame(*this, title, subtitle, stepView));
}

Gtk::Widget* SharedLoginScreen::buildStep(const std::shared_ptr<AuthenticatorState>& state) {
    // A centred question with a link button that changes the step. The lambda is used before
    // buildStep returns, so capturing by reference is fine here, while the click handler outlives
    // the call and copies what it needs.
    const auto linkRow = [&](const char* question, const char* link, const char* name, AuthenticatorStep target) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->set_margin_top(16);
        auto* text = Gtk::manage(new Gtk::Label(question));
        auto* button = Gtk::manage(new Gtk::Button(link));
        button->set_name(name);
        button->set_relief(Gtk::RELIEF_NONE);
        applyThemeRole(GTK_WIDGET(button->gobj()), ThemeRole::primary);
        // The button holds a weak pointer, so it does not keep a state machine alive that an
        // environment switch has replaced; a click after that does nothing.
        std::weak_ptr<AuthenticatorState> weak = state;
        button->signal_clicked().connect([weak, target] {
            if (auto s = weak.lock()) s->changeStep(target);
        });
        row->pack_start(*text, false, false);
        row->pack_start(*button, false, false);
        return row;
    };
    switch (state->currentStep()) {
    case AuthenticatorStep::signIn: {
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        content->pack_start(*createResolvingSignInForm(ref(), state, options_.socialProviders), false, false);
        if (options_.allowSignUp) {
            content->pack_start(*linkRow("Don't have an account? ", "Sign up", "login-signup-link",
                                         AuthenticatorStep::signUp),
                                false, false);
        }
        return framed(options_.signInTitle, options_.signInSubtitle, *content);
    }
    case AuthenticatorStep::signUp: {
        // The caller's page is returned without a StepFrame, so the titles, the footer and the
        // brand panel are not added to it.
        if (options_.allowSignUp && options_.signUpBuilder) return options_.signUpBuilder(*this, state);
        if (options_.allowSignUp) {
            auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            content->pack_start(*createNormalizingSignUpForm(ref(), state), false, false);
            content->pack_start(*linkRow("Already have an account? ", "Sign in", "login-signin-link",
                                         AuthenticatorStep::signIn),
                                false, false);
            return framed(options_.signUpTitle, options_.signUpSubtitle, *content);
        }
        // Sign-up is switched off but the state machine asks for it: a spinner stands in for one
        // frame, then the step goes back to signIn. Changing the step right here would start
        // another build from inside this one.
        auto* progress = Gtk::manage(new Gtk::Spinner());
        progress->set_name("login-step-progress");
        progress->set_size_request(32, 32);
        progress->set_halign(Gtk::ALIGN_CENTER);
        progress->start();
        std::weak_ptr<AuthenticatorState> weak = state;
        // The subscription has to outlast this method, so the callback itself shares its holder.
        auto holder = std::make_shared<engine::Subscription>();
        *holder = afterFrame([weak, holder] {
            // By the next frame the machine may be gone or may have moved on, and a step chosen in
            // the meantime must not be overridden.
            if (auto s = weak.lock(); s && s->currentStep() == AuthenticatorStep::signUp) {
                s->changeStep(AuthenticatorStep::signIn);
            }
        });
        return framed(options_.signInTitle, options_.signInSubtitle, *progress);
    }
    case AuthenticatorStep::confirmSignUp:
        if (options_.confirmSignUpBuilder) return options_.confirmSignUpBuilder(*this, state);
        return framed("Confirm your email", "Enter the verification code we sent to your inbox.",
                      *createConfirmSignUpForm(ref(), state));
    case AuthenticatorStep::resetPassword:
        return framed("Reset password", "Enter your email and we will send a reset link your way.",
                      *createResolvingResetPasswordForm(ref(), state));
    case AuthenticatorStep::confirmResetPassword:
        return framed("Set a new password", "Enter the code we sent and choose a new password.",
                      *createConfirmResetPasswordForm(ref(), state));
    // A step without a view here, such as loading, gives null.
    default: return nullptr;
    }
}

void SharedLoginScreen::logAuthException(std::exception_ptr error) {
    bool cancelled = false;
    try {
        // Rethrown just to sort the error: an aborted sign-in is an ordinary outcome and is logged
        // as information, anything else as an error. The empty handler loses nothing, since
        // describe() reads the same pointer again for the text.
        std::rethrow_exception(error);
    } catch (const engine::AbortedError&) {
        cancelled = true;
    } catch (...) {
    }
    const std::string line = "SharedLoginScreen: authenticator: " + describe(error);
    if (cancelled) {
        logInfo(line);
    } else {
        logError(line);
    }
}

// Builds a new footer from the members as they stand: the version appears once it has loaded, the
// notice when a local service is configured and the selector once it is unlocked. The caller packs
// it.
Gtk::Widget* SharedLoginScreen::buildFooter(bool desktop) {
    const double size = desktop ? 12 : 11;
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    footer->set_name("login-footer");
    footer->set_halign(Gtk::ALIGN_FILL);

    auto* privacy = Gtk::manage(new Gtk::Button());
    privacy->set_name("login-privacy");
    privacy->set_relief(Gtk::RELIEF_NONE);
    privacy->set_halign(Gtk::ALIGN_CENTER);
    auto& privacyText = textLabel("Privacy Policy", size);
    // The label's list is copied and extended so that the underline joins the size and weight from
    // textLabel; a new list would have replaced them.
    PangoAttrList* attrs = pango_attr_list_copy(gtk_label_get_attributes(privacyText.gobj()));
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    gtk_label_set_attributes(privacyText.gobj(), attrs);
    pango_attr_list_unref(attrs);
    applyThemeRole(GTK_WIDGET(privacyText.gobj()), ThemeRole::primary);
    privacy->add(privacyText);
    privacy->signal_realize().connect([privacy] {
        if (auto window = privacy->get_window()) {
            window->set_cursor(Gdk::Cursor::create(privacy->get_display(), "pointer"));
        }
    });
    privacy->signal_clicked().connect([this] { spawn(openPrivacyPolicy()); });
    footer->pack_start(*privacy, false, false);

    if (!appVersion_.empty()) {
        // Plain text in the on-surface colour; the whole inset area takes the taps.
        auto* version = Gtk::manage(new Gtk::EventBox());
        version->set_name("login-version");
        version->set_margin_top(12);
        version->set_halign(Gtk::ALIGN_CENTER);
        version->add_events(Gdk::BUTTON_PRESS_MASK);
        auto& text = textLabel("Version " + appVersion_, size);
        text.set_opacity(0.5);
        text.set_margin_start(4);
        text.set_margin_end(4);
        text.set_margin_top(4);
        text.set_margin_bottom(4);
        version->add(text);
        version->signal_button_press_event().connect([this](GdkEventButton* event) {
            // A quick second click also arrives as a double-click event after its own press.
            // Counting plain presses of the main button makes ten fast clicks count as ten.
            if (event->type == GDK_BUTTON_PRESS && event->button == 1) handleVersionTapped();
            return true;
        });
        footer->pack_start(*version, false, false);
    }

    // Against the local demo service, the page says whom to sign in as.
    if (const std::string& local = Config::localServiceName(); !local.empty()) {
        const std::string& hint = Config::localServiceSignIn();
        // With a hint the notice reads "name: hint", without one just the name, so no colon is
        // left hanging.
        auto& notice = textLabel(hint.empty() ? local : local + ": " + hint, size);
        notice.set_name("login-local-service");
        notice.set_margin_top(12);
        notice.set_line_wrap(true);
        notice.set_justify(Gtk::JUSTIFY_CENTER);
        // Must follow textLabel, as it works on the text and the attributes set there.
        breakOnlyAtSpaces(notice);
        applyThemeRole(GTK_WIDGET(notice.gobj()), ThemeRole::primary);
        footer->pack_start(notice, false, false);
    }

    if (selectorVisible_) {
        auto* field = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        field->set_name("login-backend-field");
        field->set_margin_top(12);
        auto& caption = textLabel("Backend environment", size);
        caption.set_xalign(0);
        caption.set_justify(Gtk::JUSTIFY_LEFT);
        auto* combo = Gtk::manage(new Gtk::ComboBoxText());
        combo->set_name("login-backend-selector");
        styleBackendSelector();
        combo->set_hexpand(true);
        fillingSelector_ = true;
        combo->append("default", "Default");
        for (const ConfigEnvironment& environment : ConfigEnvironment::values()) {
            combo->append(std::string(environment.value()), std::string(environment.label()));
        }
        // The id "default" stands for no override, which has no ConfigEnvironment value of its
        // own. The signal handler below turns it back into an empty optional.
        combo->set_active_id(selectedEnvironment_ ? std::string(selectedEnvironment_->value()) : "default");
        fillingSelector_ = false;
        // The entries' text: one size above the footer's.
        for (Gtk::CellRenderer* cell : combo->get_cells()) {
            if (auto* textCell = dynamic_cast<Gtk::CellRendererText*>(cell)) {
                // The property takes points while size is in pixels; at 96 dpi a pixel is 0.75
                // points. The wide footer's 12 gives 13 px, or 9.75 points.
                textCell->property_size_points() = (size + 1) * 0.75;
            }
        }
        auto& supporting = textLabel("Cognito and API endpoints switch after selection.", size);
        supporting.set_xalign(0);
        supporting.set_justify(Gtk::JUSTIFY_LEFT);
        applyThemeRole(GTK_WIDGET(supporting.gobj()), ThemeRole::onSurfaceVariant);
        // Connected after the list is filled and the present choice selected, so that building the
        // footer does not itself start an environment switch.
        combo->signal_changed().connect([this, combo] {
            if (fillingSelector_) return;
            const std::string id = combo->get_active_id();
            spawn(handleEnvironmentChanged(id == "default" ? std::nullopt : ConfigEnvironment::fromValue(id)));
        });
        field->pack_start(caption, false, false);
        field->pack_start(*combo, false, false);
        field->pack_start(supporting, false, false);
        footer->pack_start(*field, false, false);
    }
    return footer;
}

// Without a frame there is no footer to renew; the next frame reads the changed members when it is
// built.
void SharedLoginScreen::refreshFooter() {
    if (frame_) frame_->fillFooter();
}

void SharedLoginScreen::rotateTagline() {
    if (options_.taglines.empty()) return;
    // Wraps at the end, so three taglines run 0, 1, 2, 0. The index lives in the screen and not in
    // the panel, so it survives changes of step and layout.
    taglineIndex_ = (taglineIndex_ + 1) % static_cast<int>(options_.taglines.size());
    if (frame_) frame_->showTagline(taglineIndex_);
}

engine::Future<void> SharedLoginScreen::loadAppVersion() {
    try {
        // On failure appVersion_ stays empty and the footer has no version row, which also means
        // there is nothing to tap for the backend selector.
        appVersion_ = co_await loadAppVersionName();
        refreshFooter();
    } catch (...) {
        logWarning("SharedLoginScreen: failed to load app version: " + describe(std::current_exception()));
    }
}

engine::Future<void> SharedLoginScreen::loadEnvironmentOverride() {
    try {
        co_await Config::loadBackendOverride();
        // Both values are read after the await, since loading is what makes the stored override
        // available. On failure the members keep their earlier values and the page stays usable.
        selectedEnvironment_ = Config::backendOverride();
        selectorVisible_ = Config::backendSelectorVisible();
        refreshFooter();
    } catch (...) {
        logWarning("SharedLoginScreen: failed to load backend environment override: " +
                   describe(std::current_exception()));
    }
}

void SharedLoginScreen::handleVersionTapped() {
    // Once the selector shows, further taps have nothing to unlock and are not counted.
    if (selectorVisible_) return;
    ++versionTapCount_;
    // Exactly at ten: taps while the flag is being stored start nothing more.
    if (versionTapCount_ == 10) spawn(setEnvironmentSelectorVisible());
}

engine::Future<void> SharedLoginScreen::setEnvironmentSelectorVisible() {
    try {
        co_await Config::setBackendSelectorVisible();
    } catch (...) {
        logWarning("SharedLoginScreen: failed to persist backend selector visibility: " +
                   describe(std::current_exception()));
    }
    // Reached after a failed save too: the selector then shows for this screen, although the
    // choice was not stored.
    selectorVisible_ = true;
    versionTapCount_ = 0;
    refreshFooter();
}

void SharedLoginScreen::setSwitching(bool switching) {
    switching_ = switching;
    // Both pages stay in the stack, so a failed switch returns to the same form with its contents
    // intact.
    pages_.set_visible_child(switching ? "switching" : "main");
}

engine::Future<void> SharedLoginScreen::handleEnvironmentChanged(std::optional<ConfigEnvironment> environment) {
    const std::string label = environment ? std::string(environment->label()) : "Default";
    try {
        // Stored before anything else changes: if this throws, the selection and the page are
        // still the old ones. If a later step throws, the new environment stays stored and
        // selected although the switch did not finish.
        co_await Config::setBackendOverride(environment);
        selectedEnvironment_ = environment;
        setSwitching(true);
        // Gives the progress page a frame to appear in before the caller's switch starts, which
        // may keep the main loop busy.
        co_await waitForFrame(scopes());
        // A missing callback goes through the same failure path as a switch that fails, instead of
        // passing for a success.
        if (!options_.onEnvironmentChanged) throw std::logic_error("onEnvironmentChanged is not set");
        co_await options_.onEnvironmentChanged(environment);
        ++authenticatorGeneration_;
        // The new backend needs a new state machine.
        stateMachine_.reset();
        // The main page is brought back before the rebuild, and buildAuthenticator brings new
        // frames with new footers, so the success path needs no refreshFooter.
        setSwitching(false);
        buildAuthenticator();
        logInfo("SharedLoginScreen: backend environment override set to " + label);
    } catch (...) {
        setSwitching(false);
        logError("SharedLoginScreen: failed to save backend environment override: " +
                 describe(std::current_exception()));
        // The drop-down shows the choice just made; it must show the environment actually selected
        // (the old one when storing failed). Rebuilt on the idle turn: this may run inside its own signal.
        Glib::signal_idle().connect_once(sigc::track_obj([this] { refreshFooter(); }, *this));
    }
}

engine::Future<void> SharedLoginScreen::openPrivacyPolicy() {
    const std::string url = options_.privacyPolicyUrl;
    try {
        // A successful launch is the one early return. A false answer and an exception each log
        // their own line and then both go on to the error toast.
        if (co_await url_launcher::launchUrl(url)) co_return;
        logWarning("SharedLoginScreen: no app could open privacy policy URL: " + url);
    } catch (...) {
        logError("SharedLoginScreen: failed to open privacy policy URL " + url + ": " +
                 describe(std::current_exception()));
    }
    ProjectManagementBuildContextExtensions::showErrorToast(*this, "Could not open the privacy policy");
}

namespace {

// Stands in for the signed-in page while the session's user loads. Each change of the auth
// controller's value goes through show(), which picks the spinner or the error view and, when a
// user is there, schedules the call to onAuthenticated.
class AuthenticatedRedirect : public engine::ui::View<Gtk::Box> {
public:
    AuthenticatedRedirect(engine::Ref ref, std::function<void(Gtk::Widget&)> onAuthenticated)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), onAuthenticated_(std::move(onAuthenticated)) {
        set_name("login-authenticated");
        set_valign(Gtk::ALIGN_CENTER);
        set_halign(Gtk::ALIGN_CENTER);
    }

protected:
    void onMount() override {
        // Fired at once for the present value, since the user may be known before this view
        // mounts; otherwise the box would stay empty until the next change.
        listen(authControllerProvider, [this](const engine::AsyncValue<UserPtr>& value) { show(value); },
               {.fireImmediately = true});
    }

private:
    void show(const engine::AsyncValue<UserPtr>& value) {
        // A value can be present while a reload is still running, so loading is excluded.
        // scheduled_ is not reset, so onAuthenticated is called at most once per view however many
        // values follow.
        if (value.hasValue() && value.value() && !value.isLoading() && !scheduled_) {
            scheduled_ = true;
            // Put off to the next frame because the callback may replace this page, which should
            // not happen while the provider is still delivering to its listener.
            pending_ = afterFrame([this] {
                logInfo("SharedLoginScreen: auth ready — calling onAuthenticated");
                if (onAuthenticated_) onAuthenticated_(*this);
            });
        }
        const bool failed = value.hasError();
        // There are two views, failed and not failed, and the content is rebuilt when the answer
        // changes. Further loading values leave the running spinner alone, and it also stays while
        // onAuthenticated is pending.
        if (shown_ && shownFailed_ == failed) return;
        shown_ = true;
        shownFailed_ = failed;
        // The retry button's own click can bring the loading state.
        engine::ui::destroyChildrenOnIdle(*this);
        if (failed) {
            set_spacing(0);
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            box->set_name("login-auth-error");
            auto* icon = Gtk::manage(Glib::wrap(materialIcon("cloud_off", 40)));
            box->pack_start(*icon, false, false);
            box->pack_start(gap(12), false, false);
            box->pack_start(*Gtk::manage(new Gtk::Label("Could not restore your session.")), false, false);
            box->pack_start(gap(8), false, false);
            auto* retry = Gtk::manage(new Gtk::Button());
            retry->set_name("login-auth-retry");
            retry->get_style_context()->add_class("suggested-action");
            retry->set_halign(Gtk::ALIGN_CENTER);
            auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            content->pack_start(*Gtk::manage(Glib::wrap(materialIcon("refresh", 18))), false, false);
            content->pack_start(*Gtk::manage(new Gtk::Label("Retry")), false, false);
            retry->add(*content);
            // The outcome is not awaited here: it comes back as new values of the controller,
            // which show() turns into the spinner, the error view again or the redirect.
            retry->signal_clicked().connect(
                [this] { spawn(read(authControllerProvider.notifier())->initializeFromSession()); });
            box->pack_start(*retry, false, false);
            pack_start(*box, false, false);
        } else {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
            box->set_name("login-auth-loading");
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_size_request(32, 32);
            spinner->start();
            applyThemeRole(GTK_WIDGET(spinner->gobj()), ThemeRole::primary);
            box->pack_start(*spinner, false, false);
            box->pack_start(textLabel("Loading…", 16), false, false);
            pack_start(*box, false, false);
        }
        show_all();
    }

    std::function<void(Gtk::Widget&)> onAuthenticated_;
    bool scheduled_ = false;
    bool shown_ = false;
    bool shownFailed_ = false;
    engine::Subscription pending_;
};

}  // namespace

// The view is managed, so the container it is packed into owns it. An empty callback is accepted:
// the spinner then stays once the user is known.
Gtk::Widget* createAuthenticatedRedirect(engine::Ref ref, std::function<void(Gtk::Widget&)> onAuthenticated) {
    return Gtk::manage(new AuthenticatedRedirect(std::move(ref), std::move(onAuthenticated)));
}

}  // namespace vondi
