#include "vondi_common/widgets/files/office/docx_document_view.h"

#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/own_window.h"
#include "engine/ui/wheel_delta.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/docx_font_loader.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/paragraph_flow.h"
#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gestureswipe.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

constexpr int kPageWidth = 816;
constexpr int kPlaceholderHeight = 1056;
constexpr int kPageMargin = 72;
constexpr int kMaxPictureWidth = kPageWidth - 2 * kPageMargin;

void insetBy(Gtk::Widget& widget, int inset) {
    widget.set_margin_start(inset);
    widget.set_margin_end(inset);
    widget.set_margin_top(inset);
    widget.set_margin_bottom(inset);
}

struct DocumentLook {
    const char* paper;
    const char* ink;
    // The tables' lines, as 0xAARRGGBB.
    std::uint32_t rule;
    std::uint32_t selection;
};

const DocumentLook kLight{"#ffffff", "#1f1f1f", 0xFFC8C8C8, 0xFFB4D5FE};
const DocumentLook kDark{"#1e1f22", "#e3e3e3", 0xFF4A4B50, 0xFF2D4F75};

// The family list a text asks for: its own face, then the fallbacks.
std::string familyList(const std::string& face) {
    std::string out = face.empty() ? "" : face + ", ";
    return out + "Roboto, Arial, Helvetica";
}

