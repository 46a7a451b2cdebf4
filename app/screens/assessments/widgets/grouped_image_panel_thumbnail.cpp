/*
 * Builds the tiles of the image panel in stages: a bare frame for each image, then its chips and
 * buttons, then the photo itself. Tiles are kept in tiles_ by image id; signal handlers hold that
 * id and fetch the record through tileImage when they fire, so an action works on the tile's
 * present record. Selection lives in selectedImageIds_ and the running pointer press in press_.
 * The look of a tile is derived again from panel state by applyTileLook, which may be called at
 * any stage. tileSheet_ has to be filled before tile parts are made, as they take their styling
 * from it.
 */
#include "app/screens/assessments/widgets/grouped_image_panel.h"

#include "app/screens/assessments/widgets/grouped_image_panel_parts.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/rounded_pieces.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include <algorithm>

namespace quillory {

using namespace image_panel;

namespace {

// The low level leaves the switch by break, so the final return serves both it and a value outside
// the enum: the caller gets a usable class name in every case.
const char* authenticityStyleClass(double score) {
    switch (authenticityLevel(score)) {
        case AuthenticityLevel::high: return "gip-badge-high";
        case AuthenticityLevel::uncertain: return "gip-badge-uncertain";
        case AuthenticityLevel::low: break;
    }
    return "gip-badge-low";
}

// Tiles are many: their parts take their looks by class from one parsed sheet that each part
// holds itself. On the screen, that sheet would restyle the whole window when first added.
void addClass(Gtk::Widget& widget, const char* name, const std::string& sheet) {
    // GTK ignores a class that is already present, so applyTileLook can come through here again
    // and again on the same widget.
    widget.get_style_context()->add_class(name);
    vondi::setSharedStylesheet(widget, "image-tile", sheet);
}

// Only flips the class and attaches no sheet: the widget must have gone through addClass before,
// or the class has no rules to match. Removing an absent class does nothing.
void setClass(Gtk::Widget& widget, const char* name, bool on) {
    if (on)
        widget.get_style_context()->add_class(name);
    else
        widget.get_style_context()->remove_class(name);
}

// The text is set as plain text, not markup, so characters such as & or < show as they are. The
// label is managed: it belongs to the container the caller packs it into.
Gtk::Label* chipLabel(const std::string& name, const std::string& text, const char* styleClass,
                      const std::string& sheet) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name);
    label->set_text(text);
    addClass(*label, styleClass, sheet);
    return label;
}

// Serves three uses: the picture shown before a photo is asked for, the one while it loads and the
// one for a failed load. The caller must put the returned managed box in a container, which then
// owns it.
Gtk::Widget* photoPlaceholder(const std::string& sheet, const char* icon) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    addClass(*box, "gip-placeholder", sheet);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 32)));
    // The glyph takes all the height of the box and centres itself in it; the background colour
    // comes from the box, so it fills the whole tile.
    glyph->set_vexpand(true);
    glyph->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*glyph, true, true);
    return box;
}

// A rounded edge drawn over a whole tile: in three bands, each clipped to a pixel-aligned
// rectangle, the same pixels as one drawing. On X the middle band's straight sides go as
// rectangle fills; the server rasterises the rounded shape only over the two thin end bands,
// not over the tile's whole area.
void renderFrameInBands(GtkStyleContext* style, cairo_t* cr, int width, int height) {
    int radius = 0;
    // The radius is read from the style in force, so the bands follow the sheet and no second copy
    // of the number is kept here.
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
    // Capped at half of each side so that the two end bands cannot overlap. With radius 8 on a
    // tile 200 wide and 150 high the bands are 0-8, 8-142 and 142-150. At height 10 the cap gives
    // 5, and the bands are 0-5, 5-5 and 5-10.
    const int corner = std::min({radius, width / 2, height / 2});
    // Square corners, or a tile under two pixels in one direction, leave nothing to split: one
    // plain drawing does it.
    if (corner <= 0) {
        gtk_render_frame(style, cr, 0, 0, width, height);
        return;
    }
    const int bands[3][2] = {{0, corner}, {corner, height - corner}, {height - corner, height}};
    for (const auto& band : bands) {
        // Skips the middle band when the two ends already meet, as in the 5-5 case.
        if (band[1] <= band[0]) continue;
        cairo_save(cr);
        cairo_rectangle(cr, 0, band[0], width, band[1] - band[0]);
        cairo_clip(cr);
        // The clip is also cut by the area being redrawn; when nothing of the band is left in it,
        // the drawing is spared. The frame is always given the full tile size and only the clip
        // differs, otherwise each band would get rounded corners of its own.
        if (gdk_cairo_get_clip_rectangle(cr, nullptr)) gtk_render_frame(style, cr, 0, 0, width, height);
        cairo_restore(cr);
    }
}

}  // namespace

