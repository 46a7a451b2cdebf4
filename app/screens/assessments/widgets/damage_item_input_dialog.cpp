/*
 * Builds the card that creates or edits a damage item and the card that asks before one is
 * deleted, along with the fade, key handling and styling they share. Both cards hook their
 * window's keys and start fading in only once mounted. In the form, buttons and keys meet in
 * handleConfirm and handleCancel, which end in finish: on desktop the card fades out before the
 * callback runs, on mobile the callback runs at once. A running AI rewrite blocks both ways out.
 * The delete card fades out when cancelled but closes at once when confirmed.
 */
#include "app/screens/assessments/widgets/damage_item_input_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/widgets/markdown/markdown_rich_editor.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "engine/async/clock.h"
#include "engine/async/uncaught.h"
#include "vondi_common/ai/rewrite_service.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillory {

namespace {

// The time for a full fade; one that starts part-way takes the matching share of it.
constexpr auto kCardMotion = std::chrono::milliseconds(300);
constexpr int kDesktopCardWidth = 560;
// The fields scroll within this height, so the card fits a 800 px window.
constexpr int kDesktopFormHeight = 400;

// The handlers' library sits below the assessment widgets: its own tinted glyph.
Gtk::Widget* dialogIcon(const char* name, int size, vondi::Argb color) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    vondi::setOwnStylesheet(*glyph, "icon-colour", "* { color: " + vondi::cssColor(color) + "; }");
    return glyph;
}

std::string trimmed(const Glib::ustring& text) { return std::string(vondi::trimWhitespace(text.raw())); }

// The colour is packed as 0xAARRGGBB, so 0xFF000000 becomes opaque black. Gdk wants each channel
// between 0 and 1, hence the division by 255.
Gdk::RGBA rgbaOf(vondi::Argb c) {
    Gdk::RGBA rgba;
    rgba.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
    return rgba;
}

// One entry of a drop-down: its value (empty for none), label and dot.
struct Choice {
    std::string id;
    std::string label;
    std::optional<vondi::Argb> dot;
};

// A column has to be added to the record before a list store can be created from it, so a new
// member also needs its add() here.
struct ChoiceColumns : Gtk::TreeModel::ColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> id;
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<Glib::ustring> dot;
    Gtk::TreeModelColumn<Gdk::RGBA> dotColor;
    ChoiceColumns() { add(id), add(label), add(dot), add(dotColor); }
};

// One shared record: add() gives the columns their indexes, and the stores, the renderers and the
// id lookup must all go by the same ones.
const ChoiceColumns& choiceColumns() {
    static const ChoiceColumns columns;
    return columns;
}

Gtk::Label* fieldLabel(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*label, "damage-field-label", "label { font-weight: 600; font-size: 13px; }");
    return label;
}

Gtk::ComboBox* choiceBox(const std::string& name, const std::vector<Choice>& choices, const std::string& current) {
    const auto& columns = choiceColumns();
    auto model = Gtk::ListStore::create(columns);
    for (const Choice& choice : choices) {
        auto row = *model->append();
        row[columns.id] = choice.id;
        row[columns.label] = choice.label;
        // A choice without a dot gets an empty glyph, so the black put into the colour column
        // beside it never shows.
        row[columns.dot] = choice.dot ? "\u25CF" : "";
        row[columns.dotColor] = rgbaOf(choice.dot.value_or(0xFF000000u));
    }
    auto* combo = Gtk::manage(new Gtk::ComboBox(Glib::RefPtr<Gtk::TreeModel>(model)));
    combo->set_name(name);
    // Must precede set_active_id below, which searches this column; chosenId reads its answer from
    // it too.
    combo->set_id_column(columns.id.index());
    auto* dot = Gtk::manage(new Gtk::CellRendererText());
    combo->pack_start(*dot, false);
    combo->add_attribute(dot->property_text(), columns.dot);
    combo->add_attribute(dot->property_foreground_rgba(), columns.dotColor);
    auto* text = Gtk::manage(new Gtk::CellRendererText());
    combo->pack_start(*text, true);
    combo->add_attribute(text->property_text(), columns.label);
    // An id that matches no row leaves the box without a selection, and chosenId then returns an
    // empty string.
    combo->set_active_id(current);
    return combo;
}

// A pick without a value keeps the required fields as they were.
std::string chosenId(const Gtk::ComboBox& combo) { return combo.get_active_id().raw(); }

Gtk::Button* rewriteButton(const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text("Rewrite by AI");
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("auto_awesome", 20))));
    return button;
}

// The child widget itself is the state: a spinner inside means busy. Calling this again with the
// same value does nothing, so a turning spinner is not restarted.
void setSpinning(Gtk::Button& button, bool spinning) {
    const bool shown = dynamic_cast<Gtk::Spinner*>(button.get_child()) != nullptr;
    if (shown == spinning) return;
    if (auto* child = button.get_child()) {
        // remove() only detaches a managed child, which gtkmm keeps alive so that it can be moved
        // elsewhere. The pointer is therefore taken first and the old icon or spinner deleted
        // here.
        button.remove();
        delete child;
    }
    if (spinning) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(18, 18);
        spinner->start();
        button.add(*spinner);
    } else {
        button.add(*Gtk::manage(Glib::wrap(vondi::materialIcon("auto_awesome", 20))));
    }
    // The new child was made after the card was shown, so it would stay invisible without this.
    button.show_all();
}

