#include "app/screens/assessments/widgets/line_items/line_item_card_parts.h"

#include "app/screens/assessments/widgets/line_items/line_item_kept_drawings.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"
#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <glibmm/main.h>
#include <gtk/gtk-a11y.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/popover.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>
#include <pangomm/attrlist.h>
#include <pangomm/layout.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <string_view>

namespace quillory {

using vondi::AppThemeData;
using vondi::Argb;

namespace {

constexpr double kTurnMicroseconds = 200'000;
constexpr int kChevronGlyphSize = 18;
constexpr int kMenuGlyphSize = 18;
// How long a button's key activation shows pressed before it clicks, as the stock button's.
constexpr unsigned kActivateMilliseconds = 250;

// The stock theme recolours its tick (and the partial dash) from an SVG for
// every new ticked check: a few milliseconds per row. Drawn through the icon
// theme, the same asset is loaded once and shared. Only where the stock theme
// is in use and its assets resolve by name; elsewhere checks keep the theme's own.
constexpr const char* kStockThemeAssets = "/org/gtk/libgtk/theme/Adwaita/assets";
constexpr const char* kSharedCheckClass = "quillory-line-item-check";

// The theme the toolkit draws with: the environment's choice wins over the setting.
std::string drawingThemeName() {
    if (const char* forced = g_getenv("GTK_THEME")) {
        const std::string_view name(forced);
        return std::string(name.substr(0, name.rfind(':')));
    }
    auto settings = Gtk::Settings::get_default();
    return settings ? settings->property_gtk_theme_name().get_value().raw() : std::string();
}

bool stockCheckMarksResolve() {
    const std::string theme = drawingThemeName();
    // Other themes named after the stock one carry their own assets.
    if (theme != "Adwaita" && theme != "Adwaita-dark") return false;
    GtkIconTheme* icons = gtk_icon_theme_get_default();
    if (!icons) return false;
    // The assets join the icon theme only as a last resort for names it lacks; an
    // icon theme with marks of its own would win the lookup, so it is left alone.
    static bool assetsAdded = false;
    if (!assetsAdded) {
        if (gtk_icon_theme_has_icon(icons, "check-symbolic") || gtk_icon_theme_has_icon(icons, "dash-symbolic")) {
            return false;
        }
        gtk_icon_theme_add_resource_path(icons, kStockThemeAssets);
        assetsAdded = true;
    }
    for (const char* name : {"check-symbolic", "dash-symbolic"}) {
        GtkIconInfo* info = gtk_icon_theme_lookup_icon(icons, name, 14, GTK_ICON_LOOKUP_USE_BUILTIN);
        const char* file = info ? gtk_icon_info_get_filename(info) : nullptr;
        const bool stock = file && std::string_view(file).find(kStockThemeAssets) != std::string_view::npos;
        if (info) g_object_unref(info);
        if (!stock) return false;
    }
    return true;
}

// The marks' sheet, given to each check node's own style (a sheet put on the screen
// at the first check restyled the whole window). Its rules apply while the class is
// on: while the marks it names are the stock ones, asked again whenever the theme or
// the icon theme changes, and at scale 1. Insensitive marks keep the theme's own:
// their faded colour comes out a shade apart through the icon theme.
constexpr const char* kCheckMarksSheet =
    "checkbutton.quillory-line-item-check check:checked:not(:disabled) { -gtk-icon-source: "
    "-gtk-icontheme(\"check-symbolic\"); }\n"
    "checkbutton.quillory-line-item-check check:indeterminate:not(:disabled) { -gtk-icon-source: "
    "-gtk-icontheme(\"dash-symbolic\"); }\n";

// The checks alive now, so a change of theme reaches each.
std::set<Gtk::Widget*>& liveChecks() {
    static auto* checks = new std::set<Gtk::Widget*>();
    return *checks;
}

bool& stockMarksWanted() {
    static bool wanted = false;
    return wanted;
}

void followCheckMark(Gtk::Widget& widget) {
    auto style = widget.get_style_context();
    if (stockMarksWanted() && widget.get_scale_factor() == 1) {
        style->add_class(kSharedCheckClass);
    } else {
        style->remove_class(kSharedCheckClass);
    }
}

void followCheckMarkThemes() {
    static bool following = false;
    if (following) return;
    following = true;
    const auto refresh = [] {
        const bool wanted = stockCheckMarksResolve();
        if (wanted == stockMarksWanted()) return;
        stockMarksWanted() = wanted;
        for (Gtk::Widget* check : liveChecks()) followCheckMark(*check);
    };
    stockMarksWanted() = stockCheckMarksResolve();
    if (auto settings = Gtk::Settings::get_default()) {
        settings->property_gtk_theme_name().signal_changed().connect(refresh);
        settings->property_gtk_icon_theme_name().signal_changed().connect(refresh);
    }
}

GtkStyleProvider* checkMarksSheet() {
    static GtkCssProvider* sheet = [] {
        GtkCssProvider* parsed = gtk_css_provider_new();
        gtk_css_provider_load_from_data(parsed, kCheckMarksSheet, -1, nullptr);
        return parsed;
    }();
    return GTK_STYLE_PROVIDER(sheet);
}

void shareCheckMarks(Gtk::Widget& widget) {
    followCheckMarkThemes();
    liveChecks().insert(&widget);
    followCheckMark(widget);
    // At a larger scale the shared load draws the mark at its unscaled size: such
    // checks keep the theme's own.
    widget.property_scale_factor().signal_changed().connect([&widget] { followCheckMark(widget); });
}

void forgetCheckMarks(Gtk::Widget& widget) { liveChecks().erase(&widget); }

std::int64_t clockMicros() { return engine::Clock::current().monotonicNow().count(); }

void insertSize(Pango::AttrList& attrs, double size, unsigned start = 0, unsigned end = G_MAXUINT) {
    Pango::Attribute attr(pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)), false);
    attr.set_start_index(start);
    attr.set_end_index(end);
    attrs.insert(attr);
}

void insertColor(Pango::AttrList& attrs, Argb c) {
    auto fg = Pango::Attribute::create_attr_foreground(vondi::redOf(c) * 257, vondi::greenOf(c) * 257,
                                                        vondi::blueOf(c) * 257);
    attrs.insert(fg);
    if (vondi::alphaOf(c) < 255) {
        auto alpha = Pango::Attribute::create_attr_foreground_alpha(std::max(1, vondi::alphaOf(c) * 257));
        attrs.insert(alpha);
    }
}

}  // namespace

void prepareLineItemCheckMarks() { followCheckMarkThemes(); }

void addLineItemRowLook(Gtk::Widget& widget, const char* styleClass) {
    widget.get_style_context()->add_class(styleClass);
    const std::string_view look(styleClass);
    const char* rules = look == "quillory-line-item-chevron" ? "padding: 0; min-width: 0; min-height: 0;"
                        : look == "quillory-line-item-actions" ? "padding: 2px; min-width: 0; min-height: 0;"
                                                               : nullptr;
    if (!rules) return;
    vondi::setSharedStylesheet(widget, "line-item-row-look",
                               "button." + std::string(look) + " { " + rules + " }");
}

// ---- Checkbox ----

