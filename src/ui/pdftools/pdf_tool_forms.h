#pragma once

#include "ui/common/form_widgets.h"
#include "ui/common/look.h"

#include "platform/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pagora {

// The pieces of the PDF tool forms (merge, extract): title row, two-column panel, value boxes,
// output fields and the footer. Their colours follow the theme and their texts the language.

// A text in the interface language, asked for again when the language changes.
using ShownText = std::function<QString()>;

// Gives `widget` (a label or a button) the text now and again at each change of language.
template <typename W>
W* withText(W* widget, ShownText text) {
    followLook(widget, [widget, text = std::move(text)] { widget->setText(text()); });
    return widget;
}

// The screen's title row: an icon and the title in the primary colour.
QWidget* toolTitleRow(const QString& glyph, ShownText title, QWidget* parent);
// A form screen's frame: its background, the title row and a panel of two halves, whose layout
// is returned (the panel is its parent widget).
QHBoxLayout* formHalves(QWidget* screen, const QString& glyph, ShownText title);
// A box showing a chosen value, or a placeholder in a secondary colour while there is none.
QLabel* valueBox(const QString& objectName, QWidget* parent);
void showValue(QLabel* box, const QString& value, const QString& placeholder);
// Closes the tab that shows `screen` (the forms' "取消").
void closeOwnTab(QWidget* screen);

// The output name and the save location with its "浏览" button ("browseLocation").
void addOutputFields(QVBoxLayout* column, QLineEdit* outputName, QLabel* locationBox, std::function<void()> browse,
                     QWidget* parent);
// At the foot of a form: a rule, then "取消" (closing `screen`'s tab) and `start`, to the right.
void addFormFooter(QVBoxLayout* column, QWidget* screen, QPushButton* start, QWidget* parent);

// A PDF opened for a tool, with the password it took (empty: none).
struct OpenedPdf {
    pdf::PdfDocumentPtr document;  // null when it could not be opened or the user gave up
    QByteArray password;
    QString error;  // why it could not be opened, in words; empty when the user cancelled
};
// Opens `path` off the UI thread, asking `parent` for its password (again after a wrong one).
QCoro::Task<OpenedPdf> openForTool(QPointer<QWidget> parent, QString path);

// Whether a path names a PDF by its extension.
bool isPdfPath(const QString& path);
// `folder`/`name`, with ".pdf" added to a name without it.
QString outputPath(const QString& folder, const QString& name);
// The local PDF files among dropped or pasted URLs.
QStringList droppedPdfs(const QList<QUrl>& urls);

}  // namespace pagora
