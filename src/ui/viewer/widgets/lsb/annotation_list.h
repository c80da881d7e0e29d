#pragma once

#include "domain/models/archive/archive.h"
#include "platform/pdf/page_text.h"
#include "platform/pdf/pdf_document.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace pagora {

class MarkerViewModel;
class ReaderViewModel;

// One annotation of the book as the list shows it: a markup, or a stroke of one of the drawing
// tools.
struct AnnotationEntry {
    enum class Kind { highlight, underline, strikethrough, pen, marker, shape, text, image };
    Kind kind = Kind::highlight;
    int page = 1;
    quint32 colour = 0;  // ARGB
    MarkerPtr marker;    // a markup
    StrokePtr stroke;    // anything drawn
};

// Every annotation of the archive, page by page; on a page the markups first, then the strokes,
// each in the order they were made.
QList<AnnotationEntry> annotationEntries(const Archive& archive);
QString annotationKindName(AnnotationEntry::Kind kind);

// The list's rows: for each page with annotations that pass the filter, a heading row and then
// one row per annotation. The texts under markups are read from the page's text as the rows come
// into sight (or all at once, for a search).
class AnnotationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { entryRole = Qt::UserRole + 1, headingRole, pageRole, textRole, commentRole, pictureRole };

    explicit AnnotationListModel(QObject* parent = nullptr);

    // The annotations and where their texts come from (none: markups show no text).
    void setEntries(QList<AnnotationEntry> entries);
    void setDocument(pdf::PdfDocumentPtr document);

    struct Filter {
        std::optional<AnnotationEntry::Kind> kind;
        std::optional<quint32> colour;  // RGB, opacity left out
        QString text;                   // in the marked text, a text box's text or a comment
        friend bool operator==(const Filter&, const Filter&) = default;
    };
    void setFilter(const Filter& filter);
    const Filter& filter() const { return _filter; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The entry of a row; none for a heading.
    const AnnotationEntry* entryAt(int row) const;
    int entryCount() const { return static_cast<int>(_entries.size()); }
    // The colours the annotations have (RGB), in the order first met.
    QList<quint32> colours() const;
    // What the list says of the entry: the marked text, a text box's text; empty for the rest or
    // while the page's text is being read.
    QString textOf(const AnnotationEntry& entry) const;
    // Reads the texts of the pages of these rows (once each); the rows follow when they come.
    void wantTexts(int firstRow, int lastRow);
    // Pages whose text is being read for rows asked for.
    int textsPending() const { return static_cast<int>(_asked.size() - _texts.size()); }
    int textsAsked() const { return static_cast<int>(_asked.size()); }

private:
    struct Row {
        int page;
        int entry;  // -1: the page's heading
    };
    void rebuildRows();
    // Reads the page's text once; the rows follow when it comes.
    void askText(int page);
    bool passes(const AnnotationEntry& entry) const;

    QList<AnnotationEntry> _entries;
    QList<Row> _rows;
    Filter _filter;
    pdf::PdfDocumentPtr _document;
    QHash<int, std::shared_ptr<const pdf::PageText>> _texts;
    QSet<int> _asked;
    QSet<int> _arrivedPages;  // since the rows were last told
    mutable QHash<const void*, QString> _markedTexts;
    mutable QHash<const void*, QPixmap> _pictures;
    QTimer _arrivals;  // texts that came in together are shown together
};

// The left panel of every annotation of the book: grouped by page, filtered by kind, colour and
// text; a click goes to the annotation and flashes it, a right click comments, recolours or
// deletes it (one undo step each). It follows the annotations while it is open.
class AnnotationListPanel : public QWidget {
    Q_OBJECT
public:
    AnnotationListPanel(MarkerViewModel* markers, ReaderViewModel* reader, QWidget* parent = nullptr);

    QListView* list() const { return _list; }
    AnnotationListModel* model() const { return _model; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* kindFilter() const { return _kinds; }
    QComboBox* colourFilter() const { return _colours; }
    QToolButton* menuButton() const { return _more; }

    // Goes to the row's annotation and flashes it.
    void showEntry(int row);
    // Asks where to write the notes as Markdown, then writes them; the outcome in a notice.
    void exportMarkdown();
    // Replaces the save dialog (tests): the path chosen, or empty for none.
    static inline std::function<QString(QWidget*, const QString& proposed)> chooseMarkdownPath;
    // Set by the reader: brings in the annotations of the book's PDF (the menu's import entry).
    std::function<void()> importAnnotations;

    // Reads the marked texts of the rows in sight.
    void wantVisibleTexts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The annotations again, after a change.
    void follow();
    void refreshColours();
    void showMenu(const QPoint& at);
    void applyFilter();

    QPointer<MarkerViewModel> _markers;
    QPointer<ReaderViewModel> _reader;
    AnnotationListModel* _model;
    QListView* _list;
    QLineEdit* _search;
    QComboBox* _kinds;
    QComboBox* _colours;
    QToolButton* _more;
    QLabel* _count;
    QLabel* _empty;
    QTimer _typing;
    QTimer _settle;  // the list at rest, for the texts of the rows in sight
};

}  // namespace pagora