namespace {

// Heard as the stock check button is: a check box, checked or partly checked
// (then not enabled, as the stock one says), with a click action.
struct LineItemCheckAccessible {
    GtkWidgetAccessible parent;
};
struct LineItemCheckAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

GType line_item_check_accessible_get_type();
void line_item_check_action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(LineItemCheckAccessible, line_item_check_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, line_item_check_action_init))

void line_item_check_accessible_initialize(AtkObject* object, gpointer data) {
    ATK_OBJECT_CLASS(line_item_check_accessible_parent_class)->initialize(object, data);
    object->role = ATK_ROLE_CHECK_BOX;
}

AtkStateSet* line_item_check_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(line_item_check_accessible_parent_class)->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (!widget) return states;
    const GtkStateFlags flags = gtk_widget_get_state_flags(widget);
    if (flags & GTK_STATE_FLAG_CHECKED) atk_state_set_add_state(states, ATK_STATE_CHECKED);
    if (flags & GTK_STATE_FLAG_INCONSISTENT) {
        atk_state_set_remove_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_INDETERMINATE);
    }
    if (flags & GTK_STATE_FLAG_ACTIVE) atk_state_set_add_state(states, ATK_STATE_ARMED);
    return states;
}

void line_item_check_accessible_class_init(LineItemCheckAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->initialize = line_item_check_accessible_initialize;
    atk->ref_state_set = line_item_check_accessible_ref_state_set;
}

void line_item_check_accessible_init(LineItemCheckAccessible*) {}

gint checkActionCount(AtkAction*) { return 1; }
const gchar* checkActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* checkActionLocalizedName(AtkAction*, gint i) { return i == 0 ? "Click" : nullptr; }

gboolean checkActionDo(AtkAction* action, gint i) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (i != 0 || !widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget)) return FALSE;
    // On the next turn of the loop, as the stock button's action: the tap may rebuild the row.
    // The check is looked up then: a destroyed widget has left its accessible.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
            GtkWidget* checkWidget = gtk_accessible_get_widget(GTK_ACCESSIBLE(data));
            if (checkWidget && gtk_widget_is_sensitive(checkWidget) && gtk_widget_get_visible(checkWidget)) {
                auto* wrapper = Glib::ObjectBase::_get_current_wrapper(G_OBJECT(checkWidget));
                if (auto* check = dynamic_cast<LineItemCheckbox*>(wrapper)) check->toggle();
            }
            return G_SOURCE_REMOVE;
        },
        g_object_ref(action), g_object_unref);
    return TRUE;
}

void line_item_check_action_init(AtkActionIface* iface) {
    iface->get_n_actions = checkActionCount;
    iface->get_name = checkActionName;
    iface->get_localized_name = checkActionLocalizedName;
    iface->do_action = checkActionDo;
}

void lineItemCheckClassInit(void* gClass, void*) {
    auto* klass = static_cast<GtkWidgetClass*>(gClass);
    gtk_widget_class_set_css_name(klass, "checkbutton");
    gtk_widget_class_set_accessible_type(klass, line_item_check_accessible_get_type());
}

GtkBorder border(GtkStyleContext* style, GtkStateFlags state, void (*get)(GtkStyleContext*, GtkStateFlags, GtkBorder*)) {
    GtkBorder edges{};
    get(style, state, &edges);
    return edges;
}

int across(const GtkBorder& b) { return b.left + b.right; }
int down(const GtkBorder& b) { return b.top + b.bottom; }

}  // namespace

LineItemCheckboxClassInit::LineItemCheckboxClassInit() : Glib::ExtraClassInit(lineItemCheckClassInit) {}

LineItemCheckbox::LineItemCheckbox(const std::string& name, std::optional<bool> selectionState, bool triState,
                                   bool plainValue, std::function<void(bool)> onChanged)
    : Glib::ObjectBase("QuilloryLineItemCheck"),
      triState_(triState),
      selectionState_(selectionState),
      plainValue_(plainValue),
      onChanged_(std::move(onChanged)) {
    set_has_window(false);
    set_can_focus(true);
    set_name(name);
    set_size_request(24, 24);
    set_valign(Gtk::ALIGN_START);
    showInputs();
    shareCheckMarks(*this);
}

void LineItemCheckbox::showInputs() {
    if (triState_) {
        inconsistent_ = !selectionState_.has_value();
        active_ = selectionState_.value_or(false);
    } else {
        inconsistent_ = false;
        active_ = plainValue_;
    }
    // The states a toggle button gives its node, so the theme's marks follow them.
    int flags = 0;
    if (active_) flags |= GTK_STATE_FLAG_CHECKED;
    if (inconsistent_) flags |= GTK_STATE_FLAG_INCONSISTENT;
    GtkWidget* widget = GTK_WIDGET(gobj());
    const int gone = (GTK_STATE_FLAG_CHECKED | GTK_STATE_FLAG_INCONSISTENT) & ~flags;
    if (gone) gtk_widget_unset_state_flags(widget, static_cast<GtkStateFlags>(gone));
    if (flags) gtk_widget_set_state_flags(widget, static_cast<GtkStateFlags>(flags), FALSE);
}

void LineItemCheckbox::setInputs(std::optional<bool> selectionState, bool triState, bool plainValue,
                                 std::function<void(bool)> onChanged) {
    dropPress();
    triState_ = triState;
    selectionState_ = selectionState;
    plainValue_ = plainValue;
    onChanged_ = std::move(onChanged);
    showInputs();
}

LineItemCheckbox::~LineItemCheckbox() {
    forgetCheckMarks(*this);
    forgetSharedCheckStyles();
}

void LineItemCheckbox::toggle() {
    const bool wanted = triState_ ? lineItemTriStateTapValue(selectionState_) : !plainValue_;
    // What shows stays the host's inputs until it rebuilds with the new value.
    if (auto onChanged = onChanged_) onChanged(wanted);
}

void LineItemFramePressable::framePointerOver(bool over) {
    if (over) {
        set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false);
    } else {
        // A key held down keeps the pressed look the pointer did not give.
        unset_state_flags(keyHeld_ ? Gtk::STATE_FLAG_PRELIGHT : Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE);
    }
}

void LineItemFramePressable::dropPress() {
    if (keyHeld_) keyLetGo(false);
    unset_state_flags(Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE);
}

void LineItemFramePressable::framePressed(bool pressed) {
    if (pressed) {
        set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
    } else if (!keyHeld_) {
        unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    }
}

void LineItemFramePressable::frameTapped() {
    if (is_sensitive()) activated();
}

bool LineItemFramePressable::on_key_press_event(GdkEventKey* event) {
    // The keys that activate a button: pressed looking while held, activating when let go.
    switch (event->keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_Return:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_KP_Enter:
            if ((event->state & gtk_accelerator_get_default_mod_mask()) != 0) break;
            if (!takesActivatingKey(*event)) break;
            if (!keyHeld_ && is_sensitive()) {
                keyHeld_ = true;
                set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
                keyHoldStarted();
            }
            return true;
        default: break;
    }
    return Gtk::Widget::on_key_press_event(event);
}

bool LineItemFramePressable::on_key_release_event(GdkEventKey* event) {
    // Any key let go ends the held press, as a button's does.
    if (keyHeld_) {
        keyLetGo(true);
        return true;
    }
    return Gtk::Widget::on_key_release_event(event);
}

