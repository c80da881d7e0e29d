/*
 * Runs one PDF operation on one chosen file, through a shared form with an input, options, an
 * output path and a job. PDFSingleToolScreen holds the input, its password and the running job;
 * setInputFile() proposes an output path and then calls inputChanged(). run() asks the screen's
 * work() for a closure holding copies of the form's values, or for an error to show, and wraps it
 * in a ToolJob. finish() receives the result, may ask for a password and run again, and passes the
 * result to jobEnded(). The derived constructors fill the two layouts that the base constructor
 * has already placed.
 */
#include "ui/pdftools/pdf_single_tool_screen.h"

#include "platform/pdf/thumbnail.h"
#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/look.h"
#include "ui/common/open_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cmath>

namespace pagora {

namespace tools = pdf::tools;

namespace {

// Returns the first local path ending in .pdf, in either letter case, so "A.PDF" counts and web
// links are passed over. When several files are dropped the rest are ignored. An empty string
// means there is nothing to take, and both drag handlers rely on that.
QString localPdf(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return url.toLocalFile();
    return {};
}

// A caption over a field, in the secondary text colour.
QLabel* caption(ShownText text, QWidget* parent) {
    auto* label = withText(new QLabel(parent), std::move(text));
    // The colour is looked up inside the callback, not captured, so each time it runs it takes the
    // theme's colour of that moment.
    followLook(label, [label] { label->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("onSurfaceVariant").name())); });
    return label;
}

// A line under a field: an explanation, or a problem in the error colour.
QLabel* note(const QString& objectName, const char* role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    followLook(label, [label, role] {
        label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor(role).name()));
    });
    return label;
}

// Texts and choices on the panel's surface follow the theme's text colour.
void styleChoice(QWidget* choice) {
    followLook(choice, [choice] {
        choice->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("onSurface").name()));
    });
}

// Starts masked; PDFEncryptScreen switches the echo mode of its two fields from a check box.
QLineEdit* passwordField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// The traditional format counts in steps of 1024 but writes kB and MB: 2621440 bytes is 2.5 MB,
// with the decimal sign of the user's locale.
QString sizeText(qint64 bytes) { return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat); }

}  // namespace

// ---- the frame

PDFSingleToolScreen::PDFSingleToolScreen(const QString& objectName, const QString& glyph, ShownText title, const char* suffix,
                                         QWidget* parent)
    : QWidget(parent), _options(new QVBoxLayout()), _aside(new QVBoxLayout()), _suffix(suffix),
      _inputBox(valueBox(QStringLiteral("inputBox"), this)), _output(new QLineEdit(this)), _error(nullptr), _run(nullptr),
      _panel(nullptr) {
    setObjectName(objectName);
    setAcceptDrops(true);
    QHBoxLayout* halves = formHalves(this, glyph, std::move(title));
    // Widgets that a derived screen creates with `this` as parent move to this panel once they are
    // added to _options or _aside, because a layout reparents what it is given to the widget it is
    // installed on.
    QWidget* panel = halves->parentWidget();

    auto* left = new QVBoxLayout();
    left->setSpacing(10);
    left->addWidget(withText(formHeading(QString(), panel), [] { return tr("选择文件"); }));
    auto* inputRow = new QHBoxLayout();
    inputRow->addWidget(_inputBox, 1);
    QPushButton* choose = withText(outlinedButton(QString(), panel), [] { return tr("选择文件"); });
    choose->setObjectName(QStringLiteral("chooseInput"));
    connect(choose, &QPushButton::clicked, this, &PDFSingleToolScreen::chooseInput);
    inputRow->addWidget(choose);
    left->addLayout(inputRow);
    left->addSpacing(8);
    _options->setSpacing(8);
    // _options was created without a parent; adding it here gives it an owner. Derived
    // constructors append to it later, and the stretch after it keeps their widgets at the top.
    left->addLayout(_options);
    left->addStretch(1);
    halves->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("输出文件"); }));
    auto* outputRow = new QHBoxLayout();
    _output->setObjectName(QStringLiteral("outputPath"));
    outputRow->addWidget(_output, 1);
    QPushButton* browse = withText(outlinedButton(QString(), panel), [] { return tr("浏览"); });
    browse->setObjectName(QStringLiteral("browseOutput"));
    connect(browse, &QPushButton::clicked, this, &PDFSingleToolScreen::chooseOutput);
    outputRow->addWidget(browse);
    right->addLayout(outputRow);
    _error = note(QStringLiteral("formError"), "error", panel);
    _error->hide();
    right->addWidget(_error);
    _panel = new ToolJobPanel(panel);
    _panel->setObjectName(QStringLiteral("jobPanel"));
    right->addWidget(_panel);
    right->addSpacing(8);
    // The stretch factor gives _aside the height left over on this side, which lets the watermark
    // preview grow.
    right->addLayout(_aside, 1);
    _run = withText(filledButton(QString(), panel), [] { return tr("开始处理"); });
    _run->setObjectName(QStringLiteral("runButton"));
    // There is no input yet. setInputFile() enables the button, and finish() enables it again
    // after a job.
    _run->setEnabled(false);
    connect(_run, &QPushButton::clicked, this, &PDFSingleToolScreen::run);
    addFormFooter(right, this, _run, panel);
    halves->addLayout(right, 1);

    // Showing _input again, not just the hint, keeps a chosen path in the box when the texts are
    // refreshed.
    followLook(this, [this] {
        showValue(_inputBox, _input, tr("选择或拖入一个 PDF 文件"));
        _output->setPlaceholderText(tr("输出文件的路径"));
    });
}

// The one way in for a new file, used by the dialog and by a drop. The password belonged to the
// previous file and is dropped, and the proposed output replaces whatever stood in the field.
// inputChanged() comes last because the watermark screen reads the new path and password there to
// draw its preview.
void PDFSingleToolScreen::setInputFile(const QString& path) {
    const QFileInfo file(path);
    _input = file.absoluteFilePath();
    _password.clear();
    showValue(_inputBox, _input, tr("选择或拖入一个 PDF 文件"));
    _output->setText(QDir::toNativeSeparators(defaultOutputFor(file)));
    // A file may be chosen while a job runs; the button then stays off until finish() turns it on.
    // The running job is unaffected, since its closure holds its own copy of the input.
    _run->setEnabled(!_job);
    showFormError({});
    inputChanged();
}

// Puts the output beside the input: "/docs/a.b.pdf" with the suffix "压缩" gives "/docs/a.b-压缩.pdf",
// as completeBaseName() cuts only the last extension. The suffix is translated here, in this
// class's context, so the derived screens must mark theirs with "pagora::PDFSingleToolScreen" and
// not with their own name.
QString PDFSingleToolScreen::defaultOutputFor(const QFileInfo& input) const {
    return input.dir().filePath(input.completeBaseName() + QLatin1Char('-') + tr(_suffix) + QStringLiteral(".pdf"));
}

