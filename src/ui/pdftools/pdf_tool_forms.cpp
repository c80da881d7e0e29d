/*
 * Builds the widgets that PDF tool forms share and opens, names and filters the files those forms
 * work on. Callers create fields such as the output name and the start button, and the builders
 * here place them in a layout and wire up the browse and cancel buttons. Colours and texts are set
 * inside followLook callbacks so they can be applied again, except in showValue, which styles its
 * box on each call. Opening a PDF is a coroutine that alternates between trying the file and
 * asking for a password.
 */
#include "ui/pdftools/pdf_tool_forms.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/icon.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/pdftools/tool_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>

namespace pagora {

QWidget* toolTitleRow(const QString& glyph, ShownText title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel(glyph, row);
    icon->setFont(iconFont(28));
    auto* text = withText(new QLabel(row), std::move(title));
    text->setObjectName(QStringLiteral("screenTitle"));
    // The colours are read inside the callback, not captured, so each run picks up the current
    // theme.
    followLook(row, [icon, text] {
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("primary").name()));
        text->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 500; color: %1;").arg(themeColor("primary").name()));
    });
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QHBoxLayout* formHalves(QWidget* screen, const QString& glyph, ShownText title) {
    screen->setAutoFillBackground(true);
    followLook(screen, [screen] {
        // Starts from the screen's own palette so that only the Window role changes; auto-fill
        // then paints the background with it.
        QPalette fill = screen->palette();
        fill.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
        screen->setPalette(fill);
    });
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(20);
    column->addWidget(toolTitleRow(glyph, std::move(title), screen));
    QFrame* panel = formPanel(screen);
    // The stretch of 1 gives the panel all the height left under the title row.
    column->addWidget(panel, 1);
    auto* halves = new QHBoxLayout(panel);
    halves->setContentsMargins(24, 24, 24, 24);
    halves->setSpacing(32);
    return halves;
}

namespace {

// A one-line label that cuts its text with an ellipsis at whatever width it is given.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text) {
        _full = text;
        elide();
    }

protected:
    // A new width needs a new cut, always made from the full text, so widening the box brings back
    // what was hidden.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The 20 matches the 10px padding that showValue puts on each side: a width of 200 leaves 180
    // for text. Very narrow boxes still get 20.
    void elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(20, contentsRect().width() - 20))); }
    QString _full;
};

}  // namespace

QLabel* valueBox(const QString& objectName, QWidget* parent) {
    auto* box = new ElidedLabel(parent);
    box->setObjectName(objectName);
    // Keeps a file name containing something like "<b>" from being rendered as markup.
    box->setTextFormat(Qt::PlainText);
    box->setMinimumHeight(36);
    // Ignoring the width hint keeps the text from driving the layout. Otherwise each elided text
    // would change the hint, which could resize the box and elide again.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}

// The box must come from valueBox, since the cast to ElidedLabel is unchecked. Colours are those
// of the theme at the time of the call, so a theme change needs another call.
void showValue(QLabel* box, const QString& value, const QString& placeholder) {
    const bool empty = value.isEmpty();
    // Holds the real value, empty when there is none, because the label's text may be a
    // placeholder or cut short.
    box->setProperty("value", value);
    static_cast<ElidedLabel*>(box)->setFullText(empty ? placeholder : value);
    box->setToolTip(value);
    box->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 0 10px; color: %2; }")
                           .arg(themeColor("outlineVariant").name(),
                                (empty ? themeColor("outline") : themeColor("onSurface")).name()));
}

void closeOwnTab(QWidget* screen) {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    const QList<TabEntry>& entries = tabs.controller().tabs();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].screen == screen) {
            tabs.closeTab(i);
            // Stops at once, since closing a tab can change the list being walked. A screen found
            // in no tab is left alone.
            return;
        }
}