bool LineItemFramePressable::on_focus_out_event(GdkEventFocus* event) {
    if (keyHeld_) keyLetGo(false);
    return Gtk::Widget::on_focus_out_event(event);
}

void LineItemFramePressable::on_unmap() {
    if (keyHeld_) keyLetGo(false);
    Gtk::Widget::on_unmap();
}

void LineItemFramePressable::keyLetGo(bool activate) {
    keyHeld_ = false;
    keyHoldEnded();
    unset_state_flags(Gtk::STATE_FLAG_ACTIVE);
    // Last: activating may rebuild the row and this control with it.
    if (activate && is_sensitive()) activated();
}

bool LineItemCheckbox::takesActivatingKey(const GdkEventKey& event) const {
    // Enter is the window's default button's, when it has one, as with a check button.
    if (event.keyval == GDK_KEY_space || event.keyval == GDK_KEY_KP_Space) return true;
    GtkWidget* top = gtk_widget_get_toplevel(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    GtkWidget* fallback = GTK_IS_WINDOW(top) ? gtk_window_get_default_widget(GTK_WINDOW(top)) : nullptr;
    return !(fallback && gtk_widget_is_sensitive(fallback));
}

namespace {

// Check nodes styled alike are styled once: every check of the same style inputs draws
// through one check node. What decides a check node's style is keyed: its whole path
// (every ancestor's type, name, classes, states and siblings), the scale, and what the
// check inherits from its button (colour and font). A shared node's parent is the button
// that made it; when that button's style changes or it goes, the node goes with it and the
// next check makes its own. The sizes keep by the same keys until the settings change.
struct SharedCheck {
    GtkStyleContext* style = nullptr;
    const LineItemCheckbox* owner = nullptr;
};

// Ends the style key in a kept drawing's key, before its size and direction.
constexpr char kCheckPaintMark = '\x1e';

struct SharedChecks {
    std::unordered_map<std::string, SharedCheck> styles;
    std::unordered_map<std::string, std::pair<int, int>> sizes;
    // Each check's drawing for its style key, size and direction, in device pixels: a list drawn
    // again draws the same few looks, and the theme's drawing of a check costs far more than a copy.
    LineItemKeptDrawings<std::string> paints{64};
    bool following = false;
};

SharedChecks& sharedChecks() {
    // Never destroyed: checks may go after the program's statics.
    static SharedChecks& shared = *new SharedChecks;
    if (!shared.following) {
        shared.following = true;
        if (auto settings = Gtk::Settings::get_default()) {
            const auto forget = [] {
                sharedChecks().sizes.clear();
                sharedChecks().paints.clear();
            };
            settings->property_gtk_theme_name().signal_changed().connect(forget);
            settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(forget);
            settings->property_gtk_icon_theme_name().signal_changed().connect(forget);
            settings->property_gtk_font_name().signal_changed().connect(forget);
            settings->property_gtk_xft_dpi().signal_changed().connect(forget);
        }
    }
    return shared;
}

// The path as the theme's rules see it, in the key: each element's type, node name, classes,
// states and siblings; a widget name only at keepNameAt (see withoutOuterNames).
void appendPath(std::string& key, const GtkWidgetPath* path, int keepNameAt) {
    const int length = gtk_widget_path_length(path);
    for (int i = 0; i < length; ++i) {
        key += '\x1d';
        if (const GtkWidgetPath* siblings = gtk_widget_path_iter_get_siblings(path, i)) {
            const int index = static_cast<int>(gtk_widget_path_iter_get_sibling_index(path, i));
            key += '[' + std::to_string(index) + '{';
            appendPath(key, siblings, i == keepNameAt ? index : -1);
            key += "}]";
            continue;
        }
        key += g_type_name(gtk_widget_path_iter_get_object_type(path, i));
        if (const char* node = gtk_widget_path_iter_get_object_name(path, i)) key.append("/").append(node);
        if (i == keepNameAt) {
            if (const char* name = gtk_widget_path_iter_get_name(path, i)) key.append("#").append(name);
        }
        GSList* classes = gtk_widget_path_iter_list_classes(path, i);
        for (GSList* c = classes; c; c = c->next) key.append(".").append(static_cast<const char*>(c->data));
        g_slist_free(classes);
        key += ':' + std::to_string(static_cast<int>(gtk_widget_path_iter_get_state(path, i)));
    }
}

// The element at `from` of one path appended to another, with its type, node name, classes
// and states; its widget name only when kept.
int appendElement(GtkWidgetPath* to, const GtkWidgetPath* path, int from, bool keepName) {
    const int at = gtk_widget_path_append_type(to, gtk_widget_path_iter_get_object_type(path, from));
    if (const char* node = gtk_widget_path_iter_get_object_name(path, from)) {
        gtk_widget_path_iter_set_object_name(to, at, node);
    }
    if (keepName) {
        if (const char* name = gtk_widget_path_iter_get_name(path, from)) gtk_widget_path_iter_set_name(to, at, name);
    }
    GSList* classes = gtk_widget_path_iter_list_classes(path, from);
    for (GSList* c = classes; c; c = c->next) gtk_widget_path_iter_add_class(to, at, static_cast<const char*>(c->data));
    g_slist_free(classes);
    gtk_widget_path_iter_set_state(to, at, gtk_widget_path_iter_get_state(path, from));
    return at;
}

// A path as the theme's rules for a check see it, without the names of the widgets
// around the button: rows name theirs after their items, and no rule picks a check by
// them, so checks in different rows style alike. The button keeps its own name.
GtkWidgetPath* withoutOuterNames(const GtkWidgetPath* path, int keepNameAt) {
    GtkWidgetPath* copy = gtk_widget_path_new();
    const int length = gtk_widget_path_length(path);
    for (int i = 0; i < length; ++i) {
        const bool keepName = i == keepNameAt;
        if (const GtkWidgetPath* siblings = gtk_widget_path_iter_get_siblings(path, i)) {
            const int index = static_cast<int>(gtk_widget_path_iter_get_sibling_index(path, i));
            GtkWidgetPath* plain = withoutOuterNames(siblings, keepName ? index : -1);
            gtk_widget_path_append_with_siblings(copy, plain, static_cast<guint>(index));
            gtk_widget_path_unref(plain);
        } else {
            appendElement(copy, path, i, keepName);
        }
    }
    return copy;
}

// The check node's path: the button's, with the check as its only child, as in a check
// button without a label (the theme drops its margins then).
GtkWidgetPath* checkPathOf(GtkStyleContext* own) {
    const GtkWidgetPath* ownPath = gtk_style_context_get_path(own);
    GtkWidgetPath* path = withoutOuterNames(ownPath, gtk_widget_path_length(ownPath) - 1);
    GtkWidgetPath* siblings = gtk_widget_path_new();
    gtk_widget_path_append_type(siblings, G_TYPE_NONE);
    gtk_widget_path_iter_set_object_name(siblings, 0, "check");
    gtk_widget_path_append_with_siblings(path, siblings, 0);
    gtk_widget_path_unref(siblings);
    return path;
}

}  // namespace

void LineItemCheckbox::forgetSharedCheckStyles() {
    if (!madeShared_) return;
    madeShared_ = false;
    auto& styles = sharedChecks().styles;
    for (auto it = styles.begin(); it != styles.end();) {
        if (it->second.owner == this) {
            g_object_unref(it->second.style);
            it = styles.erase(it);
        } else {
            ++it;
        }
    }
}

void LineItemCheckbox::on_style_updated() {
    // Classes, states, the place or the theme changed: the check node is found again, and any
    // this button made for others goes (its inherited values may be new). The size known for
    // its inputs goes too: the same inputs may measure otherwise under new style sheets.
    if (!styleKey_.empty()) {
        sharedChecks().sizes.erase(styleKey_);
        const std::string prefix = styleKey_ + kCheckPaintMark;
        sharedChecks().paints.forgetIf([&prefix](const std::string& key) { return key.starts_with(prefix); });
    }
    styleKey_.clear();
    forgetSharedCheckStyles();
    Gtk::Widget::on_style_updated();
}

const std::string& LineItemCheckbox::styleKey() const {
    GtkWidget* widget = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
    GtkStyleContext* own = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(own);
    if (!styleKey_.empty() && state == keyState_) return styleKey_;
    keyState_ = state;
    std::string key = std::to_string(gtk_widget_get_scale_factor(widget)) + ':' + std::to_string(static_cast<int>(state));
    GdkRGBA* color = nullptr;
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(own, state, "color", &color, "font", &font, nullptr);
    if (color) {
        char* text = gdk_rgba_to_string(color);
        key.append("\x1f").append(text);
        g_free(text);
        gdk_rgba_free(color);
    }
    if (font) {
        char* text = pango_font_description_to_string(font);
        key.append("\x1f").append(text);
        g_free(text);
        pango_font_description_free(font);
    }
    key += '\x1f';
    // The button's path; the check under it is the same for all.
    const GtkWidgetPath* path = gtk_style_context_get_path(own);
    appendPath(key, path, gtk_widget_path_length(path) - 1);
    styleKey_ = std::move(key);
    return styleKey_;
}

GtkStyleContext* LineItemCheckbox::checkStyle() const {
    const std::string& key = styleKey();
    auto& styles = sharedChecks().styles;
    if (auto it = styles.find(key); it != styles.end()) {
        return it->second.style;
    }
    GtkWidget* widget = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
    GtkStyleContext* own = gtk_widget_get_style_context(widget);
    GtkWidgetPath* path = checkPathOf(own);
    GtkStyleContext* check = gtk_style_context_new();
    gtk_style_context_set_path(check, path);
    gtk_style_context_set_parent(check, own);
    gtk_style_context_add_provider(check, checkMarksSheet(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    gtk_style_context_set_scale(check, gtk_widget_get_scale_factor(widget));
    gtk_style_context_set_state(check, gtk_style_context_get_state(own));
    gtk_widget_path_unref(path);
    styles.emplace(key, SharedCheck{check, this});
    madeShared_ = true;
    return check;
}

void LineItemCheckbox::checkSize(int& width, int& height) const {
    GtkStyleContext* check = checkStyle();
    const GtkStateFlags state = gtk_style_context_get_state(check);
    int minWidth = 0, minHeight = 0;
    gtk_style_context_get(check, state, "min-width", &minWidth, "min-height", &minHeight, nullptr);
    const GtkBorder margin = border(check, state, gtk_style_context_get_margin);
    const GtkBorder frame = border(check, state, gtk_style_context_get_border);
    const GtkBorder padding = border(check, state, gtk_style_context_get_padding);
    width = minWidth + across(margin) + across(frame) + across(padding);
    height = minHeight + down(margin) + down(frame) + down(padding);
}

std::pair<int, int> LineItemCheckbox::measured() const {
    int width = 0, height = 0;
    checkSize(width, height);
    GtkStyleContext* own = gtk_widget_get_style_context(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    const GtkStateFlags state = gtk_style_context_get_state(own);
    int minWidth = 0, minHeight = 0;
    gtk_style_context_get(own, state, "min-width", &minWidth, "min-height", &minHeight, nullptr);
    const GtkBorder margin = border(own, state, gtk_style_context_get_margin);
    const GtkBorder frame = border(own, state, gtk_style_context_get_border);
    const GtkBorder padding = border(own, state, gtk_style_context_get_padding);
    return {across(margin) + across(frame) + across(padding) + std::max(minWidth, width),
            down(margin) + down(frame) + down(padding) + std::max(minHeight, height)};
}

std::pair<int, int> LineItemCheckbox::knownSize() const {
    auto& sizes = sharedChecks().sizes;
    const std::string& key = styleKey();
    if (auto it = sizes.find(key); it != sizes.end()) return it->second;
    const std::pair<int, int> size = measured();
    if (sizes.size() >= 256) sizes.clear();
    sizes.emplace(key, size);
    return size;
}

bool LineItemCheckbox::sharesCheckStyleWith(const LineItemCheckbox& other) const {
    return checkStyle() == other.checkStyle();
}

void LineItemCheckbox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = knownSize().first;
}

void LineItemCheckbox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = knownSize().second;
}

void LineItemCheckbox::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemCheckbox::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

// ---- Drawing of the row controls ----

namespace {

// Counts the changes of the screen's style sheets and theme. A style context of no widget hears
// of them at once; a widget only at its next frame, and it may be drawn before that.
unsigned styleSheetsGeneration() {
    static unsigned generation = 0;
    static const bool watching = [] {
        GdkScreen* screen = gdk_screen_get_default();
        if (!screen) return false;
        GtkStyleContext* watcher = gtk_style_context_new();
        GtkWidgetPath* path = gtk_widget_path_new();
        gtk_widget_path_append_type(path, GTK_TYPE_BUTTON);
        gtk_style_context_set_path(watcher, path);
        gtk_widget_path_unref(path);
        gtk_style_context_set_screen(watcher, screen);
        g_signal_connect(watcher, "changed", G_CALLBACK(+[](GtkStyleContext*, gpointer) { ++generation; }), nullptr);
        return true;
    }();
    static_cast<void>(watching);
    return generation;
}

// Whether a node's background and frame put anything on the surface, as found at a state,
// scale, size and generation of the style sheets.
struct NodeInk {
    bool known = false;
    unsigned sheets = 0;
    GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
    int scale = 0;
    double width = 0, height = 0;
    bool draws = true;
};

GQuark nodeInkQuark() {
    static const GQuark quark = g_quark_from_static_string("quillory-row-control-node-ink");
    return quark;
}

void forgetNodeInk(GtkWidget* widget, gpointer) {
    if (auto* ink = static_cast<NodeInk*>(g_object_get_qdata(G_OBJECT(widget), nodeInkQuark()))) ink->known = false;
}

// A flat button at rest draws no background and no frame, yet the toolkit walks its style to
// find that out at every paint. They are drawn once where nothing shows, and left out while
// they draw nothing; found again once the widget's style changes (classes, states, place, sheets).
bool backgroundOrFrameDraws(GtkWidget* widget, GtkStyleContext* style, double x, double y, double w, double h) {
    const GtkStateFlags state = gtk_style_context_get_state(style);
    const int scale = gtk_widget_get_scale_factor(widget);
    const unsigned sheets = styleSheetsGeneration();
    auto* ink = static_cast<NodeInk*>(g_object_get_qdata(G_OBJECT(widget), nodeInkQuark()));
    if (!ink) {
        ink = new NodeInk;
        g_object_set_qdata_full(G_OBJECT(widget), nodeInkQuark(), ink,
                                [](gpointer data) { delete static_cast<NodeInk*>(data); });
        g_signal_connect(widget, "style-updated", G_CALLBACK(forgetNodeInk), nullptr);
    }
    if (ink->known && ink->sheets == sheets && ink->state == state && ink->scale == scale && ink->width == w &&
        ink->height == h) {
        return ink->draws;
    }
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_surface_set_device_scale(recording, scale, scale);
    cairo_t* cr = cairo_create(recording);
    gtk_render_background(style, cr, x, y, w, h);
    gtk_render_frame(style, cr, x, y, w, h);
    cairo_destroy(cr);
    double inkX = 0, inkY = 0, inkWidth = 0, inkHeight = 0;
    cairo_recording_surface_ink_extents(recording, &inkX, &inkY, &inkWidth, &inkHeight);
    cairo_surface_destroy(recording);
    *ink = {true, sheets, state, scale, w, h, inkWidth > 0 && inkHeight > 0};
    return ink->draws;
}

// The theme's background and frame of the widget's own node, when they draw anything.
void renderBackgroundAndFrame(GtkWidget* widget, GtkStyleContext* style, cairo_t* cr, double x, double y, double w,
                              double h) {
    if (!backgroundOrFrameDraws(widget, style, x, y, w, h)) return;
    gtk_render_background(style, cr, x, y, w, h);
    gtk_render_frame(style, cr, x, y, w, h);
}

// The chevron's glyph, shaped once per toggle: the layout is on the widget's own context, so it
// follows the widget's font, options and resolution as one made at each paint did.
PangoLayout* chevronLayout(GtkWidget* widget) {
    static const GQuark quark = g_quark_from_static_string("quillory-chevron-layout");
    if (auto* kept = static_cast<PangoLayout*>(g_object_get_qdata(G_OBJECT(widget), quark))) return kept;
    const auto glyph = vondi::materialIconCodepoint("chevron_right");
    if (!glyph) return nullptr;
    gchar buffer[8] = {};
    const gint length = g_unichar_to_utf8(static_cast<gunichar>(*glyph), buffer);
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    pango_layout_set_text(layout, buffer, length);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, vondi::kMaterialIconsFamily);
    pango_font_description_set_absolute_size(font, kChevronGlyphSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    g_object_set_qdata_full(G_OBJECT(widget), quark, layout, g_object_unref);
    return layout;
}

}  // namespace

bool LineItemCheckbox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cairo_t* c = cr->cobj();
    const int width = get_allocated_width(), height = get_allocated_height();
    // Copied only onto whole device pixels at the widget's own scale.
    const std::optional<LineItemDevicePlace> place = lineItemDevicePlace(c);
    if (!place || place->phaseX != 0 || place->phaseY != 0 || place->scale != get_scale_factor() || width <= 0 ||
        height <= 0) {
        paintCheck(c);
    } else {
        std::string key = styleKey();
        key += kCheckPaintMark;
        key += std::to_string(width) + 'x' + std::to_string(height);
        if (get_direction() == Gtk::TEXT_DIR_RTL) key += 'r';
        const int s = static_cast<int>(place->scale);
        cairo_surface_t* look = sharedChecks().paints.drawing(key, width * s, height * s, place->scale,
                                                             [this](cairo_t* into) { paintCheck(into); });
        cairo_save(c);
        cairo_set_source_surface(c, look, 0, 0);
        cairo_paint(c);
        cairo_restore(c);
    }
    if (has_visible_focus()) {
        GtkStyleContext* own = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
        const GtkBorder margin = border(own, gtk_style_context_get_state(own), gtk_style_context_get_margin);
        gtk_render_focus(own, c, margin.left, margin.top, width - across(margin), height - down(margin));
    }
    return true;
}

void LineItemCheckbox::paintCheck(cairo_t* c) const {
    GtkWidget* widget = const_cast<GtkWidget*>(GTK_WIDGET(gobj()));
    GtkStyleContext* own = gtk_widget_get_style_context(widget);
    const GtkStateFlags state = gtk_style_context_get_state(own);
    // The button's own node: its margin box is the allocation.
    const GtkBorder margin = border(own, state, gtk_style_context_get_margin);
    const double x = margin.left, y = margin.top;
    const double w = get_allocated_width() - across(margin), h = get_allocated_height() - down(margin);
    gtk_render_background(own, c, x, y, w, h);
    gtk_render_frame(own, c, x, y, w, h);
    const GtkBorder frame = border(own, state, gtk_style_context_get_border);
    const GtkBorder padding = border(own, state, gtk_style_context_get_padding);
    const int contentX = static_cast<int>(x) + frame.left + padding.left;
    const int contentY = static_cast<int>(y) + frame.top + padding.top;
    const int contentW = static_cast<int>(w) - across(frame) - across(padding);
    const int contentH = static_cast<int>(h) - down(frame) - down(padding);
    // The check at the start of the line, centred across it, as the stock button places it.
    int checkW = 0, checkH = 0;
    checkSize(checkW, checkH);
    GtkStyleContext* check = checkStyle();
    const GtkStateFlags checkState = gtk_style_context_get_state(check);
    const int checkX = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL ? contentX + contentW - checkW : contentX;
    const int checkY = contentY + (contentH - checkH) / 2;
    const GtkBorder checkMargin = border(check, checkState, gtk_style_context_get_margin);
    const GtkBorder checkFrame = border(check, checkState, gtk_style_context_get_border);
    const GtkBorder checkPadding = border(check, checkState, gtk_style_context_get_padding);
    const double bx = checkX + checkMargin.left, by = checkY + checkMargin.top;
    const double bw = checkW - across(checkMargin), bh = checkH - down(checkMargin);
    gtk_render_background(check, c, bx, by, bw, bh);
    gtk_render_frame(check, c, bx, by, bw, bh);
    gtk_render_check(check, c, bx + checkFrame.left + checkPadding.left, by + checkFrame.top + checkPadding.top,
                     bw - across(checkFrame) - across(checkPadding), bh - down(checkFrame) - down(checkPadding));
}

// ---- Buttons ----

namespace {

// Heard as the stock button is: a push button, armed while pressed, with a click action.
struct LineItemButtonAccessible {
    GtkWidgetAccessible parent;
};
struct LineItemButtonAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

GType line_item_button_accessible_get_type();
void line_item_button_action_init(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(LineItemButtonAccessible, line_item_button_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, line_item_button_action_init))

void line_item_button_accessible_initialize(AtkObject* object, gpointer data) {
    ATK_OBJECT_CLASS(line_item_button_accessible_parent_class)->initialize(object, data);
    object->role = ATK_ROLE_PUSH_BUTTON;
}

AtkStateSet* line_item_button_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(line_item_button_accessible_parent_class)->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (widget && (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_ACTIVE)) {
        atk_state_set_add_state(states, ATK_STATE_ARMED);
    }
    return states;
}

void line_item_button_accessible_class_init(LineItemButtonAccessibleClass* klass) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->initialize = line_item_button_accessible_initialize;
    atk->ref_state_set = line_item_button_accessible_ref_state_set;
}