QString PDFSingleToolScreen::outputFilter() const { return tr("PDF 文件 (*.pdf)"); }

// The field shows native separators while the code works with forward slashes; this and
// setOutputFile() are the two ends of that conversion. Blanks around the path are cut, so a field
// of spaces counts as empty in run().
QString PDFSingleToolScreen::outputFile() const { return QDir::fromNativeSeparators(_output->text().trimmed()); }

void PDFSingleToolScreen::setOutputFile(const QString& path) { _output->setText(QDir::toNativeSeparators(path)); }

// isHidden() reads the label's own flag. isVisible() would also be false while the screen itself
// is not on show, and an existing error would then be reported as none.
QString PDFSingleToolScreen::formError() const { return _error->isHidden() ? QString() : _error->text(); }

// An empty text hides the line, so the same call both reports an error and clears it.
void PDFSingleToolScreen::showFormError(const QString& error) {
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
}

void PDFSingleToolScreen::chooseInput() {
    const QString path = chooseFileToOpen(this, tr("选择 PDF 文件"), tr("PDF 文件 (*.pdf)"));
    if (!path.isEmpty()) setInputFile(path);
}

void PDFSingleToolScreen::chooseOutput() {
    // The dialog opens at the path now in the field. A cancelled dialog returns an empty string,
    // and the field then keeps its text.
    const QString path = QFileDialog::getSaveFileName(this, tr("保存为"), outputFile(), outputFilter());
    if (!path.isEmpty()) setOutputFile(path);
}

// Qt delivers the drop only if the drag was accepted here, so a drag without a local PDF never
// reaches dropEvent().
void PDFSingleToolScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (!localPdf(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PDFSingleToolScreen::dropEvent(QDropEvent* event) {
    const QString path = localPdf(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    setInputFile(path);
}

// Validates the form and starts the job. work() either returns a callable or returns an empty one
// and fills `error`; in the first case `error` is still empty and showFormError() removes an old
// message. An empty target is caught before work() is asked, so the derived screens can count on
// having one.
void PDFSingleToolScreen::run() {
    if (_job || _input.isEmpty()) return;
    const QString target = outputFile();
    if (target.isEmpty()) {
        showFormError(tr("请输入输出文件的路径"));
        return;
    }
    QString error;
    ToolJob::Work call = work(tools::Input{_input, _password, QString()}, target, &error);
    showFormError(error);
    if (!call) return;
    // _job doubles as the busy flag: while it is set, run() returns at once and setInputFile()
    // leaves the button off.
    _job = new ToolJob(std::move(call), this);
    connect(_job, &ToolJob::finished, this, &PDFSingleToolScreen::finish);
    _run->setEnabled(false);
    _panel->track(_job);
}

// Ends a job, good or bad. _job is cleared first, because the retry below goes through run(),
// which does nothing while a job is set. A locked file is still reported through jobEnded() and
// finished() before the password dialog opens, so a listener sees one failed result and then the
// result of the retry. Cancelling the dialog ends the matter; a wrong password brings it back with
// `wrong` set.
void PDFSingleToolScreen::finish(const tools::ToolResult& result) {
    _job = nullptr;
    _run->setEnabled(!_input.isEmpty());
    const bool locked = result.error == tools::ToolError::passwordRequired || result.error == tools::ToolError::wrongPassword;
    if (locked && asksForPassword()) {
        const bool wrong = result.error == tools::ToolError::wrongPassword;
        // Asked after this report has been handled, so that the dialog does not run inside it.
        QMetaObject::invokeMethod(this, [self = QPointer(this), wrong] {
            if (!self) return;
            if (const std::optional<QByteArray> password = askPassword(self, QFileInfo(self->_input).fileName(), wrong)) {
                self->_password = *password;
                self->run();
            }
        }, Qt::QueuedConnection);
    }
    jobEnded(result);
    emit finished(result);
}

// ---- compress

namespace {

// One row per radio button. The texts stay untranslated here and go through tr() when shown, so
// their marked context has to be the name of PDFCompressScreen.
struct LevelText {
    tools::CompressLevel level;
    const char* objectName;
    const char* name;
    const char* explanation;
};

// The order here is the order on screen. The dpi and quality figures are display text: work()
// passes on the level alone.
const LevelText levels[] = {
    {tools::CompressLevel::light, "levelLight", QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "轻度"),
     QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "无损：重新压缩数据流，去掉重复和无用的对象")},
    {tools::CompressLevel::standard, "levelStandard", QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "标准"),
     QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "图片降至 150 dpi，JPEG 质量 75，适合屏幕阅读")},
    {tools::CompressLevel::strong, "levelStrong", QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "强力"),
     QT_TRANSLATE_NOOP("pagora::PDFCompressScreen", "图片降至 100 dpi，JPEG 质量 60，文件最小")},
};

}  // namespace

PDFCompressScreen::PDFCompressScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfCompressScreen"), QStringLiteral("compress"), [] { return tr("PDF 压缩"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "压缩"), parent),
      _levels(new QButtonGroup(this)), _sizes(nullptr) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("压缩级别"); }));
    for (const LevelText& entry : levels) {
        auto* choice = new QRadioButton(this);
        choice->setObjectName(QString::fromLatin1(entry.objectName));
        styleChoice(choice);
        withText(choice, [name = entry.name] { return tr(name); });
        // The enum value is the button's id, so setLevel() and level() convert with a cast. The
        // group is exclusive, and once a level is checked one always remains checked.
        _levels->addButton(choice, static_cast<int>(entry.level));
        _options->addWidget(choice);
        QLabel* explanation = note(QString::fromLatin1(entry.objectName) + QStringLiteral("Note"), "onSurfaceVariant", this);
        withText(explanation, [text = entry.explanation] { return tr(text); });
        explanation->setContentsMargins(24, 0, 0, 4);
        _options->addWidget(explanation);
    }
    // Has to follow the loop: button() returns null for an id that has not been added.
    setLevel(tools::CompressLevel::standard);
    _sizes = new QLabel(this);
    _sizes->setObjectName(QStringLiteral("sizeLine"));
    _sizes->setWordWrap(true);
    followLook(_sizes, [this] {
        _sizes->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500; color: %1;").arg(themeColor("onSurface").name()));
    });
    _aside->addWidget(_sizes);
    _aside->addStretch(1);
}

// `level` must have a row in the table above, as only those levels have a button.
void PDFCompressScreen::setLevel(tools::CompressLevel level) { _levels->button(static_cast<int>(level))->setChecked(true); }