void addOutputFields(QVBoxLayout* column, QLineEdit* outputName, QLabel* locationBox, std::function<void()> browse,
                     QWidget* parent) {
    QLabel* nameLabel = withText(new QLabel(parent), [] { return QCoreApplication::translate("pagora::PDFToolForms", "输出文件名"); });
    nameLabel->setObjectName(QStringLiteral("outputNameLabel"));
    column->addWidget(nameLabel);
    outputName->setObjectName(QStringLiteral("outputName"));
    followLook(outputName, [outputName] {
        outputName->setPlaceholderText(QCoreApplication::translate("pagora::PDFToolForms", "请输入输出文件名"));
    });
    column->addWidget(outputName);
    column->addWidget(withText(new QLabel(parent), [] { return QCoreApplication::translate("pagora::PDFToolForms", "保存位置"); }));
    auto* row = new QHBoxLayout();
    row->addWidget(locationBox, 1);
    QPushButton* button = withText(outlinedButton(QString(), parent),
                                   [] { return QCoreApplication::translate("pagora::PDFToolForms", "浏览"); });
    button->setObjectName(QStringLiteral("browseLocation"));
    // With locationBox as the context object, the connection ends when the box is destroyed.
    QObject::connect(button, &QPushButton::clicked, locationBox, std::move(browse));
    row->addWidget(button);
    column->addLayout(row);
}

// Only the cancel button is connected here; what `start` does on a click is up to the caller.
void addFormFooter(QVBoxLayout* column, QWidget* screen, QPushButton* start, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    followLook(rule, [rule] { rule->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("outlineVariant").name())); });
    column->addWidget(rule);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    QPushButton* cancel = withText(outlinedButton(QString(), parent),
                                   [] { return QCoreApplication::translate("pagora::PDFToolForms", "取消"); });
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, screen, [screen] { closeOwnTab(screen); });
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    column->addLayout(buttons);
}

// Both parameters are taken by value because the coroutine outlives the call: a reference could
// dangle after the first co_await. The first attempt uses an empty password, so an unlocked file
// opens without a prompt. On success the returned password is the one that worked.
QCoro::Task<OpenedPdf> openForTool(QPointer<QWidget> parent, QString path) {
    OpenedPdf opened;
    bool wrongBefore = false;
    for (;;) {
        QByteArray password = opened.password;
        pdf::PdfDocument::OpenResult result = co_await pdf::PdfDocument::open(path, password);
        if (result.document) {
            opened.document = std::move(result.document);
            co_return opened;
        }
        const bool locked = result.error == pdf::OpenError::passwordRequired || result.error == pdf::OpenError::wrongPassword;
        // The parent can be destroyed during the wait, which turns the QPointer null. With nobody
        // to ask, a locked file is then reported as an error like any other failure.
        if (!locked || !parent) {
            opened.error = pdf::openErrorMessage(result.error);
            co_return opened;
        }
        wrongBefore = wrongBefore || result.error == pdf::OpenError::wrongPassword;
        std::optional<QByteArray> given = askPassword(parent, path, wrongBefore);
        // Giving up returns a null document with no error text, which is how callers tell it from
        // a failure.
        if (!given) co_return opened;
        opened.password = *given;
        wrongBefore = true;  // asked once: a refusal now means the password was wrong
    }
}

// Looks at the ending alone, in any case; the file need not exist.
bool isPdfPath(const QString& path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// "report" in "/docs" gives "/docs/report.pdf", "Report.PDF" keeps its ending, and "a.docx"
// becomes "a.docx.pdf".
QString outputPath(const QString& folder, const QString& name) {
    QString file = name.trimmed();
    if (!isPdfPath(file)) file += QStringLiteral(".pdf");
    return QDir(folder).filePath(file);
}

QStringList droppedPdfs(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && isPdfPath(url.toLocalFile()) && QFileInfo(url.toLocalFile()).isFile()) paths << url.toLocalFile();
    return paths;
}

}  // namespace pagora