void line_item_button_accessible_init(LineItemButtonAccessible*) {}

gint buttonActionCount(AtkAction*) { return 1; }
const gchar* buttonActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* buttonActionLocalizedName(AtkAction*, gint i) { return i == 0 ? "Click" : nullptr; }

gboolean buttonActionDo(AtkAction* action, gint i) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (i != 0 || !widget || !gtk_widget_is_sensitive(widget) || !gtk_widget_get_visible(widget)) return FALSE;
    // At once, as the stock button's action clicks.
    auto* button = dynamic_cast<LineItemFrameButton*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
    if (!button) return FALSE;
    button->click();
    return TRUE;
}

void line_item_button_action_init(AtkActionIface* iface) {
    iface->get_n_actions = buttonActionCount;
    iface->get_name = buttonActionName;
    iface->get_localized_name = buttonActionLocalizedName;
    iface->do_action = buttonActionDo;
}

void lineItemButtonClassInit(void* gClass, void*) {
    auto* klass = static_cast<GtkWidgetClass*>(gClass);
    gtk_widget_class_set_css_name(klass, "button");
    gtk_widget_class_set_accessible_type(klass, line_item_button_accessible_get_type());
}

}  // namespace

LineItemFrameButtonClassInit::LineItemFrameButtonClassInit() : Glib::ExtraClassInit(lineItemButtonClassInit) {}