tools::CompressLevel PDFCompressScreen::level() const { return static_cast<tools::CompressLevel>(_levels->checkedId()); }

QString PDFCompressScreen::sizeLine() const { return _sizes->text(); }

// The previous result is cleared as the new run begins. Any state of this form is valid, so the
// error argument goes unused. The level is read now, while the closure is built, and later clicks
// do not change the running job.
ToolJob::Work PDFCompressScreen::work(const tools::Input& input, const QString& target, QString*) {
    _sizes->clear();
    return [input, target, level = level()](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::compress(input, target, level, cancel, progress);
    };
}

// A failed job leaves the size line empty, as work() cleared it. When bytesAfter is 0 there are no
// sizes to compare and the result's own message is shown.
void PDFCompressScreen::jobEnded(const tools::ToolResult& result) {
    if (!result.ok()) return;
    if (result.bytesAfter == 0)
        _sizes->setText(result.message);
    else
        _sizes->setText(tr("压缩前 %1 → 压缩后 %2（减少 %3%）")
                            .arg(sizeText(result.bytesBefore), sizeText(result.bytesAfter))
                            .arg(result.bytesBefore > 0 ? qRound(100.0 * (result.bytesBefore - result.bytesAfter) / result.bytesBefore) : 0));
}

// The sizes shown belong to the previous file.
void PDFCompressScreen::inputChanged() { _sizes->clear(); }

// ---- encrypt

namespace {

// Ties a check box to the permission it sets. The member pointer lets the constructor and work()
// walk the same table, so a new permission needs only a new row.
struct PermissionText {
    const char* objectName;
    const char* label;
    bool tools::Permissions::*flag;
};

const PermissionText permissionTexts[] = {
    {"allowPrint", QT_TRANSLATE_NOOP("pagora::PDFEncryptScreen", "允许打印"), &tools::Permissions::print},
    {"allowCopy", QT_TRANSLATE_NOOP("pagora::PDFEncryptScreen", "允许复制内容"), &tools::Permissions::copy},
    {"allowModify", QT_TRANSLATE_NOOP("pagora::PDFEncryptScreen", "允许修改"), &tools::Permissions::modify},
    {"allowAnnotate", QT_TRANSLATE_NOOP("pagora::PDFEncryptScreen", "允许添加注释"), &tools::Permissions::annotate},
};

}  // namespace

// Builds two masked password fields and one box per permission. Every permission starts checked,
// so an untouched form restricts nothing.
PDFEncryptScreen::PDFEncryptScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfEncryptScreen"), QStringLiteral("lock"), [] { return tr("PDF 加密"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "加密"), parent),
      _open(passwordField(QStringLiteral("openPassword"), this)), _owner(passwordField(QStringLiteral("ownerPassword"), this)) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("密码"); }));
    _options->addWidget(caption([] { return tr("打开密码"); }, this));
    _options->addWidget(_open);
    _options->addWidget(caption([] { return tr("所有者密码（修改权限时需要）"); }, this));
    _options->addWidget(_owner);
    QLabel* ownerNote = note(QStringLiteral("ownerNote"), "onSurfaceVariant", this);
    withText(ownerNote, [] { return tr("留空时使用一个随机密码"); });
    _options->addWidget(ownerNote);
    auto* show = new QCheckBox(this);
    show->setObjectName(QStringLiteral("showPasswords"));
    styleChoice(show);
    withText(show, [] { return tr("显示密码"); });
    // One box governs both fields. Only the echo mode changes; the text typed stays as it is.
    connect(show, &QCheckBox::toggled, this, [this](bool shown) {
        _open->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        _owner->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    _options->addWidget(show);
    _options->addSpacing(8);
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("权限"); }));
    for (const PermissionText& entry : permissionTexts) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(entry.objectName));
        box->setChecked(true);
        styleChoice(box);
        withText(box, [label = entry.label] { return tr(label); });
        _options->addWidget(box);
    }
    followLook(this, [this] {
        _open->setPlaceholderText(tr("打开文件时需要输入的密码"));
        _owner->setPlaceholderText(tr("可不填"));
    });
    _aside->addStretch(1);
}

// Looks through all descendants, since the boxes end up under the panel and not directly under
// this screen. It returns null for an unknown name; work() passes names from the table the boxes
// were built from.
QCheckBox* PDFEncryptScreen::permission(const QString& objectName) const { return findChild<QCheckBox*>(objectName); }

// Reads the passwords exactly as typed, blanks included, in UTF-8. The open password is required;
// the owner password may be empty and is then passed on empty. The order of the tests matters:
// with both fields empty the user is told about the missing open password, not that the two are
// equal.
ToolJob::Work PDFEncryptScreen::work(const tools::Input& input, const QString& target, QString* error) {
    const QByteArray open = _open->text().toUtf8();
    const QByteArray owner = _owner->text().toUtf8();
    if (open.isEmpty()) {
        *error = tr("请输入打开密码");
        return {};
    }
    if (open == owner) {
        *error = tr("所有者密码不能与打开密码相同");
        return {};
    }
    tools::Permissions permissions;
    // Each flag named in the table is overwritten, so the defaults of tools::Permissions do not
    // matter for them.
    for (const PermissionText& entry : permissionTexts) permissions.*entry.flag = permission(QString::fromLatin1(entry.objectName))->isChecked();
    return [input, target, open, owner, permissions](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::encrypt(input, target, open, owner, permissions, cancel, progress);
    };
}

// ---- decrypt

PDFDecryptScreen::PDFDecryptScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfDecryptScreen"), QStringLiteral("lock_open"), [] { return tr("PDF 解密"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "解密"), parent),
      _password(passwordField(QStringLiteral("password"), this)), _passwordError(nullptr) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("密码"); }));
    _options->addWidget(caption([] { return tr("所有者密码；文件不限制权限时，打开密码也可以"); }, this));
    _options->addWidget(_password);
    _passwordError = note(QStringLiteral("passwordError"), "error", this);
    _passwordError->hide();
    _options->addWidget(_passwordError);
    QLabel* explanation = note(QStringLiteral("decryptNote"), "onSurfaceVariant", this);
    withText(explanation, [] { return tr("输出文件不再需要密码，也不再限制打印、复制或修改"); });
    _options->addWidget(explanation);
    followLook(this, [this] { _password->setPlaceholderText(tr("输入密码")); });
    _aside->addStretch(1);
}

// Uses the label's own hidden flag, as formError() does, so the answer does not depend on the
// screen being on show.
QString PDFDecryptScreen::passwordError() const { return _passwordError->isHidden() ? QString() : _passwordError->text(); }

