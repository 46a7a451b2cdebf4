/*
 * Shows an assessment's photos as cards, one per location, in a scrolling list under an upload
 * header. The constructor builds the fixed frame once; after that rebuildBody replaces the cards,
 * and fillTiles places the photo tiles in batches over several idle turns. Scrolling and layout
 * lead to fillVisibleTiles, which gives content and photos to the tiles near the viewport. New
 * inputs either refresh the records behind the present tiles or cause a rebuild. The groups, and
 * the tiles keyed by photo id, are the state these steps share, and a generation number stops
 * batches that belong to an earlier rebuild.
 */
#include "app/screens/assessments/widgets/grouped_image_panel.h"

#include "app/screens/assessments/widgets/grouped_image_panel_parts.h"
#include "app/screens/assessments/widgets/grouped_image_panel_rules.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_detail_uploads.h"
#include "app/widgets/shared/view_context.h"
#include "engine/async/task_scope.h"
#include "engine/ui/cached_shadow.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/scroll_bin.h"
#include "engine/ui/widget_signals.h"
#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/rounded_pieces.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/box_decoration.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>

namespace quillory {

namespace image_panel {

// The button is managed, so the container it is packed into owns it. The outlined form is raised
// with a 16 px glyph, the other flat with an 18 px one.
Gtk::Button* iconButton(const std::string& name, const char* icon, const std::string& tooltip, bool outlined) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(outlined ? Gtk::RELIEF_NORMAL : Gtk::RELIEF_NONE);
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, outlined ? 16 : 18))));
    return button;
}

// The text is a label of its own inside the button so that it can be aligned to the left edge.
Gtk::Button* menuEntry(const std::string& name, const std::string& label) {
    auto* entry = Gtk::manage(new Gtk::Button());
    entry->set_name(name);
    entry->set_relief(Gtk::RELIEF_NONE);
    auto* text = Gtk::manage(new Gtk::Label());
    text->set_text(label);
    text->set_xalign(0);
    entry->add(*text);
    return entry;
}

}  // namespace image_panel

using namespace image_panel;

// The order matters: rebuildBody uses body_, header_ and upload_, which are null until buildFrame
// has run, and the tiles it places are styled from the sheet installed first.
GroupedImagePanel::GroupedImagePanel(engine::Ref ref, GroupedImagePanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("grouped_image_panel");
    installTileStylesheet();
    buildFrame();
    rebuildBody();
}

// alive_ goes first, so an idle step still queued finds its weak pointer expired and does nothing.
GroupedImagePanel::~GroupedImagePanel() {
    alive_.reset();
    dropZone_.reset();
}

// The queued step holds alive_ weakly. A strong copy would keep the flag up after the destructor
// has reset its own, and the step would then run on a destroyed panel.
void GroupedImagePanel::later(std::function<void()> step) {
    // Not within an allocation: what it changes asks for sizes of its own.
    Glib::signal_idle().connect_once([alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (alive.lock()) step();
    });
}

