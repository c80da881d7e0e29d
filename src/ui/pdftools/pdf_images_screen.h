#pragma once

#include "platform/pdf/pdf_tools.h"
#include "ui/pdftools/tool_job.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pagora {

// Images into one PDF: the pictures in a list that can be added to (by the dialog or by dropping
// them), reordered by dragging and thinned out, a page size, and the output.
class PDFImagesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFImagesScreen(QWidget* parent = nullptr);
    void addImages(const QStringList& paths);
    QStringList images() const;
    void setPageSize(pdf::tools::ImagePageSize size);
    QString outputFile() const;
    void setOutputFile(const QString& path);
    QPushButton* runButton() const { return _run; }
    ToolJob* currentJob() const { return _job; }
    void run();

signals:
    void finished(const pagora::pdf::tools::ToolResult& result);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();

    QListWidget* _list;
    QButtonGroup* _sizes;
    QLineEdit* _output;
    QPushButton* _remove;
    QPushButton* _run;
    ToolJobPanel* _panel;
    QPointer<ToolJob> _job;
};

}  // namespace pagora
