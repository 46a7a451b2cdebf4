#include "app/screens/assessments/widgets/enlarged_main_content_dialog.h"

#include "app/core/widgets/label_style.h"
#include "app/screens/assessments/widgets/tinted_icon.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm.h>

#include <memory>

namespace quillory {

EnlargedMainContentDialog::EnlargedMainContentDialog(engine::Ref ref, EnlargedMainContentDialogInputs inputs,
                                                     std::function<void()> close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      close_(std::move(close)),
      liveItems_(inputs_.damageItems),
      liveSelected_(inputs_.selectedDamageItem),
      exit_([this] { exitBoxMode(); }) {
    set_name("enlarged_main_content");
}

EnlargedMainContentDialog::~EnlargedMainContentDialog() = default;

EnlargedMainContentDialog* EnlargedMainContentDialog::show(Gtk::Widget& opener, engine::Ref ref,
                                                           EnlargedMainContentDialogInputs inputs,
                                                           std::function<void()> closed) {
    auto* layer = engine::ui::OverlayLayer::of(opener);
    if (!layer) return nullptr;
    // The entry's id is known only once it is open; the close action reads it then.
    auto entry = std::make_shared<std::uint64_t>(0);
    auto done = std::make_shared<std::function<void()>>(std::move(closed));
    auto finish = [done] {
        if (auto callback = std::exchange(*done, nullptr)) callback();
    };
    auto* view = Gtk::manage(new EnlargedMainContentDialog(std::move(ref), std::move(inputs), [layer, entry, finish] {
        layer->closeEntry(*entry);
        finish();
    }));
    *entry = layer->openEntry(opener, *view, {.name = "enlarged_main_content_dialog", .barrierArgb = 0},
                              [finish] { finish(); });
    // The layer centres its entries: this one covers the whole layer, at any window size.
    if (auto* holder = view->get_parent()) {
        holder->set_halign(Gtk::ALIGN_FILL);
        holder->set_valign(Gtk::ALIGN_FILL);
    }
    view->show_all();
    return view;
}

void EnlargedMainContentDialog::onMount() {
    listen(
        assessmentDetailProvider(inputs_.assessmentId),
        [this](const AssessmentDetailState& state) {
            liveItems_ = state.damageItems;
            liveSelected_ = state.selectedDamageItem;
            if (mounted_) rebuild();
        },
        {.fireImmediately = true});
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    pack_start(*buildHeader(), false, false);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->set_name("enlarged_body");
    card->set_margin_start(20);
    card->set_margin_end(20);
    card->set_margin_top(10);
    card->set_margin_bottom(10);
    vondi::setOwnStylesheet(*card, "enlarged-body",
                            "box { background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-radius: 12px; box-shadow: 0 4px 10px " +
                                vondi::cssColor(vondi::withOpacity(theme.shadow ? theme.shadow : 0xFF000000u, 0.1)) +
                                "; }");
    auto* tagStrip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    vondi::setOwnStylesheet(*tagStrip, "enlarged-tags",
                            "box { background-color: " + vondi::cssColor(scheme.surfaceContainerLow) +
                                "; border-radius: 12px 12px 0 0; }");
    tags_ = Gtk::manage(new DamageTags(ref(), {}));
    tagStrip->pack_start(*tags_, false, false);
    card->pack_start(*tagStrip, false, false);
    card->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);
    viewer_ = Gtk::manage(new ImageViewer(ref(), {}));
    viewer_->set_border_width(16);
    card->pack_start(*viewer_, true, true);
    pack_start(*card, true, true);
    show_all_children();
    mounted_ = true;
    rebuild();
    firstFrame_ = afterFrame([this] {
        if (inputs_.registerExitBoxMode) inputs_.registerExitBoxMode(exit_.action());
    });
}

Gtk::Widget* EnlargedMainContentDialog::buildHeader() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    bar->set_name("enlarged_header");
    vondi::setOwnStylesheet(*bar, "enlarged-header",
                            "box { background-color: " + vondi::cssColor(scheme.surface) + "; padding: 16px 24px; " +
                                "box-shadow: 0 2px 4px " +
                                vondi::cssColor(vondi::withOpacity(theme.shadow ? theme.shadow : 0xFF000000u, 0.1)) +
                                "; }");
    auto* minimize = Gtk::manage(new Gtk::Button());
    minimize->set_name("enlarged_minimize");
    minimize->set_tooltip_text("Minimize");
    minimize->add(*tintedMaterialIcon("fullscreen_exit", 20, scheme.onSurface));
    vondi::setOwnStylesheet(*minimize, "enlarged-minimize",
                            "button { background-color: " + vondi::cssColor(scheme.surfaceContainerHighest) + "; }");
    minimize->signal_clicked().connect([this] { close(); });
    bar->pack_start(*minimize, false, false);
    auto* title = Gtk::manage(new Gtk::Label(inputs_.imageTitle.value_or("Selected Image")));
    title->set_name("enlarged_title");
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    setLabelStyle(*title, theme.textTheme.headlineSmall.fontSize.value_or(24), 600, scheme.onSurface);
    bar->pack_start(*title, false, true);
    if (inputs_.isProcessing) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("enlarged_spinner");
        spinner->set_size_request(20, 20);
        spinner->start();
        auto* processing = Gtk::manage(new Gtk::Label("Processing..."));
        processing->set_name("enlarged_processing");
        setLabelStyle(*processing, theme.textTheme.bodyMedium.fontSize.value_or(14), 400, scheme.primary);
        bar->pack_start(*spinner, false, false);
        bar->pack_start(*processing, false, false);
    }
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("enlarged_close");
    closeButton->set_tooltip_text("Close");
    closeButton->add(*tintedMaterialIcon("close", 20, scheme.error));
    vondi::setOwnStylesheet(*closeButton, "enlarged-close",
                            "button { background-color: " + vondi::cssColor(vondi::withOpacity(scheme.error, 0.1)) +
                                "; }");
    closeButton->signal_clicked().connect([this] { close(); });
    boxToggle_ = Gtk::manage(new Gtk::Button());
    boxToggle_->set_name("enlarged_box_mode");
    boxToggle_->signal_clicked().connect([this] { toggleBoxMode(); });
    bar->pack_end(*closeButton, false, false);
    bar->pack_end(*boxToggle_, false, false);
    return bar;
}

