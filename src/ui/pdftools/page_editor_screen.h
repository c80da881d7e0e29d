#pragma once

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_tools.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pagora {

class ToolJobPanel;

// A page of the edited document: the input page it comes from (1-based), or 0 for a blank page,
// and the quarter turns added to it (clockwise, 0…270).
struct EditedPage {
    int source = 0;
    int rotation = 0;
    bool isBlank() const { return source == 0; }
    friend bool operator==(const EditedPage&, const EditedPage&) = default;
};

// The pages of the new document and which of them are selected; every change is an undo step.
// Operations act on the selection (indices into `pages()`).
class PageEditModel : public QObject {
    Q_OBJECT
public:
    explicit PageEditModel(QObject* parent = nullptr);

    // Every input page in order, unturned, nothing selected, no history.
    void reset(int inputPageCount);
    int inputPageCount() const { return _inputPageCount; }
    const QList<EditedPage>& pages() const { return _state.pages; }
    // Ascending.
    const QList<int>& selection() const { return _state.selection; }

    // As a click does: only `index`; with `toggle` (Ctrl) flips it; with `range` (Shift) selects from
    // the last clicked page to it (added to the selection with `toggle` too).
    void click(int index, bool toggle = false, bool range = false);
    void setSelection(QList<int> indices);
    void selectAll();

    // Turns the selected pages (blank pages keep the size and turn of the page they stand by).
    bool rotateSelected(int degrees);
    bool removeSelected();
    // Moves the selected pages, in their order, to the gap before `gap` (0…count).
    bool moveSelected(int gap);
    // A blank page before (or after) each run of selected pages.
    bool insertBlank(bool after);

    bool canUndo() const { return !_undo.isEmpty(); }
    bool canRedo() const { return !_redo.isEmpty(); }
    void undo();
    void redo();
    // Whether the pages differ from the input's.
    bool isEdited() const;
    bool hasSelectedPages() const;

    // The pages as the engine takes them. Input pages no longer present are listed as deletions,
    // so that a document of blank pages only is refused rather than read as "keep every page".
    pdf::tools::PageEdits edits() const;

signals:
    void changed();

private:
    struct State {
        QList<EditedPage> pages;
        QList<int> selection;
    };
    void commit(State next);

    State _state;
    QList<State> _undo;
    QList<State> _redo;
    int _inputPageCount = 0;
    int _anchor = -1;
};

// The pages, as a grid of thumbnails drawn on workers (only those in sight), that are selected by
// clicks and moved by dragging.
class PageGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int cellWidth = 150;
    static constexpr int cellHeight = 200;  // the page box and its label

    explicit PageGridView(PageEditModel* model, QWidget* parent = nullptr);
    ~PageGridView() override;
    void setDocument(pdf::PdfDocumentPtr document);
    const pdf::PdfDocumentPtr& document() const { return _document; }

    // Index of the page at a viewport point, or -1.
    int indexAt(QPoint point) const;
    // The gap (0…count) a drop at a viewport point goes to.
    int gapAt(QPoint point) const;
    QRect cellRect(int index) const;  // viewport coordinates
    static QString pageLabel(const EditedPage& page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int columns() const;
    void updateRange();
    void requestVisible();
    void dropRenders();

    PageEditModel* _model;
    pdf::PdfDocumentPtr _document;
    QCache<int, QImage> _images{120};  // by input page
    QHash<int, pdf::RenderTicket> _pending;
    QPoint _pressAt;
    int _pressed = -1;
    bool _dragging = false;
    int _dropGap = -1;
};

// 页面编辑: the pages of one file, turned, removed, reordered and joined by blank pages, then saved
// as a new file or in place of the original (kept as "<name>.pdf.bak").
class PageEditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit PageEditorScreen(QWidget* parent = nullptr);
    ~PageEditorScreen() override;

    void setInputFile(const QString& path);
    const QString& inputFile() const { return _input; }
    PageEditModel& model() { return _model; }
    PageGridView* grid() const { return _grid; }
    ToolJobPanel* jobPanel() const { return _panel; }
    // Where a new file goes (the output name in the chosen folder).
    QString outputPath() const;
    void setOutputPath(const QString& path);
    void setReplaceOriginal(bool replace);
    // Saves as the form says (asking first when it replaces the original).
    void save();

    // The message shown when the file cannot be opened (empty when it opened).
    QString loadError() const;

signals:
    void inputLoaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> load(QString path, QByteArray password = {});
    void refresh();
    void start(const QString& target, bool replacing);

    PageEditModel _model;
    QString _input;
    QByteArray _password;
    QString _folder;
    QString _error;
    int _loading = 0;  // which load is current
    PageGridView* _grid;
    ToolJobPanel* _panel;
    QLabel* _fileBox;
    QLabel* _locationBox;
    QLabel* _status;
    QLineEdit* _outputName;
    QRadioButton* _asNew;
    QRadioButton* _replace;
    QLabel* _replaceNote;
    QPushButton* _save;
    QList<QPushButton*> _pageButtons;  // need a selection
    QPushButton* _undoButton;
    QPushButton* _redoButton;
};

}  // namespace pagora