LineItemFrameButton::LineItemFrameButton(const char* styleClass, int glyphSize) : glyphSize_(glyphSize) {
    set_has_window(false);
    set_can_focus(true);
    set_focus_on_click(false);
    set_valign(Gtk::ALIGN_START);
    // A button without relief is a flat one to the theme.
    get_style_context()->add_class("flat");
    addLineItemRowLook(*this, styleClass);
}

LineItemFrameButton::~LineItemFrameButton() { keyTimeout_.disconnect(); }

void LineItemFrameButton::click() {
    if (is_sensitive()) clicked();
}

void LineItemFrameButton::keyHoldStarted() {
    // Held this long, a button's activation clicks without waiting for the key to go up.
    keyTimeout_ = Glib::signal_timeout().connect(
        [this] {
            keyLetGo(true);
            return false;
        },
        kActivateMilliseconds);
}

void LineItemFrameButton::keyHoldEnded() { keyTimeout_.disconnect(); }

namespace {

struct ButtonEdges {
    GtkBorder margin, frame, padding;
};

ButtonEdges buttonEdges(GtkStyleContext* style) {
    const GtkStateFlags state = gtk_style_context_get_state(style);
    return {border(style, state, gtk_style_context_get_margin), border(style, state, gtk_style_context_get_border),
            border(style, state, gtk_style_context_get_padding)};
}

}  // namespace

