#pragma once

#include "ui/pdftools/pdf_tool_forms.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pagora {

struct PDFFile {
    QString name;  // also the row's identity
    double size;   // MB
    int pages;
};

// One row of the merge list: a drag handle, the file's name, size and pages, a delete button.
class FileItem : public QWidget {
    Q_OBJECT
public:
    FileItem(PDFFile file, QWidget* parent = nullptr);
    const PDFFile& file() const { return _file; }
    QWidget* handle() const { return _handle; }
    // "2.5 MB • 10 页": the size in its shortest form with at least one decimal.
    static QString detailLine(const PDFFile& file);

signals:
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PDFFile _file;
    QWidget* _handle;
};

// The merge form: two sample files to reorder or remove, the totals, an output name and place.
// A form only: it reads and writes nothing.
class PDFMergeScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFMergeScreen(QWidget* parent = nullptr);

    const QList<PDFFile>& files() const { return _files; }
    const std::optional<QString>& saveLocation() const { return _saveLocation; }
    // The four values of the information panel, in reading order.
    QStringList infoValues() const;
    QPushButton* mergeButton() const { return _merge; }
    QList<FileItem*> rows() const;

    void removeFile(const QString& name);
    // A row dragged from `oldIndex` and dropped at `newIndex` as the list reports it.
    void reorder(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showRows();
    // The totals and the place, in the interface language.
    void showTotals();
    QWidget* _buildInfoItem(ShownText label, QLabel* value, QWidget* parent);
    int dropIndexAt(const QPoint& globalPos) const;

    QList<PDFFile> _files{{QStringLiteral("document1.pdf"), 2.5, 10}, {QStringLiteral("document2.pdf"), 1.8, 8}};
    std::optional<QString> _saveLocation;
    QWidget* _list;
    QVBoxLayout* _rows;
    QLineEdit* _outputName;
    QLabel* _locationBox;
    QLabel* _count;
    QLabel* _pages;
    QLabel* _size;
    QLabel* _estimate;
    QPushButton* _merge;
    FileItem* _dragged = nullptr;
};

}  // namespace pagora