// With a fill the button is solid and ink colours its text; without one it is transparent and ink
// also draws the border at 40 percent. The doubled braces are fmt's escape for the literal ones
// CSS needs.
Gtk::Button* actionButton(const std::string& name, const std::string& text, std::optional<vondi::Argb> fill,
                          vondi::Argb ink) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    const std::string css =
        fill ? fmt::format("button {{ background-image: none; background-color: {0}; color: {1}; border: none;"
                           " border-radius: 10px; padding: 8px 18px; }} button label {{ color: {1}; font-weight: 600; }}"
                           " button:disabled {{ opacity: 0.5; }}",
                           vondi::cssColor(*fill), vondi::cssColor(ink))
             : fmt::format("button {{ background-image: none; background-color: transparent; color: {0};"
                           " border: 1px solid alpha({0}, 0.4); border-radius: 10px; padding: 8px 18px; }}"
                           " button label {{ color: {0}; }} button:disabled {{ opacity: 0.5; }}",
                           vondi::cssColor(ink));
    vondi::setOwnStylesheet(*button, "damage-dialog-action", css);
    return button;
}

void styleCardSurface(Gtk::Widget& card, bool mobile) {
    const auto& scheme = vondi::appThemeOf(card).colorScheme;
    vondi::setOwnStylesheet(card, "damage-dialog-card",
                            mobile ? "box { background-color: " + vondi::cssColor(scheme.surface) + "; }"
                                   : "box { background-color: " + vondi::cssColor(scheme.surface) +
                                         "; border-radius: 20px; box-shadow: 0 8px 24px rgba(0,0,0,0.25);"
                                         " margin: 16px; }");
}

}  // namespace

// ---- shared pieces ----

std::string damageSeverityOption(const std::optional<std::string>& stored) {
    if (stored) {
        for (const char* option : kDamageSeverities) {
            if (*stored == option) return option;
        }
    }
    return "Medium";
}

std::string damageAreaText(const std::vector<double>& box) {
    if (box.size() < 4) return {};
    // The first two numbers are the near edges and the last two the far ones, so the differences
    // are the size: {10, 20, 35.5, 60} reads "Area: 25.5% × 40.0%".
    return fmt::format("Area: {:.1f}% \u00D7 {:.1f}%", box[2] - box[0], box[3] - box[1]);
}

std::string damageCauseLabel(vondi::DamageCause cause) {
    switch (cause) {
        case vondi::DamageCause::accidental: return "Accidental";
        case vondi::DamageCause::wearAndTear: return "Wear and tear";
        case vondi::DamageCause::gradual: return "Gradual";
        case vondi::DamageCause::maintenance: return "Maintenance";
    }
    return {};
}

// The card is transparent from the start, so it does not flash up in full before forward() runs.
// Only a reference is held: the card owns this animation and outlasts it.
CardAnimation::CardAnimation(Gtk::Widget& card, engine::Duration duration) : card_(card), duration_(duration) {
    card_.set_opacity(0);
}

CardAnimation::~CardAnimation() {
    // A card that GTK destroyed first has dropped its tick callbacks with it.
    if (tick_ && card_.gobj()) card_.remove_tick_callback(tick_);
}

// The position between 0 (hidden) and 1 (shown), worked out from the clock instead of being
// stored. With 300 ms, a forward run from 0 stands at 0.25 after 75 ms; reversed there, it stands
// at 0.15 after another 30 ms. At rest direction_ is 0 and the result is from_. A zero duration
// counts as fully elapsed.
double CardAnimation::value() const {
    const double total = std::chrono::duration<double>(duration_).count();
    const double elapsed = std::chrono::duration<double>(engine::Clock::current().monotonicNow() - startedAt_).count();
    return std::clamp(from_ + direction_ * (total > 0 ? elapsed / total : 1.0), 0.0, 1.0);
}

void CardAnimation::forward() {
    // Has to be read before direction_ and startedAt_ change, since value() is computed from them.
    // Starting at the present position lets a turn half-way go on without a jump.
    from_ = value();
    direction_ = 1;
    startedAt_ = engine::Clock::current().monotonicNow();
    const double left = 1 - from_;
    // Only the distance left is timed: from 0.25 it takes 225 of the 300 ms. The timer, not the
    // frame ticks, sets the exact end state, so the fade also completes when no frames are drawn.
    finish_.start(std::chrono::duration_cast<engine::Duration>(duration_ * left), [this] {
        from_ = 1;
        direction_ = 0;
        paint();
    });
    paint();
}