void GroupedImagePanel::buildFrame() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    // Remembered so that followTheme can tell whether the panel was built with other colours than
    // the page's.
    styledWith_ = scheme;
    // The overlay carries the header and list as its main child and lets the selection bar lie
    // over them without taking space from the list.
    root_ = Gtk::manage(new Gtk::Overlay());
    pack_start(*root_, true, true);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    root_->add(*column);

    header_ = Gtk::manage(new WidthFirst<Gtk::Box>(
        [this](int width) {
            // upload_ is still null while the header is being put together. Comparing with
            // wideHeader_ means the forms are swapped only when the width crosses
            // kWideHeaderWidth, not at every allocation.
            if (upload_ && (width >= kWideHeaderWidth) != wideHeader_) applyHeaderWidth(width);
        },
        Gtk::ORIENTATION_HORIZONTAL, 8));
    header_->set_name("image_panel_header");
    styleHeader(scheme);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("image_panel_title");
    title->set_text("Images by Location");
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->set_hexpand(true);
    vondi::setOwnStylesheet(*title, "image-panel-title", "label { font-weight: 600; font-size: 15px; }");
    header_->pack_start(*title, true, true);
    // The two forms (raised with its label; flat, the icon alone) are built once and swapped.
    auto uploadForm = [this](bool wide) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("image_panel_upload");
        button->set_tooltip_text("Upload");
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("upload", 18)));
        // The glyph paints in the style's colour alone, without the shadows the relief gives.
        vondi::setSharedStylesheet(*icon, "image-panel-upload-icon", "* { -gtk-icon-shadow: none; text-shadow: none; }");
        content->pack_start(*icon, false, false);
        if (wide) {
            auto* label = Gtk::manage(new Gtk::Label());
            label->set_name("image_panel_upload_label");
            label->set_text("Upload");
            content->pack_start(*label, false, false);
        }
        button->add(*content);
        button->set_relief(wide ? Gtk::RELIEF_NORMAL : Gtk::RELIEF_NONE);
        // The limit is checked at the click rather than at build time, because the header is built
        // once while the photo count changes with each setInputs.
        button->signal_clicked().connect([this] {
            if (limitReached()) {
                spawn(showBasicAssessmentImageLimitDialog(context()));
                return;
            }
            uploadImages();
        });
        return button;
    };
    // The wide form has to come first: applyHeaderWidth passes wideHeader_ straight to showFirst.
    upload_ = Gtk::manage(new OneOfTwo(*uploadForm(true), *uploadForm(false)));
    upload_->set_valign(Gtk::ALIGN_CENTER);
    header_->pack_end(*upload_, false, false);
    column->pack_start(*header_, false, false);
    column->pack_start(*buildAuthenticityLegend(), false, false);

    auto* scroller = scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("image_panel_scroller");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    vondi::setOwnStylesheet(*list, "image-panel-list", "box { padding: 12px; }");
    siteVisits_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    siteVisits_->set_name("image_panel_site_visits");
    if (inputs_.siteVisitsSection) siteVisits_->pack_start(*inputs_.siteVisitsSection, false, false);
    list->pack_start(*siteVisits_, false, false);
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    body_->set_name("image_panel_body");
    list->pack_start(*body_, false, false);
    // Dropped files uploading, or failed, until each has its photo.
    pending_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pending_->set_name("image_panel_pending_uploads");
    // Keeps a show_all on the panel or its parents from revealing this section while it has
    // nothing to show.
    pending_->set_no_show_all(true);
    list->pack_start(*pending_, false, false);
    engine::ui::addScrolling(*scroller, *list);
    column->pack_start(*scroller, true, true);
    // A scroll fills at once, while an allocation only queues the fill, since building tiles
    // inside an allocation would change sizes that are being settled.
    scroller->get_vadjustment()->signal_value_changed().connect([this] { fillVisibleTiles(); });
    scroller->signal_size_allocate().connect([this](Gtk::Allocation&) { queueVisibleFill(); });

    selectionBar_ = buildSelectionActionBar();
    root_->add_overlay(*selectionBar_);
    // Without pass-through the bar takes the clicks that fall on it, instead of the tiles beneath.
    root_->set_overlay_pass_through(*selectionBar_, false);
    setupFileDrop();
}

// Stores the choice as well as applying it, because the header's width callback compares against
// it to decide whether a swap is due.
void GroupedImagePanel::applyHeaderWidth(int width) {
    wideHeader_ = width >= kWideHeaderWidth;
    upload_->showFirst(wideHeader_);
}

// Everything that compares old inputs with new ones comes before inputs_ is replaced, and
// everything that reads the new ones comes after. A panel without groups is always rebuilt, so the
// first photos to arrive replace the empty state.
void GroupedImagePanel::setInputs(GroupedImagePanelInputs inputs) {
    if (inputs.siteVisitsSection && inputs.siteVisitsSection != inputs_.siteVisitsSection) {
        if (inputs_.siteVisitsSection) engine::ui::destroyOnIdle(*inputs_.siteVisitsSection);
        siteVisits_->pack_start(*inputs.siteVisitsSection, false, false);
    } else if (!inputs.siteVisitsSection) {
        // The section on show is carried into the new inputs, so a later call still knows which
        // widget to compare with and to destroy.
        inputs.siteVisitsSection = inputs_.siteVisitsSection;
    }
    // The same photos shown the same way (a reload, another current photo):
    // the tiles stay and take the new records. A press or drag under way
    // still ends with a rebuild, as it does when the photos change.
    const bool sameBody = !groups_.empty() && !press_ && !draggingImage_ &&
                          inputs.processingStatus == inputs_.processingStatus &&
                          sameShownImages(inputs.images, inputs_.images);
    inputs_ = std::move(inputs);
    followDetailState();
    // The ids of the photos now listed; null entries are skipped. With a and b selected and a new
    // list of b and c, only b stays selected.
    std::set<std::string> listed;
    for (const auto& image : inputs_.images)
        if (image) listed.insert(image->id);
    std::erase_if(selectedImageIds_, [&](const std::string& id) { return !listed.contains(id); });
    // A drag whose photo has left the list ends here, before the body is touched, so nothing can
    // be dropped for a photo that is no longer shown.
    if (draggingImage_ && !listed.contains(draggingImage_->id)) endDrag();
    if (sameBody)
        takeRecords();
    else
        rebuildBody();
    // Runs on both paths, since ids may have dropped out of the selection and the bar has to
    // follow.
    selectionChanged();
}

