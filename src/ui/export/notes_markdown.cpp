/*
 * Writes a book's markers and text boxes as a Markdown document. notesMarkdown lays out the pages
 * and asks a callback for the text under each marker; markdownOf supplies that callback from the
 * PDF, using markedText, and writeWhole stores the result. exportNotesMarkdown starts from a file
 * path and blocks, while writeNotesMarkdown takes an archive and document already loaded and does
 * the same work on a worker thread.
 */
#include "ui/export/notes_markdown.h"

#include "ui/export/annotated_export.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <map>

namespace pagora {

namespace {

// Callers wrap their literals in QT_TRANSLATE_NOOP, which only marks them for extraction; the
// lookup happens here. The context must be the same in both places, or the untranslated text comes
// back.
QString said(const char* text) { return QCoreApplication::translate("pagora::NotesMarkdown", text); }

QString kindOf(MarkerType type) {
    switch (type) {
    case MarkerType::highlight: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "高亮"));
    case MarkerType::underline: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "下划线"));
    case MarkerType::strikethrough: return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "删除线"));
    }
    return {};
}

// Alpha is masked off and the rest padded to six digits: 0x800000FF gives "#0000FF".
QString colourOf(quint32 argb) { return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper(); }

// Text as a Markdown quote: every line behind "> ", nothing in it read as Markdown.
QString quoted(const QString& text) {
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // The backslash has to be the first character escaped. Were it later in the list, it would
        // also double the backslashes just added for the others.
        line = line.trimmed();
        for (const char special : {'\\', '*', '_', '`', '[', ']', '<', '>', '#'})
            line.replace(QLatin1Char(special), QStringLiteral("\\") + QLatin1Char(special));
        lines << QStringLiteral("> ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Several lines as one paragraph that keeps its line breaks.
QString lineBreaks(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("  \n")); }

}  // namespace

QString notesMarkdown(const QString& title, const QString& bookPath, const Archive& archive,
                      const std::function<QString(int page, const Marker& marker)>& textUnder) {
    // Pages in order, each with its markups and then its text boxes, in the order they were made.
    std::map<int, QStringList> pages;
    // Full encoding turns spaces in the path into %20; a bare space would end the link's target
    // early.
    const auto link = [&bookPath](int page) {
        return QStringLiteral("[%1](%2)").arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "第 %1 页")).arg(page),
                                             openLink(bookPath, page).toString(QUrl::FullyEncoded));
    };
    for (const auto& [page, markers] : archive.markers.entries())
        for (const MarkerPtr& marker : markers) {
            const QString text = textUnder ? textUnder(page, *marker).trimmed() : QString();
            // All four values go into one arg() call, which fills the places in a single pass, so
            // a "%2" within the marked text stays as it is. The bare ">" line sets the attribution
            // apart as its own paragraph inside the quote.
            QString entry = QStringLiteral("%1\n>\n> — %2 %3 · %4")
                                .arg(quoted(text.isEmpty() ? said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "（无文字）")) : text),
                                     kindOf(marker->tool->type()), colourOf(marker->paint.color), link(page));
            // The reader's comment below its quote, in the reader's own words (Markdown and all).
            if (!marker->comment.trimmed().isEmpty())
                entry += QStringLiteral("\n\n%1%2").arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "评论：")),
                                                        lineBreaks(marker->comment.trimmed()));
            // The page's entry is created on first use, so pages without notes get no heading.
            pages[page] << entry;
        }
    for (const auto& [page, strokes] : archive.strokes.entries())
        for (const StrokePtr& stroke : strokes) {
            // Other strokes have no text to give and are left out.
            const auto* box = dynamic_cast<const TextTool*>(stroke->tool.get());
            if (!box || box->text.trimmed().isEmpty()) continue;
            pages[page] << QStringLiteral("%1%2 · %3")
                               .arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "文本框：")), lineBreaks(box->text.trimmed()), link(page));
        }
    QString out = QStringLiteral("# %1\n").arg(title);
    for (const auto& [page, entries] : pages) {
        out += QStringLiteral("\n## %1\n").arg(said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "第 %1 页")).arg(page));
        for (const QString& entry : entries) out += QLatin1Char('\n') + entry + QLatin1Char('\n');
    }
    return out;
}

// simplified() turns line breaks and runs of spaces into single spaces, so the result is one line.
QString markedText(const pdf::PageText& text, const Marker& marker) {
    QString said;
    if (marker.textRanges && !marker.textRanges->ranges.isEmpty())
        for (const TextRange& range : marker.textRanges->ranges) said += text.textOf(range.start, range.end);
    else
        said = text.textInPdfBoxes(marker.pdfBoxes());
    return said.simplified();
}

namespace {

// The Markdown of the notes, each markup's text read from the document. Blocks.
QString markdownOf(const QString& title, const QString& bookPath, const Archive& archive, pdf::PdfDocument& document) {
    const auto textUnder = [&document](int page, const Marker& marker) {
        // Pages count from 1. A marker on a page the document lacks gives an empty text, which
        // notesMarkdown shows as its placeholder.
        if (page < 1 || page > document.pageCount()) return QString();
        // result() blocks until the page's text is there, and this runs once for each marker.
        const std::shared_ptr<const pdf::PageText> text = document.pageText(page).result();
        return text ? markedText(*text, marker) : QString();
    };
    return notesMarkdown(title, bookPath, archive, textUnder);
}

// Writes the text whole or not at all; an error for the user.
QString writeWhole(const QString& target, const QString& markdown) {
    // QSaveFile writes to a temporary file that replaces the target on commit(). If an earlier
    // step fails, a file already at `target` keeps its content.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(markdown.toUtf8()) < 0 || !file.commit())
        return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "无法写入 %1")).arg(target);
    return {};
}

}  // namespace

// An archive without records is still written, as a document with just the title, and the notice
// says there are none.
NotesExportResult exportNotesMarkdown(const QString& source, const QString& target) {
    NotesExportResult result;
    const NotesOfFile notes = readNotesOfFile(source, true);
    result.notice = notes.notice;
    if (!notes.archive) {
        result.error = notes.error;
        return result;
    }
    const pdf::PdfDocument::OpenResult opened = pdf::PdfDocument::openBlocking(source);
    if (!opened.document) {
        result.error = pdf::openErrorMessage(opened.error);
        return result;
    }
    result.error = writeWhole(target, markdownOf(notes.book->name, QFileInfo(source).absoluteFilePath(), *notes.archive,
                                                 *opened.document));
    result.written = result.error.isEmpty();
    return result;
}

QFuture<QString> writeNotesMarkdown(QString title, QString bookPath, ArchivePtr archive, pdf::PdfDocumentPtr document,
                                    QString target) {
    // The shared pointers are captured by value, which keeps the archive and document alive until
    // the worker is done. If either is null, the future gives the same message as a failed write.
    return QtConcurrent::run([title, bookPath, archive, document, target] {
        if (!archive || !document) return said(QT_TRANSLATE_NOOP("pagora::NotesMarkdown", "无法写入 %1")).arg(target);
        return writeWhole(target, markdownOf(title, bookPath, *archive, *document));
    });
}

}  // namespace pagora
