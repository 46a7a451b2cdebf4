/*
 * Lists a site visit's waiting uploads in a bottom sheet and lets the user retry or discard each
 * one. On mount the sheet listens to two providers: one tells whether the queues have been listed,
 * the other gives the rows. Both lead to show(), which stores the rows and hands the list their
 * keys; the list then builds or updates widgets by index from the stored rows. Buttons in a row
 * call back into the sheet, whose retry and discard run on scopes of their own. A discarded id
 * stays in a shared set until the discard is undone or carried out.
 */
#include "app/screens/inspections/uploads/inspection_uploads_sheet.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/inspections/inspection_drawn_text.h"
#include "app/screens/inspections/uploads/inspection_waiting_uploads.h"
#include "app/screens/inspections/uploads/upload_photo_preview.h"
#include "app/screens/inspections/uploads/upload_row_actions.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/pending_captures_provider.h"
#include "engine/state/scopes.h"
#include "engine/ui/bottom_sheet.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

namespace {

// Keys of the first row. They differ so that the list sees another row when the queue empties,
// because the updater leaves index 0 alone.
constexpr const char* kIntroKey = "intro";
constexpr const char* kEmptyKey = "empty";
constexpr int kLeadingSide = 48;

// The prefix keeps upload ids apart from the two fixed keys: an id of "intro" becomes
// "upload:intro".
std::string rowKey(const std::string& id) { return "upload:" + id; }

Gtk::Label* sheetLabel(const std::string& text, const std::string& name, int lines) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // The line limit works together with wrapping and ellipsizing: text beyond it ends in an
    // ellipsis.
    label->set_lines(lines);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps a long text from asking for its full width; the label takes the width it is given and
    // wraps there.
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

// Marks an upload as being discarded, or takes the mark off. The state is replaced by a changed
// copy, not edited in place; setting or clearing a mark twice does no harm.
void setSet(const engine::Ref& ref, const std::string& id, bool discarding) {
    ref.read(inspectionDiscardingUploadsProvider.notifier())->update([&](const std::set<std::string>& ids) {
        std::set<std::string> next = ids;
        if (discarding) {
            next.insert(id);
        } else {
            next.erase(id);
        }
        return next;
    });
}

// Taking the mark off is all an undo needs, since nothing is deleted before the commit. The
// parameters are taken by value because the coroutine keeps its own copies.
engine::Future<void> undoDiscard(std::shared_ptr<engine::ListenerScope> scope, std::string id) {
    setSet(scope->ref(), id, false);
    co_return;
}

engine::Future<void> commitDiscard(std::shared_ptr<engine::ListenerScope> scope, QueuedUpload row) {
    std::exception_ptr failure;
    try {
        // The temporary actions object lives until the end of this whole expression, so it is
        // still there when the awaited discard finishes.
        co_await QueuedUploadActions(scope->ref()).discard(row);
    } catch (...) {
        // Kept for later instead of handled here, so the mark is cleared on both paths before the
        // error goes on to the caller.
        failure = std::current_exception();
    }
    // Done or failed, the offer is over: a failed upload shows again.
    setSet(scope->ref(), row.id, false);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// One waiting upload: its preview or icon, title and why it waits, then its actions.
class UploadRowView : public engine::ui::View<Gtk::Box> {
public:
    UploadRowView(engine::Ref ref, InspectionUploadsSheet& sheet, QueuedUpload row)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 6), sheet_(sheet) {
        set_border_width(12);
        setRow(std::move(row));
    }

    // Takes a newer state of the upload. An equal row changes nothing; one that needs the same
    // widgets gets new texts only; any other is built again. If an upload can now be saved as a
    // record, for example, a third button is needed, so the row is rebuilt.
    void setRow(QueuedUpload row) {
        if (shown_ && row == row_) return;
        // A new attempt or error changes only the texts: the row and its buttons stay (and keep focus).
        const bool sameShape = shown_ && row.id == row_.id && row.kind == row_.kind && row.photoPath == row_.photoPath &&
                               canSaveAsRecord(row) == canSaveAsRecord(row_);
        // The comparison above needs the old row, so it is replaced only now.
        row_ = std::move(row);
        shown_ = true;
        if (!sameShape) {
            render();
            return;
        }
        restyle(vondi::appThemeOf(*this));
    }

private:
    void render() {
        // Deletes the old children; the pointers to them are cleared right after, because
        // restyle() and on_draw() use any that are not null.
        for (Gtk::Widget* child : get_children()) delete child;
        icon_.clear();
        actions_ = nullptr;
        texts_ = nullptr;
        leading_ = nullptr;
        set_name("uploads-row-" + row_.id);
        // The leading square's fill, and a clip's or note's icon, are painted by the row; only a
        // photo's preview is a widget, beside the texts.
        texts_ = Gtk::make_managed<InspectionDrawnText>();
        texts_->set_name("uploads-row-texts");
        texts_->set_hexpand(true);
        // At least as high as the leading square, so the square painted beside a short text is not
        // cut off.
        texts_->set_size_request(-1, kLeadingSide);
        // A photo without a path has nothing to preview and falls through to the painted "photo"
        // icon.
        if (row_.kind == QueuedUploadKind::photo && row_.photoPath) {
            auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            leading_ = Gtk::make_managed<UploadPhotoPreview>(ref(), *row_.photoPath, kLeadingSide, 24);
            leading_->set_valign(Gtk::ALIGN_START);
            top->pack_start(*leading_, false, false);
            top->pack_start(*texts_, true, true);
            pack_start(*top, false, false);
        } else {
            icon_ = row_.kind == QueuedUploadKind::recording ? "mic" : row_.kind == QueuedUploadKind::note ? "notes" : "photo";
            // Leaves 60 pixels free: 48 for the painted square and a gap of 12. on_draw() counts
            // back by the same amount, so the two must change together.
            texts_->set_margin_start(kLeadingSide + 12);
            pack_start(*texts_, false, false);
        }

        // The actions in one painted widget: each still a stop of its own for the keyboard.
        actions_ = Gtk::make_managed<UploadRowActions>();
        actions_->set_name("uploads-actions-" + row_.id);
        // Comes to 48, so the actions start 12 pixels before the texts.
        actions_->set_margin_start(kLeadingSide + 12 - 12);
        std::vector<UploadRowAction> actions;
        // The handlers read row_ when pressed. After setRow() has changed only the texts, they
        // therefore act on the newest state without being set again.
        actions.push_back({"uploads-retry-" + row_.id, "Retry", false, [this] { sheet_.retry(row_, false); }});
        if (canSaveAsRecord(row_)) {
            actions.push_back({"uploads-save-as-record-" + row_.id, "Save as record", false, [this] { sheet_.retry(row_, true); }});
        }
        actions.push_back({"uploads-discard-" + row_.id, "Discard", true, [this] { sheet_.discard(row_); }});
        actions_->setActions(std::move(actions));
        pack_start(*actions_, false, false);
        // The texts and actions are still empty of content and colour here; restyle() fills them
        // in.
        restyle(vondi::appThemeOf(*this));
        show_all();
    }

    // Colours follow the theme of wherever the row is shown (it is built before it has a place).
    void restyle(const vondi::AppThemeData& theme) {
        const auto& scheme = theme.colorScheme;
        leadingFill_ = scheme.surfaceContainerHighest;
        // The square and the icon are painted by the row itself, so it has to be redrawn. Drawing
        // happens later from the main loop, after the icon colour below is set too.
        queue_draw();
        // Both pointers are null until the first render(), so a theme callback before that only
        // stores colours.
        if (actions_) actions_->setTheme(theme);
        if (texts_) {
            const QueuedUploadSubtitle subtitle = queuedUploadSubtitle(row_);
            DrawnTextContent content{.spacing = 2};
            content.lines.push_back({.name = "uploads-row-title", .text = queuedUploadTitle(row_),
                                     .style = theme.textTheme.titleSmall, .ink = scheme.onSurface, .maxLines = 2});
            content.lines.push_back({.name = "uploads-row-subtitle", .text = subtitle.text, .style = theme.textTheme.bodySmall,
                                     .ink = subtitle.error ? scheme.error : scheme.onSurfaceVariant, .maxLines = 3});
            // Replaces title and subtitle as a whole, which is how a changed attempt or error
            // reaches the screen without a rebuild.
            texts_->setContent(std::move(content));
        }
        iconInk_ = scheme.onSurfaceVariant;
    }

    // Paints the square, then the icon if there is one, and the children last. Nothing is painted
    // beside the texts until the widget it is placed by is mapped.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // Beside the texts: where the preview is, or the room the texts leave before them.
        int x = 0, y = 0;
        bool placed = false;
        if (leading_) {
            placed = leading_->get_mapped() && leading_->translate_coordinates(*this, 0, 0, x, y);
        } else if (texts_ && texts_->get_mapped() && texts_->translate_coordinates(*this, 0, 0, x, y)) {
            // With the row's border of 12 and the margin of 60 the texts start at 72, which puts
            // the square at 12 and its right edge at 60.
            x -= kLeadingSide + 12;
            placed = true;
        }
        if (placed) {
            vondi::roundedRectPath(cr->cobj(), {double(x), double(y), double(kLeadingSide), double(kLeadingSide)},
                                   vondi::AppShape::sm);
            vondi::setSourceArgb(cr->cobj(), leadingFill_);
            cr->fill();
        }
        if (placed && !icon_.empty()) {
            // Saved and restored so that the shift to the square does not move the children drawn
            // afterwards.
            cr->save();
            cr->translate(x, y);
            vondi::setSourceArgb(cr->cobj(), iconInk_);
            vondi::paintIconGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                                  vondi::IconGlyph{vondi::kMaterialIconsFamily, icon_, "MaterialIcons",
                                                   vondi::materialIconCodepoint(icon_), 24, "material-icon"},
                                  kLeadingSide, kLeadingSide);
            cr->restore();
        }
        // The base draws the children on top, so a photo's preview covers the filled square.
        return View::on_draw(cr);
    }

    Gtk::Widget* leading_ = nullptr;
    vondi::Argb leadingFill_ = 0;
    InspectionDrawnText* texts_ = nullptr;
    UploadRowActions* actions_ = nullptr;
    // A clip's or note's icon, painted in the leading square; empty for a photo.
    std::string icon_;
    vondi::Argb iconInk_ = 0;
    std::unique_ptr<vondi::DocThemeFollow> follow_ =
        std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    // Not owned: the sheet whose list holds this row, called only when an action is pressed.
    InspectionUploadsSheet& sheet_;
    QueuedUpload row_;
    // False until the first setRow(), which therefore always builds, whatever the row contains.
    bool shown_ = false;
};

