// The start-up's container resolves every document figure through the
// assessment pages and photos (their reads are tested against the backend
// with the resolver itself).

#include "app/main.h"
#include "app/screens/assessments/document/assessment_figure_media.h"
#include "engine/state/state.h"
#include "vondi_common/remote_ui/remote_ui_figure_media.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

TEST(FigureMediaStartup, TheContainerInstallsTheAssessmentResolver) {
    auto container = quillory::createProviderContainer();
    {
        engine::ListenerScope scope(*container);
        const auto resolver = scope.ref().read(vondi::remoteUiFigureMediaResolverProvider);
        ASSERT_TRUE(resolver);
        using Resolve = engine::Future<std::optional<vondi::RemoteUiFigureMedia>> (*)(engine::Ref&, std::string);
        const Resolve* target = resolver.target<Resolve>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(*target, &quillory::resolveAssessmentFigureMedia);
    }
    container->dispose();
}

}  // namespace