void CardAnimation::reverse(std::function<void()> done) {
    // Stored before the check below, so a call made while the card is already fading out replaces
    // the earlier callback without restarting the motion.
    done_ = std::move(done);
    if (direction_ < 0) return;  // already going back: it goes on from where it is
    from_ = value();
    direction_ = -1;
    startedAt_ = engine::Clock::current().monotonicNow();
    finish_.start(std::chrono::duration_cast<engine::Duration>(duration_ * from_), [this] {
        from_ = 0;
        direction_ = 0;
        paint();
        // Taken out of the member first, because the callback may close the dialog and destroy
        // this animation with it. It is the last step, so nothing of the object is touched
        // afterwards.
        if (auto done = std::exchange(done_, nullptr)) done();
    });
    paint();
}

// Sets the opacity for the present position and keeps one tick callback registered for as long as
// the card is moving.
void CardAnimation::paint() {
    const double v = value();
    // Eased in and out; the card only fades (its subtree cannot be scaled).
    card_.set_opacity(v < 0.5 ? 2 * v * v : 1 - std::pow(-2 * v + 2, 2) / 2);
    if (direction_ == 0) {
        if (tick_) card_.remove_tick_callback(tick_);
        tick_ = 0;
        return;
    }
    // The callback calls paint() itself, so without this test each frame would register another
    // one.
    if (!tick_) {
        painted_ = v;
        tick_ = card_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            // A clock that stands still (a test's) leaves the rest to the finishing timer.
            if (value() == painted_) {
                // Returning false makes GTK drop the callback, so the id is cleared first.
                // Otherwise the destructor would remove it a second time, and a later paint()
                // would believe one was still running.
                tick_ = 0;
                return false;
            }
            painted_ = value();
            paint();
            // paint() may have removed the callback and cleared tick_; the return value has to
            // agree with that.
            return tick_ != 0;
        });
    }
}

// The slots capture the DialogKeys object, and a sigc::connection does not disconnect when it is
// destroyed. Doing it in this destructor stops the window from calling into an object that is
// gone.
struct DialogKeys::Connections {
    sigc::connection press;
    sigc::connection release;
    sigc::connection focusOut;
    ~Connections() {
        press.disconnect();
        release.disconnect();
        focusOut.disconnect();
    }
};

DialogKeys::DialogKeys(Handler onKeyDown) : onKeyDown_(std::move(onKeyDown)) {}

// Defined here because the owning pointer needs the complete Connections type, which exists only
// in this file.
DialogKeys::~DialogKeys() = default;

void DialogKeys::attach(Gtk::Window& window) {
    // Attaching again replaces the old set, and its destructor disconnects the previous handlers.
    connections_ = std::make_unique<Connections>();
    Gtk::Window* target = &window;
    // Connected with after = false, so it runs ahead of the window's own handling, which passes
    // keys to the focused widget. A handler that returns true keeps the key from that widget.
    connections_->press = window.signal_key_press_event().connect(
        [this, target](GdkEventKey* event) {
            // A held key sends further presses without a release between them. The first insert
            // succeeds and is a real press; later ones find the key already in the set and count
            // as repeats.
            const bool repeat = !held_.insert(event->keyval).second;
            return onKeyDown_(event->keyval, target->get_focus(), repeat);
        },
        false);
    connections_->release = window.signal_key_release_event().connect(
        [this](GdkEventKey* event) {
            held_.erase(event->keyval);
            return false;
        },
        false);
    connections_->focusOut = window.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            // When the window loses focus, the release may go to another window. Without clearing,
            // that key would stay marked as held and its next real press would pass for a repeat.
            held_.clear();
            return false;
        },
        false);
}

// ---- the input form ----

DamageItemInputDialog::DamageItemInputDialog(Options options, bool mobile)
    : View(options.ref, Gtk::ORIENTATION_VERTICAL, 0),
      options_(std::move(options)),
      mobile_(mobile),
      editing_(options_.damageItem != nullptr),
      keys_([this](unsigned keyval, Gtk::Widget* focus, bool repeat) { return handleKeyEvent(keyval, focus, repeat); }) {
    set_name("damage_item_input_dialog");
    const auto& item = options_.damageItem;
    // Has to exist before buildFormFields, whose editor is built on this controller.
    description_ = std::make_unique<MarkdownRichEditorController>(item ? item->description.value_or("") : "");
    styleCardSurface(*this, mobile_);

    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14));
    form->set_border_width(mobile_ ? 16 : 24);
    // On mobile the area badge opens the scrolling form; on desktop buildHeader places it under
    // the subtitle instead.
    if (mobile_ && options_.boundingBox) form->pack_start(*buildAreaBadge(), false, false);
    form->pack_start(*buildFormFields(), false, false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*form);

    pack_start(*buildHeader(), false, false);
    if (mobile_) {
        pack_start(*scroller, true, true);
        pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
        pack_start(*buildActionButtons(), false, false);
    } else {
        // On desktop the form takes the height it needs up to the limit and scrolls beyond that;
        // on mobile it fills the space between header and buttons.
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(kDesktopFormHeight);
        set_size_request(kDesktopCardWidth, -1);
        pack_start(*scroller, true, true);
        // The hint and the actions stay in sight below the scrolling fields.
        auto* foot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        foot->set_border_width(24);
        foot->set_margin_top(0);
        auto* hint = Gtk::manage(new Gtk::Label(editing_ ? "Press Esc to cancel \u2022 Enter to save"
                                                         : "Press Esc to cancel \u2022 Enter to create"));
        hint->set_name("damage_item_hint");
        vondi::setOwnStylesheet(*hint, "damage-hint", "label { font-size: 12px; opacity: 0.7; }");
        foot->pack_start(*hint, false, false);
        foot->pack_start(*buildActionButtons(), false, false);
        pack_start(*foot, false, false);
        // Desktop only. Where animation_ stays null, onMount skips the fade-in and finish calls
        // back directly.
        animation_ = std::make_unique<CardAnimation>(*this, kCardMotion);
    }
    show_all_children();
    // The message stays hidden until handleConfirm finds an empty name.
    nameError_->hide();
}

