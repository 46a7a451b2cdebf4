#include "app/screens/assessments/widgets/assessment_todo_banner.h"

#include "app/screens/assessments/widgets/todo_list_parts.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/todo_pages.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

Gtk::Label* bannerLabel(const std::string& text, const std::string& name) {
    auto* label = vondi::plainLabel(text, name);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_single_line_mode(true);
    return label;
}

}  // namespace

std::string todoBannerTitle(std::int64_t open) {
    return std::to_string(open) + " assessment " + (open == 1 ? "todo needs" : "todos need") + " attention";
}

AssessmentTodoBanner::AssessmentTodoBanner(engine::Ref ref, AssessmentTodoBannerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("AssessmentTodoBanner");
}

AssessmentTodoBanner::~AssessmentTodoBanner() = default;

void AssessmentTodoBanner::onMount() {
    // One integer: the strip is drawn again only when the open count changes.
    // While a load runs or after it failed the value from before counts.
    listen(assessmentTodosProvider(inputs_.assessmentId).select([](const engine::AsyncValue<AssessmentTodosState>& value) {
        const AssessmentTodosState* state = value.valueOrNull();
        return state ? state->remainingTotal : std::int64_t{0};
    }),
           [this](std::int64_t open) { draw(open); }, {.fireImmediately = true});
}

void AssessmentTodoBanner::draw(std::int64_t open) {
    ++redraws_;
    for (Gtk::Widget* child : get_children()) gtk_widget_destroy(child->gobj());
    // Empty, the box takes no space; it stays shown, so it mounts and listens.
    if (open <= 0) return;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // The tertiary accent; the scheme always carries one.
    const vondi::Argb accent = scheme.tertiary;
    auto* strip = Gtk::make_managed<Gtk::Button>();
    strip->set_name("todo_banner");
    strip->set_relief(Gtk::RELIEF_NONE);
    vondi::setOwnStylesheet(
        *strip, "todo-banner",
        "* { border-radius: 0; border-width: 0 0 1px 0; border-style: solid; border-color: " +
            vondi::cssColor(accent) + "; background-image: none; background-color: " +
            vondi::cssColor(vondi::withOpacity(accent, 0.06)) + "; padding: 10px 16px; }");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);

    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    tile->set_size_request(32, 32);
    tile->set_valign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*tile, "todo-banner-tile",
                            "* { border-radius: 8px; background-color: " +
                                vondi::cssColor(vondi::withOpacity(accent, 0.16)) + "; }");
    auto* glyph = todoTypeGlyph(todoTypeIcon(TodoType::task), 18);
    vondi::setDocInk(*glyph, accent);
    glyph->set_halign(Gtk::ALIGN_CENTER);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    tile->set_center_widget(*glyph);
    row->pack_start(*tile, false, false);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->set_valign(Gtk::ALIGN_CENTER);
    auto* title = bannerLabel(todoBannerTitle(open), "todo_banner_title");
    Pango::AttrList bold;
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    bold.insert(weight);
    // In the text colour, not the button's.
    const vondi::Argb ink = scheme.onSurface;
    auto inkColour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(((ink >> 16) & 0xFF) * 257),
                                                              static_cast<guint16>(((ink >> 8) & 0xFF) * 257),
                                                              static_cast<guint16>((ink & 0xFF) * 257));
    bold.insert(inkColour);
    title->set_attributes(bold);
    texts->pack_start(*title, false, false);
    auto* hint = bannerLabel("Review the reason and recommended next steps", "todo_banner_hint");
    hint->get_style_context()->add_class("dim-label");
    Pango::AttrList small;
    auto scale = Pango::Attribute::create_attr_scale(0.85);
    small.insert(scale);
    hint->set_attributes(small);
    texts->pack_start(*hint, false, false);
    row->pack_start(*texts, true, true);

    auto* action = bannerLabel("Open", "todo_banner_open");
    Pango::AttrList accentBold;
    auto actionWeight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
    accentBold.insert(actionWeight);
    auto colour = Pango::Attribute::create_attr_foreground(static_cast<guint16>(((accent >> 16) & 0xFF) * 257),
                                                           static_cast<guint16>(((accent >> 8) & 0xFF) * 257),
                                                           static_cast<guint16>((accent & 0xFF) * 257));
    accentBold.insert(colour);
    action->set_attributes(accentBold);
    action->set_ellipsize(Pango::ELLIPSIZE_NONE);
    row->pack_start(*action, false, false);
    auto* forward = todoIcon("chevron_right", 18);
    vondi::setDocInk(*forward, accent);
    row->pack_start(*forward, false, false);

    strip->add(*row);
    strip->signal_clicked().connect([this] {
        if (inputs_.onOpen) inputs_.onOpen();
    });
    pack_start(*strip, false, false);
    strip->show_all();
}

}  // namespace quillory