// Relies on setInputs having found the same photos shown the same way; it neither adds nor removes
// tiles. Groups and tiles hold separate pointers to the records, so both are replaced, matched by
// id. If an id is listed twice, the later record wins.
void GroupedImagePanel::takeRecords() {
    std::map<std::string, vondi::AssessmentImagePtr> byId;
    for (const auto& image : inputs_.images)
        if (image) byId[image->id] = image;
    for (auto& group : groups_)
        for (auto& image : group->images)
            if (auto it = byId.find(image->id); it != byId.end()) image = it->second;
    for (auto& [id, tile] : tiles_) {
        if (auto it = byId.find(id); it != byId.end()) tile->image = it->second;
        // The look is applied even where the record is unchanged, because it can depend on the
        // other inputs as well.
        applyTileLook(*tile);
    }
}

// Drops the present cards and tiles and builds them again from inputs_. The cards come complete
// except for their tiles, which fillTiles adds afterwards.
void GroupedImagePanel::rebuildBody() {
    // The pressed tile goes with the rebuild, and its pointer grab with it: the
    // press ends there, and a drag with it, dropping nothing.
    if (auto press = std::move(press_); press && press->dragging) endDrag();
    for (auto& [id, tile] : tiles_) tile->longPress.reset();
    engine::ui::destroyChildrenOnIdle(*body_);
    groups_.clear();
    tiles_.clear();
    const auto grouped = groupImagesByLocation(inputs_.images);
    if (grouped.empty()) {
        body_->pack_start(*buildEmptyState(), false, false);
    } else {
        for (const auto& group : grouped) body_->pack_start(*buildLocationGroup(group), false, false);
    }
    body_->show_all();
    // The new number retires batches still queued from the rebuild before: if that was build 3 and
    // this is build 4, a waiting fillTiles(3) returns at once instead of filling the new groups a
    // second time.
    fillTiles(++buildGeneration_);
    // Before the first layout the allocated width is 1 or less and says nothing, so the wide form
    // is assumed until the header's own width callback knows better.
    applyHeaderWidth(header_->get_allocated_width() > 1 ? header_->get_allocated_width() : kWideHeaderWidth);
}

// The colours are read once, here. A theme change reaches this state through rebuildBody, which
// builds it anew.
Gtk::Widget* GroupedImagePanel::buildEmptyState() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto* empty = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    empty->set_name("image_panel_empty");
    vondi::setOwnStylesheet(*empty, "image-panel-empty", "box { padding: 32px 16px; }");
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("image", 48)));
    vondi::setOwnStylesheet(*icon, "icon-colour", "* { color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }");
    empty->pack_start(*icon, false, false);
    auto* title = Gtk::manage(new Gtk::Label());
    title->set_name("image_panel_empty_title");
    title->set_text("No Images Yet");
    vondi::setOwnStylesheet(*title, "image-panel-empty-title", "label { font-weight: 600; font-size: 16px; }");
    empty->pack_start(*title, false, false);
    auto* line = Gtk::manage(new Gtk::Label());
    line->set_name("image_panel_empty_text");
    line->set_text("Click \"Upload\" to add images to this assessment");
    line->set_line_wrap(true);
    line->set_justify(Gtk::JUSTIFY_CENTER);
    vondi::setOwnStylesheet(*line, "image-panel-empty-text",
                            "label { color: " + vondi::cssColor(scheme.onSurfaceVariant) + "; }");
    empty->pack_start(*line, false, false);
    return empty;
}