DamageItemInputDialog::~DamageItemInputDialog() {
    // Released before the editor it feeds goes.
    if (description_) description_->dispose();
}

void DamageItemInputDialog::onMount() {
    // Waits for mounting because the constructor has no toplevel window yet, and taking the focus
    // needs one as well.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) keys_.attach(*window);
    if (animation_) animation_->forward();
    name_->grab_focus();
}

Gtk::Widget* DamageItemInputDialog::buildHeader() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(mobile_ ? 8 : 24);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name("damage_item_close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close");
    close->add(*dialogIcon("close", 20, scheme.onSurfaceVariant));
    // The same path as Cancel and Escape, so a running rewrite holds this button back too,
    // although it does not look disabled.
    close->signal_clicked().connect([this] { handleCancel(); });
    auto* title = Gtk::manage(new Gtk::Label(editing_ ? "Edit Damage Item" : "New Damage Item"));
    title->set_name("damage_item_input_dialog_title");
    title->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*title, "damage-title", "label { font-size: 20px; font-weight: 600; }");
    if (mobile_) {
        header->pack_start(*close, false, false);
        header->pack_start(*title, true, true);
        return header;
    }
    auto* tile = Gtk::manage(new Gtk::Box());
    tile->add(*dialogIcon(editing_ ? "edit_note" : "report_problem", 24, scheme.primary));
    vondi::setOwnStylesheet(*tile, "damage-tile",
                            "box { background-color: alpha(" + vondi::cssColor(scheme.primary) +
                                ", 0.12); border-radius: 12px; padding: 10px; }");
    tile->set_valign(Gtk::ALIGN_START);
    header->pack_start(*tile, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    texts->pack_start(*title, false, false);
    auto* subtitle = Gtk::manage(new Gtk::Label(editing_ ? "Update the details for this issue"
                                                         : "Provide details for the issue in the selected area"));
    subtitle->set_name("damage_item_subtitle");
    subtitle->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*subtitle, "damage-subtitle", "label { font-size: 13px; opacity: 0.75; }");
    texts->pack_start(*subtitle, false, false);
    if (options_.boundingBox) {
        auto* badge = buildAreaBadge();
        badge->set_halign(Gtk::ALIGN_START);
        texts->pack_start(*badge, false, false);
    }
    header->pack_start(*texts, true, true);
    close->set_valign(Gtk::ALIGN_START);
    header->pack_start(*close, false, false);
    return header;
}

Gtk::Widget* DamageItemInputDialog::buildAreaBadge() const {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* badge = Gtk::manage(new Gtk::Label(damageAreaText(*options_.boundingBox)));
    badge->set_name("damage_item_area");
    badge->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*badge, "damage-area",
                            fmt::format("label {{ background-color: alpha({0}, 0.12); color: {0}; font-size: 12px;"
                                        " font-weight: 600; border-radius: 8px; padding: 4px 8px; }}",
                                        vondi::cssColor(scheme.primary)));
    return badge;
}