// Turns the theme's colours and decorations into sheet text and keeps it in tileSheet_. Nothing is
// attached to a widget here: addClass hands the text over part by part, so run this before
// building tiles and whenever the text should follow another theme.
void GroupedImagePanel::installTileStylesheet() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    const auto decorations = vondi::dec(*this);
    using vondi::cssColor;
    // Doubled braces are literal braces for fmt, single ones are the named arguments. The rule for
    // .gip-outline under .image-tile-current is the more specific, so one class on the tile's box
    // turns the 1px edge into the 3px one while the 8px radius stays. For the toggle, the surface
    // colour keeps its RGB and gets alpha 0xE6, about 90%: 0xFF102030 becomes 0xE6102030.
    tileSheet_ = fmt::format(
        ".gip-placeholder {{ background-color: {surfaceHighest}; color: {onSurfaceVariant}; }}\n"
        ".gip-tile {{ {tile} }}\n"
        ".gip-tile.image-tile-current {{ {tileCurrent} }}\n"
        ".gip-outline {{ border: 1px solid {outlineVariant}; border-radius: 8px; }}\n"
        ".image-tile-current .gip-outline {{ border: 3px solid {primary}; }}\n"
        ".gip-checked {{ border-radius: 10px; padding: 2px; background-color: {success}; color: white; }}\n"
        ".gip-menu {{ min-width: 24px; min-height: 24px; padding: 2px; border-radius: 14px; background-image: none; "
        "background-color: {surface}; }}\n"
        ".gip-uid {{ font-size: 10px; color: white; background-color: rgba(0,0,0,0.6); padding: 1px 4px; "
        "border-radius: 4px; }}\n"
        ".gip-analyzing {{ padding: 1px 5px; border-radius: 4px; background-color: {primary}; color: {onPrimary}; }}\n"
        ".gip-analyzing-text {{ font-size: 10px; color: {onPrimary}; }}\n"
        ".gip-badge {{ font-size: 11px; font-weight: 700; color: white; padding: 1px 5px; border-radius: 4px; }}\n"
        ".gip-badge-high {{ background-color: {success}; }}\n"
        ".gip-badge-uncertain {{ background-color: {warning}; }}\n"
        ".gip-badge-low {{ background-color: {error}; }}\n"
        ".gip-toggle {{ min-width: 28px; min-height: 28px; padding: 0; border-radius: 14px; background-image: none; "
        "background-color: {toggle}; border: 1px solid {outline}; }}\n"
        ".gip-toggle.gip-toggle-on {{ background-color: {primary}; color: {onPrimary}; border-color: {primary}; }}\n",
        fmt::arg("surfaceHighest", cssColor(scheme.surfaceContainerHighest)),
        fmt::arg("onSurfaceVariant", cssColor(scheme.onSurfaceVariant)),
        fmt::arg("tile", vondi::boxDecorationCss(decorations->imageThumbnail())),
        fmt::arg("tileCurrent", vondi::boxDecorationCss(decorations->imageThumbnailSelected())),
        fmt::arg("outlineVariant", cssColor(scheme.outlineVariant)), fmt::arg("primary", cssColor(scheme.primary)),
        fmt::arg("success", cssColor(semantic.success)), fmt::arg("surface", cssColor(scheme.surface)),
        fmt::arg("onPrimary", cssColor(scheme.onPrimary)), fmt::arg("warning", cssColor(semantic.warning)),
        fmt::arg("error", cssColor(scheme.error)),
        fmt::arg("toggle", cssColor((scheme.surface & 0x00FFFFFFu) | 0xE6000000u)),
        fmt::arg("outline", cssColor(scheme.outline)));
}

