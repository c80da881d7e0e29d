#pragma once

#include "domain/models/archive/archive.h"
#include "domain/models/book/book.h"
#include "platform/pdf/annotated_copy.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class QPrinter;
class QWidget;

namespace pagora {

class CustomPdfViewer;

// One print of a book, as the print dialog chose it.
struct PrintJob {
    QString source;
    QByteArray password;
    // The reader's own annotations, printed on the pages when `annotations` is on.
    QList<pdf::AnnotationMark> marks;
    pdf::SourceAnnotations existing = pdf::SourceAnnotations::keep;
    bool annotations = true;
    QList<int> pages;  // 1-based, in order, once each
    int copies = 1;
    bool collate = true;
    // Where it goes: a PDF file ("print to file"), else the named printer.
    QString pdfTarget;
    QString printerName;
    QString title;
};

// The pages in the order they are written for `copies` copies: the whole run again and again
// when collated, else each page `copies` times.
QList<int> pagesForCopies(const QList<int>& pages, int copies, bool collate);

// Writes the PDF the job prints: the chosen pages' own content (vectors, fonts and images as they
// are, never a picture of the screen), with the annotations or without, to `target`. An error for
// the user, or nothing. Blocks; call it off the UI thread.
QString writePrintFile(const PrintJob& job, const QString& target, const std::atomic<bool>* cancel = nullptr,
                       const std::function<void(int done, int total)>& progress = {});

// The pages about to be printed, shown as they will print (the chosen pages, with the annotations
// or without) before any paper or file is used: "打印" sends them, "取消" or closing does not.
class PrintPreview : public QDialog {
    Q_OBJECT
public:
    // `file` holds the pages to print; `destination` says where they go ("将打印到“a.pdf”").
    PrintPreview(const QString& file, int pages, const QString& destination, QWidget* parent = nullptr);
    CustomPdfViewer* viewer() const { return _viewer; }

private:
    CustomPdfViewer* _viewer;
};

// Prints the book: the system print dialog (pages, copies, with or without the annotations, print
// to a PDF file), a preview of the pages, then the pages as a PDF to the file or to the printer's
// spooler, which draws them at the printer's resolution; a printer the spooler does not reach gets
// the pages painted at its resolution. The outcome in a notice or a box.
class BookPrinter {
public:
    static QCoro::Task<> print(QWidget* parent, BookPtr book, QByteArray password, ArchivePtr notes, int currentPage,
                               int pageCount);
    // Replaces the print dialog (tests): sets up `printer` and `annotations`; false for cancel.
    static inline std::function<bool(QPrinter& printer, bool& annotations)> askPrinter;
    // The spooler command (tests may point it elsewhere); "lp" from CUPS by default.
    static inline QString spooler = QStringLiteral("lp");
};

}  // namespace pagora
