// Image, ImageGrid/DrawingGallery and AnnotatedFigure: each a figure, or a
// wrap of them, filled from the document's arguments.

#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <cmath>

namespace vondi::remote_ui {

namespace {

// Gives an empty function when the document binds no onOpen. Otherwise the lambda owns the handler
// and its own copies of key and value, so it can outlive this build; with key imageId and value a
// it fires {imageId: a}.
std::function<void()> openWith(const RemoteUiDataSource& source, const std::string& key, const std::string& value) {
    std::optional<RemoteUiHandler> handler = source.handler({"onOpen"});
    if (!handler) return nullptr;
    return [handler = std::move(*handler), key, value] { handler.fire({{key, RemoteUiValue(value)}}); };
}

// A figure where the view has a Ref; a plain "Image unavailable" box otherwise.
Gtk::Widget* figureFor(Gtk::Widget* existing, RemoteUiBuild& build, RemoteUiFigureInputs inputs) {
    // An existing figure takes the new inputs before the Ref is looked at, so it stays a figure. A
    // placeholder label fails this cast and goes through the choice below again.
    if (auto* figure = dynamic_cast<RemoteUiFigure*>(existing)) {
        figure->update(std::move(inputs));
        return figure;
    }
    if (!build.ref()) {
        auto* label = Gtk::manage(new Gtk::Label(RemoteUiFigure::kUnavailable));
        label->set_name("figure_placeholder_text");
        return label;
    }
    return Gtk::manage(new RemoteUiFigure(*build.ref(), std::move(inputs)));
}

// Keeps the tiles in data order beside the grid's own child list, because the grid can also hold
// filler boxes that are not tiles. columns is const: a kept tile stays in the cell it was attached
// to, so another column count needs a new grid.
class ImageGridBox : public Gtk::Grid {
public:
    explicit ImageGridBox(int columnCount) : columns(columnCount) {
        set_name("ImageGrid");
        set_column_spacing(10);
        set_row_spacing(10);
        set_column_homogeneous(true);
        set_hexpand(true);
    }
    const int columns;
    std::vector<Gtk::Widget*> tiles;
};

}  // namespace

// A bad value looks the same to the caller as an absent one, so value_or supplies the default for
// both: -5 gives none, 250000 gives 100000.
std::optional<double> documentLength(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
    return std::min(*value, kMaxDocumentLength);
}

RemoteUiBuilder imageBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        RemoteUiFigureInputs inputs;
        inputs.ref = source.text({"mediaRef"}).value_or("");
        inputs.caption = source.text({"caption"});
        // A missing mediaRef leaves ref empty, and the event then carries that same empty text.
        // This must run before inputs is moved into figureFor.
        inputs.onOpen = openWith(source, "imageId", inputs.ref);
        inputs.enlargeOnTap = true;
        return figureFor(existing, build, std::move(inputs));
    };
}

RemoteUiBuilder imageGridBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        const AppThemeData& theme = build.theme();
        const std::size_t count = source.length({"data"});
        if (count == 0) {
            // Made anew at each build, with that build's theme. When images arrive later, the
            // label fails the cast to ImageGridBox below and a grid is started from nothing.
            auto* label = Gtk::manage(new Gtk::Label(source.text({"emptyLabel"}).value_or("No images"), Gtk::ALIGN_START));
            label->set_name("image_grid_empty");
            setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
            return label;
        }
        const double asked = numberValue(source, {"columns"}).value_or(3);
        // The clamp comes before the cast, since casting a double that int cannot hold is
        // undefined. 2.9 gives 2 columns, 0 gives 1 and 40 gives 6; an infinity or NaN gives 3.
        const int columns = std::isfinite(asked) ? static_cast<int>(std::clamp(asked, 1.0, 6.0)) : 3;
        const std::string eventArgument = source.text({"eventArgument"}).value_or("drawingId");
        auto* grid = dynamic_cast<ImageGridBox*>(existing);
        // A new grid starts with no tiles, so the loops below remove nothing and attach every
        // tile.
        if (!grid || grid->columns != columns) grid = Gtk::manage(new ImageGridBox(columns));
        // Updating in place: tiles at the same position stay, the rest go.
        while (grid->tiles.size() > count) {
            grid->remove(*grid->tiles.back());
            delete grid->tiles.back();
            grid->tiles.pop_back();
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::optional<std::string> id = source.text({"data", i, "id"});
            RemoteUiFigureInputs inputs;
            // Without a mediaRef the item's id serves as the ref too. The event always carries the
            // id, empty when the item has none.
            inputs.ref = source.text({"data", i, "mediaRef"}).value_or(id.value_or(""));
            inputs.caption = source.text({"data", i, "label"});
            inputs.onOpen = openWith(source, eventArgument, id.value_or(""));
            inputs.height = 132;
            inputs.enlargeOnTap = true;
            const bool kept = i < grid->tiles.size();
            Gtk::Widget* tile = figureFor(kept ? grid->tiles[i] : nullptr, build, std::move(inputs));
            if (!kept) {
                tile->set_name("image_grid_tile");
                grid->tiles.push_back(tile);
                // The cell follows from the index: with 3 columns, tile 4 goes to column 1 of row
                // 1.
                grid->attach(*tile, static_cast<int>(i % columns), static_cast<int>(i / columns));
            }
        }
        // Fewer tiles than columns still leave every column its share of the width.
        for (int i = static_cast<int>(count); i < columns; ++i)
            if (!grid->get_child_at(i, 0)) grid->attach(*Gtk::manage(new Gtk::Box()), i, 0);
        // New tiles and fillers start hidden in GTK, so they are shown once all are attached.
        grid->show_all();
        return grid;
    };
}

RemoteUiBuilder annotatedFigureBuilder() {
    return [](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        RemoteUiFigureInputs inputs;
        inputs.ref = source.text({"ref"}).value_or("");
        auto ids = std::make_shared<AnnotationIdSet>();
        for (std::size_t i = 0, n = source.length({"annotationIds"}); i < n; ++i) {
            // Entries without text and ids that trim to nothing are left out: " a1 " and "  "
            // together give just a1.
            const std::optional<std::string> id = source.text({"annotationIds", i});
            if (!id) continue;
            const std::string trimmed(trimWhitespace(*id));
            if (!trimmed.empty()) ids->insert(trimmed);
        }
        // The same filter keeps the same object, so the overlay is not computed again.
        if (auto* figure = dynamic_cast<RemoteUiFigure*>(existing);
            figure && figure->inputs().annotationIds && *figure->inputs().annotationIds == *ids)
            inputs.annotationIds = figure->inputs().annotationIds;
        else
            inputs.annotationIds = std::move(ids);
        inputs.caption = source.text({"caption"});
        // A negative or non-finite height is passed on as none, as if the document gave no height.
        inputs.height = documentLength(numberValue(source, {"height"}));
        inputs.onOpen = openWith(source, "ref", inputs.ref);
        inputs.showOverlay = true;
        // An absent showLabels counts as true, while an absent focusAnnotations counts as false.
        inputs.labelDetail =
            source.flag({"showLabels"}).value_or(true) ? MeasurementLabelDetail::full : MeasurementLabelDetail::none;
        inputs.focusAnnotations = source.flag({"focusAnnotations"}).value_or(false);
        return figureFor(existing, build, std::move(inputs));
    };
}

}  // namespace vondi::remote_ui
