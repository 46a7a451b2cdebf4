/*
 * Shows why a line item exists and how it was built, inside a section that starts folded, and
 * fetches a new explanation on request. The text comes from the inputs until a reply arrives; from
 * then on the reply takes precedence for as long as the same item is shown. A button press leads
 * through startExplain() to explain(), which sets the loading and failed flags around the request.
 * Each change of state ends in refresh(), which rebuilds the whole body from children(), so the
 * widgets hold no state of their own.
 */
#include "app/screens/assessments/widgets/takeoff_detail/explain_section.h"

#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/markdown_object_reference_provider.h"
#include "engine/async/future.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_section.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

ExplainSection::ExplainSection(engine::Ref ref, ExplainSectionInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      controller_(std::make_shared<vondi::DocExpansionController>(false)) {
    section_ = Gtk::manage(new vondi::DocSection({.title = "Why this item & how it was built",
                                                  .children = [this] { return children(); },
                                                  .icon = takeoff_icons::kExplain,
                                                  .initiallyExpanded = false,
                                                  .controller = controller_,
                                                  .spacing = kDetailSectionSpacing}));
    section_->set_name("explain_section_" + inputs_.lineItemId);
    pack_start(*section_, Gtk::PACK_SHRINK);
    // Colours and text styles are looked up while the children are built, so a theme change needs
    // a full rebuild of the body.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) { refresh(); });
}

// Defined here because the header only forward-declares DocThemeFollow, and the unique_ptr needs
// the complete type to delete it.
ExplainSection::~ExplainSection() = default;

void ExplainSection::setInputs(ExplainSectionInputs inputs) {
    // Compared before the move below overwrites the old id. New facts for the same item keep a
    // fetched explanation and a request under way.
    const bool another = inputs.lineItemId != inputs_.lineItemId;
    inputs_ = std::move(inputs);
    if (another) {
        explanation_.reset();
        failed_ = false;
        loading_ = false;
        section_->set_name("explain_section_" + inputs_.lineItemId);
    }
    refresh();
}

// A fetched explanation wins as a whole, even if its list is empty. The reference points into a
// member, so do not keep it across setInputs() or a new reply.
const std::vector<std::string>& ExplainSection::why() const {
    return explanation_ ? explanation_->why : inputs_.facts.why;
}

const std::vector<std::string>& ExplainSection::how() const {
    return explanation_ ? explanation_->how : inputs_.facts.how;
}

bool ExplainSection::hasText() const { return !why().empty() || !how().empty(); }

// A fetched explanation is stale if it says so itself or if the facts have moved on: factsHash "a"
// against a current basis "b" is stale. An empty current basis proves nothing and does not count.
bool ExplainSection::stale() const {
    if (!explanation_) return inputs_.facts.isStale;
    if (explanation_->isStale) return true;
    const std::string& basis = inputs_.facts.currentBasisHash;
    return !basis.empty() && basis != explanation_->factsHash;
}

void ExplainSection::startExplain() {
    // A press during a request is dropped, so two replies for one item do not compete.
    if (loading_) return;
    spawn(explain());
}

engine::Future<void> ExplainSection::explain() {
    // A reply counts only while the section still shows the item it was asked for.
    const std::string lineItemId = inputs_.lineItemId;
    // Both ids are copied before the first co_await, since setInputs() may replace inputs_ while
    // the request is pending.
    const std::string assessmentId = inputs_.assessmentId;
    loading_ = true;
    failed_ = false;
    refresh();
    std::optional<LineItemExplanation> reply;
    try {
        engine::Future<std::shared_ptr<LineItemExplainApi>> pending = read(lineItemExplainApiProvider.future());
        std::shared_ptr<LineItemExplainApi> api = co_await pending;
        reply = co_await api->explain(assessmentId, lineItemId);
        // Done before the check on the current item, so the asked item is loaded afresh even if
        // the section has moved on meanwhile.
        ref().invalidate(lineItemByUidProvider(lineItemId));
    } catch (...) {
        // An exception from the provider, the request or the invalidation ends up as an empty
        // reply, which is reported below as a failure.
        reply.reset();
    }
    // If the user went from c1 to c2, setInputs() has already reset the flags, and c1's late
    // answer must not touch those of c2.
    if (lineItemId != inputs_.lineItemId) co_return;
    loading_ = false;
    if (reply) {
        explanation_ = std::move(reply);
    } else {
        // explanation_ is left alone, so an earlier text stays visible together with the error.
        failed_ = true;
    }
    refresh();
}

// While loading, the indicator is the only child, which also takes the buttons away. Otherwise
// Explain appears when there is no text or the last try failed, and Regenerate when there is text
// but it is stale. A read-only section has neither button and says so if it has no text.
std::vector<Gtk::Widget*> ExplainSection::children() {
    std::vector<Gtk::Widget*> out;
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const vondi::ColorScheme& scheme = theme.colorScheme;
    if (loading_) {
        out.push_back(centredIndicator("explain_loading", 24));
        return out;
    }
    const auto bullets = [&](const char* title, const std::vector<std::string>& items) {
        if (items.empty()) return;
        out.push_back(detailLabel(title, theme.textTheme.labelMedium, scheme.onSurface));
        out.push_back(Gtk::manage(new FactBullets(items)));
    };
    bullets("Why", why());
    bullets("How", how());
    if (failed_) {
        out.push_back(detailLabel("Explanation could not be loaded. Try again.", theme.textTheme.bodySmall,
                                  scheme.error, "explain_error"));
    }
    if (!inputs_.readOnly && (!hasText() || failed_)) {
        auto* button = Gtk::manage(new Gtk::Button());
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*vondi::docIcon(takeoff_icons::kExplainButton, 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::manage(new Gtk::Label("Explain")), Gtk::PACK_SHRINK);
        button->add(*row);
        button->set_name("explain_button");
        button->get_style_context()->add_class("suggested-action");
        button->set_halign(Gtk::ALIGN_START);
        button->signal_clicked().connect([this] { startExplain(); });
        out.push_back(startAligned(button));
    }
    if (!inputs_.readOnly && hasText() && stale()) {
        auto* button = Gtk::manage(new Gtk::Button("Regenerate"));
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_name("explain_regenerate");
        button->set_halign(Gtk::ALIGN_START);
        button->signal_clicked().connect([this] { startExplain(); });
        out.push_back(startAligned(button));
    }
    if (inputs_.readOnly && !hasText()) {
        out.push_back(detailLabel("Not explained yet.", theme.textTheme.bodySmall, scheme.onSurfaceVariant,
                                  "explain_not_explained"));
    }
    return out;
}

void ExplainSection::refresh() {
    // The guard covers a call made before the constructor has created the section.
    if (section_) refillSectionBody(*section_, children(), kDetailSectionSpacing);
}

}  // namespace quillory
