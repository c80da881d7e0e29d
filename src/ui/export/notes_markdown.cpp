#include "ui/export/notes_markdown.h"

#include "ui/export/annotated_export.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

#include <map>

namespace pagora {

namespace {

QString said(const char* text) { return QCoreApplication::translate("pagora::NotesMarkdown", text); }

QString kindOf(MarkerType type) {
    switch (type) {
    case MarkerType::highlight: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "高亮"));
    case MarkerType::underline: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "下划线"));
    case MarkerType::strikethrough: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "删除线"));
    }
    return {};
}

QString colourOf(quint32 argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

// Text as a Markdown quote: every line behind "> ", nothing in it read as Markdown.
QString quoted(const QString& text) {
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        for (const char special : {'\\', '*', '_', '`', '[', ']', '<', '>', '#'})
            line.replace(QLatin1Char(special), QStringLiteral("\\") + QLatin1Char(special));
        lines << QStringLiteral("> ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString notesMarkdown(const QString& title, const QString& bookPath, const Archive& archive,
                      const std::function<QString(int page, const QList<QRectF>& pdfBoxes)>& textUnder) {
    // Pages in order, each with its markups and then its text boxes, in the order they were made.
    std::map<int, QStringList> pages;
    const auto link = [&bookPath](int page) {
        return QStringLiteral("[%1](%2)").arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "第 %1 页")).arg(page),
                                             openLink(bookPath, page).toString(QUrl::FullyEncoded));
    };
    for (const auto& [page, markers] : archive.markers.entries())
        for (const MarkerPtr& marker : markers) {
            const QString text = textUnder ? textUnder(page, marker->pdfBoxes()).trimmed() : QString();
            pages[page] << QStringLiteral("%1\n>\n> — %2 %3 · %4")
                               .arg(quoted(text.isEmpty() ? said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "（无文字）")) : text),
                                    kindOf(marker->tool->type()), colourOf(marker->paint.color), link(page));
        }
    for (const auto& [page, strokes] : archive.strokes.entries())
        for (const StrokePtr& stroke : strokes) {
            const auto* box = dynamic_cast<const TextTool*>(stroke->tool.get());
            if (!box || box->text.trimmed().isEmpty()) continue;
            pages[page] << QStringLiteral("%1%2 · %3")
                               .arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "文本框：")), box->text.trimmed().replace(QLatin1Char('\n'), QStringLiteral("  \n")), link(page));
        }
    QString out = QStringLiteral("# %1\n").arg(title);
    for (const auto& [page, entries] : pages) {
        out += QStringLiteral("\n## %1\n").arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "第 %1 页")).arg(page));
        for (const QString& entry : entries) out += QLatin1Char('\n') + entry + QLatin1Char('\n');
    }
    return out;
}

NotesExportResult exportNotesMarkdown(const QString& source, const QString& target) {
    NotesExportResult result;
    const NotesOfFile notes = readNotesOfFile(source);
    if (!notes.archive) {
        result.error = notes.error;
        return result;
    }
    const ArchivePtr archive = notes.archive;
    const pdf::PdfDocument::OpenResult opened = pdf::PdfDocument::openBlocking(source);
    if (!opened.document) {
        result.error = pdf::openErrorMessage(opened.error);
        return result;
    }
    const pdf::PdfDocumentPtr document = opened.document;
    // A markup's text: the letters whose middle lies in one of its boxes.
    const auto textUnder = [&document](int page, const QList<QRectF>& pdfBoxes) {
        if (page < 1 || page > document->pageCount()) return QString();
        const std::shared_ptr<const pdf::PageText> text = document->pageText(page).result();
        const pdf::PageGeometry geometry = document->geometry(page);
        if (!text) return QString();
        QList<QRectF> boxes;
        for (const QRectF& box : pdfBoxes) boxes << geometry.pdfToPage(box);
        QString found;
        const QString letters = text->text();
        for (int i = 0; i < letters.size(); ++i) {
            const QRectF letter = text->charBox(i);
            if (letter.isEmpty()) {
                if (!found.isEmpty() && !found.endsWith(QLatin1Char(' '))) found += QLatin1Char(' ');
                continue;
            }
            const QPointF middle = letter.center();
            if (std::any_of(boxes.cbegin(), boxes.cend(), [&middle](const QRectF& box) { return box.contains(middle); }))
                found += letters[i];
        }
        return found.simplified();
    };
    const QString markdown = notesMarkdown(notes.book->name, QFileInfo(source).absoluteFilePath(), *archive, textUnder);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(markdown.toUtf8()) < 0 || !file.commit()) {
        result.error = said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "无法写入 %1")).arg(target);
        return result;
    }
    result.written = true;
    return result;
}

}  // namespace pagora