// Uses the same three theme colours as the badge classes in the tile sheet. The ranges are fixed
// text, while badges pick their class through authenticityLevel: if the limits there change, these
// labels must change with them.
Gtk::Widget* GroupedImagePanel::buildAuthenticityLegend() {
    const auto semantic = vondi::semanticColors(*this);
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* legend = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    legend->set_name("image_authenticity_legend");
    vondi::setOwnStylesheet(*legend, "image-legend", "box { padding: 6px 12px; }");
    const struct {
        const char* key;
        vondi::Argb colour;
        const char* label;
    } rows[] = {
        {"high", semantic.success, "90%+ High confidence"},
        {"uncertain", semantic.warning, "70-89% Uncertain"},
        {"low", scheme.error, "<70% Confirmation recommended"},
    };
    for (const auto& row : rows) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        line->set_name(std::string("image_legend_") + row.key);
        auto* dot = Gtk::manage(new Gtk::Box());
        dot->set_size_request(8, 8);
        // Without this the dot would be stretched to the height of its row and lose its round
        // shape.
        dot->set_valign(Gtk::ALIGN_CENTER);
        vondi::setOwnStylesheet(*dot, "image-legend-dot",
                                "box { min-width: 8px; min-height: 8px; border-radius: 4px; background-color: " +
                                    vondi::cssColor(row.colour) + "; }");
        line->pack_start(*dot, false, false);
        auto* text = Gtk::manage(new Gtk::Label());
        text->set_text(row.label);
        // The label expands over the rest of the row, so its text has to be pushed to the left or
        // it would sit in the middle.
        text->set_xalign(0);
        // Lets the text be cut short in a narrow panel; otherwise the longest label would set a
        // least width for the legend.
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setOwnStylesheet(*text, "image-legend-text",
                                "label { font-size: 11px; color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }");
        line->pack_start(*text, true, true);
        legend->pack_start(*line, false, false);
    }
    return legend;
}

// ensurePhoto calls this only for a record that has a stored picture. The side given is a size for
// decoding, not for layout.
vondi::CachedS3ImageParams GroupedImagePanel::photoParams(const vondi::AssessmentImage& image, int side) {
    vondi::CachedS3ImageParams params;
    params.s3Object = image.image;
    // Decoded to about the tile; the tile's own width follows its column. The
    // least size keeps the decoded picture from asking for its pixel width, so a
    // photo decoded for a wide pane still shrinks with a narrow one.
    params.decodeMaxSide = photoDecodeSide(side);
    params.width = params.height = 1;
    params.fit = vondi::ImageFit::cover;
    // Both views are made when asked for and read tileSheet_ at that moment. They hold the panel
    // itself, so it has to outlive the use of these params.
    params.placeholder = [this] { return photoPlaceholder(tileSheet_, "image"); };
    params.errorView = [this] { return photoPlaceholder(tileSheet_, "broken_image"); };
    return params;
}