// A text block as Pango shows it: its text, the block's look over all of it, and each run's own over
// its bytes. Made directly: nothing is written as markup to be parsed again on the way to the page.
class StyledText {
public:
    StyledText(int size, bool bold, const std::string& face, const PangoColor& ink) : attributes_(pango_attr_list_new()) {
        whole(pango_attr_foreground_new(ink.red, ink.green, ink.blue));
        whole(pango_attr_family_new(familyList(face).c_str()));
        whole(pango_attr_size_new(size * PANGO_SCALE));
        if (bold) whole(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    }
    ~StyledText() {
        if (attributes_) pango_attr_list_unref(attributes_);
    }
    StyledText(const StyledText&) = delete;
    StyledText& operator=(const StyledText&) = delete;

    void add(std::string_view text) { text_ += text; }

    void add(const DocxRun& run) {
        const auto start = static_cast<guint>(text_.size());
        if (g_utf8_validate(run.text.data(), static_cast<gssize>(run.text.size()), nullptr)) {
            text_ += run.text;
        } else {
            gchar* valid = g_utf8_make_valid(run.text.data(), static_cast<gssize>(run.text.size()));
            text_ += valid;
            g_free(valid);
        }
        const auto end = static_cast<guint>(text_.size());
        const auto over = [&](PangoAttribute* attribute) {
            attribute->start_index = start;
            attribute->end_index = end;
            pango_attr_list_insert(attributes_, attribute);
        };
        if (!run.font.empty()) over(pango_attr_family_new(familyList(run.font).c_str()));
        if (run.bold) over(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        if (run.italic) over(pango_attr_style_new(PANGO_STYLE_ITALIC));
        if (run.underline) over(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (run.strike) over(pango_attr_strikethrough_new(TRUE));
    }

    void add(const DocxBlock& block) {
        for (const auto& run : block.runs) add(run);
    }

    // Into the flow, which takes the attributes.
    void addTo(ParagraphFlow& flow, int indent, int marginTop, const char* kind) {
        flow.addBlock(std::move(text_), std::exchange(attributes_, nullptr), indent, marginTop, kind);
    }

private:
    void whole(PangoAttribute* attribute) {
        attribute->start_index = 0;
        attribute->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
        pango_attr_list_insert(attributes_, attribute);
    }

    std::string text_;
    PangoAttrList* attributes_;
};

std::uint32_t readBE(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    return value;
}

// The size a picture's header declares, upright, without decoding it: PNG and JPEG, the kinds a document shows.
std::optional<std::pair<int, int>> declaredPictureSize(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::optional<std::pair<int, int>> size;
    if (n >= 24 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && bytes.substr(12, 4) == "IHDR") {
        size = {static_cast<int>(readBE(p + 16, 4)), static_cast<int>(readBE(p + 20, 4))};
    } else if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        std::size_t at = 2;
        while (at + 4 <= n && !size) {
            if (p[at] != 0xFF) break;
            const unsigned char marker = p[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            const std::size_t length = readBE(p + at + 2, 2);
            if (length < 2) break;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame && at + 9 <= n) {
                size = {static_cast<int>(readBE(p + at + 7, 2)), static_cast<int>(readBE(p + at + 5, 2))};
            }
            at += 2 + length;
        }
        if (size && engine::ui::orientationSwapsSides(engine::ui::imageOrientation(bytes))) {
            size = {size->second, size->first};
        }
    }
    if (size && (size->first <= 0 || size->second <= 0)) size.reset();
    return size;
}

// A picture's size on the page: no wider than the page's text.
std::pair<int, int> shownPictureSize(int width, int height) {
    if (width <= kMaxPictureWidth) return {width, height};
    return {kMaxPictureWidth,
            std::max(1, static_cast<int>(static_cast<long long>(height) * kMaxPictureWidth / width))};
}

// A page's content goes into one flow: its text, its tables' cells and its pictures' places.
class BlockBuilder {
public:
    BlockBuilder(const DocumentLook& look, const DocxDocument& document, ParagraphFlow& flow)
        : look_(look), document_(document), flow_(flow) {
        pango_color_parse(&ink_, look.ink);
    }

    // The pictures placed, to be decoded off the main loop.
    std::vector<DocxDocumentView::PendingPicture> pictures;

    void add(const DocxBlock& block, int depth = 0) {
        switch (block.kind) {
            case DocxBlock::Kind::paragraph: {
                counters_.clear();
                StyledText text(11, false, document_.bodyFont, ink_);
                text.add(block);
                text.addTo(flow_, 0, 0, "docx_paragraph");
                break;
            }
            case DocxBlock::Kind::heading: {
                counters_.clear();
                static constexpr int sizes[] = {0, 20, 16, 14, 12, 11, 11};
                StyledText text(sizes[std::clamp(block.level, 1, 6)], true,
                                document_.theme.majorFont.empty() ? document_.bodyFont : document_.theme.majorFont, ink_);
                text.add(block);
                text.addTo(flow_, 0, 8, "docx_heading");
                break;
            }
            case DocxBlock::Kind::listItem: {
                std::string marker = "\u2022";
                if (block.numbered) {
                    counters_.resize(static_cast<std::size_t>(block.level) + 1, 0);
                    counters_.back() += 1;
                    marker = std::to_string(counters_.back()) + ".";
                }
                StyledText text(11, false, document_.bodyFont, ink_);
                text.add(marker + "  ");
                text.add(block);
                text.addTo(flow_, 24 * (block.level + 1), 0, "docx_list_item");
                break;
            }
            case DocxBlock::Kind::table: {
                counters_.clear();
                flow_.beginTable(6, 6);
                for (const auto& row : block.rows) {
                    flow_.beginRow();
                    for (std::size_t c = 0; c < row.size() && c < 64; ++c) {
                        flow_.beginCell();
                        BlockBuilder inner(look_, document_, flow_);
                        for (const auto& child : row[c].blocks) inner.add(child, depth + 1);
                        for (auto& picture : inner.pictures) pictures.push_back(std::move(picture));
                        flow_.endCell();
                    }
                }
                flow_.endTable();
                break;
            }
            case DocxBlock::Kind::image: {
                if (!block.image) break;
                // Its place is kept from the header's size; the pixels come from a worker. A header
                // that says nothing keeps no place until they come.
                const auto declared = declaredPictureSize(*block.image);
                const auto shown = declared ? shownPictureSize(declared->first, declared->second) : std::pair{0, 0};
                pictures.push_back({flow_.addPicture(shown.first, shown.second), shown.first, shown.second, block.image});
                break;
            }
            case DocxBlock::Kind::pageBreak: break;
        }
    }

private:
    const DocumentLook& look_;
    const DocxDocument& document_;
    ParagraphFlow& flow_;
    PangoColor ink_{};
    std::vector<int> counters_;
};

}  // namespace

// The pages one under another, 24 apart and 16 from the edges: each page's paper and shadow painted
// here, and only the pages made are widgets, so a long document's pages not yet reached cost nothing
// to make, lay out or draw. The column scrolls itself, in one window of its own: a scrolled window
// around it would cost more to make and realize (its scroll bars, their indicator windows and style
// nodes) than the first page's text does to lay out. Its adjustments count in the column's
// coordinates; a scroll moves the pages made and paints the view again. The wheel, the touchpad
// (gliding on once the fingers lift), a touch drag and the keys move it; its scroll bars come once
// the first frame is painted, over the pages' edge as overlay indicators.
class DocxPageColumn : public Gtk::Container {
public:
    DocxPageColumn(std::size_t pages, const char* paper)
        : Glib::ObjectBase("QuilloryDocxPageColumn"),
          slots_(pages),
          paper_(paper),
          horizontal_(Gtk::Adjustment::create(0, 0, 0)),
          vertical_(Gtk::Adjustment::create(0, 0, 0)) {
        set_has_window(true);
        set_name("docx_page_column");
        for (auto* adjustment : {&horizontal_, &vertical_}) {
            const bool down = adjustment == &vertical_;
            moved_.push_back((*adjustment)->signal_value_changed().connect([this, down] {
                placePages();
                queue_draw();
                if (down && onScrolled) onScrolled();
            }));
        }
        // A touch drags the pages and a fling glides on, as in a scrolled window.
        drag_ = Gtk::GestureDrag::create(*this);
        drag_->set_touch_only(true);
        drag_->signal_drag_begin().connect([this](double, double) {
            stopMotion();
            dragFrom_ = {horizontal_->get_value(), vertical_->get_value()};
        });
        drag_->signal_drag_update().connect([this](double dx, double dy) {
            moveTo(horizontal_, dragFrom_.first - dx);
            moveTo(vertical_, dragFrom_.second - dy);
        });
        swipe_ = Gtk::GestureSwipe::create(*this);
        swipe_->set_touch_only(true);
        swipe_->signal_swipe().connect([this](double vx, double vy) { glide(-vx, -vy); });
    }
    // Someone may still hold an adjustment (a test, a scroll bar being destroyed).
    ~DocxPageColumn() override {
        stopMotion();
        for (auto& connection : moved_) connection.disconnect();
    }