// Builds one card with its header, count and empty grid, and registers its Group in groups_. Cards
// are built in the order the groups come in, so groups_ has the order of the list on screen, which
// fillTiles relies on to fill from the top down.
Gtk::Widget* GroupedImagePanel::buildLocationGroup(const ImageLocationGroup& source) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    auto group = std::make_unique<Group>();
    Group* g = group.get();
    g->name = source.name;
    g->images = source.images;
    // The handlers below capture this copy, not source, which belongs to a local of rebuildBody
    // and is gone when a button is clicked.
    const std::string key = source.name;

    g->card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    g->card->set_name("image_group_" + key);
    vondi::drawRoundedInPieces(*g->card);
    g->header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    g->header->set_name("image_group_header_" + key);
    auto* pin = Gtk::manage(Glib::wrap(vondi::materialIcon("location_on", 16)));
    vondi::setOwnStylesheet(*pin, "icon-colour", "* { color: " + vondi::cssColor(scheme.primary) + "; }");
    g->header->pack_start(*pin, false, false);
    auto* name = vondi::wholeWordLabel(source.name, "image_group_name_" + key, 2);
    // The label asks for almost no width of its own and expands into what the pin and the actions
    // leave, so a long name cannot widen the header.
    name->set_max_width_chars(1);
    name->set_hexpand(true);
    vondi::setOwnStylesheet(*name, "image-group-name", "label { font-weight: 600; }");
    g->header->pack_start(*name, true, true);

    g->wideActions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* edit = iconButton("image_group_edit_" + key, "edit", "Edit location name", true);
    auto* add = iconButton("image_group_add_" + key, "add_photo_alternate", "Add images", true);
    // Compact, so both fit a 110 px header beside the pin and the name.
    // Their raised look's shadow is painted once per size and state, not blurred again at every frame.
    for (auto* button : {edit, add}) {
        vondi::setOwnStylesheet(*button, "image-group-action", "button { padding: 3px; min-width: 0; min-height: 0; }");
        engine::ui::paintShadowFromCache(*button, 16);
    }
    g->wideActions->pack_start(*edit, false, false);
    g->wideActions->pack_start(*add, false, false);
    g->header->pack_end(*g->wideActions, false, false);
    auto* menu = iconButton("image_group_menu_" + key, "more_vert", "Location actions", false);
    vondi::setOwnStylesheet(*menu, "image-group-action", "button { padding: 3px; min-width: 0; min-height: 0; }");
    menu->show_all_children();
    // From here on show_all passes over the button and what is inside it, so its icon has to be
    // shown first. The button itself stays hidden until the header proves too narrow for the two
    // separate actions.
    menu->set_no_show_all(true);
    g->menuButton = menu;
    g->header->pack_end(*menu, false, false);

    // The group's photos as they are at the tap: records given again replace them in place.
    auto editLocation = [this, key] {
        if (auto* group = groupNamed(key)) spawn(showEditLocationDialog(group->name, group->images));
    };
    auto addImages = [this, key] {
        if (limitReached()) {
            spawn(showBasicAssessmentImageLimitDialog(context()));
            return;
        }
        if (auto* group = groupNamed(key)) uploadImagesToLocation(ImageLocationGroup{group->name, group->images});
    };
    edit->signal_clicked().connect(editLocation);
    add->signal_clicked().connect(addImages);
    // The entries are made afresh at each click and run the same two functions as the wide
    // buttons, so both forms of the header act alike, the image limit included.
    menu->signal_clicked().connect([this, menu, key, editLocation, addImages] {
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        content->set_name("image_group_menu_list_" + key);
        auto* editEntry = menuEntry("image_group_menu_edit_" + key, "Edit location");
        auto* addEntry = menuEntry("image_group_menu_add_" + key, "Add images");
        content->pack_start(*editEntry, false, false);
        content->pack_start(*addEntry, false, false);
        content->show_all();
        // One member holds whichever menu is open, so opening another group's menu replaces the
        // subscription of the one before.
        openMenu_ = engine::ui::showPopover(*menu, *content);
        // Emptying the subscription closes the menu; each entry does this before its dialog or
        // file picker starts.
        auto close = [this] { openMenu_ = {}; };
        editEntry->signal_clicked().connect([close, editLocation] {
            close();
            editLocation();
        });
        addEntry->signal_clicked().connect([close, addImages] {
            close();
            addImages();
        });
    });
    g->header->signal_size_allocate().connect([this, g](Gtk::Allocation& allocation) {
        const bool wide = allocation.get_width() >= kWideGroupHeaderWidth;
        if (wide != g->wideActions->get_visible()) {
            later([header = g->header, wideActions = g->wideActions, menuButton = g->menuButton] {
                // The width is read again because it may have changed since the step was queued.
                // If the header went narrow and wide again in between, the step settles on the
                // wide form.
                const bool now = header->get_allocated_width() >= kWideGroupHeaderWidth;
                wideActions->set_visible(now);
                menuButton->set_visible(!now);
            });
        }
    });
    g->card->pack_start(*g->header, false, false);

    auto* count = Gtk::manage(new Gtk::Label());
    count->set_name("image_group_count_" + key);
    // The number is fixed at build time. That holds because takeRecords keeps the same photos, and
    // a changed set of photos builds the card again.
    count->set_text(imageCountText(source.images.size()));
    count->set_xalign(0);
    vondi::setOwnStylesheet(*count, "image-group-count",
                            "label { font-size: 12px; padding: 0 12px; color: " +
                                vondi::cssColor(scheme.onSurfaceVariant) + "; }");
    g->card->pack_start(*count, false, false);

    // The columns follow the width before the tiles are placed (the tiles come in batches,
    // fillTiles, so the panel paints before they are all built).
    g->grid = Gtk::manage(new WidthFirst<Gtk::FlowBox>([this, g](int width) {
        const int columns = width >= kTwoColumnGridWidth ? 2 : 1;
        if (columns == g->columns && g->columns != 0) return;
        // A grid going with a rebuild is no longer among the groups.
        for (auto& group : groups_)
            if (group.get() == g) setGridColumns(*g, width);
    }));
    g->grid->set_name("image_group_grid_" + key);
    // The grid's own selection is off because the panel keeps the selection itself, by photo id,
    // in selectedImageIds_.
    g->grid->set_selection_mode(Gtk::SELECTION_NONE);
    g->grid->set_homogeneous(true);
    g->grid->set_column_spacing(kGridGap);
    g->grid->set_row_spacing(kGridGap);
    g->grid->set_activate_on_single_click(false);
    vondi::setOwnStylesheet(*g->grid, "image-group-grid", "flowboxchild { padding: 0; }");
    g->grid->set_margin_start(12);
    g->grid->set_margin_end(12);
    g->grid->set_margin_bottom(12);
    g->card->pack_start(*g->grid, false, false);
    applyGroupLook(*g);
    // groups_ owns the group from here on, and groupNamed can find it.
    groups_.push_back(std::move(group));
    return g->card;
}