InspectionUploadsSheet::InspectionUploadsSheet(engine::Ref ref, InspectionUploadsSheetInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("inspection-uploads-sheet");
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_name("inspection-uploads-scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the sheet be as high as its rows need, up to the maximum set below; past that the list
    // scrolls.
    scroller_->set_propagate_natural_height(true);
    // Zero or less means that no height is known, and the scroller then keeps no limit of its own.
    if (inputs_.maxHeight > 0) scroller_->set_max_content_height(inputs_.maxHeight);
    list_ = Gtk::make_managed<engine::ui::VirtualList>(
        this->ref(), [this](std::size_t index) { return build(index); },
        engine::ui::VirtualListSettings{.estimatedRowHeight = 104});
    list_->set_name("inspection-uploads-list");
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) {
        // Index 0 is the intro or the empty text, so uploads start at 1: the widget at index 3
        // shows rows_[2].
        if (index == 0) return;
        if (auto* row = dynamic_cast<UploadRowView*>(&widget)) row->setRow(rows_[index - 1]);
    });
    scroller_->add(*list_);
    pack_start(*scroller_, true, true);
    scroller_->show_all();
}

InspectionUploadsSheet::~InspectionUploadsSheet() = default;

void InspectionUploadsSheet::onMount() {
    // Until the queues are listed the sheet shows nothing: not "Everything has been uploaded.".
    listen(inspectionQueuedUploadsProvider(inputs_.recordId),
           [this](const engine::AsyncValue<std::vector<QueuedUpload>>& queued) {
               // A failed listing counts as listed too; otherwise the sheet would stay blank for
               // good.
               const bool listed = queued.hasValue() || queued.hasError();
               if (listed == listed_) return;
               // Set before show() is called, because show() decides by it whether an empty queue
               // may be announced.
               listed_ = listed;
               // Rows that came in are shown by the listener below; only an empty queue needs
               // showing from here, as "Everything has been uploaded.".
               if (read(inspectionWaitingUploadsProvider(inputs_.recordId)).empty()) show({});
           },
           {.fireImmediately = true});
    listen(inspectionWaitingUploadsProvider(inputs_.recordId),
           [this](const std::vector<QueuedUpload>& rows) { show(rows); }, {.fireImmediately = true});
}