    // Called when the view scrolls down or up; never once the column is gone.
    std::function<void()> onScrolled;

    const Glib::RefPtr<Gtk::Adjustment>& horizontal() const { return horizontal_; }
    const Glib::RefPtr<Gtk::Adjustment>& vertical() const { return vertical_; }
    Gtk::Scrollbar* verticalBar() const { return bars_[1]; }

    // The scroll bars, made once the first frame is out: until then nothing could be dragged anyway.
    void addScrollBars() {
        if (bars_[0]) return;
        for (int i = 0; i < 2; ++i) {
            auto* bar = Gtk::manage(new Gtk::Scrollbar(i ? vertical_ : horizontal_,
                                                       i ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL));
            bar->set_name(i ? "docx_page_column_vbar" : "docx_page_column_hbar");
            // Thin over the pages until the pointer comes to it, as a scrolled window's indicator.
            bar->get_style_context()->add_class("overlay-indicator");
            bar->signal_enter_notify_event().connect([bar](GdkEventCrossing*) {
                bar->get_style_context()->add_class("hovering");
                return false;
            });
            bar->signal_leave_notify_event().connect([bar](GdkEventCrossing*) {
                bar->get_style_context()->remove_class("hovering");
                return false;
            });
            bar->set_parent(*this);
            bar->show();
            bars_[i] = bar;
        }
        queue_resize();
    }

    // The page's widget, laid out at the page's width.
    void setPage(std::size_t index, Gtk::Widget& page) {
        slots_.at(index).widget = &page;
        page.set_parent(*this);
        stale_ = true;
        queue_resize();
    }

    Gtk::Widget* page(std::size_t index) const { return slots_.at(index).widget; }

    // More pages below those there are, not yet made.
    void addPages(std::size_t count) {
        if (count <= slots_.size()) return;
        slots_.resize(count);
        stale_ = true;
        queue_resize();
    }

    // The page's top in the column (and so in the scroll's coordinates); a page not yet made stands
    // at its placeholder's height.
    int pageTop(std::size_t index) const {
        place();
        return slots_.at(index).top;
    }
    int pageHeight(std::size_t index) const {
        place();
        return slots_.at(index).height;
    }

    static constexpr int kEdge = 16;
    static constexpr int kGap = 24;

protected:
    GtkWidget* widget() { return GTK_WIDGET(Gtk::Container::gobj()); }

    void on_add(Gtk::Widget*) override {}

    void on_remove(Gtk::Widget* widget) override {
        for (auto*& bar : bars_) {
            if (bar != widget) continue;
            widget->unparent();
            bar = nullptr;
            return;
        }
        for (auto& slot : slots_) {
            if (slot.widget != widget) continue;
            const bool visible = widget->get_visible();
            widget->unparent();
            slot.widget = nullptr;
            stale_ = true;
            if (visible) queue_resize();
            return;
        }
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // A callback may remove the page it is given (destruction does). The bars come last, so they
        // are drawn over the pages.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (Gtk::Widget* widget = slots_[i].widget) callback(widget->gobj(), data);
        }
        for (int i = 0; i < 2; ++i) {
            if (Gtk::Widget* bar = bars_[i]) callback(bar->gobj(), data);
        }
    }

    GType child_type_vfunc() const override { return G_TYPE_NONE; }

    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