// Looks the group up at the moment of use, so handlers need not hold a pointer that a rebuild
// would invalidate. Returns null when no group has the name any more, which callers must check.
GroupedImagePanel::Group* GroupedImagePanel::groupNamed(const std::string& name) {
    for (auto& group : groups_)
        if (group->name == name) return group.get();
    return nullptr;
}

// Setting the least and the most children per line to the same number makes the flow box use
// exactly that many columns.
void GroupedImagePanel::setGridColumns(Group& group, int width) {
    const int columns = width >= kTwoColumnGridWidth ? 2 : 1;
    group.columns = columns;
    group.grid->set_min_children_per_line(columns);
    group.grid->set_max_children_per_line(columns);
    // The floor of 40 keeps the side positive when the grid is offered hardly any width.
    const int inner = std::max(40, width);
    const int side = columns == 2 ? (inner - kGridGap) / 2 : inner;
    tileSide_ = side;
    // Photos are decoded in steps of 64 px: a tile that outgrows its step has them decoded again.
    const int step = ((side + 63) / 64) * 64;
    // The decoding size only grows here, so narrowing the panel does not decode again. From the
    // initial 192, a side of 150 rounds up to 192 and changes nothing, while a side of 200 rounds
    // up to 256 and updates every photo already loaded.
    if (step > decodeSide_) {
        decodeSide_ = step;
        for (auto& [id, tile] : tiles_)
            if (tile->photo) tile->photo->update(photoParams(*tile->image, decodeSide_));
        later([this] { fillVisibleTiles(); });
    }
    // Only the height is requested; the width comes from the homogeneous grid. Photos whose tile
    // is not placed yet are passed over.
    for (const auto& image : group.images) {
        auto it = tiles_.find(image->id);
        if (it != tiles_.end()) it->second->box->set_size_request(-1, side);
    }
}