// The content box holds the sheet's least content size, or the glyph where it is larger, as
// the button holding the glyph as its child measured.
void LineItemFrameButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    GtkStyleContext* style = gtk_widget_get_style_context(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    const ButtonEdges edges = buttonEdges(style);
    int least = 0;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "min-width", &least, nullptr);
    minimum = natural = across(edges.margin) + across(edges.frame) + across(edges.padding) + std::max(least, glyphSize_);
}

void LineItemFrameButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    GtkStyleContext* style = gtk_widget_get_style_context(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    const ButtonEdges edges = buttonEdges(style);
    int least = 0;
    gtk_style_context_get(style, gtk_style_context_get_state(style), "min-height", &least, nullptr);
    minimum = natural = down(edges.margin) + down(edges.frame) + down(edges.padding) + std::max(least, glyphSize_);
}

void LineItemFrameButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void LineItemFrameButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

bool LineItemFrameButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
    cairo_t* c = cr->cobj();
    const ButtonEdges edges = buttonEdges(style);
    // The border box: the allocation inside the node's margin.
    const int x = edges.margin.left, y = edges.margin.top;
    const int w = get_allocated_width() - across(edges.margin), h = get_allocated_height() - down(edges.margin);
    renderBackgroundAndFrame(GTK_WIDGET(gobj()), style, c, x, y, w, h);
    if (has_visible_focus()) gtk_render_focus(style, c, x, y, w, h);
    // Over the ring, as the glyphs were painted on the button.
    cr->save();
    paintGlyph(cr, x + edges.frame.left + edges.padding.left, y + edges.frame.top + edges.padding.top,
               w - across(edges.frame) - across(edges.padding), h - down(edges.frame) - down(edges.padding));
    cr->restore();
    return true;
}

// ---- Chevron toggle ----

LineItemChevronToggle::LineItemChevronToggle(const std::string& name, bool expanded, Argb color,
                                             std::string expandedTooltip, std::string collapsedTooltip,
                                             std::function<void()> onToggle)
    : Glib::ObjectBase("QuilloryLineItemChevron"),
      LineItemFrameButton("quillory-line-item-chevron", kChevronGlyphSize),
      expanded_(expanded),
      color_(color),
      expandedTooltip_(std::move(expandedTooltip)),
      collapsedTooltip_(std::move(collapsedTooltip)),
      onToggle_(std::move(onToggle)),
      turns_(expanded ? 0.25 : 0) {
    set_name(name);
    set_size_request(26, 26);
    set_tooltip_text(expanded_ ? expandedTooltip_ : collapsedTooltip_);
}

LineItemChevronToggle::~LineItemChevronToggle() {
    // Destroyed with its GTK widget, the tick went with it.
    if (tickId_ && gobj()) remove_tick_callback(tickId_);
}

void LineItemChevronToggle::clicked() {
    // A copy: the toggle may rebuild the row and this button with it.
    if (auto onToggle = onToggle_) onToggle();
}

void LineItemChevronToggle::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    set_tooltip_text(expanded_ ? expandedTooltip_ : collapsedTooltip_);
    if (!get_mapped()) {
        turns_ = expanded_ ? 0.25 : 0;
        queue_draw();
        return;
    }
    fromTurns_ = turns_;
    startedUs_ = clockMicros();
    if (!tickId_) tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
}

void LineItemChevronToggle::setInputs(bool expanded, Argb color, std::string expandedTooltip,
                                      std::string collapsedTooltip, std::function<void()> onToggle) {
    dropPress();
    if (tickId_) remove_tick_callback(std::exchange(tickId_, 0));
    const double turns = expanded ? 0.25 : 0;
    const bool repaint = turns != turns_ || color != color_;
    expanded_ = expanded;
    color_ = color;
    expandedTooltip_ = std::move(expandedTooltip);
    collapsedTooltip_ = std::move(collapsedTooltip);
    onToggle_ = std::move(onToggle);
    turns_ = fromTurns_ = turns;
    const std::string& tooltip = expanded_ ? expandedTooltip_ : collapsedTooltip_;
    if (get_tooltip_text() != tooltip) set_tooltip_text(tooltip);
    if (repaint) queue_draw();
}

bool LineItemChevronToggle::tick() {
    const double target = expanded_ ? 0.25 : 0;
    const double progress = std::clamp((clockMicros() - startedUs_) / kTurnMicroseconds, 0.0, 1.0);
    const double eased = progress < 0.5 ? 2 * progress * progress : 1 - std::pow(-2 * progress + 2, 2) / 2;
    turns_ = fromTurns_ + (target - fromTurns_) * eased;
    queue_draw();
    if (progress < 1) return true;
    turns_ = target;
    tickId_ = 0;
    return false;
}

