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
    QString name;
    double size = 0;  // MB
    int pages = 0;    // 0 while it is being read
    QString path;     // the row's identity
    QByteArray password;
    QString ranges;   // the pages taken ("" = all)
};

// One row of the merge list: a drag handle, the file's name, size and pages, its page range with
// any error under it, a delete button.
class FileItem : public QWidget {
    Q_OBJECT
public:
    FileItem(PDFFile file, QWidget* parent = nullptr);
    const PDFFile& file() const { return _file; }
    QWidget* handle() const { return _handle; }
    QLineEdit* rangeField() const { return _range; }
    // The range's error, in words; empty when the range is good.
    QString rangeError() const;
    // "2.5 MB • 10 页" ("820.0 KB" below a megabyte).
    static QString detailLine(const PDFFile& file);
    static QString sizeText(double megabytes);

signals:
    void deleteRequested();
    void rangesEdited(const QString& ranges);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void checkRange();

    PDFFile _file;
    QWidget* _handle;
    QLineEdit* _range;
    QLabel* _rangeError;
};

class ToolJobPanel;

// The merge form: PDF files added by the dialog or dropped, each with its pages, to reorder or
// remove; the totals; the output file; the job under the form.
class PDFMergeScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFMergeScreen(QWidget* parent = nullptr);

    // Adds the files (PDFs only), read off the UI thread; the first sets the output's default.
    void setInputFiles(const QStringList& paths);
    // The file written by "开始合并".
    QString outputFile() const;
    ToolJobPanel* jobPanel() const { return _panel; }

    const QList<PDFFile>& files() const { return _files; }
    const std::optional<QString>& saveLocation() const { return _saveLocation; }
    // The four values of the information panel, in reading order.
    QStringList infoValues() const;
    QPushButton* mergeButton() const { return _merge; }
    QList<FileItem*> rows() const;

    void removeFile(const QString& path);
    // A row dragged from `oldIndex` and dropped at `newIndex` as the list reports it.
    void reorder(int oldIndex, int newIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QCoro::Task<> readFile(QString path);
    void startMerge();
    void refresh();
    void showRows();
    // The totals and the place, in the interface language.
    void showTotals();
    QWidget* _buildInfoItem(ShownText label, QLabel* value, QWidget* parent);
    int dropIndexAt(const QPoint& globalPos) const;

    QList<PDFFile> _files;
    std::optional<QString> _saveLocation;
    QString _defaultName;  // the output name proposed for the first file, while the user keeps it
    QWidget* _list;
    QVBoxLayout* _rows;
    QLineEdit* _outputName;
    QLabel* _locationBox;
    QLabel* _count;
    QLabel* _pages;
    QLabel* _size;
    QLabel* _estimate;
    QPushButton* _merge;
    ToolJobPanel* _panel;
    FileItem* _dragged = nullptr;
};

}  // namespace pagora
