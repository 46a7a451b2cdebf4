#pragma once

// The free-hand painter's controller: the drawables in drawing order, with a
// change notification on every edit, addition and removal. Views that label
// or measure the drawing (the photo measurement overlay) listen to it.

#include "engine/async/listenable.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cstddef>
#include <vector>

namespace vondi::painter {

class PainterController : public engine::ChangeNotifier {
public:
    PainterController() = default;
    explicit PainterController(std::vector<Drawable> drawables);

    const std::vector<Drawable>& drawables() const { return drawables_; }

    void setDrawables(std::vector<Drawable> drawables);
    void addDrawable(Drawable drawable);
    // Nothing for an index out of range.
    void replaceDrawable(std::size_t index, Drawable drawable);
    void removeDrawable(std::size_t index);

private:
    std::vector<Drawable> drawables_;
};

}  // namespace vondi::painter