Gtk::Widget* DamageItemInputDialog::buildFormFields() {
    const auto& item = options_.damageItem;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    auto* fields = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    const auto gap = [&] {
        auto* spacer = Gtk::manage(new Gtk::Box());
        spacer->set_size_request(-1, 8);
        fields->pack_start(*spacer, false, false);
    };

    // Name, with its rewrite button.
    fields->pack_start(*fieldLabel("damage_item_name_label", "Damage Name *"), false, false);
    auto* nameRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    name_ = Gtk::manage(new Gtk::Entry());
    name_->set_name("damage_item_name");
    name_->set_placeholder_text("Enter issue name");
    // An absent or empty name is filled in as real text, not as a placeholder, so a new item
    // passes the name check untouched. The placeholder appears only once the user clears the
    // field.
    name_->set_text(item && item->name && !item->name->empty() ? *item->name : "New Damage Item");
    nameRow->pack_start(*name_, true, true);
    rewriteNameButton_ = rewriteButton("damage_item_rewrite_name");
    // The rewrite is a coroutine, so the click handler only starts it and returns.
    rewriteNameButton_->signal_clicked().connect([this] { spawn(rewriteName()); });
    nameRow->pack_start(*rewriteNameButton_, false, false);
    fields->pack_start(*nameRow, false, false);
    nameError_ = Gtk::manage(new Gtk::Label("Please enter an issue name"));
    nameError_->set_name("damage_item_name_error");
    nameError_->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*nameError_, "damage-error",
                            "label { color: " + vondi::cssColor(scheme.error) + "; font-size: 12px; }");
    // Keeps show_all calls from revealing the message; only set_visible in handleConfirm does.
    nameError_->set_no_show_all(true);
    fields->pack_start(*nameError_, false, false);
    gap();

    // Description, in the markdown editor.
    auto* descriptionRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    descriptionRow->pack_start(*fieldLabel("damage_item_description_label", "Description *"), true, true);
    rewriteDescriptionButton_ = rewriteButton("damage_item_rewrite_description");
    rewriteDescriptionButton_->signal_clicked().connect([this] { spawn(rewriteDescription()); });
    descriptionRow->pack_start(*rewriteDescriptionButton_, false, false);
    fields->pack_start(*descriptionRow, false, false);
    // The editor works on the controller owned by this dialog, which is why handleConfirm and the
    // rewrite read and write description_ and not the widget.
    editor_ = Gtk::manage(new MarkdownRichEditor(ref(), *description_, true, 200));
    editor_->textView().set_name("damage_item_description");
    fields->pack_start(*editor_, false, false);
    gap();

    std::vector<Choice> types;
    for (const vondi::DamageType type : vondi::DamageType::values()) {
        // The wire text is the row's id, which handleConfirm hands back to fromString; the label
        // is only for reading.
        types.push_back({std::string(type.wireText()), type.toString(), std::nullopt});
    }
    fields->pack_start(*fieldLabel("damage_item_type_label", "Assessment Type *"), false, false);
    // The type is required, so an item without one starts at impact and not at an empty pick.
    type_ = choiceBox("damage_item_type", types,
                      std::string(item && item->damageType ? item->damageType->wireText()
                                                           : vondi::DamageType(vondi::DamageType::impact).wireText()));
    fields->pack_start(*type_, false, false);
    gap();

    // The leading row with an empty id stands for "not set". It is selected when the item has no
    // cause, and lets the user take a cause back.
    std::vector<Choice> causes{{"", "Select cause", std::nullopt}};
    for (const vondi::DamageCause cause : vondi::DamageCause::values()) {
        causes.push_back({std::string(cause.wireText()), damageCauseLabel(cause), std::nullopt});
    }
    fields->pack_start(*fieldLabel("damage_item_cause_label", "Assessment Cause"), false, false);
    cause_ = choiceBox("damage_item_cause", causes,
                       item && item->damageCause ? std::string(item->damageCause->wireText()) : "");
    cause_->set_tooltip_text("Select damage cause (optional)");
    fields->pack_start(*cause_, false, false);
    gap();

    // Matched to kDamageSeverities by index, so the two lists must keep the same length and order.
    // The last two levels share the high colour.
    const vondi::Argb severityDots[] = {semantic.severityLow, semantic.severityMedium, semantic.severityHigh,
                                        semantic.severityHigh};
    std::vector<Choice> severities;
    for (std::size_t i = 0; i < kDamageSeverities.size(); ++i) {
        severities.push_back({kDamageSeverities[i], kDamageSeverities[i], severityDots[i]});
    }
    fields->pack_start(*fieldLabel("damage_item_severity_label", "Severity Level"), false, false);
    severity_ = choiceBox("damage_item_severity", severities,
                          damageSeverityOption(item ? item->severity : std::nullopt));
    fields->pack_start(*severity_, false, false);
    gap();

    // The current pick is looked up by the payout's wire text, so these ids have to be spelled
    // just like it.
    const std::vector<Choice> payouts{{"", "Select payout type", std::nullopt},
                                      {"GRADUAL", "GRADUAL", semantic.warning},
                                      {"SUDDEN", "SUDDEN", scheme.error}};
    fields->pack_start(*fieldLabel("damage_item_payout_label", "Policy Payout Type"), false, false);
    payout_ = choiceBox("damage_item_payout", payouts,
                        item && item->policyPayoutType ? std::string(item->policyPayoutType->wireText()) : "");
    payout_->set_tooltip_text("Select payout type (optional)");
    fields->pack_start(*payout_, false, false);
    gap();

    fields->pack_start(*fieldLabel("damage_item_materials_label", "Materials Affected"), false, false);
    materials_ = Gtk::manage(new Gtk::Entry());
    materials_->set_name("damage_item_materials");
    materials_->set_placeholder_text("e.g., Drywall, Paint, Flooring");
    materials_->set_text(item ? item->materials.value_or("") : "");
    fields->pack_start(*materials_, false, false);
    return fields;
}

