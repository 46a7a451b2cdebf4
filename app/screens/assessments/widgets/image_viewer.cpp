/*
 * Stacks one photo and its controls in a Gtk overlay: the picture or a placeholder is the main
 * child, and the box overlay, the badge and the buttons float above it. The constructor makes the
 * floating widgets once; setInputs then swaps the inputs, rebuilds the picture only if its object
 * changed, and lets refresh repaint the rest. The box overlay is laid over the displayed picture
 * by photoRectangle, which depends on a size the image loader reports later. Creation mode goes to
 * the overlay separately, after a frame. Moved and drawn boxes travel back through the report
 * methods to the host's callbacks.
 */
#include "app/screens/assessments/widgets/image_viewer.h"

#include "app/screens/assessments/widgets/bounding_box_overlay.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "engine/ui/cached_shadow.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <cmath>

namespace quillory {

namespace {

// Makes only the frame of a button: icon first, label last, no text or fill yet. paintRaised fills
// it in and relies on that order and on the icon's name ending in the icon it shows.
Gtk::Button* raisedButton(const std::string& name, const char* icon, vondi::Argb ink) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* glyph = tintedMaterialIcon(icon, 16, ink);
    glyph->set_name(name + "_icon_" + icon);
    row->pack_start(*glyph, false, false);
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name + "_label");
    row->pack_start(*label, false, false);
    button->add(*row);
    // Its shadow (below) is painted once per size and state: it is drawn over a photo at every frame.
    engine::ui::paintShadowFromCache(*button, 16);
    return button;
}

void paintRaised(Gtk::Button& button, const char* icon, const std::string& text, vondi::Argb fill, vondi::Argb ink) {
    // The cast holds because raisedButton puts a Box into the button as its child.
    auto* row = static_cast<Gtk::Box*>(button.get_child());
    const std::string iconName = button.get_name() + "_icon_" + icon;
    // The name tells which icon is shown, so it is replaced only on a real change, as when the
    // verify button goes from "new_releases" to "verified".
    if (auto* shown = row->get_children().front(); shown->get_name() != iconName) {
        row->remove(*shown);
        delete shown;
        auto* glyph = tintedMaterialIcon(icon, 16, ink);
        glyph->set_name(iconName);
        row->pack_start(*glyph, false, false);
        // pack_start put the new icon behind the label. It must come first again, as the next call
        // takes the front child for the icon and the back one for the label.
        row->reorder_child(*glyph, 0);
        // A new widget starts hidden, and the constructor's show_all_children does not reach icons
        // made later.
        glyph->show();
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(row->get_children().back())) {
        label->set_text(text);
        vondi::setOwnStylesheet(*label, "image-viewer-raised-text",
                                "label { color: " + vondi::cssColor(ink) + "; font-weight: 600; }");
    }
    // The doubled braces come out of fmt as single CSS braces; only {0} and {1} are replaced, by
    // the fill and the ink.
    vondi::setOwnStylesheet(button, "image-viewer-raised",
                            fmt::format("button {{ background-image: none; background-color: {0}; color: {1};"
                                        " border: none; border-radius: 8px; padding: 6px 12px;"
                                        " box-shadow: 0 2px 4px alpha(black, 0.3); }}"
                                        " label {{ color: {1}; font-weight: 600; }}",
                                        vondi::cssColor(fill), vondi::cssColor(ink)));
}

}  // namespace

std::string authenticityLabel(double percent) {
    // Cut toward zero as a double: a server's 1e20 has no integer form. "+ 0.0" makes -0 print as 0.
    return fmt::format("Authenticity {:.0f}%", std::trunc(percent) + 0.0);
}

// Both limits are exclusive and test the uncut value: 90 is amber, while 90.5 is green although
// its label reads 90%. Exactly 70, and a value that is not a number, fall through to the error
// colour.
vondi::Argb authenticityColor(double percent, vondi::Argb green, vondi::Argb amber, vondi::Argb error) {
    if (percent > 90) return green;
    if (percent > 70) return amber;
    return error;
}