// Kept apart from buildFrame because the header is not rebuilt with the body, so a theme change
// has to restyle it in place.
void GroupedImagePanel::styleHeader(const vondi::ColorScheme& scheme) {
    vondi::setOwnStylesheet(*header_, "image-panel-header",
                            "box { padding: 8px 12px; border-bottom: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; }");
}

void GroupedImagePanel::followTheme() {
    // Built before it was placed, the panel took the default theme's colours: it takes the
    // page's when it is placed, and every later one.
    auto restyle = [this] {
        const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
        // An unchanged scheme stops here, which spares a full rebuild when a theme notification
        // alters no colours.
        if (scheme == styledWith_) return;
        styledWith_ = scheme;
        styleHeader(scheme);
        // Comes before the rebuild, so that the new tiles are styled from the new sheet.
        installTileStylesheet();
        rebuildBody();
    };
    themeListener_ = vondi::listenAppTheme(*this, [restyle](const vondi::AppThemeData&) { restyle(); });
    // The listener reports later changes; this call takes up the theme already in force.
    restyle();
}

void GroupedImagePanel::applyGroupLook(Group& group) {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto decorations = vondi::dec(*this);
    // With no location under a drag the optional is empty and the card gets its plain look. The
    // result is also kept in highlighted, recording which look the card has now.
    const bool over = dragOverLocation_ && *dragOverLocation_ == group.name;
    group.highlighted = over;
    const std::string card =
        over ? vondi::boxDecorationCss(decorations->accentedCard(scheme.primary, 2)) : vondi::boxDecorationCss(decorations->card());
    vondi::setOwnStylesheet(*group.card, "image-group-card",
                            "box { " + card + " transition: all 200ms ease-in-out; }");
    const vondi::Argb headerColour = over ? scheme.primaryContainer : scheme.surface;
    vondi::setOwnStylesheet(*group.header, "image-group-header",
                            "box { " + vondi::boxDecorationCss(decorations->solidSurface(headerColour)) +
                                " padding: 6px 8px; transition: all 200ms ease-in-out; }");
    auto style = group.card->get_style_context();
    if (over)
        style->add_class("image-group-drop-target");
    else
        style->remove_class("image-group-drop-target");
}

// Without an assessment no limit applies. A click then goes on to the upload functions, which
// return without doing anything.
bool GroupedImagePanel::limitReached() const {
    return inputs_.assessment && basicAssessmentImageLimitReached(*inputs_.assessment, inputs_.images.size());
}

void GroupedImagePanel::fillTiles(std::uint64_t generation) {
    if (generation != buildGeneration_) return;
    // The first window's worth of tiles comes whole, before any layout; the others are frames
    // until they near the view (fillVisibleTiles). A long list takes a few turns: a frame placed
    // in a shown grid is realized at once, its window made, so a turn places only a few dozen.
    std::size_t budget = 40;
    // Counts tiles across all groups and turns. With groups of 30 and 25 photos, the first turn
    // places 30 and 10. The next turn starts again at 0, adds the 30 and the 10 already built, and
    // so gives the second group's eleventh photo index 40.
    std::size_t index = 0;
    bool left = false;
    for (auto& group : groups_) {
        index += group->built;
        while (group->built < group->images.size()) {
            // Tested only when a photo is still waiting, so exactly 40 photos finish in one turn
            // without an empty one after it.
            if (budget == 0) {
                left = true;
                break;
            }
            const auto& image = group->images[group->built++];
            auto* tile = buildImageThumbnail(image, decodeSide_);
            // buildImageThumbnail must have entered the tile in tiles_ under the photo's id,
            // otherwise at() throws.
            if (index++ < kTilesBuiltWhole) buildTileContent(*tiles_.at(image->id));
            group->grid->add(*tile);
            // Needed for each tile because rebuildBody called show_all before any tile existed.
            tile->show_all();
            --budget;
        }
        if (left) break;
    }
    if (left)
        later([this, generation] { fillTiles(generation); });
    else
        queueVisibleFill();
}

// Many requests between two idle turns, as during a resize, come down to a single fill.
void GroupedImagePanel::queueVisibleFill() {
    if (fillQueued_) return;
    fillQueued_ = true;
    later([this] {
        // Cleared before the fill, not after: a fill that runs out of time queues the next one
        // itself, and that request would be dropped if the flag were still set.
        fillQueued_ = false;
        fillVisibleTiles();
    });
}

