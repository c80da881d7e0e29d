#pragma once

#include "platform/pdf/pdf_tools.h"
#include "ui/pdftools/pdf_tool_forms.h"
#include "ui/pdftools/tool_job.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QFileInfo;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace pagora {

// The frame of a tool that reads one PDF and writes one: the input (chosen or dropped), the
// output beside it by default, the tool's own options, a run button and the job's panel.
class PDFSingleToolScreen : public QWidget {
    Q_OBJECT
public:
    void setInputFile(const QString& path);
    QString inputFile() const { return _input; }
    QString outputFile() const;
    void setOutputFile(const QString& path);
    QPushButton* runButton() const { return _run; }
    ToolJobPanel* jobPanel() const { return _panel; }
    // The job running now, if any.
    ToolJob* currentJob() const { return _job; }
    // A problem with the options found before running, in words (empty: none).
    QString formError() const;
    void run();

signals:
    void finished(const pagora::pdf::tools::ToolResult& result);

protected:
    // `suffix`: the output name's ending, a source text of this class ("压缩").
    PDFSingleToolScreen(const QString& objectName, const QString& glyph, ShownText title, const char* suffix,
                        QWidget* parent);
    // The engine call for this form, or an empty Work with `*error` set when the options cannot run.
    virtual ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) = 0;
    // The input is locked: the frame asks for its password unless the form has a field for it.
    virtual bool asksForPassword() const { return true; }
    virtual void jobEnded(const pdf::tools::ToolResult&) {}
    virtual void inputChanged() {}
    // The output offered for an input: "<name>-<suffix>.pdf" beside it.
    virtual QString defaultOutputFor(const QFileInfo& input) const;
    // The save dialog's filter for the output.
    virtual QString outputFilter() const;
    void showFormError(const QString& error);
    // The input's password, once given (empty until then).
    const QByteArray& inputPassword() const { return _password; }
    void setInputPassword(const QByteArray& password) { _password = password; }

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QVBoxLayout* _options;  // the form's own options, under the input
    QVBoxLayout* _aside;    // the right half, under the output and the job

private:
    void chooseInput();
    void chooseOutput();
    void finish(const pdf::tools::ToolResult& result);

    const char* _suffix;
    QString _input;
    QByteArray _password;
    QLabel* _inputBox;
    QLineEdit* _output;
    QLabel* _error;
    QPushButton* _run;
    ToolJobPanel* _panel;
    QPointer<ToolJob> _job;
};

class PDFCompressScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFCompressScreen(QWidget* parent = nullptr);
    void setLevel(pdf::tools::CompressLevel level);
    pdf::tools::CompressLevel level() const;
    // "2.4 MB → 1.1 MB", or the engine's note when nothing smaller was written.
    QString sizeLine() const;

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;
    void jobEnded(const pdf::tools::ToolResult& result) override;
    void inputChanged() override;

private:
    QButtonGroup* _levels;
    QLabel* _sizes;
};

class PDFEncryptScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFEncryptScreen(QWidget* parent = nullptr);
    QLineEdit* openPassword() const { return _open; }
    QLineEdit* ownerPassword() const { return _owner; }
    QCheckBox* permission(const QString& objectName) const;

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;

private:
    QLineEdit* _open;
    QLineEdit* _owner;
};

class PDFDecryptScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFDecryptScreen(QWidget* parent = nullptr);
    QLineEdit* password() const { return _password; }
    // Why the password did not open the file, under its field.
    QString passwordError() const;

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;
    bool asksForPassword() const override { return false; }
    void jobEnded(const pdf::tools::ToolResult& result) override;

private:
    QLineEdit* _password;
    QLabel* _passwordError;
};

// The first page with the mark drawn over it where the engine would put it (a preview only).
class WatermarkPreview : public QWidget {
    Q_OBJECT
public:
    explicit WatermarkPreview(QWidget* parent = nullptr);
    void setPage(const QImage& image, const QSizeF& pageSize);
    void setMark(const pdf::tools::Watermark& mark);
    bool hasPage() const { return !_page.isNull(); }
    // The mark's copies on the page, in page points (y down), for the current options.
    QList<QPointF> centres() const;
    QSize sizeHint() const override { return {300, 380}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF markSize() const;

    QImage _page;
    QSizeF _pageSize;
    pdf::tools::Watermark _mark;
    QImage _markImage;
    QString _markImagePath;
};

class PDFWatermarkScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFWatermarkScreen(QWidget* parent = nullptr);
    pdf::tools::Watermark mark() const;
    QLineEdit* textField() const { return _text; }
    void setImageFile(const QString& path);
    void setColor(quint32 argb);
    void setPosition(pdf::tools::Watermark::Position position);
    WatermarkPreview* preview() const { return _preview; }

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;
    void inputChanged() override;

private:
    void showMark();
    void showSwatches();

    QRadioButton* _byText;
    QRadioButton* _byImage;
    QLineEdit* _text;
    QLabel* _imageBox;
    QString _imagePath;
    QSpinBox* _size;
    quint32 _color = 0xFF808080;
    QList<QPushButton*> _swatches;
    QSlider* _opacity;
    QSpinBox* _angle;
    QButtonGroup* _positions;
    QLineEdit* _pages;
    WatermarkPreview* _preview;
    int _pageRequest = 0;
};

// Converting a PDF to another format: Word, OpenDocument, text, Markdown, HTML, or a picture per
// page. The output's name follows the chosen format.
class PDFConvertScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFConvertScreen(QWidget* parent = nullptr);
    void setFormat(pdf::tools::ConvertFormat format);
    pdf::tools::ConvertFormat format() const;
    QSpinBox* dpiField() const { return _dpi; }
    QLineEdit* pagesField() const { return _pages; }
    // Opens the images-to-PDF tool (set by the catalog, which knows the tabs); its button is
    // shown only when set.
    static inline std::function<void()> openImagesToPdf;

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;
    QString defaultOutputFor(const QFileInfo& input) const override;
    QString outputFilter() const override;

private:
    void formatChanged();

    QButtonGroup* _formats;
    QSpinBox* _dpi;
    QLineEdit* _pages;
};

// Recognising the text of scanned pages (Tesseract), for a searchable PDF: the languages installed
// to choose from ("chi_sim+eng" by default), pages that already hold text skipped unless forced.
class PDFOcrScreen : public PDFSingleToolScreen {
    Q_OBJECT
public:
    explicit PDFOcrScreen(QWidget* parent = nullptr);
    // "chi_sim+eng": the languages ticked, in the order shown.
    QString languages() const;
    QCheckBox* language(const QString& code) const;
    QCheckBox* forceField() const { return _force; }
    QLineEdit* pagesField() const { return _pages; }

protected:
    ToolJob::Work work(const pdf::tools::Input& input, const QString& target, QString* error) override;

private:
    QList<QCheckBox*> _languages;
    QCheckBox* _force;
    QLineEdit* _pages;
};

}  // namespace pagora
