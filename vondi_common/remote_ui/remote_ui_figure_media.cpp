#include "vondi_common/remote_ui/remote_ui_figure_media.h"

#include "vondi_common/utils/text.h"

namespace vondi {

const engine::Provider<RemoteUiFigureMediaResolver> remoteUiFigureMediaResolverProvider =
    engine::provider<RemoteUiFigureMediaResolver>("remoteUiFigureMediaResolverProvider",
                                                  [](engine::Ref&) { return RemoteUiFigureMediaResolver(); });

const engine::FutureProviderFamily<std::optional<RemoteUiFigureMedia>, std::string> remoteUiFigureMediaProvider =
    engine::futureProviderFamily<std::string>(
        "remoteUiFigureMediaProvider",
        [](engine::Ref& ref, const std::string& reference) -> engine::Future<std::optional<RemoteUiFigureMedia>> {
            const RemoteUiFigureMediaResolver resolver = ref.watch(remoteUiFigureMediaResolverProvider);
            std::string trimmed(trimWhitespace(reference));
            if (trimmed.empty() || !resolver) co_return std::nullopt;
            co_return co_await resolver(ref, std::move(trimmed));
        })
        .autoDispose();

}  // namespace vondi