    // It scrolls what does not fit: any size will do. It asks for no more than it needs, as the
    // scrolled window it replaces did, so the panes around it share the room as before.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 1; }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override { minimum = natural = 1; }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_height_vfunc(minimum, natural);
    }

    void on_realize() override {
        engine::ui::realizeOwnWindow(
            widget(), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK | GDK_BUTTON_PRESS_MASK |
                          GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    }

    void on_unrealize() override {
        stopMotion();
        Gtk::Container::on_unrealize();
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (get_realized()) {
            gdk_window_move_resize(gtk_widget_get_window(widget()), allocation.get_x(), allocation.get_y(),
                                   allocation.get_width(), allocation.get_height());
        }
        // A page made or changed asks for a new allocation: its height is measured again.
        stale_ = true;
        place();
        configure();
        placePages();
        placeBars();
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        place();
        // The pages' clips, wider than the view, widen the column's own (they share its window): a
        // frame drawn without the window's clip, as into a picture, would paint them past the edge.
        cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
        cr->clip();
        double x1 = 0, top = 0, x2 = 0, bottom = 0;
        cr->get_clip_extents(x1, top, x2, bottom);
        const double x = pageX() - horizontal_->get_value();
        const double scrolled = vertical_->get_value();
        Gdk::RGBA colour(paper_);
        for (const auto& slot : slots_) {
            const double y = slot.top - scrolled;
            if (y > bottom + 8) break;
            if (y + slot.height < top - 8) continue;
            // A soft shadow a pixel down, then the paper. The paper covers the shadow's middle, so each
            // layer of the shadow is filled only where it shows, around the paper.
            cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
            for (int spread = 4; spread >= 1; --spread) {
                cr->set_source_rgba(0, 0, 0, 0.035);
                cr->rectangle(x - spread, y + 1 - spread, kPageWidth + 2 * spread, slot.height + 2 * spread);
                cr->rectangle(x, y + 1, kPageWidth, std::max(0, slot.height - 1));
                cr->fill();
            }
            cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
            cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), 1);
            cr->rectangle(x, y, kPageWidth, slot.height);
            cr->fill();
        }
        return Gtk::Container::on_draw(cr);
    }

    // The wheel and the touchpad over the pages: a step grows with the view, by its 2/3 power, as in
    // a scrolled window; shift turns the wheel sideways.
    bool on_scroll_event(GdkEventScroll* event) override {
        const auto [dx, dy] = engine::ui::wheelDelta(*event, true);
        stopMotion();
        const bool smooth = event->direction == GDK_SCROLL_SMOOTH;
        if (smooth && gdk_event_is_scroll_stop_event(reinterpret_cast<GdkEvent*>(event))) {
            // The fingers lifted: glide on at the speed of the last moments.
            double sumX = 0, sumY = 0;
            guint32 first = event->time;
            for (const auto& step : history_) {
                if (event->time - step.time > 150) continue;
                sumX += step.dx;
                sumY += step.dy;
                first = std::min(first, step.time);
            }
            history_.clear();
            if (event->time > first) glide(sumX * 1000 / (event->time - first), sumY * 1000 / (event->time - first));
            return true;
        }
        const double stepX = dx * unit(horizontal_), stepY = dy * unit(vertical_);
        if (smooth) {
            while (!history_.empty() && event->time - history_.front().time > 150) history_.pop_front();
            history_.push_back({event->time, stepX, stepY});
        }
        moveTo(horizontal_, horizontal_->get_value() + stepX);
        moveTo(vertical_, vertical_->get_value() + stepY);
        return true;
    }

    // Keys the focused page leaves: Page Up and Down, Home and End, Control with the arrows.
    bool on_key_press_event(GdkEventKey* event) override {
        const bool control = event->state & GDK_CONTROL_MASK;
        const double page = vertical_->get_page_increment(), step = vertical_->get_step_increment();
        const double hstep = horizontal_->get_step_increment();
        const double end = vertical_->get_upper() - vertical_->get_page_size();
        // Keys pressed during an ease go on from where it is going.
        const double at = motion_ && motion_->ease ? motion_->to : vertical_->get_value();
        switch (event->keyval) {
            case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: easeTo(at + page); return true;
            case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: easeTo(at - page); return true;
            case GDK_KEY_Home: case GDK_KEY_KP_Home: easeTo(0); return true;
            case GDK_KEY_End: case GDK_KEY_KP_End: easeTo(end); return true;
            case GDK_KEY_Down: if (control) { easeTo(at + step); return true; } break;
            case GDK_KEY_Up: if (control) { easeTo(at - step); return true; } break;
            case GDK_KEY_Right: if (control) { moveTo(horizontal_, horizontal_->get_value() + hstep); return true; } break;
            case GDK_KEY_Left: if (control) { moveTo(horizontal_, horizontal_->get_value() - hstep); return true; } break;
            default: break;
        }
        return Gtk::Container::on_key_press_event(event);
    }