Gtk::Widget* DamageItemInputDialog::buildActionButtons() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    if (mobile_) {
        row->set_border_width(12);
        row->set_halign(Gtk::ALIGN_END);
    } else {
        row->set_homogeneous(true);
        row->set_margin_top(8);
    }
    cancel_ = actionButton("damage_item_cancel", "Cancel", std::nullopt, scheme.primary);
    if (mobile_) cancel_->set_relief(Gtk::RELIEF_NONE);
    confirm_ = actionButton("damage_item_confirm", editing_ ? "Save Changes" : "Create Issue", scheme.primary,
                            scheme.onPrimary);
    cancel_->signal_clicked().connect([this] { handleCancel(); });
    confirm_->signal_clicked().connect([this] { handleConfirm(); });
    // On desktop both buttons expand to equal halves of the row; on mobile they keep their own
    // width at its end.
    row->pack_start(*cancel_, !mobile_, true);
    row->pack_start(*confirm_, !mobile_, true);
    return row;
}

// Returns true when the key is used up. Repeats of Escape and Return are swallowed without acting,
// so holding a key answers once and does not fall through to the focused widget.
bool DamageItemInputDialog::handleKeyEvent(unsigned keyval, Gtk::Widget* focus, bool repeat) {
    if (keyval == GDK_KEY_Escape) {
        if (!repeat) handleCancel();
        return true;
    }
    if (keyval == GDK_KEY_Return) {
        // The editor takes Return as a line break, held ones too.
        if (focus && (focus == &editor_->textView() || focus->is_ancestor(*editor_))) return false;
        if (!repeat) handleConfirm();
        return true;
    }
    return false;
}

void DamageItemInputDialog::handleConfirm() {
    // While a rewrite runs, one of the texts is about to be replaced, so nothing is submitted. On
    // desktop finished_ turns true only at the end of the fade-out.
    if (rewriting() || finished_) return;
    const std::string name = trimmed(name_->get_text());
    // Runs on each attempt, so it also takes the message away once a name is there.
    nameError_->set_visible(name.empty());
    if (name.empty()) return;
    const std::string description = description_->markdown();
    // Checked after the name, so with both missing only the name's message appears.
    if (description.empty()) {
        BuildContextExtensions::showErrorToast(*this, "Please enter a description");
        return;
    }
    DamageItemData data;
    data.name = name;
    data.description = description;
    data.damageType = vondi::DamageType::fromString(chosenId(*type_));
    // The empty id of the "Select cause" row leaves the field unset; payout type and blank
    // materials are handled the same way.
    if (const std::string cause = chosenId(*cause_); !cause.empty()) data.damageCause = vondi::DamageCause::fromString(cause);
    data.severity = damageSeverityOption(chosenId(*severity_));
    if (const std::string materials = trimmed(materials_->get_text()); !materials.empty()) data.materials = materials;
    if (const std::string payout = chosenId(*payout_); !payout.empty()) {
        data.policyPayoutType = vondi::PolicyPayoutType::fromString(payout);
    }
    // The callback and the data are captured by value, without this: running it may close the
    // dialog and take options_ and the fields along.
    finish([onConfirm = options_.onConfirm, data = std::move(data)] {
        if (onConfirm) onConfirm(data);
    });
}

void DamageItemInputDialog::handleCancel() {
    if (rewriting() || finished_) return;
    // Copied out of options_ because the dialog may be gone by the time the callback returns.
    finish([onCancel = options_.onCancel] {
        if (onCancel) onCancel();
    });
}

// The single way out for confirm and cancel. Pressing Save and then Escape during the desktop
// fade-out therefore ends as a cancel, because the later callback replaces the earlier one.
void DamageItemInputDialog::finish(std::function<void()> callback) {
    if (!animation_) {
        // Set before the callback, so a call back into the dialog finds it finished, and no member
        // is touched once the callback has run.
        finished_ = true;
        callback();
        return;
    }
    // A later confirm or cancel during the exit takes over its callback.
    animation_->reverse([this, callback = std::move(callback)] {
        // Lets one callback through: the first pass sets the flag, and any further one returns.
        if (std::exchange(finished_, true)) return;
        callback();
    });
}

// Brings the controls in line with the two rewrite flags, so it has to be called after every
// change of either. The name stays readable, only not editable. Both rewrite buttons are locked
// during either rewrite, and the spinner marks the one at work.
void DamageItemInputDialog::showRewriting() {
    const bool busy = rewriting();
    name_->set_editable(!busy);
    cancel_->set_sensitive(!busy);
    confirm_->set_sensitive(!busy);
    rewriteNameButton_->set_sensitive(!busy);
    rewriteDescriptionButton_->set_sensitive(!busy);
    setSpinning(*rewriteNameButton_, rewritingName_);
    setSpinning(*rewriteDescriptionButton_, rewritingDescription_);
}

engine::Future<void> DamageItemInputDialog::rewriteName() { return rewriteField(false); }

engine::Future<void> DamageItemInputDialog::rewriteDescription() { return rewriteField(true); }

