#include "app/screens/assessments/widgets/line_item_details/measurement_preview_figure.h"

#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

std::string trimmedPreviewText(const std::optional<std::string>& text) {
    return text ? std::string(vondi::trimWhitespace(*text)) : std::string();
}

std::shared_ptr<const vondi::AnnotationIdSet> previewIdSet(const std::vector<std::string>& ids) {
    auto set = std::make_shared<vondi::AnnotationIdSet>();
    for (const auto& id : ids) set->insert(id);
    return set;
}

std::set<std::string> overlayIdsAsSet(const OverlayIdSet& ids) { return {ids.begin(), ids.end()}; }

// Four finite bounds make the frame; anything else shows the page whole.
std::optional<vondi::MarkRect> previewFocusFrame(const vondi::MeasurementRef& ref) {
    if (!ref.sourceAnchor) return std::nullopt;
    const auto& bounds = ref.sourceAnchor->normalizedBounds;
    if (bounds.size() != 4) return std::nullopt;
    for (double value : bounds) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    return vondi::MarkRect{bounds[0], bounds[1], bounds[2], bounds[3]};
}

}  // namespace

std::string measurementPageKey(const vondi::MeasurementRef& ref) {
    if (std::string page = trimmedPreviewText(ref.pageId); !page.empty()) return "assessment-page:" + page;
    if (std::string image = trimmedPreviewText(ref.imageId); !image.empty()) return "assessment-image:" + image;
    return {};
}

std::optional<vondi::MeasurementRef> measurementPreviewRef(const std::vector<vondi::MeasurementRef>& references) {
    for (const auto& ref : references) {
        if (!trimmedPreviewText(ref.pageId).empty()) return ref;
    }
    for (const auto& ref : references) {
        if (!trimmedPreviewText(ref.imageId).empty()) return ref;
    }
    return std::nullopt;
}

MeasurementPreviewFigure::MeasurementPreviewFigure(engine::Ref ref, MeasurementPreviewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("line_item_details_measurement_preview");
    if (inputs_.keptPage) pageIndex_ = *inputs_.keptPage;
    set_margin_top(8);
    set_margin_bottom(8);
}

MeasurementPreviewFigure::~MeasurementPreviewFigure() = default;

void MeasurementPreviewFigure::onMount() {
    mounted_ = true;
    follow();
    watchScope();
    rebuild();
}

void MeasurementPreviewFigure::follow() {
    focusListener_ = {};
    if (!inputs_.focusedMarkId) return;
    focusListener_ = inputs_.focusedMarkId->addListener([this] { onFocusedMarkChanged(); });
}

void MeasurementPreviewFigure::setInputs(MeasurementPreviewInputs inputs) {
    const bool otherNotifier = inputs.focusedMarkId != inputs_.focusedMarkId;
    inputs_ = std::move(inputs);
    if (!mounted_) return;
    if (otherNotifier) follow();
    watchScope();
    rebuild();
}

std::vector<vondi::MeasurementRef> MeasurementPreviewFigure::pages() const {
    std::vector<vondi::MeasurementRef> out;
    std::set<std::string> seen;
    const auto consider = [&](const vondi::MeasurementRef& ref) {
        std::string key = measurementPageKey(ref);
        if (key.empty() || !seen.insert(key).second) return;
        out.push_back(ref);
    };
    consider(inputs_.preview);
    for (const auto& ref : inputs_.references) consider(ref);
    return out;
}

int MeasurementPreviewFigure::shownIndex() const {
    const int count = static_cast<int>(pages().size());
    if (count == 0) return 0;
    return std::clamp(pageIndex_, 0, count - 1);
}

void MeasurementPreviewFigure::setPageIndex(int index) {
    pageIndex_ = index;
    if (inputs_.keptPage) *inputs_.keptPage = index;
    watchScope();
    rebuild();
}

void MeasurementPreviewFigure::onFocusedMarkChanged() {
    const auto& focused = inputs_.focusedMarkId->value();
    std::optional<int> target;
    if (focused) {
        const auto found = std::find_if(inputs_.references.begin(), inputs_.references.end(),
                                        [&](const vondi::MeasurementRef& ref) { return ref.annotationId == *focused; });
        if (found != inputs_.references.end()) {
            const std::string key = measurementPageKey(*found);
            const auto shown = pages();
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (measurementPageKey(shown[i]) == key) {
                    target = static_cast<int>(i);
                    break;
                }
            }
        }
    }
    if (target && *target != shownIndex()) {
        setPageIndex(*target);
        return;
    }
    if (target) {
        pageIndex_ = *target;
        if (inputs_.keptPage) *inputs_.keptPage = *target;
    }
    refreshOverlay();
}

std::optional<TakeoffOverlayScope> MeasurementPreviewFigure::scope() const {
    const auto shown = pages();
    if (shown.empty() || !inputs_.assessmentId) return std::nullopt;
    const auto& current = shown[static_cast<std::size_t>(shownIndex())];
    if (!current.fileId || current.fileId->empty()) return std::nullopt;
    return TakeoffOverlayScope{*inputs_.assessmentId, *current.fileId};
}