// The password comes from this screen's own field and replaces the one in `input`, which is const
// and therefore copied first. An empty field is not refused here: the job runs with an empty
// password and its result decides.
ToolJob::Work PDFDecryptScreen::work(const tools::Input& input, const QString& target, QString*) {
    _passwordError->hide();
    tools::Input locked = input;
    locked.password = _password->text().toUtf8();
    return [locked, target](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::decrypt(locked, target, cancel, progress);
    };
}

// Only the two password errors belong under the field; other results leave it as it is. Focus and
// selection let the user type the next attempt straight over the wrong one.
void PDFDecryptScreen::jobEnded(const tools::ToolResult& result) {
    if (result.error != tools::ToolError::passwordRequired && result.error != tools::ToolError::wrongPassword) return;
    _passwordError->setText(result.message);
    _passwordError->show();
    _password->setFocus();
    _password->selectAll();
}

// ---- watermark

WatermarkPreview::WatermarkPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("watermarkPreview"));
    setMinimumSize(200, 240);
    // Expanding in both directions, the preview takes the space of the column; paintEvent() fits
    // the page into whatever it gets.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// `pageSize` sets the unit of the preview: the mark's size and the margins are measured on the
// same scale, whatever the pixel size of `image`. Empty arguments bring back the hint text.
void WatermarkPreview::setPage(const QImage& image, const QSizeF& pageSize) {
    _page = image;
    _pageSize = pageSize;
    update();
}

void WatermarkPreview::setMark(const tools::Watermark& mark) {
    _mark = mark;
    // This runs on every step of a slider or spin box, so the picture is read from disk only when
    // its path changes. A file that cannot be read leaves a null image, and nothing is drawn for
    // it.
    if (_mark.imagePath != _markImagePath) {
        _markImagePath = _mark.imagePath;
        _markImage = _markImagePath.isEmpty() ? QImage() : QImage(_markImagePath);
    }
    update();
}

// Gives the unrotated size of the mark in page units, or an empty size when there is nothing to
// draw. For a picture the size is its width and the height keeps the proportions: size 48 with a
// 200 by 100 image gives 48 by 24. For text the size is the font's height in pixels, and the box
// is 1.2 times as high, here 57.6.
QSizeF WatermarkPreview::markSize() const {
    if (!_mark.imagePath.isEmpty()) {
        if (_markImage.isNull() || _markImage.width() == 0) return {};
        return {_mark.size, _mark.size * _markImage.height() / _markImage.width()};
    }
    if (_mark.text.isEmpty()) return {};
    QFont font;
    // QFont accepts only pixel sizes above zero, hence the lower bound. paintEvent() sets its font
    // in the same way, and the two must agree for the text to fit the measured box.
    font.setPixelSize(std::max(1, qRound(_mark.size)));
    return {QFontMetricsF(font).horizontalAdvance(_mark.text), _mark.size * 1.2};
}

QList<QPointF> WatermarkPreview::centres() const {
    // As the engine places them, in PDF space (y up); turned into y down at the end.
    const QSizeF shape = markSize();
    const double width = _pageSize.width(), height = _pageSize.height();
    QList<QPointF> out;
    if (shape.isEmpty() || width <= 0 || height <= 0) return out;
    const double radians = _mark.angle * M_PI / 180.0;
    const double cosA = std::abs(std::cos(radians)), sinA = std::abs(std::sin(radians));
    // Half the width and height of the upright box around the turned mark. A mark of 100 by 20 at
    // 45 degrees gives (70.7 + 14.1) / 2 = 42.4 both ways; at 90 degrees it gives 10 and 50. The
    // corner positions add these to the margin, so the mark's edge, not its centre, keeps the
    // distance from the page edge.
    const double halfX = (cosA * shape.width() + sinA * shape.height()) / 2;
    const double halfY = (sinA * shape.width() + cosA * shape.height()) / 2;
    const double margin = 36;
    using Position = tools::Watermark::Position;
    switch (_mark.position) {
    case Position::center: out << QPointF(width / 2, height / 2); break;
    case Position::topLeft: out << QPointF(margin + halfX, height - margin - halfY); break;
    case Position::topRight: out << QPointF(width - margin - halfX, height - margin - halfY); break;
    case Position::bottomLeft: out << QPointF(margin + halfX, margin + halfY); break;
    case Position::bottomRight: out << QPointF(width - margin - halfX, margin + halfY); break;
    // Rows run upwards from the bottom edge, and odd rows shift by half a step like bricks. For
    // the 100 by 20 mark at 45 degrees the step is 84.9 + 36 = 120.9.
    case Position::tile: {
        const double gap = std::max(36.0, shape.height());
        const double stepX = std::max(2 * halfX + gap, 24.0);
        const double stepY = std::max(2 * halfY + gap, 24.0);
        int row = 0;
        // Each row starts one step left of the page so that shifted rows have no hole at the left
        // edge. In the example row 0 starts at -78.4 and ends at -36, off the page, and is
        // skipped; row 1 starts at -18 and reaches 24.4, so it is kept. The limit of 400 is tested
        // in both loops and bounds the painting for a small mark on a large page.
        for (double y = halfY; y - halfY < height && out.size() < 400; y += stepY, ++row)
            for (double x = halfX + (row % 2 ? stepX / 2 : 0) - stepX; x - halfX < width && out.size() < 400; x += stepX)
                if (x + halfX > 0) out << QPointF(x, y);
        break;
    }
    }
    // Painting counts y downwards. On a page 842 high, the example mark at the top left has its
    // centre at 842 - 36 - 42.4 = 763.6 from the bottom, which becomes 78.4 from the top.
    for (QPointF& centre : out) centre.setY(height - centre.y());
    return out;
}