private:
    struct Slot {
        Gtk::Widget* widget = nullptr;
        mutable int top = 0;
        mutable int height = kPlaceholderHeight;
    };
    struct ScrollStep {
        guint32 time = 0;
        double dx = 0;
        double dy = 0;
    };
    // A glide after a fling (speed in pixels a second, slowing as a scrolled window's does), or a
    // short ease to where a key sends the view.
    struct Motion {
        gint64 start = 0;
        double fromX = 0, fromY = 0;
        double speedX = 0, speedY = 0;
        // The ease's end on the vertical axis.
        double to = 0;
        bool ease = false;
    };
    static constexpr double kFriction = 4;
    static constexpr double kEaseSeconds = 0.2;

    static double unit(const Glib::RefPtr<Gtk::Adjustment>& adjustment) {
        return engine::ui::wheelStep(adjustment->get_page_size());
    }

    static void moveTo(const Glib::RefPtr<Gtk::Adjustment>& adjustment, double value) {
        adjustment->set_value(
            std::clamp(value, 0.0, std::max(0.0, adjustment->get_upper() - adjustment->get_page_size())));
    }

    void easeTo(double value) {
        stopMotion();
        const double end = std::max(0.0, vertical_->get_upper() - vertical_->get_page_size());
        value = std::clamp(value, 0.0, end);
        if (!get_mapped() || !Gtk::Settings::get_default()->property_gtk_enable_animations().get_value()) {
            vertical_->set_value(value);
            return;
        }
        startMotion({.fromX = horizontal_->get_value(), .fromY = vertical_->get_value(), .to = value, .ease = true});
    }

    void glide(double speedX, double speedY) {
        stopMotion();
        if (!get_mapped() || (std::abs(speedX) < 1 && std::abs(speedY) < 1)) return;
        startMotion({.fromX = horizontal_->get_value(), .fromY = vertical_->get_value(), .speedX = speedX, .speedY = speedY});
    }

    void startMotion(Motion motion) {
        motion_ = motion;
        motion_->start = 0;
        tick_ = gtk_widget_add_tick_callback(widget(), &DocxPageColumn::onTick, this, nullptr);
    }

    void stopMotion() {
        if (tick_ && gobj()) gtk_widget_remove_tick_callback(widget(), tick_);
        tick_ = 0;
        motion_.reset();
    }

    static gboolean onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
        auto& self = *static_cast<DocxPageColumn*>(data);
        auto& motion = *self.motion_;
        const gint64 now = gdk_frame_clock_get_frame_time(clock);
        if (motion.start == 0) motion.start = now;
        const double t = (now - motion.start) / 1e6;
        bool done = false;
        if (motion.ease) {
            const double p = std::min(1.0, t / kEaseSeconds);
            const double eased = 1 - (1 - p) * (1 - p) * (1 - p);
            self.vertical_->set_value(motion.fromY + (motion.to - motion.fromY) * eased);
            done = p >= 1;
        } else {
            const double decay = std::exp(-kFriction * t);
            const double travelled = (1 - decay) / kFriction;
            const double x = motion.fromX + motion.speedX * travelled, y = motion.fromY + motion.speedY * travelled;
            moveTo(self.horizontal_, x);
            moveTo(self.vertical_, y);
            // Stopped at the ends of the axes it was moving along.
            const bool stuck = (motion.speedX == 0 || self.horizontal_->get_value() != x) &&
                               (motion.speedY == 0 || self.vertical_->get_value() != y);
            done = stuck || std::max(std::abs(motion.speedX), std::abs(motion.speedY)) * decay < 1;
        }
        if (!done) return G_SOURCE_CONTINUE;
        self.tick_ = 0;
        self.motion_.reset();
        return G_SOURCE_REMOVE;
    }

    // The page's left in the column: centred in a wide view, 16 from the edge in a narrow one.
    int pageX() const { return std::max(kEdge, (get_allocated_width() - kPageWidth) / 2); }

    // The adjustments' range and steps for the view's size and the pages' extent.
    void configure() {
        for (int i = 0; i < 2; ++i) {
            const auto& adjustment = i ? vertical_ : horizontal_;
            const double shown = i ? get_allocated_height() : get_allocated_width();
            const double extent = i ? height_ : kPageWidth + 2 * kEdge;
            const double upper = std::max(extent, shown);
            adjustment->configure(std::clamp(adjustment->get_value(), 0.0, upper - shown), 0, upper, shown * 0.1,
                                  shown * 0.9, shown);
        }
    }

    // The pages made, where the scroll puts them.
    void placePages() {
        const int x = pageX() - static_cast<int>(horizontal_->get_value());
        const int scrolled = static_cast<int>(vertical_->get_value());
        for (const auto& slot : slots_) {
            if (!slot.widget || !slot.widget->get_visible()) continue;
            Gtk::Allocation area(x, slot.top - scrolled, kPageWidth, slot.height);
            slot.widget->size_allocate(area);
        }
    }

    // Each bar along its edge, shown only while there is something to scroll that way.
    void placeBars() {
        if (!bars_[0]) return;
        const int width = get_allocated_width(), height = get_allocated_height();
        int thick[2] = {0, 0};
        bool needed[2];
        for (int i = 0; i < 2; ++i) {
            const auto& adjustment = i ? vertical_ : horizontal_;
            needed[i] = adjustment->get_upper() > adjustment->get_page_size();
            int minimum = 0, natural = 0;
            if (i) bars_[i]->get_preferred_width(minimum, natural);
            else bars_[i]->get_preferred_height(minimum, natural);
            thick[i] = natural;
        }
        const Gtk::Allocation areas[2] = {
            {0, height - thick[0], width - (needed[1] ? thick[1] : 0), thick[0]},
            {width - thick[1], 0, thick[1], height - (needed[0] ? thick[0] : 0)},
        };
        for (int i = 0; i < 2; ++i) {
            bars_[i]->set_child_visible(needed[i]);
            Gtk::Allocation area = areas[i];
            bars_[i]->size_allocate(area);
        }
    }

    // The pages' tops and heights: a made page as tall as its content asks at the page's width.
    void place() const {
        if (!stale_ && placedCount_ == slots_.size()) return;
        int y = kEdge;
        for (const auto& slot : slots_) {
            slot.top = y;
            slot.height = kPlaceholderHeight;
            if (slot.widget && slot.widget->get_visible()) {
                int minimum = 0, natural = 0;
                slot.widget->get_preferred_height_for_width(kPageWidth, minimum, natural);
                slot.height = std::max(minimum, 1);
            }
            y += slot.height + kGap;
        }
        height_ = slots_.empty() ? 2 * kEdge : y - kGap + kEdge;
        stale_ = false;
        placedCount_ = slots_.size();
    }

    std::vector<Slot> slots_;
    Gdk::RGBA paper_;
    Glib::RefPtr<Gtk::Adjustment> horizontal_;
    Glib::RefPtr<Gtk::Adjustment> vertical_;
    std::vector<sigc::connection> moved_;
    Gtk::Scrollbar* bars_[2] = {nullptr, nullptr};
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    Glib::RefPtr<Gtk::GestureSwipe> swipe_;
    std::pair<double, double> dragFrom_;
    std::deque<ScrollStep> history_;
    std::optional<Motion> motion_;
    guint tick_ = 0;
    mutable bool stale_ = true;
    mutable std::size_t placedCount_ = 0;
    mutable int height_ = 0;
};