void MeasurementPreviewFigure::watchScope() {
    if (!mounted_) return;
    const auto wanted = scope();
    if (wanted == watched_) return;
    visibilityListener_.close();
    visibility_.reset();
    watched_ = wanted;
    if (!wanted) return;
    visibilityListener_ = listen(
        takeoffOverlayVisibilityProvider(*wanted),
        [this](const TakeoffOverlayVisibility& visibility) {
            const bool first = !visibility_;
            visibility_ = visibility;
            if (!first) refreshOverlay();
        },
        {.fireImmediately = true});
}

std::vector<LayerChipEntry> MeasurementPreviewFigure::layerEntries() const {
    std::vector<LayerChipEntry> out;
    const auto shown = pages();
    if (shown.empty()) return out;
    const std::string key = measurementPageKey(shown[static_cast<std::size_t>(shownIndex())]);
    // The item's references alone: the preview reference is one of them, so
    // each mark drawn counts once.
    for (const auto& ref : inputs_.references) {
        if (measurementPageKey(ref) != key) continue;
        const std::string layer = trimmedPreviewText(ref.layer);
        if (layer.empty()) continue;
        auto found = std::find_if(out.begin(), out.end(), [&](const LayerChipEntry& e) { return e.name == layer; });
        if (found == out.end()) {
            out.push_back({.name = layer, .colour = ref.colour, .count = 1});
        } else {
            ++found->count;
        }
    }
    return out;
}

vondi::RemoteUiOverlayVisibility MeasurementPreviewFigure::overlayOptions() const {
    vondi::RemoteUiOverlayVisibility out;
    if (!visibility_) return out;
    out.hiddenLayers = overlayIdsAsSet(visibility_->hiddenLayers);
    out.hiddenAnnotationIds = overlayIdsAsSet(visibility_->hiddenOverlayIds);
    out.shownAnnotationIds = overlayIdsAsSet(visibility_->shownOverlayIds);
    out.focusedAnnotationIds = overlayIdsAsSet(visibility_->focusedOverlayIds);
    if (inputs_.focusedMarkId && inputs_.focusedMarkId->value()) {
        out.focusedAnnotationIds.insert(*inputs_.focusedMarkId->value());
    }
    return out;
}

void MeasurementPreviewFigure::refreshOverlay() {
    if (!figure_) return;
    vondi::RemoteUiFigureInputs inputs = figure_->figure().inputs();
    vondi::RemoteUiOverlayVisibility options = overlayOptions();
    const auto detail = visibility_ ? visibility_->labelDetail : vondi::MeasurementLabelDetail::none;
    if (inputs.visibility == options && inputs.labelDetail == detail) return;
    inputs.visibility = std::move(options);
    inputs.labelDetail = detail;
    ++focusUpdates_;
    figure_->figure().update(std::move(inputs));
}

void MeasurementPreviewFigure::rebuild() {
    if (!mounted_) return;
    if (figure_) {
        // It may be the page button's own figure that asks for another page.
        engine::ui::destroyOnIdle(*figure_);
        figure_ = nullptr;
    }
    const auto shown = pages();
    if (shown.empty()) return;
    ++builds_;
    const int index = shownIndex();
    const vondi::MeasurementRef& current = shown[static_cast<std::size_t>(index)];
    const std::vector<std::string> marks = vondi::annotationIdsOnSamePage(current, inputs_.references);

    vondi::RemoteUiAnnotatedFigureInputs figure;
    figure.ref = measurementPageKey(current);
    figure.annotationIds = previewIdSet(marks);
    figure.height = 400;
    if (inputs_.onJump) {
        figure.onOpen = [jump = inputs_.onJump, current, marks] {
            (*jump)(current, std::set<std::string>(marks.begin(), marks.end()));
        };
    }
    figure.focusRect = previewFocusFrame(current);
    figure.visibility = overlayOptions();
    figure.labelDetail = visibility_ ? visibility_->labelDetail : vondi::MeasurementLabelDetail::none;
    if (watched_) {
        std::vector<LayerChipEntry> entries = layerEntries();
        if (!entries.empty()) {
            auto* bar = Gtk::manage(new LayerChipBar(ref(), std::move(entries), {*watched_}));
            bar->set_name("line_item_details_preview_layers");
            figure.header = bar;
        }
    }
    figure.pageIndex = index;
    figure.pageCount = static_cast<int>(shown.size());
    figure.onPageChanged = [this](int target) { setPageIndex(target); };
    figure_ = Gtk::manage(new vondi::RemoteUiAnnotatedFigure(ref(), std::move(figure)));
    figure_->set_name("line_item_details_measurement_figure");
    pack_start(*figure_, Gtk::PACK_SHRINK);
    figure_->show_all();
}

}  // namespace quillory
