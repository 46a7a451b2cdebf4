#pragma once

// What a figure shows for a media reference: the stored image and the
// measurement results of its page, found by the resolver the application
// installs. Without a resolver every figure shows "Image unavailable".

#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct RemoteUiFigureMedia {
    S3Object image;
    std::vector<ImageMeasurementResultPtr> results;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    // A zero size stands for an unknown one.
    std::optional<MarkSize> physicalPageSize;
};

// Takes a trimmed, non-empty reference; none when it names nothing.
using RemoteUiFigureMediaResolver =
    std::function<engine::Future<std::optional<RemoteUiFigureMedia>>(engine::Ref& ref, std::string reference)>;

// None by default; the start-up overrides it.
extern const engine::Provider<RemoteUiFigureMediaResolver> remoteUiFigureMediaResolverProvider;
// Keyed by the reference as the document gives it; released when no figure watches it.
extern const engine::FutureProviderFamily<std::optional<RemoteUiFigureMedia>, std::string> remoteUiFigureMediaProvider;

}  // namespace vondi