ImageViewer::ImageViewer(engine::Ref ref, ImageViewerInputs inputs)
    : View(std::move(ref)), inputs_(std::move(inputs)) {
    set_name("image_viewer");
    // Starts with empty inputs; refresh() at the end of the constructor supplies the items and
    // callbacks. Being added first, it lies beneath the badge and the buttons.
    overlay_ = Gtk::manage(new BoundingBoxOverlay(this->ref(), {}));
    add_overlay(*overlay_);

    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* badge = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    badge->set_name("image_viewer_box_mode_badge");
    badge->pack_start(*tintedMaterialIcon("crop", 14, scheme.onPrimary), false, false);
    auto* badgeText = Gtk::manage(new Gtk::Label("Box Creation Mode"));
    badgeText->set_name("image_viewer_box_mode_text");
    vondi::setOwnStylesheet(*badgeText, "image-viewer-badge-text",
                            "label { color: " + vondi::cssColor(scheme.onPrimary) + "; font-size: 12px; font-weight: 600; }");
    badge->pack_start(*badgeText, false, false);
    vondi::setOwnStylesheet(*badge, "image-viewer-badge",
                            fmt::format("box {{ background-color: {0}; border-radius: 8px; padding: 6px 10px; }}"
                                        " label {{ color: {1}; font-size: 12px; font-weight: 600; }}",
                                        vondi::cssColor(scheme.primary), vondi::cssColor(scheme.onPrimary)));
    badge->set_halign(Gtk::ALIGN_START);
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_margin_start(12);
    badge->set_margin_top(12);
    // Its own parts shown now: show_all of the viewer leaves the badge to refresh().
    badge->show_all();
    // Set only after show_all, which does nothing on a widget that already carries this flag.
    badge->set_no_show_all(true);
    badge_ = badge;
    add_overlay(*badge);
    // Pointer events go through the badge to the box overlay, so a drag can also start beneath it.
    set_overlay_pass_through(*badge, true);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_name("image_viewer_buttons");
    buttons->set_halign(Gtk::ALIGN_CENTER);
    buttons->set_valign(Gtk::ALIGN_START);
    buttons->set_margin_top(12);
    authenticity_ = raisedButton("image_viewer_authenticity", "fingerprint", scheme.onPrimary);
    verify_ = raisedButton("image_viewer_verify", "verified", scheme.onPrimary);
    for (auto* button : {authenticity_, verify_}) {
        // The callback is looked up at click time, so setInputs can replace it without connecting
        // the buttons again.
        button->signal_clicked().connect([this] {
            if (auto onTap = inputs_.onImageAuthenticity) onTap();
        });
        buttons->pack_start(*button, false, false);
    }
    add_overlay(*buttons);

    // Connected with after = false, so that it is asked ahead of GTK's own handler, which would
    // otherwise settle the position first.
    signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& where) {
            // False leaves the badge and the buttons to GTK's placement by alignment and margins.
            if (child != overlay_) return false;
            where = photoRectangle();
            return true;
        },
        false);
    buildImageContent();
    show_all_children();
    refresh();
}

ImageViewer::~ImageViewer() = default;

namespace {
constexpr int kViewerNaturalWidth = 320;
constexpr int kViewerNaturalHeight = 240;
}  // namespace

void ImageViewer::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 1;
    natural = kViewerNaturalWidth;
}

void ImageViewer::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = 1;
    natural = kViewerNaturalHeight;
}

// The width is ignored: the height does not follow the photo's proportions, and photoRectangle
// centres the picture in whatever space is left over.
void ImageViewer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    get_preferred_height_vfunc(minimum, natural);
}

void ImageViewer::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void ImageViewer::onMount() {
    // The host's mode reaches the overlay after the first frame.
    pendingSync_ = afterFrame([this] { syncBoxMode(); });
}

// Returns a new widget at each call, since a widget can have only one parent: it serves as the
// main child when there is no photo, and CachedS3Image gets it as a factory.
Gtk::Widget* ImageViewer::placeholder() const {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("image_viewer_placeholder");
    auto* icon = tintedMaterialIcon("image", 64, scheme.onSurfaceVariant);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*icon, true, true);
    vondi::setOwnStylesheet(*box, "image-viewer-placeholder",
                            "box { background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) + "; }");
    // buildImageContent shows just the outer widget, so the icon inside has to be shown here.
    box->show_all();
    return box;
}

