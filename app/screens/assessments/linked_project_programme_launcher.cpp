#include "app/screens/assessments/linked_project_programme_launcher.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/services/providers/project_programme_generation.h"
#include "vondi_common/utils/error_text.h"

#include <exception>

namespace quillory {

LinkedProjectProgrammeLauncher::LinkedProjectProgrammeLauncher(DialogOpener opener)
    : opener_(opener ? std::move(opener) : DialogOpener(showProjectProgrammeDialog)) {}

engine::Future<void> LinkedProjectProgrammeLauncher::generate(std::string sourceAssessmentId, WidgetHandle context,
                                                              std::string defaultProjectName,
                                                              std::function<void()> onStarted, engine::Ref ref) {
    auto* widget = context.get();
    if (!widget || busy_) co_return;
    if (ref.read(projectProgrammeGenerationControllerProvider(sourceAssessmentId)).isGenerating) co_return;
    // Set before the first wait: a second press while the dialog opens finds it.
    busy_ = true;
    std::optional<ProjectProgrammeDialogResult> result;
    try {
        result = co_await opener_(*widget, std::move(defaultProjectName));
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
    if (!context.mounted() || !result) co_return;

    auto controller = ref.read(projectProgrammeGenerationControllerProvider(sourceAssessmentId).notifier());
    ProjectProgrammeGenerationInput input{sourceAssessmentId, result->name, result->commencementDate,
                                          result->contractCompletionDate, result->instructions};
    auto onCreated = [context, onStarted = std::move(onStarted)] {
        auto* shown = context.get();
        if (!shown) return;
        BuildContextExtensions::showInfoToast(*shown, "Project created. Generating programme...");
        if (onStarted) onStarted();
    };
    try {
        co_await controller->generate(std::move(input), std::move(onCreated));
    } catch (...) {
        auto* shown = context.get();
        if (!shown) co_return;
        BuildContextExtensions::showErrorToast(*shown,
                                               vondi::withoutExceptionPrefix(vondi::errorText(std::current_exception())));
    }
}

}  // namespace quillory