// The image must not be null. Returns the managed event box for the caller to place; the Tile
// record stays with the panel. At this stage layers, toggle and photo are not there yet.
Gtk::Widget* GroupedImagePanel::buildImageThumbnail(const vondi::AssessmentImagePtr& image, int) {
    const std::string& id = image->id;
    auto tile = std::make_unique<Tile>();
    Tile* t = tile.get();
    t->image = image;
    // Decided once from the status at building time; the cursor handler below takes a copy of it.
    t->draggable = imageDraggable(id, inputs_.processingStatus);

    // The tile's frame alone: what it shows is built once it nears the visible part of the list
    // (buildTileContent), so a long list costs a widget a photo until it is scrolled to.
    t->box = Gtk::manage(new Gtk::EventBox());
    t->box->set_name("image_tile_" + id);
    vondi::drawRoundedInPieces(*t->box);
    // No width is asked for, so the column decides it; the height is fixed at once, which gives
    // the tile its place in the list before it has content.
    t->box->set_size_request(-1, tileSide_);
    t->box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK |
                       Gdk::POINTER_MOTION_MASK);
    // Taps, long presses and drags on the tile outside its buttons.
    t->box->signal_button_press_event().connect(
        [this, id, box = t->box](GdkEventButton* event) {
            // GDK reports a double click as an extra event besides the two ordinary presses;
            // letting only GDK_BUTTON_PRESS through keeps it from counting as one more press.
            if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
            auto current = tileImage(id);
            return current && tilePressed(current, *box, event->x, event->y);
        },
        false);
    t->box->signal_motion_notify_event().connect(
        [this, box = t->box](GdkEventMotion* event) { return tileMoved(*box, event->x, event->y); }, false);
    t->box->signal_button_release_event().connect(
        [this, box = t->box](GdkEventButton* event) {
            if (event->button != 1) return false;
            return tileReleased(*box, event->x, event->y);
        },
        false);
    // Another program took the pointer: the press ends, and a drag with it, dropping nothing.
    t->box->signal_grab_broken_event().connect(
        [this, box = t->box](GdkEventGrabBroken*) {
            // Only the box that holds the current press may end it; a broken grab on another tile
            // leaves it alone.
            if (!press_ || press_->box != box) return false;
            // Has to be read before the reset, which destroys the press. The press is already gone
            // when endDrag runs.
            const bool dragging = press_->dragging;
            press_.reset();
            if (dragging) endDrag();
            return false;
        },
        false);
    t->longPress = Gtk::GestureLongPress::create(*t->box);
    // In the capture phase the gesture sees the events before the widgets inside the tile do.
    t->longPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
    t->longPress->signal_pressed().connect([this, id](double, double) {
        // Counts only while a press on this same image is recorded and has not become a drag.
        // Without a recorded press, the gesture does nothing.
        if (!press_ || !press_->image || press_->image->id != id || press_->dragging) return;
        // Set before the toggle, so the press is already marked while selectionChanged runs.
        press_->longPressed = true;
        toggleImageSelection(press_->image);
    });
    // The cursor belongs to the GDK window, which does not exist before the box is realized;
    // setting it while building would find no window.
    t->box->signal_realize().connect([box = t->box, draggable = t->draggable] {
        if (!draggable) return;
        if (auto window = box->get_window()) window->set_cursor(Gdk::Cursor::create(box->get_display(), "grab"));
    });

    Gtk::EventBox* box = t->box;
    // The map now owns the record. An earlier tile with the same id is dropped from the map, and
    // handlers that look the id up reach this one.
    tiles_[id] = std::move(tile);
    // With no layers yet, this sets only the classes of the box; buildTileContent calls it again
    // for the rest.
    applyTileLook(*tiles_[id]);
    return box;
}