void ImageViewer::buildImageContent() {
    const auto object = inputs_.image ? inputs_.image->image : std::nullopt;
    const std::optional<std::string> id = object ? std::optional<std::string>(object->id + "/" + object->key) : std::nullopt;
    // The test of content_ lets the first call through: without a photo, id and shownObjectId_ are
    // both empty and would compare equal, leaving the viewer with no placeholder.
    if (content_ && id == shownObjectId_) return;
    shownObjectId_ = id;
    // The old photo's proportions must not place boxes on the new one; until its size arrives the
    // overlay covers the whole viewer.
    photoSize_.reset();
    // Without an argument this takes out the main child only; the floating widgets stay.
    if (content_) remove();
    photo_ = nullptr;
    if (!object) {
        content_ = placeholder();
    } else {
        photo_ = Gtk::manage(new vondi::CachedS3Image({
            .s3Object = object,
            // A request of one pixel: the picture is fitted into whatever the viewer gets.
            .width = 1,
            .height = 1,
            .fit = vondi::ImageFit::contain,
            .placeholder = [this] { return placeholder(); },
            .onImageSize =
                [this](int width, int height) {
                    // Only the ratio of the two numbers matters to photoRectangle. The resize
                    // makes GTK ask for the overlay's position again.
                    photoSize_ = std::make_pair(width, height);
                    queue_resize();
                },
            // A screen's worth of pixels: a huge photo is not scaled down again at every frame.
            .decodeMaxSide = 2560,
        }));
        photo_->set_name("image_viewer_photo");
        content_ = photo_;
    }
    add(*content_);
    content_->show();
}

// Repeats the arithmetic of ImageFit::contain, so the two must change together. A 4000 x 2000
// photo in an 800 x 600 viewer has scale min(0.2, 0.3) = 0.2 and gives 800 x 400 at (0, 100).
Gdk::Rectangle ImageViewer::photoRectangle() const {
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    // Also keeps a zero size out of the divisions below.
    if (!photoSize_ || !photo_ || !photo_->pictureShown() || photoSize_->first <= 0 || photoSize_->second <= 0) {
        return Gdk::Rectangle(0, 0, width, height);
    }
    const double scale =
        std::min(static_cast<double>(width) / photoSize_->first, static_cast<double>(height) / photoSize_->second);
    const int shownWidth = static_cast<int>(std::lround(photoSize_->first * scale));
    const int shownHeight = static_cast<int>(std::lround(photoSize_->second * scale));
    return Gdk::Rectangle((width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight);
}

void ImageViewer::setInputs(ImageViewerInputs inputs) {
    // The old inputs are kept until the end, because didUpdateWidget compares their mode with the
    // new one.
    ImageViewerInputs old = std::exchange(inputs_, std::move(inputs));
    buildImageContent();
    refresh();
    didUpdateWidget(old);
}

void ImageViewer::didUpdateWidget(const ImageViewerInputs& old) {
    if (old.boxMode != inputs_.boxMode) pendingSync_ = afterFrame([this] { syncBoxMode(); });
}

// Reads the mode when it runs, not when it was scheduled, so the latest inputs count.
void ImageViewer::syncBoxMode() {
    if (!overlay_->get_realized()) return;
    overlay_->setBoxCreationMode(inputs_.boxMode);
}

void ImageViewer::refresh() {
    overlay_->setInputs({
        .onBoxChanged = [this](vondi::DamageItemPtr item) { reportMovedBox(std::move(item)); },
        .onNewBox = [this](std::vector<double> box) { reportNewBoxes({std::move(box)}); },
        .damageItems = inputs_.damageItems,
        .activeDamageItem = inputs_.activeDamageItem,
    });
    // The badge follows the mode at once, while the overlay gets it a frame later through
    // syncBoxMode.
    badge_->set_visible(inputs_.boxMode);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    const double percent = inputs_.imageData.authenticity;
    paintRaised(*authenticity_, "fingerprint", authenticityLabel(percent),
                authenticityColor(percent, semantic.success, semantic.warning, scheme.error), scheme.onPrimary);
    const bool verified = inputs_.imageData.isChecked;
    paintRaised(*verify_, verified ? "verified" : "new_releases", verified ? "Verified" : "Verify",
                verified ? semantic.success : scheme.primary, scheme.onPrimary);
}

// The callbacks are copied first: a host rebuilding the viewer in them replaces inputs_.
void ImageViewer::reportMovedBox(vondi::DamageItemPtr item) {
    if (auto onChanged = inputs_.onDamageItemChanged) onChanged(std::move(item));
}

void ImageViewer::reportNewBoxes(std::vector<DamageBox> boxes) {
    // The overlay may still be drawing for a frame after the host has left the mode; a box
    // finished then is dropped.
    if (!inputs_.boxMode) return;
    if (auto onNew = inputs_.onNewDamageBoxes) onNew(std::move(boxes));
}

}  // namespace quillory