void LineItemChevronToggle::paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, int left, int top, int width,
                                       int height) {
    PangoLayout* layout = chevronLayout(GTK_WIDGET(gobj()));
    if (!layout) return;
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cr->translate(left + width / 2.0, top + height / 2.0);
    cr->rotate(turns_ * 2 * M_PI);
    cr->move_to(-textWidth / 2.0, -textHeight / 2.0);
    cr->set_source_rgba(vondi::redOf(color_) / 255.0, vondi::greenOf(color_) / 255.0, vondi::blueOf(color_) / 255.0,
                        vondi::alphaOf(color_) / 255.0);
    pango_cairo_show_layout(cr->cobj(), layout);
}

// ---- Action menu ----

LineItemActionMenu::LineItemActionMenu(const AppThemeData& theme, std::vector<LineItemMenuEntry> entries,
                                       std::function<void(const std::string&)> choose)
    : Glib::ObjectBase("QuilloryLineItemActions"),
      LineItemFrameButton("quillory-line-item-actions", kMenuGlyphSize),
      primary_(theme.colorScheme.primary),
      error_(theme.colorScheme.error),
      ink_(theme.colorScheme.onSurface),
      entries_(std::move(entries)),
      choose_(std::move(choose)) {
    set_name("line_item_actions");
    set_tooltip_text("Line item actions");
}

void LineItemActionMenu::clicked() { open(); }

void LineItemActionMenu::paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, int left, int top, int width,
                                    int height) {
    static const vondi::IconGlyph dots{vondi::kMaterialIconsFamily, "more_vert", "MaterialIcons",
                                       vondi::materialIconCodepoint("more_vert"), kMenuGlyphSize, "material-icon"};
    // As a stylesheet colour comes out: each channel a byte.
    const Argb ink = vondi::withOpacity(ink_, 0.6);
    cr->translate(left, top);
    cr->set_source_rgba(vondi::redOf(ink) / 255.0, vondi::greenOf(ink) / 255.0, vondi::blueOf(ink) / 255.0,
                        vondi::alphaOf(ink) / 255.0);
    vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(), dots, width, height);
}

LineItemActionMenu::~LineItemActionMenu() { popover_.cancel(); }

bool LineItemActionMenu::isOpen() const { return *open_; }

void LineItemActionMenu::setEntries(const AppThemeData& theme, std::vector<LineItemMenuEntry> entries,
                                    std::function<void(const std::string&)> choose) {
    dropPress();
    if (*open_) {
        // The open menu was the item's before: it closes, and what it held stays with it.
        *open_ = false;
        popover_.cancel();
    }
    open_ = std::make_shared<bool>(false);
    const bool repaint = ink_ != theme.colorScheme.onSurface;
    primary_ = theme.colorScheme.primary;
    error_ = theme.colorScheme.error;
    ink_ = theme.colorScheme.onSurface;
    entries_ = std::move(entries);
    choose_ = std::move(choose);
    if (repaint) queue_draw();
}

void LineItemActionMenu::open() {
    if (*open_) return;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("line_item_actions_menu");
    auto open = open_;
    for (const LineItemMenuEntry& entry : entries_) {
        const Argb color = entry.destructive ? error_ : primary_;
        auto* row = Gtk::manage(new Gtk::Button());
        row->set_name("line_item_menu_" + entry.value);
        row->set_relief(Gtk::RELIEF_NONE);
        row->set_size_request(160, 36);
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        box->pack_start(*lineItemIcon(entry.icon, 14, color), false, false);
        box->pack_start(*lineItemTextLabel("line_item_menu_label_" + entry.value, entry.label, 14, 400,
                                           entry.destructive ? error_ : ink_),
                        false, false);
        row->add(*box);
        row->show_all();
        // Only copies go to the loop: the row, the menu and the card may all be gone by then.
        row->signal_clicked().connect([this, value = entry.value, open] {
            auto choose = choose_;
            *open = false;
            popover_.cancel();
            Glib::signal_idle().connect_once([choose, value] {
                if (choose) choose(value);
            });
        });
        column->pack_start(*row, false, false);
    }
    column->show();
    *open_ = true;
    popover_ = engine::ui::showPopover(*this, *column);
    if (auto* popover = dynamic_cast<Gtk::Popover*>(column->get_parent())) {
        popover->set_name("line_item_actions_popover");
        popover->set_position(Gtk::POS_BOTTOM);
        popover->signal_closed().connect([open] { *open = false; });
    }
}

namespace {

std::vector<LineItemMenuEntry> rowMenuEntries(const LineItemRowActions& actions) {
    return lineItemMenuEntries(static_cast<bool>(actions.onEdit), static_cast<bool>(actions.onCreateChild),
                               static_cast<bool>(actions.onDelete));
}

std::function<void(const std::string&)> rowMenuChoice(LineItemRowActions actions) {
    return [actions = std::move(actions)](const std::string& value) {
        if (value == "edit" && actions.onEdit) actions.onEdit(actions.item);
        if (value == "create_child" && actions.onCreateChild) actions.onCreateChild(actions.item);
        if (value == "details" && actions.onShowDetails) actions.onShowDetails();
        if (value == "delete" && actions.onDelete) actions.onDelete(actions.item);
    };
}

}  // namespace

LineItemActionMenu* lineItemRowMenu(const AppThemeData& theme, LineItemRowActions actions) {
    auto entries = rowMenuEntries(actions);
    return Gtk::manage(new LineItemActionMenu(theme, std::move(entries), rowMenuChoice(std::move(actions))));
}

void lineItemUpdateRowMenu(LineItemActionMenu& menu, const AppThemeData& theme, LineItemRowActions actions) {
    auto entries = rowMenuEntries(actions);
    menu.setEntries(theme, std::move(entries), rowMenuChoice(std::move(actions)));
}

// ---- Texts and chips ----

namespace {

// A wrapping label's width does not depend on the height it is offered, yet
// the toolkit measures it again for each height a horizontal box allocates
// it, laying its text out at no width and at full width every time. Such a
// label answers with its one width measure, which the toolkit keeps until the
// label changes.
class WrappingTextLabel : public Gtk::Label {
protected:
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        int requestWidth = -1, requestHeight = -1;
        get_size_request(requestWidth, requestHeight);
        // The kept measure includes margins and a requested width: only without them is it the label's own.
        if (requestWidth <= 0 && get_margin_start() == 0 && get_margin_end() == 0 && get_angle() == 0) {
            gtk_widget_get_preferred_width(const_cast<GtkWidget*>(GTK_WIDGET(gobj())), &minimum, &natural);
            return;
        }
        Gtk::Label::get_preferred_width_for_height_vfunc(height, minimum, natural);
    }
};

Pango::AttrList textLabelAttributes(double size, int weight, Argb color) {
    Pango::AttrList attrs;
    insertSize(attrs, size);
    auto weightAttr = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
    attrs.insert(weightAttr);
    insertColor(attrs, color);
    return attrs;
}