DocxDocumentView::DocxDocumentView(engine::Ref ref, std::shared_ptr<const Bytes> bytes)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), bytes_(std::move(bytes)) {
    set_name("docx_document_view");
    set_hexpand(true);
    set_vexpand(true);
    showSpinner();
}

DocxDocumentView::~DocxDocumentView() = default;

void DocxDocumentView::onMount() { spawn(parse(++generation_)); }

void DocxDocumentView::setBytes(std::shared_ptr<const Bytes> bytes) {
    if (bytes == bytes_) return;
    bytes_ = std::move(bytes);
    parsing_ = true;
    readingRest_ = false;
    failed_ = false;
    document_.reset();
    showSpinner();
    spawn(parse(++generation_));
}

void DocxDocumentView::showSpinner() {
    pendingBuild_ = {};
    buildPending_ = false;
    firstPaint_ = {};
    painted_ = false;
    restRead_.reset();
    column_ = nullptr;
    pages_.clear();
    pageBlocks_.clear();
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name("docx_document_parsing");
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    pack_start(*spinner, true, true);
    show_all();
}

std::size_t DocxDocumentView::builtPages() const {
    return static_cast<std::size_t>(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.built; }));
}

namespace {

// The reader with the bytes it reads from, handed between the worker's two jobs.
struct DocxReading {
    explicit DocxReading(std::shared_ptr<const Bytes> from)
        : bytes(std::move(from)),
          reader(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), kDocxOpeningBytes) {}
    std::shared_ptr<const Bytes> bytes;
    DocxReader reader;
};

}  // namespace

