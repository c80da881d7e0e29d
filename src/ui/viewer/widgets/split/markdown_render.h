#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace pagora {

// Markdown (GitHub's dialect) as HTML for Qt's rich text, in the viewer's styles. Raw HTML in the
// file is shown as text. Images resolve against `baseDir`: files that exist and decode become
// file images, missing or broken ones a short text; web images stay web addresses unless they
// are in `failedImages`, which show as text too.
QString renderMarkdown(const QByteArray& utf8, const QString& baseDir, const QSet<QString>& failedImages = {});

// The widest an image is shown, in pixels; wider ones are scaled down.
inline constexpr int maxImageWidth = 640;

}  // namespace pagora