// Shared by both fields. The text is copied before the first wait, so the service works on what
// the field held at the click.
engine::Future<void> DamageItemInputDialog::rewriteField(bool description) {
    const std::string text = description ? description_->markdown() : trimmed(name_->get_text());
    if (text.empty()) {
        BuildContextExtensions::showWarningToast(*this, "Please enter some text before using AI rewrite");
        co_return;
    }
    // One rewrite at a time, whichever field it is for.
    if (rewriting()) co_return;
    bool& flag = description ? rewritingDescription_ : rewritingName_;
    // Raised before the first co_await: from there on control goes back to the main loop, and a
    // second click must already find the form busy.
    flag = true;
    showRewriting();
    std::optional<std::string> result;
    try {
        auto service = co_await vondi::RewriteService::withWidgetRef(ref());
        // The text callback is ignored; only the final result reaches the field.
        result = co_await service.rewriteText(text, [](const std::string&) {});
    } catch (...) {
        vondi::logError(std::string(description ? "Error rewriting damage item description: "
                                                 : "Error rewriting damage item name: ") +
                        engine::describeException(std::current_exception()));
    }
    // Plain text: the field shows what came back as it is; the editor gets the whole document.
    if (result && description) description_->setMarkdown(*result);
    if (result && !description) name_->set_text(*result);
    flag = false;
    showRewriting();
}

engine::Future<std::optional<DamageItemData>> DamageItemInputDialog::show(Gtk::Widget& context, Options options) {
    // Decided once, when the dialog opens; the layout does not switch while it is up.
    const bool mobile = BuildContextExtensions::isMobile(context);
    return vondi::showOverlayDialog<DamageItemData>(
        context,
        [&](std::function<void(std::optional<DamageItemData>)> complete) -> Gtk::Widget* {
            // Both callbacks are set here, replacing any the caller put into options. The future
            // yields nothing for a cancel and the entered data for a confirm.
            options.onCancel = [complete] { complete(std::nullopt); };
            options.onConfirm = [complete](DamageItemData data) { complete(std::move(data)); };
            // The options are moved into the dialog, so the builder can make one dialog only.
            auto* dialog = Gtk::manage(new DamageItemInputDialog(std::move(options), mobile));
            if (mobile) {
                if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
                    // On mobile the card covers the whole window, at the size the window has on
                    // opening.
                    dialog->set_size_request(window->get_width(), window->get_height());
                }
            }
            // Qualified because the static show() of this class hides the inherited one.
            dialog->Gtk::Widget::show();
            return dialog;
        },
        {.barrierDismissible = false, .name = "damage_item_input_overlay"});
}

// ---- the delete question ----