engine::Future<void> DocxDocumentView::parse(std::uint64_t generation) {
    ++parses_;
    auto bytes = bytes_;
    std::shared_ptr<const DocxDocument> document;
    // Set while the pages after the first are still to be read.
    std::shared_ptr<DocxReading> reading;
    bool failed = false;
    try {
        if (!bytes) throw OfficeReadError("No document bytes");
        auto first = engine::runOnWorker([bytes] {
            auto reading = std::make_shared<DocxReading>(bytes);
            auto document = std::make_shared<const DocxDocument>(reading->reader.readFirstPage());
            if (reading->reader.complete()) reading.reset();
            return std::pair{std::move(reading), std::move(document)};
        });
        std::tie(reading, document) = co_await first;
    } catch (...) {
        logError("Failed to render DOCX document: " + errorText(std::current_exception()));
        failed = true;
    }
    if (generation != generation_) co_return;
    // The rest is read while the first page is laid out and painted.
    std::optional<engine::Future<std::shared_ptr<std::vector<DocxBlock>>>> rest;
    if (reading) {
        rest = engine::runOnWorker(
            [reading] { return std::make_shared<std::vector<DocxBlock>>(reading->reader.readRest()); });
    }
    // Before anything is shown, so the first layout already finds the document's faces.
    if (document) families_ = registerDocxFonts(document->fonts);
    document_ = std::move(document);
    failed_ = failed;
    parsing_ = false;
    readingRest_ = rest.has_value();
    showDocument();
    if (!rest) co_return;
    std::shared_ptr<std::vector<DocxBlock>> blocks;
    try {
        blocks = co_await *rest;
    } catch (...) {
        logError("Failed to render DOCX document: " + errorText(std::current_exception()));
        failed = true;
    }
    if (generation != generation_) co_return;
    if (failed) {
        // A document read only in part is not shown as if whole.
        readingRest_ = false;
        failed_ = true;
        firstPaint_ = {};
        restRead_.reset();
        document_.reset();
        pendingBuild_ = {};
        buildPending_ = false;
        column_ = nullptr;
        pages_.clear();
        pageBlocks_.clear();
        showDocument();
        co_return;
    }
    // Taken in after the first frame, so reading fast does not hold up the first page's paint.
    if (painted_) {
        addRestOfDocument(std::move(*blocks));
    } else {
        restRead_ = std::move(blocks);
    }
}

void DocxDocumentView::firstPainted() {
    painted_ = true;
    if (!pages_.empty() && pages_[0].flow) pages_[0].flow->shapeAll();
    if (column_) column_->addScrollBars();
    if (auto rest = std::exchange(restRead_, nullptr)) addRestOfDocument(std::move(*rest));
}

void DocxDocumentView::addRestOfDocument(std::vector<DocxBlock> blocks) {
    readingRest_ = false;
    auto whole = std::make_shared<DocxDocument>();
    whole->theme = document_->theme;
    whole->bodyFont = document_->bodyFont;
    whole->fonts = document_->fonts;
    whole->blocks.reserve(document_->blocks.size() + blocks.size());
    whole->blocks = document_->blocks;
    whole->blocks.insert(whole->blocks.end(), std::make_move_iterator(blocks.begin()),
                         std::make_move_iterator(blocks.end()));
    // The first page was made from the same blocks: it stays as it is, and the pages after it
    // come below it, so nothing shown moves.
    document_ = std::move(whole);
    const auto pages = document_->pages();
    pageBlocks_.clear();
    for (const auto& page : pages) pageBlocks_.emplace_back(page.begin(), page.end());
    pages_.resize(pages.size());
    column_->addPages(pages.size());
    buildVisiblePages();
}

void DocxDocumentView::showDocument() {
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (failed_) {
        auto* label = appearance::makeText(kDocxRenderFailed, "bodyLarge");
        label->set_name("docx_document_failed");
        label->set_halign(Gtk::ALIGN_CENTER);
        label->set_valign(Gtk::ALIGN_CENTER);
        label->set_margin_start(16);
        label->set_margin_end(16);
        label->set_margin_top(16);
        label->set_margin_bottom(16);
        pack_start(*label, true, true);
        show_all();
        return;
    }
    dark_ = appThemeOf(*this).brightness == Brightness::dark;
    const DocumentLook& look = dark_ ? kDark : kLight;
    pages_.clear();
    pageBlocks_.clear();
    auto pages = document_->pages();
    // Only the first page is whole until the rest is read.
    if (readingRest_) pages.resize(1);
    column_ = Gtk::manage(new DocxPageColumn(pages.size(), look.paper));
    for (const auto& blocks : pages) {
        pages_.push_back({});
        pageBlocks_.emplace_back(blocks.begin(), blocks.end());
    }
    pack_start(*column_, true, true);
    column_->onScrolled = [this] {
        scrolled_ = true;
        buildVisiblePages();
    };
    // A page added while the column is being allocated would wait for a layout that never comes
    // down to it: pages a new size brings into view are made once that frame is drawn.
    column_->signal_size_allocate().connect([this](Gtk::Allocation&) {
        if (buildPending_) return;
        buildPending_ = true;
        pendingBuild_ = afterFrame([this] {
            buildPending_ = false;
            buildVisiblePages();
        });
    });
    // The first page before the first frame; the others once in view, and from the first
    // scroll a page ahead of it, so a page is made before it is reached.
    if (!pages_.empty()) {
        buildPage(0);
        // The first frame shapes only the text it shows; the rest of the page follows it.
        const int shown = get_allocated_height() > 1 ? get_allocated_height() : get_toplevel()->get_allocated_height();
        if (shown > 1) pages_[0].flow->shapeOnlyAbove(shown - DocxPageColumn::kEdge - kPageMargin);
    }
    painted_ = false;
    firstPaint_ = afterFrame([this] { firstPainted(); });
    show_all();
}