// The cost's text and the attributes of its runs.
std::pair<std::string, Pango::AttrList> costLabelText(const Gtk::Widget& context, double cost, double size,
                                                      Argb color) {
    const CostText text = LineItemsComponents::costText(context, CostTextStyle{size}, cost);
    std::string whole;
    Pango::AttrList attrs;
    insertSize(attrs, size);
    auto bold = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    attrs.insert(bold);
    insertColor(attrs, color);
    for (const CostTextSpan& span : text.spans) {
        const auto start = static_cast<unsigned>(whole.size());
        whole += span.text;
        if (span.fontSize) insertSize(attrs, *span.fontSize, start, static_cast<unsigned>(whole.size()));
    }
    return {std::move(whole), std::move(attrs)};
}

// Text and attributes set only where they differ: a label given its own again keeps its layout and measure.
void showLabelText(Gtk::Label& label, const std::string& name, const std::string& text, Pango::AttrList& attrs) {
    const char* key = engine::ui::testKeyOf(label);
    if (!key || name != key) engine::ui::setTestKey(label, name);
    label.set_use_markup(false);
    if (label.get_label() != text) label.set_text(text);
    PangoAttrList* now = gtk_label_get_attributes(label.gobj());
    if (!now || !pango_attr_list_equal(now, attrs.gobj())) label.set_attributes(attrs);
}

void shapeTextLabel(Gtk::Label& label, int lines) {
    label.set_xalign(0);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    if (lines > 1) {
        label.set_line_wrap(true);
        label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label.set_lines(lines);
    } else {
        label.set_single_line_mode(true);
    }
}

}  // namespace

Gtk::Label* lineItemTextLabel(const std::string& name, const std::string& text, double size, int weight, Argb color,
                              int lines) {
    auto* label = Gtk::manage(lines > 1 ? new WrappingTextLabel() : new Gtk::Label());
    engine::ui::setTestKey(*label, name);
    label->set_use_markup(false);
    label->set_text(text);
    shapeTextLabel(*label, lines);
    Pango::AttrList attrs = textLabelAttributes(size, weight, color);
    label->set_attributes(attrs);
    return label;
}

void lineItemUpdateTextLabel(Gtk::Label& label, const std::string& name, const std::string& text, double size,
                             int weight, Argb color, int lines) {
    Pango::AttrList attrs = textLabelAttributes(size, weight, color);
    showLabelText(label, name, text, attrs);
    shapeTextLabel(label, lines);
}

Gtk::Label* lineItemCostLabel(const Gtk::Widget& context, const std::string& name, double cost, double size,
                              Argb color, bool ellipsize) {
    auto [whole, attrs] = costLabelText(context, cost, size, color);
    auto* label = Gtk::manage(new Gtk::Label());
    engine::ui::setTestKey(*label, name);
    label->set_use_markup(false);
    label->set_text(whole);
    label->set_attributes(attrs);
    label->set_single_line_mode(true);
    label->set_xalign(0);
    label->set_valign(Gtk::ALIGN_CENTER);
    if (ellipsize) label->set_ellipsize(Pango::ELLIPSIZE_END);
    return label;
}

void lineItemUpdateCostLabel(Gtk::Label& label, const Gtk::Widget& context, const std::string& name, double cost,
                             double size, Argb color, bool ellipsize) {
    auto [whole, attrs] = costLabelText(context, cost, size, color);
    showLabelText(label, name, whole, attrs);
    label.set_single_line_mode(true);
    label.set_xalign(0);
    label.set_valign(Gtk::ALIGN_CENTER);
    label.set_ellipsize(ellipsize ? Pango::ELLIPSIZE_END : Pango::ELLIPSIZE_NONE);
}

LineItemPillEntry lineItemChipEntry(const std::string& name, const std::string& text, Argb textColor, Argb fill) {
    PillSpec pill;
    pill.fill = fill;
    pill.border = vondi::withOpacity(textColor, 0.4);
    pill.radius = 8;
    pill.runs = {{text, textColor, 600, 11}};
    return {std::move(pill), name, {}, text};
}

LineItemPill* lineItemChip(const std::string& name, const std::string& text, Argb textColor, Argb fill) {
    LineItemPillEntry entry = lineItemChipEntry(name, text, textColor, fill);
    auto* chip = Gtk::manage(new LineItemPill(std::move(entry.look), {}));
    engine::ui::setTestKey(*chip, name);
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->setAccessible(entry.accessible);
    return chip;
}

Gtk::Widget* lineItemChipLine(std::vector<LineItemPillEntry> chips, int spacing) {
    if (chips.empty()) return nullptr;
    LineItemPillStrip* line = LineItemPillStrip::line(std::move(chips), spacing);
    engine::ui::setTestKey(*line, "line_item_chip_line");
    return line;
}

Gtk::Widget* lineItemNameAsTestKey(Gtk::Widget* widget) {
    if (!widget) return nullptr;
    engine::ui::setTestKey(*widget, widget->get_name());
    gtk_widget_set_name(GTK_WIDGET(widget->gobj()), nullptr);
    return widget;
}

Gtk::Widget* lineItemStatusSpinner(const AppThemeData& theme, vondi::ProcessingStatus status) {
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("line_item_status_spinner");
    spinner->set_size_request(16, 16);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_tooltip_text(std::string(processingStatusLabel(status)));
    vondi::setSharedStylesheet(*spinner, "line_item_status_spinner",
                            "spinner { color: " + vondi::cssColor(theme.colorScheme.primary) + "; }");
    spinner->start();
    return spinner;
}

bool lineItemLinkLaunchable(const std::string& href) {
    const std::string lower = vondi::lowerAscii(vondi::trimWhitespace(href));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

Gtk::Widget* lineItemDescriptionBody(const AppThemeData& theme, const std::string& markdown) {
    const vondi::ColorScheme& scheme = theme.colorScheme;
    AppMarkdownBodyArgs args;
    args.data = markdown;
    MarkdownStyleSheet& sheet = args.styleSheet;
    sheet.p.fontSize = 12;
    sheet.p.color = vondi::withOpacity(scheme.onSurface, 0.75);
    sheet.strong.fontWeight = 600;
    sheet.strong.color = scheme.primary;
    sheet.em.color = scheme.tertiary;
    sheet.code.fontSize = 11;
    sheet.code.fontFamily = "monospace";
    sheet.a.color = scheme.primary;
    sheet.linkUnderline = scheme.primary;
    sheet.listBullet.color = sheet.p.color;
    sheet.blockSpacing = 4;
    args.onTapLink = [](const std::string&, const std::string& href, const std::string&) {
        if (lineItemLinkLaunchable(href)) engine::unawaited(url_launcher::launchUrl(href));
    };
    Gtk::Widget* body = makeAppMarkdownBody(std::move(args));
    body->set_name("line_item_card_description");
    return body;
}

Gtk::Box* lineItemRowBox(const char* name, Gtk::Orientation orientation, int spacing) {
    auto* box = Gtk::manage(new Gtk::Box(orientation, spacing));
    box->set_name(name);
    return box;
}

vondi::DocTagWrap* lineItemChipWrap(const char* name, Gtk::Align align) {
    auto* wrapping = Gtk::manage(new vondi::DocTagWrap(8, 6, align));
    wrapping->set_name(name);
    return wrapping;
}

void lineItemPack(Gtk::Box& box, Gtk::Widget* widget, bool expand) {
    if (widget) box.pack_start(*widget, expand, expand);
}

void lineItemPack(vondi::DocTagWrap& wrapping, Gtk::Widget* widget) {
    if (widget) wrapping.append(*widget);
}

}  // namespace quillory