void InspectionUploadsSheet::show(const std::vector<QueuedUpload>& rows) {
    // Stored before the keys are set: build() and the updater look rows up in rows_ by index, so
    // both must describe the same list.
    rows_ = rows;
    std::vector<std::string> keys;
    keys.reserve(rows_.size() + 1);
    if (!listed_ && rows_.empty()) {
        // No keys at all, and so no first row either.
        list_->setRows(keys);
        return;
    }
    // There is always one more key than uploads: three uploads give the intro and three rows, an
    // empty queue gives the empty text alone.
    keys.emplace_back(rows_.empty() ? kEmptyKey : kIntroKey);
    for (const auto& row : rows_) keys.push_back(rowKey(row.id));
    list_->setRows(keys);
}

Gtk::Widget* InspectionUploadsSheet::build(std::size_t index) {
    if (index == 0 && !rows_.empty()) {
        // Drawn: a wrapping label cost several layouts to measure in the sheet's first frame.
        auto* intro = Gtk::make_managed<InspectionDrawnText>();
        intro->set_name("inspection-uploads-intro");
        intro->set_margin_start(16);
        intro->set_margin_end(16);
        intro->set_margin_top(4);
        intro->set_margin_bottom(4);
        const auto restyle = [intro](const vondi::AppThemeData& theme) {
            intro->setContent({.lines = {{.name = "inspection-uploads-intro",
                                          .text = "Kept on this device until the server has them.",
                                          .style = theme.textTheme.bodyMedium,
                                          .ink = theme.colorScheme.onSurfaceVariant,
                                          .maxLines = 3}}});
        };
        // Styled once now, from the sheet's theme, as the intro is not in the list yet; the
        // follower takes over from there.
        restyle(vondi::appThemeOf(*this));
        introFollow_ = std::make_unique<vondi::DocThemeFollow>(*intro, restyle);
        intro->show();
        return intro;
    }
    if (index == 0) {
        auto* label = sheetLabel("Everything has been uploaded.", "inspection-uploads-empty", 3);
        label->set_margin_start(16);
        label->set_margin_end(16);
        label->set_margin_top(24);
        label->set_margin_bottom(24);
        label->set_xalign(0.5);
        // The intro and the empty text share this one follower, so building either ends the
        // following of the other.
        introFollow_ = std::make_unique<vondi::DocThemeFollow>(*label, [label](const vondi::AppThemeData& theme) {
            vondi::setLabelTextStyle(*label, theme.textTheme.bodyLarge, theme.colorScheme.onSurfaceVariant);
        });
        label->show();
        return label;
    }
    // The list asks only for indexes it has keys for, so index - 1 lies within rows_.
    return Gtk::make_managed<UploadRowView>(ref(), *this, rows_[index - 1]);
}

