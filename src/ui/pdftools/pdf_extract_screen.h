#pragma once

#include "ui/pdftools/pdf_tool_forms.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace pagora {

// A placeholder page of the extraction form's preview grid.
class PagePreviewCard : public Tappable {
    Q_OBJECT
public:
    PagePreviewCard(int pageNumber, QWidget* parent = nullptr);
    int pageNumber() const { return _pageNumber; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qRound(width / 0.7); }
    QSize sizeHint() const override { return {100, 143}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _pageNumber;
};

// The page extraction form: eight placeholder pages to pick from, a file, a range, an output name
// and a place. A form only: it reads and writes nothing.
class PDFExtractScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFExtractScreen(QWidget* parent = nullptr);

    const std::optional<QString>& selectedFile() const { return _selectedFile; }
    const std::optional<QString>& saveLocation() const { return _saveLocation; }
    std::optional<int> selectedPageIndex() const { return _selectedPageIndex; }
    QList<PagePreviewCard*> cards() const { return _cards; }

private:
    void selectCard(int index);
    void refresh();

    std::optional<QString> _selectedFile;
    std::optional<QString> _saveLocation;
    std::optional<int> _selectedPageIndex;
    const QList<int> _pages{1, 2, 3, 4, 5, 6, 7, 8};
    QList<PagePreviewCard*> _cards;
    QLineEdit* _pageRange;
    QLineEdit* _outputName;
    QLabel* _fileBox;
    QLabel* _locationBox;
};

}  // namespace pagora