void EnlargedMainContentDialog::rebuild() {
    paintBoxModeToggle(*boxToggle_, boxMode_, 20, vondi::appThemeOf(*this), true);
    const auto shown = inputs_.selectedImage;
    tags_->setInputs({.tags = DataConverter::convertToDamageTagList(liveItems_),
                      .selectedTag = DataConverter::getSelectedDamageTag(liveSelected_, liveItems_),
                      .onTagSelected =
                          [this](const DamageTag& tag) {
                              selectDamageTag(tag, liveItems_, inputs_.selectedImage, inputs_.onImageSelected,
                                              inputs_.onDamageTagSelected);
                          },
                      .onTagDetails = inputs_.onDamageTagDetails,
                      .onTagEdit = inputs_.onDamageTagEdit,
                      .onTagDelete = inputs_.onDamageTagDelete});
    viewer_->setInputs({.imageData = inputs_.imageData,
                        .onImageAuthenticity = inputs_.onImageAuthenticity,
                        .image = shown,
                        .damageItems = damageItemsOnPhoto(inputs_.damageItems, shown),
                        .activeDamageItem = activeDamageItemOn(liveSelected_, shown),
                        .onDamageItemChanged = inputs_.onDamageItemChanged,
                        .onNewDamageBoxes = [this](std::vector<DamageBox> boxes) { drewBoxes(std::move(boxes)); },
                        .boxMode = boxMode_});
}

void EnlargedMainContentDialog::toggleBoxMode() {
    boxMode_ = !boxMode_;
    if (mounted_) rebuild();
}

void EnlargedMainContentDialog::exitBoxMode() {
    if (!boxMode_) return;
    boxMode_ = false;
    if (mounted_) rebuild();
}

void EnlargedMainContentDialog::drewBoxes(std::vector<DamageBox> boxes) {
    // Out of box mode first, so the screen's dialog opens over a settled view.
    exitBoxMode();
    if (auto onNew = inputs_.onNewDamageBoxes) onNew(std::move(boxes));
}

void EnlargedMainContentDialog::close() {
    if (auto close = std::exchange(close_, nullptr)) close();
}

}  // namespace quillory
