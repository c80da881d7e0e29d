#pragma once

#include <QByteArray>
#include <QColor>
#include <QSet>
#include <QString>

namespace pagora {

// The colours of rendered Markdown's quotes, rules, tables and code: grey at 10 %, 50 %, 30 % and
// 12 % over the page's background, and grey notes (a missing image).
struct MarkdownColours {
    QColor quoteFill{0xF2, 0xF2, 0xF2};
    QColor greyLine{0xBF, 0xBF, 0xBF};
    QColor tableLine{0xD9, 0xD9, 0xD9};
    QColor codeFill{0xF0, 0xF0, 0xF0};
    QColor note{0x80, 0x80, 0x80};

    static MarkdownColours over(const QColor& background);
    // Over the current theme's surfaceContainerLowest (white in the light theme). UI thread.
    static MarkdownColours current();
};

// Markdown (GitHub's dialect) as HTML for Qt's rich text, in the viewer's styles. Raw HTML in the
// file is shown as text. Images resolve against `baseDir`: files that exist and decode become
// file images, missing or broken ones a short text (in the interface language); web images stay
// web addresses unless they are in `failedImages`, which show as text too. Any thread.
QString renderMarkdown(const QByteArray& utf8, const QString& baseDir, const QSet<QString>& failedImages = {},
                       const MarkdownColours& colours = {});

// The widest an image is shown, in pixels; wider ones are scaled down.
inline constexpr int maxImageWidth = 640;

}  // namespace pagora