int DocxDocumentView::pageTop(std::size_t index) const { return column_ ? column_->pageTop(index) : 0; }

bool DocxDocumentView::pageBuilt(std::size_t index) const { return index < pages_.size() && pages_[index].built; }

Glib::RefPtr<Gtk::Adjustment> DocxDocumentView::verticalScroll() const {
    return column_ ? column_->vertical() : Glib::RefPtr<Gtk::Adjustment>();
}

Glib::RefPtr<Gtk::Adjustment> DocxDocumentView::horizontalScroll() const {
    return column_ ? column_->horizontal() : Glib::RefPtr<Gtk::Adjustment>();
}

Gtk::Scrollbar* DocxDocumentView::verticalBar() const { return column_ ? column_->verticalBar() : nullptr; }

ParagraphFlow* DocxDocumentView::pageFlow(std::size_t index) const {
    return index < pages_.size() ? pages_[index].flow : nullptr;
}

void DocxDocumentView::buildVisiblePages() {
    if (!column_) return;
    const auto& adjustment = column_->vertical();
    const double top = adjustment->get_value();
    const double bottom = top + adjustment->get_page_size() + (scrolled_ ? kPlaceholderHeight : 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].built) continue;
        // In the column's coordinates, which the adjustment's value counts in.
        const int y = column_->pageTop(i);
        if (y > bottom) break;
        if (y + column_->pageHeight(i) >= top) buildPage(i);
    }
}

void DocxDocumentView::buildPage(std::size_t index) {
    Page& page = pages_[index];
    if (page.built) return;
    page.built = true;
    // Made with the page's content: a page not yet made is no widget at all.
    page.frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page.frame->set_name("docx_page");
    if (!selectionOwner_) selectionOwner_ = std::make_shared<ParagraphSelectionOwner>();
    const DocumentLook& look = dark_ ? kDark : kLight;
    // The whole page is one widget: its text, its tables and its pictures' places.
    page.flow = Gtk::manage(new ParagraphFlow(kPageWidth - 2 * kPageMargin, look.selection, selectionOwner_, look.rule));
    insetBy(*page.flow, kPageMargin);
    BlockBuilder builder(look, *document_, *page.flow);
    for (const void* block : pageBlocks_[index]) builder.add(*static_cast<const DocxBlock*>(block));
    page.frame->pack_start(*page.flow, false, false);
    page.frame->show_all();
    column_->setPage(index, *page.frame);
    if (!builder.pictures.empty()) spawn(decodePictures(generation_, index, std::move(builder.pictures)));
}

engine::Future<void> DocxDocumentView::decodePictures(std::uint64_t generation, std::size_t page,
                                                      std::vector<PendingPicture> pictures) {
    ++decodesRunning_;
    std::vector<std::shared_ptr<engine::ui::DecodedImage>> decoded;
    try {
        decoded = co_await engine::runOnWorker([pictures] {
            std::vector<std::shared_ptr<engine::ui::DecodedImage>> out;
            for (const auto& picture : pictures) {
                try {
                    auto image = engine::ui::decodeImage(*picture.bytes, [](int width, int height) {
                        return shownPictureSize(width, height);
                    });
                    // Exactly the place kept for it (a decoder may scale only in steps), else no wider than the page.
                    auto [width, height] = picture.width > 0 ? std::pair{picture.width, picture.height}
                                                             : shownPictureSize(image.width(), image.height());
                    if (image.width() != width || image.height() != height) {
                        GdkPixbuf* scaled =
                            gdk_pixbuf_scale_simple(image.pixbuf(), width, height, GDK_INTERP_BILINEAR);
                        if (!scaled) throw engine::ui::ImageDecodeError("The picture could not be scaled");
                        image = engine::ui::DecodedImage(scaled);
                    }
                    out.push_back(std::make_shared<engine::ui::DecodedImage>(std::move(image)));
                } catch (const std::exception&) {
                    // A picture that does not decode leaves no place.
                    out.push_back(nullptr);
                }
            }
            return out;
        });
    } catch (...) {
        decoded.assign(pictures.size(), nullptr);
    }
    --decodesRunning_;
    if (generation != generation_ || page >= pages_.size() || !pages_[page].flow) co_return;
    for (std::size_t i = 0; i < pictures.size() && i < decoded.size(); ++i) {
        pages_[page].flow->setPicture(pictures[i].index, decoded[i] ? decoded[i]->pixbuf() : nullptr);
    }
}

}  // namespace vondi
