#include "app/screens/assessments/widgets/line_item_details/measurements_section.h"

#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm.h>

#include <algorithm>
#include <set>

namespace quillory {

namespace {

constexpr char32_t kRulerIcon = 0xE14B;
constexpr char32_t kEditIcon = 0xE1F9;
// The rows' list, when virtual, shows about this many pixels of rows.
constexpr int kVirtualListHeight = 360;

std::string trimmedRefText(const std::optional<std::string>& text) { return text ? std::string(vondi::trimWhitespace(*text)) : std::string(); }

bool presentText(const std::optional<std::string>& text) { return text.has_value() && !text->empty(); }

std::string sheetCaption(std::size_t count) {
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " sheet" : " sheets");
}

// A header or a row of the flattened body.
struct BodyEntry {
    std::optional<std::string> header;
    const vondi::MeasurementRef* ref = nullptr;
};

}  // namespace

MeasurementsSection::MeasurementsSection(engine::Ref ref, MeasurementsSectionInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("line_item_details_measurements");
    layers_ = byLayer(inputs_.references);
    if (inputs_.previewFigure) {
        inputs_.previewFigure->set_margin_bottom(8);
        pack_start(*inputs_.previewFigure, Gtk::PACK_SHRINK);
        inputs_.previewFigure->show();
    }
    // A kept controller holds how the user left the section.
    controller_ = inputs_.controller ? inputs_.controller
                                     : std::make_shared<vondi::DocExpansionController>(inputs_.references.size() < 4);
}

MeasurementsSection::~MeasurementsSection() = default;

void MeasurementsSection::onMount() {
    // The rows take their colours from the theme of the place they are shown
    // in, and are built again when it changes.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) { buildSection(); });
}

void MeasurementsSection::buildSection() {
    if (inputs_.references.empty()) return;
    if (section_) {
        remove(*section_);
        engine::ui::destroyOnIdle(*section_);
        section_ = nullptr;
    }
    const std::size_t sheets = sheetCount(inputs_.references);
    vondi::DocSectionInputs section{
        .title = "Measurements (" + std::to_string(inputs_.references.size()) + ")",
        .children = [this] { return children(); },
        .icon = kRulerIcon,
        .initiallyExpanded = controller_->expanded(),
        .controller = controller_,
    };
    if (sheets > 0) section.summary = sheetCaption(sheets);
    section_ = Gtk::manage(new vondi::DocSection(std::move(section)));
    section_->set_name("line_item_details_measurement_refs");
    pack_start(*section_, Gtk::PACK_SHRINK);
    section_->show();
}

std::size_t MeasurementsSection::sheetCount(const std::vector<vondi::MeasurementRef>& references) {
    std::set<std::string> keys;
    for (const auto& ref : references) {
        const std::optional<std::string>& owner = presentText(ref.fileId) ? ref.fileId : ref.imageId;
        if (!presentText(owner)) continue;
        keys.insert(*owner + "#" + (ref.pageNumber ? std::to_string(*ref.pageNumber) : std::string("null")));
    }
    return keys.size();
}

vondi::MeasurementRef MeasurementsSection::editTarget(const vondi::MeasurementRef& ref) {
    const std::optional<vondi::SourceAnchor>& old = ref.sourceAnchor;
    const auto oldFile = old ? old->fileId : std::nullopt;
    const std::optional<std::string> oldImage = old && old->imageId ? std::optional<std::string>(*old->imageId) : std::nullopt;
    const bool imageMark = !presentText(ref.fileId) && !presentText(oldFile) && (presentText(ref.imageId) || presentText(oldImage));

    vondi::SourceAnchor anchor(ref.annotationId, "edit:" + ref.annotationId);
    anchor.kind = imageMark ? vondi::SourceAnchorKind::assessmentImageAnnotation : vondi::SourceAnchorKind::pdfAnnotation;
    anchor.fileId = ref.fileId ? ref.fileId : oldFile;
    anchor.pageId = ref.pageId ? ref.pageId : (old ? old->pageId : std::nullopt);
    if (ref.imageId) {
        anchor.imageId = *ref.imageId;
    } else if (oldImage) {
        anchor.imageId = *oldImage;
    }
    anchor.pageNumber = ref.pageNumber ? ref.pageNumber : (old ? old->pageNumber : std::nullopt);
    anchor.annotationId = ref.annotationId;

    vondi::MeasurementRef out = ref;
    out.sourceAnchor = std::move(anchor);
    return out;
}