// Works once per tile: later calls return at the layers check, so it may be called on each scroll.
// Overlays stack in the order they are added. The toggle must exist before the closing
// applyTileLook, which uses it whenever layers is set.
void GroupedImagePanel::buildTileContent(Tile& tile) {
    if (tile.layers) return;
    Tile* t = &tile;
    const vondi::AssessmentImagePtr& image = t->image;
    const std::string& id = image->id;
    t->layers = Gtk::manage(new Gtk::Overlay());
    t->layers->set_name("image_tile_layers_" + id);
    t->box->add(*t->layers);

    // 1. The photo, decoded to about the tile's size.
    if (image->image) {
        // The photo itself comes when the tile nears the visible part of the list.
        auto* frame = Gtk::manage(new ThumbnailPhotoFrame());
        frame->set_name("image_tile_frame_" + id);
        frame->add(*photoPlaceholder(tileSheet_, "image"));
        t->photoFrame = frame;
        t->layers->add(*frame);
    } else {
        auto* placeholder = photoPlaceholder(tileSheet_, "image");
        placeholder->set_name("image_tile_placeholder_" + id);
        t->layers->add(*placeholder);
    }

    // The tile's edge, drawn over the photo and the chips (the current image's in the primary
    // colour) by the layers themselves: a widget of its own per tile costs a window and a draw.
    addClass(*t->layers, "gip-outline", tileSheet_);
    // Connected to run after the default handler, which draws the children; run before it, the
    // edge would end up under the photo.
    t->layers->signal_draw().connect(
        [layers = t->layers](const Cairo::RefPtr<Cairo::Context>& cr) {
            renderFrameInBands(layers->get_style_context()->gobj(), cr->cobj(), layers->get_allocated_width(),
                               layers->get_allocated_height());
            return false;
        },
        true);

    // 2. Checked by a user.
    if (image->isChecked.value_or(false)) {
        auto* badge = Gtk::manage(new Gtk::Box());
        badge->set_name("image_tile_checked_" + id);
        badge->set_halign(Gtk::ALIGN_START);
        badge->set_valign(Gtk::ALIGN_START);
        // Places the badge just under the selection toggle, which starts at 4 and with its 28px
        // least height and two 1px borders reaches down to 34.
        badge->set_margin_top(36);
        badge->set_margin_start(8);
        addClass(*badge, "gip-checked", tileSheet_);
        badge->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("check", 14))), false, false);
        t->layers->add_overlay(*badge);
    }

    // 3. The selection toggle.
    t->toggle = Gtk::manage(new Gtk::Button());
    t->toggle->set_name("image_tile_select_" + id);
    t->toggle->set_halign(Gtk::ALIGN_START);
    t->toggle->set_valign(Gtk::ALIGN_START);
    t->toggle->set_margin_top(4);
    t->toggle->set_margin_start(4);
    t->toggle->set_relief(Gtk::RELIEF_NONE);
    // The tile outlives an equal photo record given again: its actions take the current one.
    t->toggle->signal_clicked().connect([this, id] {
        if (auto current = tileImage(id)) toggleImageSelection(current);
    });
    t->layers->add_overlay(*t->toggle);

    // 4. The menu.
    auto* menu = Gtk::manage(new Gtk::Button());
    menu->set_name("image_tile_menu_" + id);
    menu->set_halign(Gtk::ALIGN_END);
    menu->set_valign(Gtk::ALIGN_START);
    menu->set_margin_top(4);
    menu->set_margin_end(4);
    menu->set_relief(Gtk::RELIEF_NONE);
    addClass(*menu, "gip-menu", tileSheet_);
    menu->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("more_vert", 16))));
    // The button serves as the anchor of the popover; capturing it is fine because the handler
    // goes away with the button.
    menu->signal_clicked().connect([this, id, menu] {
        if (auto current = tileImage(id)) openThumbnailMenu(current, *menu);
    });
    t->layers->add_overlay(*menu);

    // 5. The short id.
    auto* uid = chipLabel("image_tile_uid_" + id, shortUidText(id), "gip-uid", tileSheet_);
    uid->set_halign(Gtk::ALIGN_START);
    uid->set_valign(Gtk::ALIGN_END);
    uid->set_margin_start(4);
    uid->set_margin_bottom(4);
    t->layers->add_overlay(*uid);

    // 6 and 7. Analysis running, then the authenticity badge at the corner.
    auto* corner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    corner->set_name("image_tile_corner_" + id);
    corner->set_halign(Gtk::ALIGN_END);
    corner->set_valign(Gtk::ALIGN_END);
    corner->set_margin_end(4);
    corner->set_margin_bottom(4);
    if (metadataAnalysisRunning(image->metadataAnalysisStatus)) {
        auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
        chip->set_name("image_tile_analyzing_" + id);
        addClass(*chip, "gip-analyzing", tileSheet_);
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(10, 10);
        // A GTK spinner stands still until it is started.
        spinner->start();
        chip->pack_start(*spinner, false, false);
        chip->pack_start(*chipLabel("image_tile_analyzing_text_" + id, "Analyzing", "gip-analyzing-text", tileSheet_),
                         false, false);
        corner->pack_start(*chip, false, false);
    }
    // The test is for a score being present, not for its size: a score of 0 still gets a badge.
    if (image->authenticity) {
        const double score = *image->authenticity;
        auto* badge =
            chipLabel("image_tile_authenticity_" + id, authenticityBadgeText(score), "gip-badge", tileSheet_);
        // The first class gives the badge its shape and text, this one only the background colour
        // for the level.
        addClass(*badge, authenticityStyleClass(score), tileSheet_);
        corner->pack_start(*badge, false, false);
    }
    // An empty corner would still cost the tile a window and a layout pass.
    if (corner->get_children().empty())
        delete corner;
    else
        t->layers->add_overlay(*corner);

    // GTK 3 widgets start hidden, and the tile's box may have been shown before this content
    // existed.
    t->layers->show_all();
    // Gives the toggle its first icon and tooltip, and takes up a selection or drag that began
    // before the content was built.
    applyTileLook(*t);
}