void GroupedImagePanel::fillVisibleTiles() {
    auto adjustment = scroller_->get_vadjustment();
    const double value = adjustment->get_value();
    const double page = std::max(1.0, adjustment->get_page_size());
    // The reach is one page above the visible part and one below. Scrolled to 1000 with a page of
    // 600, it runs from 400 to 2200.
    const double top = value - page;
    const double bottom = value + 2 * page;
    auto* list = scroller_->get_child();
    // A child that cannot scroll by itself sits in a viewport. Positions must be measured against
    // the list inside it, as those are the coordinates the adjustment's value refers to.
    if (auto* viewport = dynamic_cast<Gtk::Bin*>(list)) list = viewport->get_child();
    if (!list) return;
    auto within = [&](Gtk::Widget& widget, double& distance) {
        // Not laid out yet (GTK's first allocation): its place comes with the next layout, which
        // asks for this again.
        const Gtk::Allocation a = widget.get_allocation();
        if (a.get_x() == -1 && a.get_y() == -1 && a.get_width() <= 1 && a.get_height() <= 1) return false;
        int x = 0, y = 0;
        if (!widget.get_mapped() || !widget.translate_coordinates(*list, 0, 0, x, y)) return false;
        const int height = widget.get_allocated_height();
        if (y + height < top || y > bottom) return false;
        // Zero for anything touching the visible part, otherwise the gap to it. Scrolled to 1000
        // with a page of 600, a tile ending at 900 is 100 away and one starting at 1750 is 150
        // away.
        distance = y + height < value ? value - (y + height) : y > value + page ? y - (value + page) : 0;
        return true;
    };
    // The tiles due, nearest the viewport first; groups out of reach are passed over whole.
    std::vector<std::pair<double, Tile*>> due;
    for (auto& group : groups_) {
        double distance = 0;
        if (!within(*group->card, distance)) continue;
        // Photos past built have no tile yet; fillTiles asks for another fill once the last batch
        // is placed.
        for (std::size_t i = 0; i < group->built; ++i) {
            auto it = tiles_.find(group->images[i]->id);
            if (it == tiles_.end()) continue;
            Tile& tile = *it->second;
            // Nothing is left to do for a tile that has its layers and either has its photo or has
            // no frame to put one in.
            if (tile.layers && (tile.photo || !tile.photoFrame)) continue;
            if (within(*tile.box, distance)) due.emplace_back(distance, &tile);
        }
    }
    // Visible tiles all have distance 0, and the stable sort keeps those in list order, so the
    // screen fills from the top.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A few milliseconds a turn (at least a handful of tiles), so a frame never waits on a screenful.
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    for (auto& [distance, tile] : due) {
        // The minimum count guarantees progress even when a single tile uses up the whole time
        // budget. The tiles left over are found again by the queued turn, which measures from the
        // scroll position at that time.
        if (done >= kTilesPerTurnAtLeast && std::chrono::steady_clock::now() - start > kTileBuildBudget) {
            queueVisibleFill();
            return;
        }
        // A tile can be due for its photo alone, so this call has to accept one that already has
        // its layers.
        buildTileContent(*tile);
        ensurePhoto(*tile);
        ++done;
    }
}

std::shared_ptr<ViewContext> GroupedImagePanel::context() { return viewContextOf(*this); }

// The controller is looked up by the assessment's id, so without an assessment there is nothing to
// upload to and the call ends quietly. Callers check the image limit first; it is not checked
// here.
void GroupedImagePanel::uploadImages() {
    if (!inputs_.assessment) return;
    auto controller = read(assessmentDetailControllerProvider(inputs_.assessment->id).notifier());
    // Uploads finish after the panel goes; the context keeps their dialogs off a gone panel.
    engine::applicationTasks().spawn(controller->pickAndUploadImages(inputs_.assessment, context()));
}

// Works like uploadImages, with metadata that ties the new photos to the group's location. The
// metadata is made before the task is spawned, because the group passed in is a temporary of the
// click handler.
void GroupedImagePanel::uploadImagesToLocation(const ImageLocationGroup& group) {
    if (!inputs_.assessment) return;
    auto controller = read(assessmentDetailControllerProvider(inputs_.assessment->id).notifier());
    engine::applicationTasks().spawn(
        controller->pickAndUploadImages(inputs_.assessment, context(), locationUploadMetadata(group)));
}

}  // namespace quillory
