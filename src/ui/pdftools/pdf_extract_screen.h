#pragma once

#include "platform/pdf/pdf_tools.h"
#include "ui/pdftools/pdf_tool_forms.h"

#include <QImage>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pagora {

class ToolJobPanel;

// A page of the split form's preview grid: its thumbnail, asked for when it is first drawn.
class PagePreviewCard : public Tappable {
    Q_OBJECT
public:
    PagePreviewCard(int pageNumber, QWidget* parent = nullptr);
    int pageNumber() const { return _pageNumber; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qRound(width / 0.7); }
    QSize sizeHint() const override { return {100, 143}; }
    void setImage(const QImage& image);
    // The keys held at the last tap (Shift picks a run of pages).
    Qt::KeyboardModifiers tapModifiers() const { return _modifiers; }
    // Called once, at the first paint: the screen draws the thumbnail then.
    std::function<void(PagePreviewCard*)> wantImage;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _pageNumber;
    QImage _image;
    bool _asked = false;
    Qt::KeyboardModifiers _modifiers;
};

// The split form: a PDF's pages to pick from (typed as ranges or clicked, Shift-click for a run),
// how to split it (the chosen pages into one file, a file per range, per N pages, or per chapter),
// where to, and the job under the form.
class PDFExtractScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFExtractScreen(QWidget* parent = nullptr);

    // Opens the file (off the UI thread, asking for its password) and shows its pages.
    void setInputFile(const QString& path);
    const std::optional<QString>& selectedFile() const { return _selectedFile; }
    const std::optional<QString>& saveLocation() const { return _saveLocation; }
    int pageCount() const { return _pageCount; }
    // The chosen pages, ascending.
    QList<int> selectedPages() const;
    QList<PagePreviewCard*> cards() const { return _cards; }
    void setMode(pdf::tools::SplitMode mode);
    pdf::tools::SplitMode mode() const;
    // The file (one-file mode) or the folder the split writes to.
    QString outputTarget() const;
    ToolJobPanel* jobPanel() const { return _panel; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QCoro::Task<> readFile(QString path);
    void showPages();
    void tapCard(PagePreviewCard* card);
    void rangeEdited();
    void startSplit();
    void refresh();

    std::optional<QString> _selectedFile;
    std::optional<QString> _saveLocation;
    pdf::PdfDocumentPtr _document;
    QByteArray _password;
    int _pageCount = 0;
    QSet<int> _selected;
    int _anchor = 0;
    QString _defaultName;
    QList<PagePreviewCard*> _cards;
    QWidget* _gridHost;
    QGridLayout* _grid;
    QLineEdit* _pageRange;
    QLabel* _rangeError;
    QComboBox* _mode;
    QSpinBox* _every;
    QWidget* _everyRow;
    QLineEdit* _outputName;
    QLabel* _fileBox;
    QLabel* _locationBox;
    QPushButton* _start;
    ToolJobPanel* _panel;
};

// Pages as the shortest range text: {1, 3, 5, 6, 7} gives "1,3,5-7".
QString rangeText(QList<int> pages);

}  // namespace pagora
