#pragma once

// The page of an assessment location that names only the id: loads the
// assessment, then shows the detail screen for its kind, or an error page
// with a way back.

#include "app/screens/assessments/assessment_chat_intent.h"
#include "engine/state/state.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace quillory {

// Keyed by assessment id: GET "/go-api/assessments/<id>"; none for an empty
// reply. Disposed when unwatched, scoped to the signed-in user.
extern const engine::FutureProviderFamily<vondi::AssessmentPtr, std::string> assessmentByIdProvider;

class AssessmentRouteResolver : public engine::ui::View<Gtk::Box> {
public:
    AssessmentRouteResolver(engine::Ref ref, std::string id, bool isSnapshot,
                            std::optional<AssessmentChatIntent> chatIntent);

    const std::string& assessmentId() const { return id_; }
    bool isSnapshot() const { return isSnapshot_; }
    const std::optional<AssessmentChatIntent>& chatIntent() const { return chatIntent_; }

    // The tender page lives in a library above this one: the route table hands
    // over how to make it before any resolver opens.
    using TenderScreenBuilder = std::function<Gtk::Widget*(engine::Ref, vondi::AssessmentPtr, bool,
                                                           std::optional<AssessmentChatIntent>)>;
    static void setTenderScreenBuilder(TenderScreenBuilder builder);

private:
    static TenderScreenBuilder& tenderScreenBuilder();
    void onMount() override;
    void showState(const engine::AsyncValue<vondi::AssessmentPtr>& state);
    void replaceContent(Gtk::Widget& content);
    Gtk::Widget& scaffold(Gtk::Widget& body);
    Gtk::Widget& errorBody(const std::string& message, bool retry);
    void back();

    std::string id_;
    bool isSnapshot_;
    std::optional<AssessmentChatIntent> chatIntent_;
};

}  // namespace quillory