// Paints the fitted page first and then the mark at each centre. Without a page there is only a
// dashed frame with a hint, and an empty mark leaves the page bare.
void WatermarkPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (_page.isNull() || _pageSize.isEmpty()) {
        painter.setPen(QPen(themeColor("outlineVariant"), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        painter.setPen(themeColor("outline"));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, tr("选择文件后在此预览第一页"));
        return;
    }
    // Fits the page inside a border of 4 pixels. A widget of 208 by 248 leaves 200 by 240; a page
    // of 600 by 800 becomes 180 by 240 there, placed at (14, 4). The scale below is then 180 / 600
    // = 0.3, and a mark of size 48 is drawn 14.4 pixels wide or high.
    const QSizeF fitted = _pageSize.scaled(QSizeF(size()).shrunkBy(QMarginsF(4, 4, 4, 4)), Qt::KeepAspectRatio);
    const QRectF page(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(page, _page);
    painter.setPen(QPen(themeColor("outlineVariant"), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page);
    const QSizeF shape = markSize();
    if (shape.isEmpty()) return;
    const double scale = page.width() / _pageSize.width();
    // Tiled marks run over the page's edges; the clip cuts them off there and keeps them out of
    // the surrounding border.
    painter.setClipRect(page);
    painter.setOpacity(std::clamp(_mark.opacity, 0.0, 1.0));
    QFont font;
    font.setPixelSize(std::max(1, qRound(_mark.size)));
    for (const QPointF& centre : centres()) {
        // Each mark moves, scales and turns the painter; restoring afterwards keeps these from
        // adding up. The origin is moved to the mark's centre first, so that the turn is about the
        // centre and the box can be laid symmetrically around it.
        painter.save();
        painter.translate(page.topLeft() + centre * scale);
        painter.scale(scale, scale);
        painter.rotate(-_mark.angle);  // counter-clockwise on the page
        const QRectF box(-shape.width() / 2, -shape.height() / 2, shape.width(), shape.height());
        if (!_mark.imagePath.isEmpty()) {
            painter.drawImage(box, _markImage);
        } else {
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(_mark.color));
            painter.drawText(box, Qt::AlignCenter, _mark.text);
        }
        painter.restore();
    }
}

namespace {

// Opaque ARGB values. Transparency is held apart, in the opacity slider.
const quint32 swatchColors[] = {0xFF808080, 0xFF000000, 0xFFF44336, 0xFFFF9800, 0xFF4CAF50, 0xFF2196F3, 0xFF9C27B0};

struct PositionText {
    tools::Watermark::Position position;
    const char* objectName;
    const char* label;
};

// The order fills the grid row by row, three to a row: centre, tile and top left come first, then
// the other corners.
const PositionText positionTexts[] = {
    {tools::Watermark::Position::center, "positionCenter", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "居中")},
    {tools::Watermark::Position::tile, "positionTile", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "平铺")},
    {tools::Watermark::Position::topLeft, "positionTopLeft", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "左上")},
    {tools::Watermark::Position::topRight, "positionTopRight", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "右上")},
    {tools::Watermark::Position::bottomLeft, "positionBottomLeft", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "左下")},
    {tools::Watermark::Position::bottomRight, "positionBottomRight", QT_TRANSLATE_NOOP("pagora::PDFWatermarkScreen", "右下")},
};

}  // namespace

PDFWatermarkScreen::PDFWatermarkScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfWatermarkScreen"), QStringLiteral("branding_watermark"), [] { return tr("PDF 水印"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "水印"), parent),
      _byText(new QRadioButton(this)), _byImage(new QRadioButton(this)), _text(new QLineEdit(this)),
      _imageBox(valueBox(QStringLiteral("imageBox"), this)), _size(new QSpinBox(this)), _opacity(new QSlider(Qt::Horizontal, this)),
      _angle(new QSpinBox(this)), _positions(new QButtonGroup(this)), _pages(new QLineEdit(this)),
      _preview(new WatermarkPreview(this)) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("水印内容"); }));
    auto* kinds = new QHBoxLayout();
    _byText->setObjectName(QStringLiteral("byText"));
    _byImage->setObjectName(QStringLiteral("byImage"));
    withText(_byText, [] { return tr("文字"); });
    withText(_byImage, [] { return tr("图片"); });
    styleChoice(_byText);
    styleChoice(_byImage);
    // Both buttons are outside any group, so Qt makes them exclusive as siblings. The position
    // buttons below have a group of their own and do not interfere. Nothing is connected yet,
    // which is why the constructor calls showKind() itself at the end.
    _byText->setChecked(true);
    kinds->addWidget(_byText);
    kinds->addWidget(_byImage);
    kinds->addStretch(1);
    _options->addLayout(kinds);
    _text->setObjectName(QStringLiteral("watermarkText"));
    _text->setText(tr("机密"));
    _options->addWidget(_text);
    auto* imageRow = new QHBoxLayout();
    imageRow->addWidget(_imageBox, 1);
    QPushButton* chooseImage = withText(outlinedButton(QString(), this), [] { return tr("选择图片"); });
    chooseImage->setObjectName(QStringLiteral("chooseImage"));
    connect(chooseImage, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("选择图片"), QString(), tr("图片 (*.png *.jpg *.jpeg)"));
        if (!path.isEmpty()) setImageFile(path);
    });
    imageRow->addWidget(chooseImage);
    _options->addLayout(imageRow);
    // Shows the text field or the picture row according to the kind chosen, then redraws the mark,
    // as the other kind's content no longer counts.
    const auto showKind = [this, chooseImage] {
        _text->setVisible(_byText->isChecked());
        _imageBox->setVisible(_byImage->isChecked());
        chooseImage->setVisible(_byImage->isChecked());
        showMark();
    };
    // One connection is enough: choosing either button of the pair toggles both.
    connect(_byText, &QRadioButton::toggled, this, showKind);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    _size->setObjectName(QStringLiteral("markSize"));
    _size->setRange(6, 400);
    _size->setValue(48);
    grid->addWidget(caption([] { return tr("大小"); }, this), 0, 0);
    grid->addWidget(_size, 0, 1);
    _angle->setObjectName(QStringLiteral("markAngle"));
    _angle->setRange(-180, 180);
    _angle->setValue(45);
    _angle->setSuffix(QStringLiteral("°"));
    grid->addWidget(caption([] { return tr("角度"); }, this), 0, 2);
    grid->addWidget(_angle, 0, 3);
    _opacity->setObjectName(QStringLiteral("markOpacity"));
    _opacity->setRange(5, 100);
    _opacity->setValue(30);
    grid->addWidget(caption([] { return tr("不透明度"); }, this), 1, 0);
    grid->addWidget(_opacity, 1, 1, 1, 3);
    _options->addLayout(grid);

    _options->addWidget(caption([] { return tr("颜色"); }, this));
    auto* colours = new QHBoxLayout();
    colours->setSpacing(6);
    for (const quint32 argb : swatchColors) {
        auto* swatch = new QPushButton(this);
        swatch->setObjectName(QStringLiteral("swatch"));
        // showSwatches() reads the colour back from this property when it decides which swatch to
        // mark.
        swatch->setProperty("argb", argb);
        swatch->setFixedSize(24, 24);
        swatch->setCursor(Qt::PointingHandCursor);
        connect(swatch, &QPushButton::clicked, this, [this, argb] { setColor(argb); });
        colours->addWidget(swatch);
        _swatches << swatch;
    }
    QPushButton* more = withText(outlinedButton(QString(), this), [] { return tr("更多颜色"); });
    more->setObjectName(QStringLiteral("moreColors"));
    connect(more, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgba(_color), this, tr("水印颜色"));
        // A cancelled dialog gives an invalid colour, and the old one stays. Alpha is set to full
        // because the slider controls transparency and because showSwatches() compares whole ARGB
        // values.
        if (chosen.isValid()) setColor(chosen.rgba() | 0xFF000000u);
    });
    colours->addWidget(more);
    colours->addStretch(1);
    _options->addLayout(colours);

    _options->addWidget(caption([] { return tr("位置"); }, this));
    auto* places = new QGridLayout();
    for (int i = 0; i < static_cast<int>(std::size(positionTexts)); ++i) {
        auto* choice = new QRadioButton(this);
        choice->setObjectName(QString::fromLatin1(positionTexts[i].objectName));
        styleChoice(choice);
        withText(choice, [label = positionTexts[i].label] { return tr(label); });
        // The id is the enum value, which mark() casts back from checkedId().
        _positions->addButton(choice, static_cast<int>(positionTexts[i].position));
        places->addWidget(choice, i / 3, i % 3);
    }
    _positions->button(static_cast<int>(tools::Watermark::Position::center))->setChecked(true);
    _options->addLayout(places);

    _options->addWidget(caption([] { return tr("页面范围"); }, this));
    _pages->setObjectName(QStringLiteral("markPages"));
    _options->addWidget(_pages);

    _aside->addWidget(withText(formHeading(QString(), this), [] { return tr("预览"); }));
    _aside->addWidget(_preview, 1);

    // The signals are connected after the starting values are set, so building the form causes no
    // redraws. The page range has no connection, as the preview shows the mark on the first page
    // whatever the range says.
    connect(_text, &QLineEdit::textChanged, this, &PDFWatermarkScreen::showMark);
    connect(_size, &QSpinBox::valueChanged, this, &PDFWatermarkScreen::showMark);
    connect(_angle, &QSpinBox::valueChanged, this, &PDFWatermarkScreen::showMark);
    connect(_opacity, &QSlider::valueChanged, this, &PDFWatermarkScreen::showMark);
    connect(_positions, &QButtonGroup::idClicked, this, &PDFWatermarkScreen::showMark);
    followLook(this, [this] {
        _text->setPlaceholderText(tr("水印文字"));
        _pages->setPlaceholderText(tr("全部页面，或如 1,3,5-7"));
        _opacity->setToolTip(tr("不透明度 %1%").arg(_opacity->value()));
        showValue(_imageBox, _imagePath, tr("PNG 或 JPEG 图片"));
        showSwatches();
    });
    // Comes last because it ends in mark(), which reads all the fields, including the checked
    // position.
    showKind();
}

