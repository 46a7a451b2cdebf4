#include "vondi_common/widgets/painter/painter_controller.h"

#include <utility>

namespace vondi::painter {

PainterController::PainterController(std::vector<Drawable> drawables) : drawables_(std::move(drawables)) {}

void PainterController::setDrawables(std::vector<Drawable> drawables) {
    drawables_ = std::move(drawables);
    notifyListeners();
}

void PainterController::addDrawable(Drawable drawable) {
    drawables_.push_back(std::move(drawable));
    notifyListeners();
}

void PainterController::replaceDrawable(std::size_t index, Drawable drawable) {
    if (index >= drawables_.size()) return;
    drawables_[index] = std::move(drawable);
    notifyListeners();
}

void PainterController::removeDrawable(std::size_t index) {
    if (index >= drawables_.size()) return;
    drawables_.erase(drawables_.begin() + static_cast<std::ptrdiff_t>(index));
    notifyListeners();
}

}  // namespace vondi::painter