// Returns null once the tile is gone; callers take that as nothing to do, so a late click or menu
// choice has no effect.
vondi::AssessmentImagePtr GroupedImagePanel::tileImage(const std::string& id) const {
    auto it = tiles_.find(id);
    return it == tiles_.end() ? nullptr : it->second->image;
}

void GroupedImagePanel::ensurePhoto(Tile& tile) {
    // Makes repeated calls harmless: nothing happens if the photo is already there, if the content
    // is not built or has no frame for a photo, or if the record has no stored picture.
    if (tile.photo || !tile.photoFrame || !tile.image->image) return;
    // The frame holds one child, so the placeholder must leave before the photo goes in. From then
    // on the photo shows its own placeholder, set in photoParams.
    if (auto* old = tile.photoFrame->get_child()) {
        tile.photoFrame->remove();
        engine::ui::destroyOnIdle(*old);
    }
    tile.photo = Gtk::manage(new vondi::CachedS3Image(photoParams(*tile.image, decodeSide_)));
    tile.photo->set_name("image_tile_photo_" + tile.image->id);
    tile.photoFrame->add(*tile.photo);
    tile.photo->show_all();
}

// Brings a tile in line with the panel's current image, drag and selection. It keeps no state of
// its own, so call it after any of these changes.
void GroupedImagePanel::applyTileLook(Tile& tile) {
    // Compared by id and not by pointer, since the same image may arrive again as a new record.
    const bool current = inputs_.selectedImage && inputs_.selectedImage->id == tile.image->id;
    addClass(*tile.box, "gip-tile", tileSheet_);
    setClass(*tile.box, "image-tile-current", current);
    // A tile without content has neither opacity nor toggle to set; that waits for
    // buildTileContent.
    if (!tile.layers) return;
    // Also restores full opacity when the drag is over or has moved to another image.
    tile.layers->set_opacity(draggingImage_ && draggingImage_->id == tile.image->id ? kDraggedTileOpacity : 1.0);

    const bool selected = selectedImageIds_.contains(tile.image->id);
    addClass(*tile.toggle, "gip-toggle", tileSheet_);
    const bool wasSelected = tile.toggle->get_style_context()->has_class("gip-toggle-on");
    // The class on the button remembers which icon it shows, so an unchanged toggle keeps its
    // widget. The child check matters on the first run: an unselected new tile has false on both
    // sides but no icon yet, and must go on. When it is selected later, false against true leads
    // to the swap.
    if (tile.toggle->get_child() && wasSelected == selected) return;
    setClass(*tile.toggle, "gip-toggle-on", selected);
    if (auto* old = tile.toggle->get_child()) {
        tile.toggle->remove();
        engine::ui::destroyOnIdle(*old);
    }
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(selected ? "check" : "radio_button_unchecked", 16)));
    tile.toggle->add(*glyph);
    // Needed for later swaps and for the first one alike, because show_all on the layers ran
    // before this glyph was added.
    glyph->show();
    tile.toggle->set_tooltip_text(selected ? "Deselect image" : "Select image");
}