void InspectionUploadsSheet::retry(const QueuedUpload& row, bool asRecord) {
    // The retry goes on if the sheet closes (its actions and their scope live
    // until it ends); only the toast needs the sheet.
    auto scope = std::make_shared<engine::ListenerScope>(containerRef());
    auto actions = std::make_shared<QueuedUploadActions>(scope->ref());
    engine::Future<void> running = actions->retry(row, asRecord);
    // The callback holds the scope and the actions, which keeps both alive until the retry has
    // ended, whether or not the sheet is still open.
    running.onComplete([running, scope, actions] {
        if (!running.hasError()) return;
        running.ignoreError();
        try {
            // Thrown again so that it becomes the current exception, which the error text and the
            // stack text are read from.
            std::rethrow_exception(running.error());
        } catch (...) {
            vondi::logError("Queued upload action failed: " + vondi::errorText(std::current_exception()) + "\n" +
                            engine::detail::stackTextForCurrentException());
        }
    });
    spawn(reportRetry(running));
}

// Waits on the same future as the logging callback, so one failure gives both a log entry and a
// toast; success shows nothing here.
engine::Future<void> InspectionUploadsSheet::reportRetry(engine::Future<void> running) {
    try {
        co_await running;
    } catch (...) {
        BuildContextExtensions::showErrorToast(*this, "Could not retry: " + vondi::errorText(std::current_exception()));
    }
}

