#include "app/screens/inspections/inspection_status_bar.h"

#include "app/services/providers/inspection_provider.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/time_of_day.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

InspectionStatusKind inspectionStatusKind(const InspectionSession& session) {
    if (session.conflict) return InspectionStatusKind::conflict;
    if (session.undo) return InspectionStatusKind::undo;
    if (session.notice) return InspectionStatusKind::notice;
    if (session.offlineSince) return InspectionStatusKind::offline;
    return InspectionStatusKind::none;
}

std::string inspectionOfflineText(const vondi::DateTime& since) {
    return "Offline. Showing this site visit as of " + vondi::localTimeOfDay(since.millisecondsSinceEpoch()) +
           "; what you capture is kept on this device.";
}

InspectionStatusBar::InspectionStatusBar(engine::Ref ref, InspectionTarget target)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), target_(std::move(target)) {
    set_name("inspection_status_bar");
    strip_ = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 0);
    strip_->set_margin_start(12);
    strip_->set_margin_end(12);
    strip_->set_margin_bottom(8);
    row_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row_->set_border_width(8);
    strip_->pack_start(*row_, true, true);
    pack_start(*strip_, false, false);
    follow_ = std::make_unique<vondi::DocThemeFollow>(*strip_, [this](const vondi::AppThemeData& theme) {
        strip_->setLook({.fill = theme.colorScheme.inverseSurface, .radius = vondi::AppShape::sm});
    });
    set_no_show_all(true);
    strip_->show_all();
}

InspectionStatusBar::~InspectionStatusBar() = default;

std::shared_ptr<InspectionController> InspectionStatusBar::controller() const {
    return read(inspectionProvider(target_).notifier());
}

void InspectionStatusBar::onMount() {
    listen(inspectionProvider(target_), [this](const InspectionSession& session) { show(session); },
           {.fireImmediately = true});
}

void InspectionStatusBar::addText(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name("inspection_status_text");
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD);
    label->set_max_width_chars(1);
    row_->pack_start(*label, true, true);
    const auto& theme = vondi::appThemeOf(*this);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onInverseSurface);
}

void InspectionStatusBar::addButton(const std::string& name, const std::string& label, bool enabled,
                                    std::function<void()> onClick) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_sensitive(enabled);
    if (auto* text = dynamic_cast<Gtk::Label*>(button->get_child())) {
        const auto& theme = vondi::appThemeOf(*this);
        vondi::setLabelTextStyle(*text, theme.textTheme.labelLarge, theme.colorScheme.inversePrimary);
    }
    button->signal_clicked().connect(std::move(onClick));
    row_->pack_start(*button, false, false);
}

void InspectionStatusBar::show(const InspectionSession& session) {
    for (Gtk::Widget* child : row_->get_children()) delete child;
    const InspectionStatusKind kind = inspectionStatusKind(session);
    const bool busy = session.busy;
    auto weak = std::weak_ptr<InspectionController>(controller());
    switch (kind) {
        case InspectionStatusKind::none: break;
        case InspectionStatusKind::conflict: {
            addText(session.conflict->message);
            addButton("inspection_status_reapply", "Reapply my edit", !busy, [weak] {
                auto c = weak.lock();
                if (!c || !c->state().conflict) return;
                // The reapply runs its own write; a copy, as it clears the conflict it lives in.
                InspectionAction reapply = c->state().conflict->reapply;
                if (reapply) engine::unawaited(reapply());
            });
            addButton("inspection_status_dismiss", "Dismiss", true, [weak] {
                if (auto c = weak.lock()) c->dismissConflict();
            });
            break;
        }
        case InspectionStatusKind::undo: {
            addText(session.undo->label);
            addButton("inspection_status_undo", "Undo", !busy, [weak] {
                if (auto c = weak.lock()) engine::unawaited(c->runUndo());
            });
            if (session.undo->savedSectionId) {
                addButton("inspection_status_drop", "Don't keep", !busy, [weak] {
                    if (auto c = weak.lock()) engine::unawaited(c->perform([c] { return c->dropSavedSection(); }));
                });
            }
            break;
        }
        case InspectionStatusKind::notice: {
            addText(*session.notice);
            auto* close = Gtk::make_managed<Gtk::Button>();
            close->set_name("inspection_status_close");
            close->set_relief(Gtk::RELIEF_NONE);
            close->set_tooltip_text("Dismiss");
            close->set_valign(Gtk::ALIGN_CENTER);
            auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon("close", 18)));
            vondi::setDocInk(*glyph, vondi::appThemeOf(*this).colorScheme.onInverseSurface);
            close->add(*glyph);
            close->signal_clicked().connect([weak] {
                if (auto c = weak.lock()) c->dismissNotice();
            });
            row_->pack_start(*close, false, false);
            break;
        }
        case InspectionStatusKind::offline: addText(inspectionOfflineText(*session.offlineSince)); break;
    }
    row_->show_all();
    set_visible(kind != InspectionStatusKind::none);
    if (kind != InspectionStatusKind::none) strip_->show();
}

}  // namespace quillory