DeleteDamageItemDialog::DeleteDamageItemDialog(engine::Ref ref, DamageTag tag, std::function<void()> onCancel,
                                               std::function<void()> onConfirm, std::function<void()> close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 16),
      tag_(std::move(tag)),
      onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)),
      close_(std::move(close)),
      keys_([this](unsigned keyval, Gtk::Widget*, bool repeat) {
          // Works wherever the focus is: Escape cancels and Return deletes. Repeats are swallowed
          // without acting, and other keys go on to the window.
          if (keyval == GDK_KEY_Escape && !repeat) handleCancel();
          if (keyval == GDK_KEY_Return && !repeat) handleConfirm();
          return keyval == GDK_KEY_Escape || keyval == GDK_KEY_Return;
      }) {
    set_name("delete_damage_item_dialog");
    set_size_request(440, -1);
    set_border_width(24);
    styleCardSurface(*this, false);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string error = vondi::cssColor(scheme.error);

    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    vondi::setOwnStylesheet(*header, "delete-damage-header",
                            "box { background-color: alpha(" + error + ", 0.08); border-radius: 12px; padding: 12px; }");
    auto* warning = Gtk::manage(new Gtk::Box());
    warning->add(*dialogIcon("warning_amber", 24, scheme.error));
    vondi::setOwnStylesheet(*warning, "delete-damage-tile",
                            "box { background-color: alpha(" + error + ", 0.15); border-radius: 10px; padding: 8px; }");
    warning->set_valign(Gtk::ALIGN_CENTER);
    header->pack_start(*warning, false, false);
    auto* heading = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* title = Gtk::manage(new Gtk::Label("Delete Damage Item"));
    title->set_name("delete_damage_item_dialog_title");
    title->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*title, "delete-damage-title",
                            "label { color: " + error + "; font-size: 18px; font-weight: 600; }");
    auto* subtitle = Gtk::manage(new Gtk::Label("This action cannot be undone"));
    subtitle->set_name("delete_damage_item_subtitle");
    subtitle->set_halign(Gtk::ALIGN_START);
    heading->pack_start(*title, false, false);
    heading->pack_start(*subtitle, false, false);
    header->pack_start(*heading, true, true);
    pack_start(*header, false, false);

    // The item, in its own colour.
    const vondi::Argb colour = 0xFF000000u | tag_.color.rgb();
    auto* tile = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    vondi::setOwnStylesheet(*tile, "delete-damage-item",
                            "box { background-color: alpha(" + vondi::cssColor(colour) +
                                ", 0.1); border-radius: 10px; padding: 10px; }");
    auto* bar = Gtk::manage(new Gtk::Box());
    bar->set_size_request(4, -1);
    vondi::setOwnStylesheet(*bar, "delete-damage-bar",
                            "box { background-color: " + vondi::cssColor(colour) + "; border-radius: 2px; }");
    tile->pack_start(*bar, false, false);
    auto* facts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    auto* name = Gtk::manage(new Gtk::Label(tag_.title));
    name->set_name("delete_damage_item_name");
    name->set_halign(Gtk::ALIGN_START);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setOwnStylesheet(*name, "delete-damage-name", "label { font-weight: 600; }");
    auto* line = Gtk::manage(new Gtk::Label("Type: " + tag_.type + " \u2022 Severity: " + tag_.severity));
    line->set_name("delete_damage_item_facts");
    line->set_halign(Gtk::ALIGN_START);
    line->set_line_wrap(true);
    facts->pack_start(*name, false, false);
    facts->pack_start(*line, false, false);
    tile->pack_start(*facts, true, true);
    pack_start(*tile, false, false);

    dialogCardLine(*this, "delete_damage_item_message",
                   "Are you sure you want to delete this damage item? This will also remove:");
    const char* consequences[] = {"All associated line items and cost data", "Bounding box annotations on images",
                                  "Any related documentation and notes"};
    // The count has to match the array above; the index also goes into each label's name.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*dialogIcon("remove_circle_outline", 16, scheme.error), false, false);
        auto* text = Gtk::manage(new Gtk::Label(consequences[i]));
        text->set_name("delete_damage_item_consequence_" + std::to_string(i));
        text->set_halign(Gtk::ALIGN_START);
        row->pack_start(*text, true, true);
        pack_start(*row, false, false);
    }

    pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    actions->set_homogeneous(true);
    cancel_ = actionButton("delete_damage_item_cancel", "Cancel", std::nullopt, scheme.error);
    delete_ = actionButton("delete_damage_item_confirm", "Delete", scheme.error, scheme.onError);
    cancel_->signal_clicked().connect([this] { handleCancel(); });
    delete_->signal_clicked().connect([this] { handleConfirm(); });
    actions->pack_start(*cancel_, true, true);
    actions->pack_start(*delete_, true, true);
    pack_start(*actions, false, false);
    // Created on every layout, unlike in the form, so onMount and handleCancel use it without a
    // null check.
    animation_ = std::make_unique<CardAnimation>(*this, kCardMotion);
    show_all_children();
}

DeleteDamageItemDialog::~DeleteDamageItemDialog() = default;

void DeleteDamageItemDialog::onMount() {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) keys_.attach(*window);
    animation_->forward();
}

void DeleteDamageItemDialog::handleConfirm() {
    // Once cancelling has started the answer is given: one callback only.
    if (deleting_ || cancelling_) return;
    // Set before any callback runs, so a second click or key press during them returns at the top.
    deleting_ = true;
    cancel_->set_sensitive(false);
    delete_->set_sensitive(false);
    delete_->set_label("Deleting...");
    // Local copies, because close() may destroy the dialog and with it the members these functions
    // live in.
    auto close = close_;
    auto onConfirm = onConfirm_;
    try {
        // The card is closed before the deletion starts, without a fade-out. If closing throws,
        // onConfirm does not run.
        if (close) close();
        if (onConfirm) onConfirm();
    } catch (...) {
        // What goes wrong while closing is not the user's to see.
    }
}

void DeleteDamageItemDialog::handleCancel() {
    if (deleting_ || cancelling_) return;
    // Set at the start of the fade-out, so a Delete pressed while the card is disappearing no
    // longer counts.
    cancelling_ = true;
    animation_->reverse([this] {
        // Copied for the same reason as in handleConfirm: the first call may take the dialog away
        // before the second is made.
        auto close = close_;
        auto onCancel = onCancel_;
        try {
            if (close) close();
            if (onCancel) onCancel();
        } catch (...) {
        }
    });
}

// Ends once the overlay has closed. As a coroutine it keeps its parameters in its frame during the
// wait, so the builder can refer to them and move them into the dialog.
engine::Future<void> DeleteDamageItemDialog::show(Gtk::Widget& context, engine::Ref ref, DamageTag tag,
                                                  std::function<void()> onCancel, std::function<void()> onConfirm) {
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            // complete(true) only closes the overlay and is the same for either answer. The choice
            // reaches the caller through onCancel or onConfirm.
            auto* dialog = Gtk::manage(new DeleteDamageItemDialog(
                std::move(ref), std::move(tag), std::move(onCancel), std::move(onConfirm), [complete] { complete(true); }));
            dialog->Gtk::Widget::show();
            return dialog;
        },
        {.barrierDismissible = false, .name = "delete_damage_item_overlay"});
}

}  // namespace quillory