// Collects the form into one value, used by both the preview and the job so that they agree. Only
// the text or the picture path is filled, according to the kind; the preview takes a non-empty
// path as the sign of a picture. With the picture kind chosen and no file yet both are empty, and
// nothing is drawn.
tools::Watermark PDFWatermarkScreen::mark() const {
    tools::Watermark mark;
    if (_byText->isChecked())
        mark.text = _text->text();
    else
        mark.imagePath = _imagePath;
    mark.size = _size->value();
    mark.color = _color;
    // The slider counts in percent: 30 becomes 0.3.
    mark.opacity = _opacity->value() / 100.0;
    mark.angle = _angle->value();
    mark.position = static_cast<tools::Watermark::Position>(_positions->checkedId());
    mark.pages = _pages->text().trimmed();
    return mark;
}

// Choosing a picture also switches the form to the picture kind. If that kind was already on, the
// button does not toggle and showKind() does not run, so the mark is refreshed explicitly.
void PDFWatermarkScreen::setImageFile(const QString& path) {
    _imagePath = path;
    _byImage->setChecked(true);
    showValue(_imageBox, _imagePath, tr("PNG 或 JPEG 图片"));
    showMark();
}

void PDFWatermarkScreen::setColor(quint32 argb) {
    _color = argb;
    showSwatches();
    showMark();
}

// A button checked from code does not emit idClicked, so the preview has to be told here.
void PDFWatermarkScreen::setPosition(tools::Watermark::Position position) {
    _positions->button(static_cast<int>(position))->setChecked(true);
    showMark();
}

// Restyles all the swatches, giving the current colour a thicker border in the primary colour. A
// colour from the dialog that matches none of them leaves every swatch with the thin border.
void PDFWatermarkScreen::showSwatches() {
    for (QPushButton* swatch : std::as_const(_swatches)) {
        const quint32 argb = swatch->property("argb").toUInt();
        const bool chosen = argb == _color;
        swatch->setToolTip(tr("颜色 %1").arg(QColor::fromRgba(argb).name().toUpper()));
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 12px; border: %2px solid %3; }")
                                  .arg(QColor::fromRgba(argb).name(), chosen ? QStringLiteral("3") : QStringLiteral("1"),
                                       (chosen ? themeColor("primary") : themeColor("outlineVariant")).name()));
    }
}

// The common end of every change to the form: the tooltip follows the slider and the preview gets
// a fresh copy of the mark.
void PDFWatermarkScreen::showMark() {
    _opacity->setToolTip(tr("不透明度 %1%").arg(_opacity->value()));
    _preview->setMark(mark());
}

void PDFWatermarkScreen::inputChanged() {
    // The first page, drawn on a worker; a later choice of file wins over an earlier one.
    const int request = ++_pageRequest;
    // The old page goes at once, so the new file's name never stands beside the previous file's
    // page while the worker draws.
    _preview->setPage({}, {});
    // The worker gets copies of the path and password and only carries `self` along without using
    // it. The answer is posted to the application object, which lives on the UI thread and
    // outlasts this screen; `self` is tested there, on the thread that destroys widgets.
    QThreadPool::globalInstance()->start([self = QPointer(this), path = inputFile(), password = inputPassword(), request] {
        const pdf::PagePreview page = pdf::renderPagePreview(path, 1, 700, 1.0, 0, pdf::PageTone::normal, password);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, page, request] {
            // If a second file is chosen while the first is being drawn, the counter goes from 1
            // to 2 and the late answer carrying 1 is dropped, together with any password question
            // it would have raised.
            if (!self || request != self->_pageRequest) return;
            self->_preview->setPage(page.image, page.pageSize);
            // A locked file asks for its password now, for the preview and then for the job.
            const bool wrong = page.error == pdf::OpenError::wrongPassword;
            // Other errors end quietly with whatever page came back. For a locked file the
            // password is stored for the later job too, and inputChanged() draws again under a new
            // request number. A wrong password leads back here, until one fits or the user
            // cancels.
            if (page.error != pdf::OpenError::passwordRequired && !wrong) return;
            if (const std::optional<QByteArray> password = askPassword(self, QFileInfo(self->inputFile()).fileName(), wrong)) {
                self->setInputPassword(*password);
                self->inputChanged();
            }
        });
    });
}

