#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/html/summary_html.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

namespace vondi {

MarkdownStyleSheet summaryMarkdownStyleSheet(const AppThemeData& theme) {
    const TextTheme& t = theme.textTheme;
    MarkdownStyleSheet sheet;
    sheet.p = t.bodyLarge;
    sheet.strong = t.bodyLarge.withWeight(600);
    sheet.em = t.bodyLarge;
    sheet.a = t.bodyLarge.withColor(theme.colorScheme.primary);
    sheet.code = t.bodyLarge;
    sheet.listBullet = t.bodyLarge;
    sheet.headings = {t.titleLarge.withWeight(600), t.titleMedium.withWeight(600), t.titleSmall.withWeight(600)};
    sheet.blockSpacing = 12;
    sheet.listIndent = 20;
    return sheet;
}

}  // namespace vondi