vondi::OrderedMap<std::string, std::vector<vondi::MeasurementRef>> MeasurementsSection::byLayer(
    const std::vector<vondi::MeasurementRef>& references) {
    vondi::OrderedMap<std::string, std::vector<vondi::MeasurementRef>> out;
    for (const auto& ref : references) out[trimmedRefText(ref.layer)].push_back(ref);
    return out;
}

Gtk::Widget* MeasurementsSection::layerBar() {
    if (!inputs_.assessmentId) return nullptr;
    std::vector<TakeoffOverlayScope> scopes;
    for (const auto& ref : inputs_.references) {
        std::optional<std::string> file = presentText(ref.fileId) ? ref.fileId : std::nullopt;
        if (!file && ref.sourceAnchor && presentText(ref.sourceAnchor->fileId)) file = ref.sourceAnchor->fileId;
        if (!file) continue;
        TakeoffOverlayScope scope{*inputs_.assessmentId, *file};
        if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) scopes.push_back(std::move(scope));
    }
    std::vector<LayerChipEntry> entries;
    for (const auto& [name, refs] : layers_) {
        if (name.empty()) continue;
        entries.push_back({.name = name, .colour = refs.front().colour, .count = static_cast<std::int64_t>(refs.size())});
    }
    if (scopes.empty() || entries.empty()) return nullptr;
    auto* bar = Gtk::manage(new LayerChipBar(ref(), std::move(entries), std::move(scopes)));
    bar->set_name("line_item_details_measurement_layers");
    return bar;
}

Gtk::Widget* MeasurementsSection::header(const std::string& layer) const {
    const auto& theme = vondi::appThemeOf(*this);
    auto* label = Gtk::manage(new Gtk::Label(layer.empty() ? "No layer" : layer));
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    label->set_margin_top(4);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall, mutedTextColor(theme));
    engine::ui::setTestKey(*label, "line_item_details_measurement_layer_header");
    return label;
}

