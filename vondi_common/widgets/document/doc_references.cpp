#include "vondi_common/widgets/document/doc_references.h"

#include "vondi_common/theme/theme_scope.h"

namespace vondi {

void provideDocReferences(Gtk::Widget& root, std::shared_ptr<const DocResolve> resolve) {
    engine::ui::provideScopedIfChanged(root, docReferencesKey, DocReferences{std::move(resolve)});
}

std::shared_ptr<const DocResolve> docReferencesOf(const Gtk::Widget& widget) {
    const DocReferences* scope = engine::ui::lookupScoped(widget, docReferencesKey);
    return scope ? scope->resolve : nullptr;
}

void provideDocSelectionArea(Gtk::Widget& root, bool selectable) {
    engine::ui::provideScopedIfChanged(root, docSelectionAreaKey, DocSelectionArea{selectable});
}

bool insideDocSelectionArea(const Gtk::Widget& widget) {
    const DocSelectionArea* area = engine::ui::lookupScoped(widget, docSelectionAreaKey);
    return area && area->selectable;
}

TextStyle docLinkStyle(const Gtk::Widget& widget, const std::optional<TextStyle>& style) {
    return style.value_or(TextStyle{}).withColor(appThemeOf(widget).colorScheme.primary);
}

}  // namespace vondi
