#pragma once

#include "chat/book_question.h"
#include "domain/models/book/book.h"
#include "platform/pdf/annotated_copy.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QMimeData;
class QPushButton;

namespace pagora {

class BookChat;
class CustomPdfViewer;
class DrawingViewModel;
class MarkerViewModel;
class OutlineViewModel;
class ReaderViewModel;
class SideViewModel;
class SplitPdfViewer;

// The content of a reader tab: top bar, folded sidebars and the reading area.
class ReaderScreeninner : public QWidget {
    Q_OBJECT
public:
    ReaderScreeninner(BookPtr book, ReaderViewModel* reader, MarkerViewModel* markers, DrawingViewModel* drawing,
                      SideViewModel* side, OutlineViewModel* outline, QWidget* parent = nullptr);
    ~ReaderScreeninner() override;

    CustomPdfViewer* viewer() const { return _viewer; }
    // The split reading area while the split view is on; null otherwise.
    SplitPdfViewer* split() const { return _split; }
    // What the assistant panel knows of the book.
    BookChat* bookChat() const { return _bookChat; }
    // Shows a cited page, its passage marked for a few seconds.
    void showCitation(const chat::CitationTarget& target);
    // The passage marked now, if any.
    std::optional<chat::CitationTarget> citedPassage() const { return _cited; }

    // Asks where to write a copy of the book with its annotations (proposing `proposed`), then
    // writes it off the UI thread, with a progress dialog when it takes a while.
    QCoro::Task<> exportAnnotated();
    // The print dialog, then the chosen pages to the printer or a PDF file.
    void printBook();
    // Replaces the save dialog (tests): the path chosen, or empty for none.
    static inline std::function<QString(QWidget*, const QString& proposed)> chooseExportPath;
    // Set by the program: opens the PDF tool named `tool` (see TopBar::tools) with the book's file.
    static inline std::function<void(const QString& tool, const QString& path)> openTool;

signals:
    // The export's outcome, once it has been shown to the user.
    void exportFinished(bool written, const QString& message);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Puts the book's view into the split area, or back on its own, as the reader state says.
    void followSplit();
    // A bar above the pages saying `text` in the theme's colours `ground` and `ink`; none when
    // one of that name is shown already.
    QFrame* addBanner(const QString& name, const QString& text, const char* ground, const char* ink);
    // A button at the bar's end, its text (from `text`) following the language.
    QPushButton* addBannerButton(QFrame* banner, std::function<QString()> text);
    // A bar above the pages: the notes could not be read whole, and where the file is kept.
    void showNotesDamage();
    // Once the notes and the document are there: pages whose annotations were brought in stop
    // drawing them; a PDF with annotations not yet decided on offers to bring them in.
    QCoro::Task<> followPdfAnnotations();
    QCoro::Task<> importPdfAnnotations();
    // Says why no copy was written, in a box, and tells the listeners.
    void exportFailed(const QString& why);

    BookPtr _book;
    QPointer<ReaderViewModel> _reader;
    QPointer<MarkerViewModel> _markers;
    bool _exporting = false;
    CustomPdfViewer* _viewer;
    QWidget* _readingArea;
    SplitPdfViewer* _split = nullptr;
    BookChat* _bookChat = nullptr;
    std::optional<chat::CitationTarget> _cited;
    bool _pdfAnnotationsFollowed = false;
    QList<pdf::AnnotationMark> _pdfMarks;  // read for the offer, until it is answered
    int _citationsShown = 0;
};

// One book's tab. It owns the tab's view models; its content, and with it the PDF, starts only
// when the tab is first shown (a screen for a tab that already exists is thrown away unopened).
// Closing the tab saves the notes and the shelf and lets the document go without waiting.
class ReaderScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReaderScreen(BookPtr book, QWidget* parent = nullptr);
    ~ReaderScreen() override;

    const BookPtr& book() const { return _book; }
    ReaderViewModel& reader() { return *_reader; }
    MarkerViewModel& markers() { return *_markers; }
    DrawingViewModel& drawing() { return *_drawing; }
    SideViewModel& side() { return *_side; }
    OutlineViewModel& outline() { return *_outline; }
    // Null until the tab has been shown.
    ReaderScreeninner* inner() const { return _inner; }

signals:
    // The tab has closed, its notes saved; the book's reading position is final (the shelf saves it).
    void closed();
    // PDF files dropped on the tab, each to open in a tab of its own (put on the shelf first).
    void openRequested(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;
    // A PDF dropped anywhere on the tab opens in its own tab; a PDF or Markdown file dropped on
    // the split view's second area is shown there.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct DropTarget;
    DropTarget dropTarget(const QMimeData* data, QPoint at) const;

    BookPtr _book;
    std::unique_ptr<ReaderViewModel> _reader;
    std::unique_ptr<MarkerViewModel> _markers;
    std::unique_ptr<DrawingViewModel> _drawing;
    std::unique_ptr<SideViewModel> _side;
    std::unique_ptr<OutlineViewModel> _outline;
    QPointer<ReaderScreeninner> _inner;
};

}  // namespace pagora
