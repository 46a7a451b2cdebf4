#pragma once

// Tells whether the records of a list are the user's own or shared with the
// user's company; follows the company role as it loads.

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// With a company role: the company's first name (trimmed; "Company" when
// blank), primary colour, building icon, tooltip "Shared with your company".
// Without one (also while loading or after a failure): "Personal", secondary
// colour, person icon, tooltip "Only visible to you". Named "owner_scope_badge".
Gtk::Widget* makeOwnerScopeBadge(const engine::Ref& ref);

}  // namespace quillory