// Refuses a mark without content. Text of blanks alone is refused as well, but otherwise the text
// is passed on untrimmed. The closure holds the mark as it was at this moment, so edits made
// during the job affect only the preview.
ToolJob::Work PDFWatermarkScreen::work(const tools::Input& input, const QString& target, QString* error) {
    const tools::Watermark chosen = mark();
    if (_byText->isChecked() && chosen.text.trimmed().isEmpty()) {
        *error = tr("请输入水印文字");
        return {};
    }
    if (_byImage->isChecked() && chosen.imagePath.isEmpty()) {
        *error = tr("请选择水印图片");
        return {};
    }
    return [input, target, chosen](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::watermark(input, target, chosen, cancel, progress);
    };
}

// ---- convert

namespace {

// One row per target format: `name` is translated for the button and the file filter, `extension`
// is used in paths and in the error message.
struct FormatText {
    tools::ConvertFormat format;
    const char* objectName;
    const char* name;
    const char* extension;
};

const FormatText formats[] = {
    {tools::ConvertFormat::docx, "formatDocx", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "Word 文档（.docx）"), "docx"},
    {tools::ConvertFormat::odt, "formatOdt", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "OpenDocument 文本（.odt）"), "odt"},
    {tools::ConvertFormat::pptx, "formatPptx", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "PowerPoint 演示文稿（.pptx）"), "pptx"},
    {tools::ConvertFormat::xlsx, "formatXlsx", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "Excel 表格（.xlsx），每个表格一张工作表"), "xlsx"},
    {tools::ConvertFormat::text, "formatText", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "纯文本（.txt）"), "txt"},
    {tools::ConvertFormat::markdown, "formatMarkdown", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "Markdown（.md）"), "md"},
    {tools::ConvertFormat::html, "formatHtml", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "网页（.html）"), "html"},
    {tools::ConvertFormat::png, "formatPng", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "PNG 图片，每页一张"), "png"},
    {tools::ConvertFormat::jpeg, "formatJpeg", QT_TRANSLATE_NOOP("pagora::PDFConvertScreen", "JPEG 图片，每页一张"), "jpg"},
};

// The reference points into the static table and stays valid. A format without a row falls back to
// the first one, docx, so the callers need no null test.
const FormatText& formatText(tools::ConvertFormat format) {
    for (const FormatText& entry : formats)
        if (entry.format == format) return entry;
    return formats[0];
}

// Picture formats differ in two places: they enable the dpi field and put a %d in the proposed
// file name.
bool isPicture(tools::ConvertFormat format) {
    return format == tools::ConvertFormat::png || format == tools::ConvertFormat::jpeg;
}

}  // namespace

PDFConvertScreen::PDFConvertScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfConvertScreen"), QStringLiteral("transform"), [] { return tr("PDF 转换"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "转换"), parent),
      _formats(new QButtonGroup(this)), _dpi(new QSpinBox(this)), _pages(new QLineEdit(this)) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("转换为"); }));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int at = 0;
    for (const FormatText& entry : formats) {
        auto* choice = new QRadioButton(this);
        choice->setObjectName(QString::fromLatin1(entry.objectName));
        styleChoice(choice);
        withText(choice, [name = entry.name] { return tr(name); });
        _formats->addButton(choice, static_cast<int>(entry.format));
        // Two columns, filled left to right: the fourth entry, `at` = 3, lands in row 1, column 1.
        grid->addWidget(choice, at / 2, at % 2);
        ++at;
    }
    _options->addLayout(grid);
    _formats->button(static_cast<int>(tools::ConvertFormat::docx))->setChecked(true);
    auto* dpiRow = new QHBoxLayout();
    QLabel* dpiLabel = withText(new QLabel(this), [] { return tr("图片分辨率（dpi）"); });
    styleChoice(dpiLabel);
    _dpi->setObjectName(QStringLiteral("dpi"));
    _dpi->setRange(10, 1200);
    _dpi->setValue(150);
    dpiRow->addWidget(dpiLabel);
    dpiRow->addWidget(_dpi);
    dpiRow->addStretch(1);
    _options->addLayout(dpiRow);
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("页面范围"); }));
    _pages->setObjectName(QStringLiteral("convertPages"));
    _options->addWidget(_pages);
    followLook(_pages, [this] { _pages->setPlaceholderText(tr("全部页面，或如 1,3,5-7")); });
    QLabel* explanation = note(QStringLiteral("convertNote"), "onSurfaceVariant", this);
    explanation->setWordWrap(true);
    withText(explanation, [] {
        return tr("文档按字号识别标题，保留段落、列表和图片；Excel 为找到的每个表格建一张工作表；Markdown 和网页的图片存入旁边的“名称_images”文件夹。");
    });
    _aside->addWidget(explanation);
    // The button exists only if the hook is set when the screen is built. It is tested again on
    // the click, as it may have been cleared since.
    if (openImagesToPdf) {
        QPushButton* images = withText(outlinedButton(QString(), this), [] { return tr("图片转 PDF…"); });
        images->setObjectName(QStringLiteral("imagesToPdf"));
        connect(images, &QPushButton::clicked, this, [] {
            if (openImagesToPdf) openImagesToPdf();
        });
        auto* row = new QHBoxLayout();
        row->addWidget(images);
        row->addStretch(1);
        _aside->addSpacing(8);
        _aside->addLayout(row);
    }
    connect(_formats, &QButtonGroup::idClicked, this, [this] { formatChanged(); });
    // Brings the dpi field into line with the initial docx choice. No file is chosen yet, so the
    // output field is left alone.
    formatChanged();
    _aside->addStretch(1);
}

// Checking a button from code does not emit idClicked, so the follow-up is called directly.
void PDFConvertScreen::setFormat(tools::ConvertFormat format) {
    _formats->button(static_cast<int>(format))->setChecked(true);
    formatChanged();
}

tools::ConvertFormat PDFConvertScreen::format() const { return static_cast<tools::ConvertFormat>(_formats->checkedId()); }

void PDFConvertScreen::formatChanged() {
    _dpi->setEnabled(isPicture(format()));
    // The output follows the format, unless the user has not chosen a file yet.
    if (!inputFile().isEmpty()) setOutputFile(defaultOutputFor(QFileInfo(inputFile())));
}

// The new extension tells the output from the input, so no suffix is added: "report.pdf" becomes
// "report.docx". Picture formats give one file per page, and the name carries a %d for the number:
// "report-%d.png".
QString PDFConvertScreen::defaultOutputFor(const QFileInfo& input) const {
    const tools::ConvertFormat chosen = format();
    const QString extension = QString::fromLatin1(formatText(chosen).extension);
    return input.dir().filePath(input.completeBaseName() + (isPicture(chosen) ? QStringLiteral("-%d.") : QStringLiteral(".")) +
                                extension);
}

