#pragma once

// The import dialogs of the connected job systems, as the dashboard opens
// them: each a modal dialog, completing when it closes. While its integration
// follows an import run it shows that run's progress; otherwise the picker of
// the system's items. Named "<system>_import_dialog" with "_title" and "_close".

#include "engine/async/future.h"
#include "engine/state/state.h"

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

struct FergusImportDialog {
    static engine::Future<void> show(Gtk::Widget& context);
};

struct DizaredezedImportDialog {
    static engine::Future<void> show(Gtk::Widget& context);
};

struct PrimeEcoImportDialog {
    static engine::Future<void> show(Gtk::Widget& context);
};

// One job system the quick-create menus offer an import from, when the
// company has an enabled instance of its integration.
struct JobImportEntry {
    const char* integrationId;  // "fergus", "dizaredezed", "primeeco"
    const char* label;          // "Import from Fergus", …
    engine::Future<void> (*open)(Gtk::Widget& context);
};

// In the menus' order.
const std::vector<JobImportEntry>& jobImportEntries();

// Calls back with each entry's integration id and whether it has an enabled
// instance, at once and on every change, for as long as ref's scope lives.
void listenToEnabledImports(const engine::Ref& ref, std::function<void(const std::string& id, bool enabled)> changed);

}  // namespace quillory
