#include "app/screens/assessments/document/assessment_figure_media.h"

#include "app/services/api/assessment_images_api.h"
#include "app/services/api/assessment_pages_api.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/text.h"

#include <string_view>
#include <utility>

namespace quillory {

namespace {

constexpr std::string_view kPagePrefix = "assessment-page:";
constexpr std::string_view kImagePrefix = "assessment-image:";

}  // namespace

engine::Future<std::optional<vondi::RemoteUiFigureMedia>> resolveAssessmentFigureMedia(engine::Ref& ref,
                                                                                       std::string reference) {
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    const std::string_view whole = reference;
    if (whole.starts_with(kPagePrefix)) {
        const std::string pageId(vondi::trimWhitespace(whole.substr(kPagePrefix.size())));
        if (pageId.empty()) co_return std::nullopt;
        const std::optional<AssessmentPage> page = co_await AssessmentPagesApi(http).getById(pageId);
        if (!page || !page->pageImage) co_return std::nullopt;
        vondi::RemoteUiFigureMedia media;
        media.image = *page->pageImage;
        media.results = page->imageMeasurementResults;
        media.scaleDenominator = page->scaleDenominator;
        media.paperFormat = page->paperFormat;
        media.physicalPageSize = page->pageWidth && page->pageHeight
                                     ? vondi::MarkSize{*page->pageWidth, *page->pageHeight}
                                     : vondi::MarkSize{};
        co_return media;
    }
    const std::string imageId(
        vondi::trimWhitespace(whole.starts_with(kImagePrefix) ? whole.substr(kImagePrefix.size()) : whole));
    if (imageId.empty()) co_return std::nullopt;
    const vondi::AssessmentImagePtr image = co_await AssessmentImagesApi(http).getById(imageId);
    if (!image || !image->image) co_return std::nullopt;
    vondi::RemoteUiFigureMedia media;
    media.image = *image->image;
    media.results = image->imageMeasurementResults;
    co_return media;
}

}  // namespace quillory
