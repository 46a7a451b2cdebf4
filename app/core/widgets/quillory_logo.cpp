#include "app/core/widgets/quillory_logo.h"

#include "app/core/chrome_foreground.h"

#include "app/core/widgets/label_style.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/utils/asset_path.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/theme_scope.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int kLogoCircle = 32;
constexpr int kLogoInset = 4;

// The on-primary disc with the image clipped to an oval inside it, scaled to cover.
class LogoMark : public Gtk::DrawingArea {
public:
    explicit LogoMark(Glib::RefPtr<Gdk::Pixbuf> image) : image_(std::move(image)) {
        set_name("quillory_logo_mark");
        set_size_request(kLogoCircle, kLogoCircle);
        set_valign(Gtk::ALIGN_CENTER);
    }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double size = kLogoCircle;
        const double left = (get_allocated_width() - size) / 2.0, top = (get_allocated_height() - size) / 2.0;
        vondi::setSourceArgb(cr->cobj(), chromeForeground(*this));
        cr->arc(left + size / 2, top + size / 2, size / 2, 0, 2 * M_PI);
        cr->fill();
        if (!image_) return true;
        const double inner = size - 2 * kLogoInset;
        const double scale = std::max(inner / image_->get_width(), inner / image_->get_height());
        cr->save();
        cr->arc(left + size / 2, top + size / 2, inner / 2, 0, 2 * M_PI);
        cr->clip();
        cr->translate(left + size / 2 - image_->get_width() * scale / 2, top + size / 2 - image_->get_height() * scale / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
        cr->paint();
        cr->restore();
        return true;
    }

    Glib::RefPtr<Gdk::Pixbuf> image_;
};

class QuilloryLogoView : public engine::ui::View<Gtk::Box> {
public:
    QuilloryLogoView(engine::Ref ref, const std::string& imagePath)
        : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 8), name_("Quillory") {
        set_name("quillory_logo");
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);
        Glib::RefPtr<Gdk::Pixbuf> image;
        try {
            image = Gdk::Pixbuf::create_from_file(imagePath);
        } catch (const Glib::Error&) {
            // An unreadable image leaves the disc empty; the name still shows.
        }
        auto* mark = Gtk::manage(new LogoMark(image));
        pack_start(*mark, Gtk::PACK_SHRINK);
        name_.set_name("quillory_logo_text");
        name_.set_valign(Gtk::ALIGN_CENTER);
        pack_start(name_, Gtk::PACK_SHRINK);
        restyle(vondi::appThemeOf(*this));
        show_all();
    }

private:
    void onMount() override {
        restyle(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) {
            restyle(theme);
            queue_draw();
        });
    }
    // On the chrome's gradient, which the theme does not paint.
    void restyle(const vondi::AppThemeData&) { setLabelStyle(name_, 20, 700, chromeForeground(*this)); }

    Gtk::Label name_;
    engine::Subscription themeListener_;
};

}  // namespace

Gtk::Widget* makeQuilloryLogo(const engine::Ref& ref) { return makeQuilloryLogo(ref, vondi::assetPath(kQuilloryLogoAsset)); }

Gtk::Widget* makeQuilloryLogo(const engine::Ref& ref, const std::string& imagePath) {
    return Gtk::manage(new QuilloryLogoView(ref, imagePath));
}

}  // namespace quillory