void InspectionUploadsSheet::discard(const QueuedUpload& row) {
    // The offer's undo and commit outlive the sheet: they hold a scope of their own on the container.
    auto scope = std::make_shared<engine::ListenerScope>(containerRef());
    // Only marks the upload; its deletion waits for the commit.
    setSet(scope->ref(), row.id, true);
    // The offer belongs to the visit's session and not to the sheet, so it can still be undone
    // once the sheet is closed.
    auto controller = read(inspectionProvider(inputs_.target).notifier());
    const std::string id = row.id;
    // Undo needs only the id to clear the mark, while the commit keeps a copy of the whole row for
    // the actual discard. Both hold the scope, which lives as long as the offer does.
    controller->offerUndo(InspectionUndo{
        .label = std::string(queuedUploadDisplayName(row.kind)) + " discarded",
        .undo = [scope, id] { return undoDiscard(scope, id); },
        .commit = [scope, row] { return commitDiscard(scope, row); },
    });
}

void openInspectionUploadsSheet(Gtk::Widget& opener, const engine::Ref& ref, InspectionTarget target,
                                std::string recordId) {
    constexpr double kShare = 0.7;
    // Stays -1 when the opener is not in a window, which the sheet reads as no limit.
    int maxHeight = -1;
    // GTK returns the topmost ancestor even if that is not a window, hence the second check.
    if (auto* top = opener.get_toplevel(); top && top->get_is_toplevel()) {
        // Less the drag handle's strip, which the sheet keeps above its content.
        maxHeight = std::max(120, int(top->get_allocated_height() * kShare) - 28);
    }
    // Captures by value, so the builder does not depend on this function's parameters still being
    // there when it is called.
    auto build = [ref, target = std::move(target), recordId = std::move(recordId), maxHeight](
                     std::function<void(bool)>) -> Gtk::Widget* {
        return Gtk::make_managed<InspectionUploadsSheet>(
            ref, InspectionUploadsSheetInputs{.target = target, .recordId = recordId, .maxHeight = maxHeight});
    };
    // The site visit below stays sensitive: turning it insensitive and back restyled and laid out the
    // whole screen at each opening and closing; the barrier still takes every press.
    engine::unawaited(engine::ui::showModalBottomSheet<bool>(opener, build,
                                                             {.name = "inspection-uploads-bottom-sheet",
                                                              .showDragHandle = true,
                                                              .maxHeightFraction = kShare,
                                                              .contentStaysSensitive = true,
                                                              .contentScrolls = true}));
}

}  // namespace quillory