Gtk::Widget* MeasurementsSection::row(const vondi::MeasurementRef& ref) const {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const bool canJump = static_cast<bool>(inputs_.onJump);
    const std::string label = [&] {
        std::string text = trimmedRefText(ref.label);
        return text.empty() ? std::string("Measurement") : text;
    }();

    std::function<void()> tap;
    if (canJump) {
        tap = [ref, jump = inputs_.onJump, hover = inputs_.onHover] {
            if (hover) hover(ref.annotationId);
            jump(ref, false);
        };
    }
    auto* area = Gtk::manage(new vondi::DocTapArea(std::move(tap), 6));
    engine::ui::setTestKey(*area, "line_item_details_measurement_" + ref.annotationId);
    area->set_tooltip_text(canJump ? label + " · Show on drawing" : label);
    if (inputs_.onHover) {
        const auto hover = inputs_.onHover;
        const std::string id = ref.annotationId;
        area->signal_enter_notify_event().connect(
            [hover, id](GdkEventCrossing*) {
                hover(id);
                return false;
            },
            false);
        area->signal_leave_notify_event().connect(
            [hover](GdkEventCrossing* event) {
                if (event->detail != GDK_NOTIFY_INFERIOR) hover(std::nullopt);
                return false;
            },
            false);
        area->signal_focus_in_event().connect([hover, id](GdkEventFocus*) {
            hover(id);
            return false;
        });
        area->signal_focus_out_event().connect([hover](GdkEventFocus*) {
            hover(std::nullopt);
            return false;
        });
    }

    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_margin_top(4);
    line->set_margin_bottom(4);
    line->set_margin_start(4);
    line->set_margin_end(4);
    auto* swatch = Gtk::manage(new vondi::MeasurementSwatch(ref.colour, ref.origin, 10));
    swatch->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*swatch, Gtk::PACK_SHRINK);

    auto* name = Gtk::manage(new Gtk::Label(label));
    engine::ui::setTestKey(*name, "line_item_details_measurement_label");
    name->set_halign(Gtk::ALIGN_START);
    name->set_xalign(0);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setLabelTextStyle(*name, theme.textTheme.bodySmall, canJump ? scheme.primary : scheme.onSurface);
    line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);

    if (ref.value) {
        auto* value = Gtk::manage(new Gtk::Label(inputs_.formatter.quantityWithUnit(*ref.value, ref.unit)));
        engine::ui::setTestKey(*value, "line_item_details_measurement_value");
        vondi::TextStyle style = theme.textTheme.bodySmall;
        style.fontWeight = 600;
        vondi::setLabelTextStyle(*value, style, scheme.onSurface, true);
        line->pack_start(*value, Gtk::PACK_SHRINK);
    }
    if (ref.pageNumber) {
        auto* page = Gtk::manage(new Gtk::Label("p." + std::to_string(*ref.pageNumber)));
        engine::ui::setTestKey(*page, "line_item_details_measurement_page");
        vondi::setLabelTextStyle(*page, theme.textTheme.labelSmall, mutedTextColor(theme));
        line->pack_start(*page, Gtk::PACK_SHRINK);
    }
    if (canJump && inputs_.canEdit) {
        auto* edit = Gtk::manage(new Gtk::Button());
        edit->set_name("line_item_details_measurement_edit_" + ref.annotationId);
        edit->set_relief(Gtk::RELIEF_NONE);
        edit->set_valign(Gtk::ALIGN_CENTER);
        edit->set_tooltip_text("Edit on drawing");
        edit->get_accessible()->set_name("Edit on drawing");
        vondi::setOwnStylesheet(*edit, "line-item-details-pencil", "* { padding: 4px; min-width: 0; min-height: 0; }");
        edit->add(*vondi::docIcon(kEditIcon, 14, mutedTextColor(theme)));
        edit->signal_clicked().connect([ref, jump = inputs_.onJump] { jump(editTarget(ref), true); });
        line->pack_start(*edit, Gtk::PACK_SHRINK);
    }
    area->add(*line);
    return area;
}

std::vector<Gtk::Widget*> MeasurementsSection::children() {
    std::vector<Gtk::Widget*> out;
    if (Gtk::Widget* bar = layerBar()) out.push_back(bar);
    const bool headers = layers_.size() > 1;
    if (inputs_.references.size() <= kVirtualRowsFrom) {
        for (const auto& [name, refs] : layers_) {
            if (headers) out.push_back(header(name));
            for (const auto& ref : refs) out.push_back(row(ref));
        }
        return out;
    }
    // Hundreds of rows: only those in view are built.
    auto entries = std::make_shared<std::vector<BodyEntry>>();
    std::vector<std::string> keys;
    for (const auto& [name, refs] : layers_) {
        if (headers) {
            entries->push_back({.header = name});
            keys.push_back("h:" + name);
        }
        for (const auto& ref : refs) {
            entries->push_back({.ref = &ref});
            keys.push_back("r:" + std::to_string(keys.size()) + ":" + ref.annotationId);
        }
    }
    auto* list = Gtk::manage(new engine::ui::VirtualList(
        ref(),
        [this, entries](std::size_t index) -> Gtk::Widget* {
            const BodyEntry& entry = (*entries)[index];
            Gtk::Widget* built = entry.header ? header(*entry.header) : row(*entry.ref);
            built->show_all();
            return built;
        },
        {.estimatedRowHeight = 28}));
    list->set_name("line_item_details_measurement_list");
    list->setRows(keys);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_size_request(-1, kVirtualListHeight);
    scroller->add(*list);
    out.push_back(scroller);
    return out;
}

}  // namespace quillory