// Edit and Delete appear only if the host gave a callback for them; Move is always offered. Each
// entry closes the menu first and then looks the image up by its copied id.
void GroupedImagePanel::openThumbnailMenu(const vondi::AssessmentImagePtr& image, Gtk::Widget& anchor) {
    const std::string& id = image->id;
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    content->set_name("image_tile_menu_list_" + id);
    auto close = [this] { openMenu_ = {}; };
    if (inputs_.onEditImage) {
        auto* edit = menuEntry("image_tile_menu_edit_" + id, "Edit Metadata");
        edit->signal_clicked().connect([this, close, id = image->id] {
            close();
            // The menu stays open over records given again: the tile's current one is edited.
            if (auto current = tileImage(id); current && inputs_.onEditImage) inputs_.onEditImage(current);
        });
        content->pack_start(*edit, false, false);
    }
    if (inputs_.onDeleteImage) {
        auto* del = menuEntry("image_tile_menu_delete_" + id, "Delete");
        del->signal_clicked().connect([this, close, id = image->id] {
            close();
            // If the tile vanished while the menu was open, no question is asked.
            if (auto current = tileImage(id)) spawn(showDeleteConfirmation(current));
        });
        content->pack_start(*del, false, false);
    }
    auto* move = menuEntry("image_tile_menu_move_" + id, "Move to Location");
    move->signal_clicked().connect([this, close, id = image->id] {
        close();
        // An unset location is passed on as empty text, and the image goes as a list of one.
        if (auto current = tileImage(id)) spawn(showEditLocationDialog(current->location.value_or(""), {current}));
    });
    content->pack_start(*move, false, false);
    content->show_all();
    // The result is kept in openMenu_, which is what the entries reset to close the menu.
    openMenu_ = engine::ui::showPopover(anchor, *content);
}

// The image is taken by value: the coroutine is suspended while the dialog is open, and a
// reference to the caller's pointer could be gone when it resumes.
engine::Future<void> GroupedImagePanel::showDeleteConfirmation(vondi::AssessmentImagePtr image) {
    const std::string name = image->name && !image->name->empty() ? *image->name : "this image";
    engine::ui::DialogSpec<bool> confirm{
        "Delete Image",
        "Are you sure you want to delete \"" + name + "\"? This action cannot be undone.",
        {{"Cancel", "image_delete_cancel", false}, {"Delete", "image_delete_confirm", true}},
        "image_delete_dialog"};
    auto asked = engine::ui::showDialog(*this, std::move(confirm));
    // The name must be the one given to the Delete button in the list above.
    markDestructive(*this, "image_delete_confirm");
    const std::optional<bool> answer = co_await asked;
    // A missing answer counts as Cancel. The callback is checked here, after the wait, because the
    // panel's inputs may have changed while the dialog was open.
    if (!answer.value_or(false) || !inputs_.onDeleteImage) co_return;
    // The host tells of the outcome itself.
    (void)co_await inputs_.onDeleteImage(image);
}

void GroupedImagePanel::toggleImageSelection(const vondi::AssessmentImagePtr& image) {
    // erase returns how many ids it removed, so one lookup settles the direction: with {a}
    // selected, toggling a removes it and leaves the set empty; toggling b removes nothing, so b
    // is added.
    if (!selectedImageIds_.erase(image->id)) selectedImageIds_.insert(image->id);
    selectionChanged();
}

// While at least one image is selected, a tap adds or removes instead of opening. Deselecting the
// last one empties the set, and the next tap reports the image to the host again, if it gave a
// callback.
void GroupedImagePanel::tileTapped(const vondi::AssessmentImagePtr& image) {
    if (!selectedImageIds_.empty()) {
        toggleImageSelection(image);
        return;
    }
    if (inputs_.onImageSelected) inputs_.onImageSelected(image);
}

}  // namespace quillory