// Offers only the chosen format in the save dialog, for example "Markdown（.md） (*.md)".
QString PDFConvertScreen::outputFilter() const {
    const FormatText& entry = formatText(format());
    return tr(entry.name) + QStringLiteral(" (*.") + QString::fromLatin1(entry.extension) + QLatin1Char(')');
}

// The path can be edited by hand, so its extension is checked against the chosen format. With docx
// chosen, "a.txt" is refused with a message naming .docx, and so is a path whose extension names
// no known format. The dpi is passed along for every format, including those for which its field
// is disabled.
ToolJob::Work PDFConvertScreen::work(const tools::Input& input, const QString& target, QString* error) {
    const std::optional<tools::ConvertFormat> named = tools::convertFormatOf(target);
    if (!named || *named != format()) {
        *error = tr("输出文件的扩展名须为 .%1").arg(QString::fromLatin1(formatText(format()).extension));
        return {};
    }
    tools::ConvertOptions options;
    options.dpi = _dpi->value();
    options.pages = _pages->text().trimmed();
    return [input, target, chosen = format(), options](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::convert(input, target, chosen, options, cancel, progress);
    };
}


// ---- OCR

namespace {

// Tesseract's language codes, named for the user; the first ones are offered first.
const std::pair<const char*, const char*> languageNames[] = {
    {"chi_sim", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "简体中文")},
    {"chi_tra", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "繁体中文")},
    {"eng", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "英语")},
    {"jpn", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "日语")},
    {"kor", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "韩语")},
    {"deu", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "德语")},
    {"fra", QT_TRANSLATE_NOOP("pagora::PDFOcrScreen", "法语")},
};

}  // namespace

PDFOcrScreen::PDFOcrScreen(QWidget* parent)
    : PDFSingleToolScreen(QStringLiteral("pdfOcrScreen"), QStringLiteral("document_scanner"), [] { return tr("PDF OCR"); },
                          QT_TRANSLATE_NOOP("pagora::PDFSingleToolScreen", "可搜索"), parent),
      _force(new QCheckBox(this)), _pages(new QLineEdit(this)) {
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("识别语言"); }));
    // Languages come from the installation, not from the table; the table only orders and names
    // them. removeAll() returns how many entries it took out, so it tests for a code and removes
    // it in one step. With eng, osd and chi_sim installed, the list becomes chi_sim, eng and then
    // osd.
    QStringList installed = tools::ocrLanguages();
    QStringList shown;
    for (const auto& [code, name] : languageNames)
        if (installed.removeAll(QString::fromLatin1(code))) shown << QString::fromLatin1(code);
    shown += installed;
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    for (const QString& code : std::as_const(shown)) {
        auto* choice = new QCheckBox(this);
        choice->setObjectName(QStringLiteral("language_") + code);
        // The label is translated text, so the code itself is kept in a property for languages()
        // and language() to read.
        choice->setProperty("code", code);
        styleChoice(choice);
        // A language missing from the table is still offered, under its bare code.
        withText(choice, [code] {
            for (const auto& [known, name] : languageNames)
                if (code == QLatin1String(known)) return tr("%1（%2）").arg(tr(name), code);
            return code;
        });
        // Simplified Chinese and English start checked where installed. If neither is, nothing is
        // checked and work() asks for a choice.
        choice->setChecked(code == QLatin1String("chi_sim") || code == QLatin1String("eng"));
        // The number of boxes so far is the index of this one, so the box must be appended after
        // it is placed.
        grid->addWidget(choice, static_cast<int>(_languages.size()) / 2, static_cast<int>(_languages.size()) % 2);
        _languages << choice;
    }
    _options->addLayout(grid);
    // Without any language there is nothing to check, and work() refuses each run; this note tells
    // the user why.
    if (_languages.isEmpty()) {
        QLabel* missing = note(QStringLiteral("ocrNoLanguages"), "error", this);
        missing->setWordWrap(true);
        withText(missing, [] { return tr("没有安装文字识别的语言数据：请安装软件包 tesseract-ocr-chi-sim 和 tesseract-ocr-eng"); });
        _options->addWidget(missing);
    }
    _force->setObjectName(QStringLiteral("ocrForce"));
    styleChoice(_force);
    withText(_force, [] { return tr("强制：已有文字的页面也识别"); });
    _options->addSpacing(4);
    _options->addWidget(_force);
    _options->addWidget(withText(formHeading(QString(), this), [] { return tr("页面范围"); }));
    _pages->setObjectName(QStringLiteral("ocrPages"));
    _options->addWidget(_pages);
    followLook(_pages, [this] { _pages->setPlaceholderText(tr("全部页面，或如 1,3,5-7")); });
    QLabel* explanation = note(QStringLiteral("ocrNote"), "onSurfaceVariant", this);
    explanation->setWordWrap(true);
    withText(explanation, [] {
        return tr("页面图像保持不变，识别出的文字作为不可见的一层放在上面，可以搜索、选择和复制。识别在本机进行，文件不会离开这台电脑。");
    });
    _aside->addWidget(explanation);
    _aside->addStretch(1);
}

// Joins the checked codes with a plus sign, the form Tesseract takes for several languages, such
// as "chi_sim+eng". The order is that of the boxes, and the result is empty when none is checked.
QString PDFOcrScreen::languages() const {
    QStringList codes;
    for (const QCheckBox* choice : _languages)
        if (choice->isChecked()) codes << choice->property("code").toString();
    return codes.join(QLatin1Char('+'));
}

// Returns null for a language that is not installed, as only installed ones have a box.
QCheckBox* PDFOcrScreen::language(const QString& code) const {
    for (QCheckBox* choice : _languages)
        if (choice->property("code").toString() == code) return choice;
    return nullptr;
}

// Requires at least one language. An empty page range is passed on as it is; the field's hint
// describes that as all pages. The options are copied into the closure, so the boxes may change
// while the job runs.
ToolJob::Work PDFOcrScreen::work(const tools::Input& input, const QString& target, QString* error) {
    tools::OcrOptions options;
    options.languages = languages();
    if (options.languages.isEmpty()) {
        *error = tr("请选择至少一种识别语言");
        return {};
    }
    options.force = _force->isChecked();
    options.pages = _pages->text().trimmed();
    return [input, target, options](const std::atomic<bool>* cancel, const tools::Progress& progress) {
        return tools::ocr(input, target, options, cancel, progress);
    };
}

}  // namespace pagora

#include "moc_pdf_single_tool_screen.cpp"
