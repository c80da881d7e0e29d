/*
 * Shows the pages of one chosen PDF as a grid of previews and starts a job that splits the file in
 * the chosen way. The page selection exists twice, as a set of page numbers and as the text of the
 * range field: a tap changes the set and rewrites the text, while typing is parsed back into the
 * set. Both paths end in rangeEdited() and then refresh(), which marks the cards and decides
 * whether the start button is enabled. Opening a file is asynchronous and replaces the document,
 * cards and selection together once it succeeds. The split itself works from the range text and
 * the form values copied when the job is made.
 */
#include "ui/pdftools/pdf_extract_screen.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/notice.h"
#include "ui/pdftools/pdf_tool_forms.h"
#include "ui/pdftools/tool_job.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace pagora {

using pdf::tools::SplitMode;

// Turns page numbers in whatever order, repeats included, into the compact form the range field
// uses. For example 5,3,1,6,7,3 is sorted and reduced to 1,3,5,6,7 and gives "1,3,5-7"; an empty
// list gives an empty string.
QString rangeText(QList<int> pages) {
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QStringList items;
    for (qsizetype i = 0; i < pages.size();) {
        // Here j runs to the last page of the unbroken run that starts at i. With 1,3,5,6,7 and i
        // = 2 it stops at 4, giving "5-7", and the next run starts at j + 1.
        qsizetype j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
        items << (j == i ? QString::number(pages[i]) : QStringLiteral("%1-%2").arg(pages[i]).arg(pages[j]));
        i = j + 1;
    }
    return items.join(QLatin1Char(','));
}

PagePreviewCard::PagePreviewCard(int pageNumber, QWidget* parent) : Tappable(parent), _pageNumber(pageNumber) {
    setObjectName(QStringLiteral("pagePreviewCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(70, 100);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets the layout ask the card for a height that fits its width, so cards follow the column
    // width as the window is resized.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followLook(this, [this] { setAccessibleName(tr("第 %1 页").arg(_pageNumber)); });
}

void PagePreviewCard::setImage(const QImage& image) {
    _image = image;
    update();
}

// The modifiers are stored before the base class handles the release, so that a tapped handler run
// from there already reads the keys of this click through tapModifiers(). tapCard() needs them to
// tell a Shift click from a plain one.
void PagePreviewCard::mouseReleaseEvent(QMouseEvent* event) {
    _modifiers = event->modifiers();
    Tappable::mouseReleaseEvent(event);
}

// The first paint is what asks for the preview, so a card that has not yet been scrolled into
// sight costs no rendering. _asked is set before the call and keeps later paints from asking
// again; until setImage() delivers a picture, the page label stands in the middle of the tile.
void PagePreviewCard::paintEvent(QPaintEvent*) {
    if (!_asked && wantImage) {
        _asked = true;
        wantImage(this);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QString label = tr("第 %1 页").arg(_pageNumber);
    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor fill = themeColor("surfaceContainerHigh");
    QPainterPath shape;
    shape.addRoundedRect(tile, 4, 4);
    painter.fillPath(shape, fill);
    if (!_image.isNull()) {
        // The page, whole and centred, on white as paper is.
        const QSizeF size = _image.deviceIndependentSize().scaled(tile.size() - QSizeF(8, 30), Qt::KeepAspectRatio);
        // The 30 taken off the height is 4 above the page and 26 below, which keeps it clear of
        // the 24 pixel caption. In a 102 x 152 card the tile is 100 x 150 and the space for the
        // page 92 x 120, so a 600 x 800 page is drawn at 90 x 120. The same 8 and 30 are used in
        // showPages() to choose the zoom; change them together.
        const QRectF page(tile.center().x() - size.width() / 2, tile.top() + 4 + (tile.height() - 30 - size.height()) / 2,
                          size.width(), size.height());
        painter.drawImage(page, _image);
    } else {
        painter.setPen(themeColor("onSurfaceVariant"));
        painter.drawText(tile, Qt::AlignCenter, label);
    }
    // The caption strip along the foot.
    QColor strip = fill;
    strip.setAlphaF(0.8);
    const QRectF caption(tile.left(), tile.bottom() - 24, tile.width(), 24);
    painter.save();
    // The caption is a plain rectangle, so without the clip its lower corners would stick out of
    // the rounded tile. The restore() below drops the clip again, along with the small font,
    // before the outline is drawn.
    painter.setClipPath(shape);
    painter.fillRect(caption, strip);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(themeColor("onSurfaceVariant"));
    painter.drawText(caption, Qt::AlignCenter, label);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter.setPen(QPen(themeColor("primary"), 2));
        // The extra half pixel keeps the thicker line inside the widget: the tile starts at 1, the
        // path at 1.5, and a pen 2 wide covers 0.5 to 2.5.
        painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const QRectF disc(tile.right() - 26, tile.top() + 6, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor("primary"));
        painter.drawEllipse(disc);
        painter.setBrush(themeColor("onPrimary"));
        painter.drawEllipse(QRectF(disc.center() - QPointF(5, 5), QSizeF(10, 10)));
    } else {
        painter.setPen(QPen(themeColor("outlineVariant"), 1));
        painter.drawRoundedRect(tile, 4, 4);
    }
}

namespace {

// The ways to split, in the order the list shows them.
struct ModeEntry {
    SplitMode mode;
    // Untranslated source text, only marked for the translators; tr() looks it up when the list is
    // filled. The context named in the macro has to match the class whose tr() is used, or the
    // lookup finds nothing.
    const char* text;
};
// The position in this table is also the index in the combo box, since the constructor adds the
// entries in this order and later sets their texts by index. An item added to the box from
// elsewhere would break that pairing.
const ModeEntry modes[] = {
    {SplitMode::extract, QT_TRANSLATE_NOOP("pagora::PDFExtractScreen", "提取所选页面为一个文件")},
    {SplitMode::ranges, QT_TRANSLATE_NOOP("pagora::PDFExtractScreen", "每个范围一个文件")},
    {SplitMode::every, QT_TRANSLATE_NOOP("pagora::PDFExtractScreen", "每 N 页一个文件")},
    {SplitMode::outline, QT_TRANSLATE_NOOP("pagora::PDFExtractScreen", "按顶层书签分割")},
};

}  // namespace

// Builds the form first and connects the fields afterwards, because their handlers reach
// refresh(), which uses _start and _panel, and both are null until they are created near the end.
// _grid is constructed on _gridHost, so _gridHost must be declared before it in the class.
PDFExtractScreen::PDFExtractScreen(QWidget* parent)
    : QWidget(parent), _gridHost(new QWidget()), _grid(new QGridLayout(_gridHost)), _pageRange(new QLineEdit(this)),
      _rangeError(new QLabel(this)), _mode(new QComboBox(this)), _every(new QSpinBox(this)), _everyRow(new QWidget(this)),
      _outputName(new QLineEdit(this)), _fileBox(valueBox(QStringLiteral("fileBox"), this)),
      _locationBox(valueBox(QStringLiteral("locationBox"), this)), _start(nullptr), _panel(nullptr) {
    setObjectName(QStringLiteral("pdfExtractScreen"));
    setAcceptDrops(true);
    QHBoxLayout* halves = formHalves(this, QStringLiteral("call_split"), [] { return tr("PDF 页面提取"); });
    QWidget* panel = halves->parentWidget();

    // Left: the preview grid.
    auto* left = new QVBoxLayout();
    left->addWidget(withText(formHeading(QString(), panel), [] { return tr("页面预览"); }));
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(16);
    scroll->setWidget(_gridHost);
    left->addWidget(scroll, 1);
    halves->addLayout(left, 1);

    // Right: file, mode, range and output, scrolling when the window is short (so that this form
    // never makes the window grow), then the job and the buttons.
    auto* fields = new QWidget(panel);
    auto* right = new QVBoxLayout(fields);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("选择文件"); }));
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(_fileBox, 1);
    QPushButton* browseFile = withText(outlinedButton(QString(), panel), [] { return tr("浏览"); });
    browseFile->setObjectName(QStringLiteral("browseFile"));
    connect(browseFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("选择 PDF 文件"), QDir::homePath(), tr("PDF 文件 (*.pdf)"));
        if (!path.isEmpty()) setInputFile(path);
    });
    fileRow->addWidget(browseFile);
    right->addLayout(fileRow);
    right->addSpacing(8);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("分割方式"); }));
    _mode->setObjectName(QStringLiteral("splitMode"));
    // Items get their mode as data and an empty text, which the followLook() callback below fills
    // in. Adding the first item already changes the current index, which is harmless here as the
    // handler is not yet connected.
    for (const ModeEntry& entry : modes) _mode->addItem(QString(), static_cast<int>(entry.mode));
    right->addWidget(_mode);
    auto* everyLayout = new QHBoxLayout(_everyRow);
    everyLayout->setContentsMargins(0, 0, 0, 0);
    auto* everyLabel = new QLabel(_everyRow);
    _every->setObjectName(QStringLiteral("everyPages"));
    _every->setRange(1, 100000);
    _mode->setMinimumHeight(36);
    _every->setMinimumHeight(36);
    everyLayout->addWidget(everyLabel);
    everyLayout->addWidget(_every, 1);
    right->addWidget(_everyRow);
    right->addSpacing(8);
    auto* rangeHeading = withText(formHeading(QString(), panel), [] { return tr("页面范围"); });
    right->addWidget(rangeHeading);
    _pageRange->setObjectName(QStringLiteral("pageRange"));
    right->addWidget(_pageRange);
    _rangeError->setObjectName(QStringLiteral("rangeError"));
    _rangeError->setWordWrap(true);
    _rangeError->setTextFormat(Qt::PlainText);
    right->addWidget(_rangeError);
    auto* help = new QLabel(panel);
    help->setWordWrap(true);
    right->addWidget(help);
    right->addSpacing(8);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("输出设置"); }));
    addOutputFields(right, _outputName, _locationBox, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, tr("选择保存位置"), _saveLocation.value_or(QDir::homePath()));
        // An empty name means the dialog was cancelled, so the folder chosen before stays.
        if (folder.isEmpty()) return;
        _saveLocation = folder;
        refresh();
    }, panel);
    right->addStretch(1);
    auto* fieldsScroll = new QScrollArea(panel);
    fieldsScroll->setFrameShape(QFrame::NoFrame);
    fieldsScroll->setWidgetResizable(true);
    fieldsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fieldsScroll->setWidget(fields);
    fieldsScroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns on background filling for the widget it is given, so this has to come
    // after it for the panel behind to show through.
    fields->setAutoFillBackground(false);
    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    column->addWidget(fieldsScroll, 1);
    _start = withText(filledButton(QString(), panel), [] { return tr("开始提取"); });
    _start->setObjectName(QStringLiteral("startButton"));
    connect(_start, &QPushButton::clicked, this, &PDFExtractScreen::startSplit);
    _panel = new ToolJobPanel(panel);
    // refresh() keeps the start button disabled while the panel is busy, so it has to run again
    // when the job ends to enable it.
    connect(_panel, &ToolJobPanel::jobFinished, this, [this] { refresh(); });
    column->addWidget(_panel);
    addFormFooter(column, this, _start, panel);
    halves->addLayout(column, 1);

    // textEdited reports typing but not setText() or clear(). Code that changes the field itself,
    // as tapCard() and readFile() do, therefore has to call rangeEdited() on its own.
    connect(_pageRange, &QLineEdit::textEdited, this, &PDFExtractScreen::rangeEdited);
    connect(_outputName, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(_every, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(_mode, &QComboBox::currentIndexChanged, this, [this, rangeHeading, help] {
        const SplitMode chosen = mode();
        const bool ranged = chosen == SplitMode::extract || chosen == SplitMode::ranges;
        rangeHeading->setVisible(ranged);
        _pageRange->setVisible(ranged);
        help->setVisible(ranged);
        _everyRow->setVisible(chosen == SplitMode::every);
        // One file has a name; the other ways fill a folder with files named after the input.
        _outputName->setVisible(chosen == SplitMode::extract);
        if (QWidget* label = findChild<QWidget*>(QStringLiteral("outputNameLabel"))) label->setVisible(chosen == SplitMode::extract);
        // Besides refreshing the button, this shows or hides the range error, which counts only in
        // the two modes that read the range.
        rangeEdited();
    });
    // The mode handler has not run for the initial entry, so the row belonging to another mode is
    // hidden by hand.
    _everyRow->setVisible(false);
    followLook(this, [this, help, everyLabel] {
        for (int i = 0; i < _mode->count(); ++i) _mode->setItemText(i, tr(modes[i].text));
        everyLabel->setText(tr("每个文件的页数"));
        _pageRange->setPlaceholderText(tr("请输入页面范围，如 1,3,5-7"));
        help->setText(tr("支持单个页码、多个页码和页码范围，用逗号分隔；点击页面选择，按住 Shift 点击选择一段"));
        help->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("outline").name()));
        _rangeError->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("error").name()));
        // Goes through refresh() as well, which sets the translated placeholders of the file and
        // folder boxes anew.
        rangeEdited();
    });
}

void PDFExtractScreen::setInputFile(const QString& path) {
    if (!isPdfPath(path)) return;
    readFile(QFileInfo(path).absoluteFilePath());
}

void PDFExtractScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && droppedPdfs(event->mimeData()->urls()).size() == 1) event->acceptProposedAction();
}

void PDFExtractScreen::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPdfs(event->mimeData()->urls());
    if (paths.size() != 1) return;
    event->acceptProposedAction();
    setInputFile(paths.first());
}

// The path is taken by value because a reference could dangle once the coroutine is suspended. The
// screen may be destroyed while the file is being opened, hence the check of self before members
// are touched. On failure the document, cards and selection shown before stay as they were; a
// failure without an error text ends without a notice.
QCoro::Task<> PDFExtractScreen::readFile(QString path) {
    QPointer<PDFExtractScreen> self(this);
    OpenedPdf opened = co_await openForTool(QPointer<QWidget>(this), path);
    if (!self) co_return;
    if (!opened.document) {
        if (!opened.error.isEmpty()) showNotice(this, QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), opened.error));
        co_return;
    }
    _document = opened.document;
    _password = opened.password;
    _pageCount = _document->pageCount();
    _selectedFile = path;
    _selected.clear();
    // Pages count from 1, so 0 means that no page has been tapped yet and a Shift click acts as a
    // plain one.
    _anchor = 0;
    _pageRange->clear();
    // The output beside the input, named after it, until the user says otherwise.
    if (!_saveLocation) _saveLocation = QFileInfo(path).absolutePath();
    // The name is replaced while it is empty or still the one proposed last time; a name the user
    // typed survives opening another file. Only the last suffix is dropped, so "a.b.pdf" has the
    // base name "a.b".
    if (_outputName->text().isEmpty() || _outputName->text() == _defaultName) {
        _defaultName = tr("%1-提取.pdf").arg(QFileInfo(path).completeBaseName());
        _outputName->setText(_defaultName);
    }
    // The cards must exist before rangeEdited(), whose refresh() sets the selected state on each
    // of them.
    showPages();
    rangeEdited();
}

// Replaces all cards by one for each page, three to a row. Each gets a wantImage callback, which
// runs at its first paint and renders the page at about the size the card then has.
void PDFExtractScreen::showPages() {
    qDeleteAll(_cards);
    _cards.clear();
    for (int page = 1; page <= _pageCount; ++page) {
        auto* card = new PagePreviewCard(page, _gridHost);
        const int i = page - 1;
        connect(card, &PagePreviewCard::tapped, this, [this, card] { tapCard(card); });
        card->wantImage = [this](PagePreviewCard* shown) {
            if (!_document) return;
            const int number = shown->pageNumber();
            const QSizeF size = _document->geometry(number).size();
            // The smaller ratio makes the whole page fit. A 600 x 800 page in a 102 x 152 card
            // gives 94/600 = 0.157 and 122/800 = 0.1525, so 0.1525 is used; the floor of 0.05
            // below takes over for very large pages.
            const qreal zoom = std::min((shown->width() - 8) / size.width(), (shown->height() - 30) / size.height());
            pdf::RenderRequest request{number, std::max(0.05, zoom), shown->devicePixelRatioF(), QRect(), pdf::Priority::thumbnail};
            request.keep = false;
            // The card may be deleted before the image arrives, for instance when another file is
            // opened, so the callback holds a guarded pointer and checks it.
            QPointer<PagePreviewCard> target(shown);
            _document->render(request, shown, [target](const QImage& image) {
                if (target && !image.isNull()) target->setImage(image);
            });
        };
        _grid->addWidget(card, i / 3, i % 3);
        _grid->setColumnStretch(i % 3, 1);
        _cards << card;
    }
    // Gives the spare height to the empty row after the last one, so few cards stay at the top.
    // With 7 pages, rows 0 to 2 are filled and (7 + 2) / 3 = 3 is the row that stretches.
    _grid->setRowStretch((_pageCount + 2) / 3, 1);
}

// Sorted because a QSet has no defined order.
QList<int> PDFExtractScreen::selectedPages() const {
    QList<int> pages(_selected.begin(), _selected.end());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// A plain tap flips one page and makes it the anchor, even when it was deselected. A Shift tap
// adds everything between the anchor and the page, in either direction, and leaves the anchor:
// after tapping 3, Shift on 6 adds 3 to 6, and Shift on 1 then adds 1 to 3.
void PDFExtractScreen::tapCard(PagePreviewCard* card) {
    const int page = card->pageNumber();
    if (card->tapModifiers().testFlag(Qt::ShiftModifier) && _anchor > 0) {
        for (int p = std::min(_anchor, page); p <= std::max(_anchor, page); ++p) _selected.insert(p);
    } else {
        if (_selected.contains(page)) _selected.remove(page);
        else _selected.insert(page);
        _anchor = page;
    }
    // The text is written anew from the set, so order and repeats typed by hand are lost at the
    // next tap.
    _pageRange->setText(rangeText(selectedPages()));
    rangeEdited();
}

// Brings the selection in line with the range text without rewriting the text, so typing is not
// disturbed. Text that does not parse leaves the last valid selection marked and sets the error;
// empty text clears the selection and is no error here, though refresh() then keeps the button
// disabled in the modes that need a range.
void PDFExtractScreen::rangeEdited() {
    QString error;
    const QString text = _pageRange->text();
    if (_pageCount > 0 && !text.trimmed().isEmpty()) {
        const pdf::tools::RangeParse parsed = pdf::tools::parseRanges(text, _pageCount);
        if (parsed.error == pdf::tools::ToolError::none) _selected = QSet<int>(parsed.pages.begin(), parsed.pages.end());
        else error = parsed.message;
    } else if (text.trimmed().isEmpty()) {
        _selected.clear();
    }
    const bool ranged = mode() == SplitMode::extract || mode() == SplitMode::ranges;
    _rangeError->setText(ranged ? error : QString());
    _rangeError->setVisible(ranged && !error.isEmpty());
    refresh();
}

void PDFExtractScreen::setMode(SplitMode chosen) {
    for (int i = 0; i < _mode->count(); ++i)
        if (_mode->itemData(i).toInt() == static_cast<int>(chosen)) _mode->setCurrentIndex(i);
}

SplitMode PDFExtractScreen::mode() const { return static_cast<SplitMode>(_mode->currentData().toInt()); }

// The file to write when extracting, or the folder to fill in the other modes. An empty result
// means the form is incomplete, which both refresh() and startSplit() test for.
QString PDFExtractScreen::outputTarget() const {
    if (!_saveLocation) return {};
    if (mode() != SplitMode::extract) return *_saveLocation;
    if (_outputName->text().trimmed().isEmpty()) return {};
    return outputPath(*_saveLocation, _outputName->text());
}

void PDFExtractScreen::startSplit() {
    const QString target = outputTarget();
    if (!_selectedFile || target.isEmpty() || _panel->isBusy()) return;
    // Canonical paths make the comparison hold through symbolic links and different spellings of a
    // path. For a file that does not exist yet the result is empty, so a new output never equals
    // an existing input. The question about replacing is not asked when the target is the input
    // itself.
    const bool isInput = QFileInfo(target).canonicalFilePath() == QFileInfo(*_selectedFile).canonicalFilePath();
    if (mode() == SplitMode::extract && !isInput && QFileInfo::exists(target) &&
        QMessageBox::question(this, tr("文件已存在"), tr("“%1”已存在，要替换它吗？").arg(QFileInfo(target).fileName())) != QMessageBox::Yes)
        return;
    pdf::tools::Input input{*_selectedFile, _password, QString()};
    pdf::tools::SplitOptions options;
    options.mode = mode();
    // The text is passed on rather than the selected set, because the set keeps neither the order
    // nor the grouping of the ranges.
    options.ranges = _pageRange->text();
    options.every = _every->value();
    // Everything is captured by value, so changes to the form while the job runs do not reach it.
    auto* job = new ToolJob([input, target, options](const std::atomic<bool>* cancel, const pdf::tools::Progress& progress) {
        return pdf::tools::split(input, target, options, cancel, progress);
    }, this);
    _panel->track(job);
    refresh();
}

// Derives the boxes, card marks and start button from the current state, so it can be called after
// every change. The text of _rangeError doubles as the sign of an invalid range, which is why
// rangeEdited() sets it before calling here.
void PDFExtractScreen::refresh() {
    showValue(_fileBox, _selectedFile.value_or(QString()), tr("请选择 PDF 文件"));
    showValue(_locationBox, _saveLocation.value_or(QString()), tr("选择保存位置"));
    for (PagePreviewCard* card : _cards) card->setSelected(_selected.contains(card->pageNumber()));
    bool ready = _document && !outputTarget().isEmpty() && !_panel->isBusy();
    if (mode() == SplitMode::extract || mode() == SplitMode::ranges)
        ready = ready && !_pageRange->text().trimmed().isEmpty() && _rangeError->text().isEmpty();
    _start->setEnabled(ready);
}

}  // namespace pagora

#include "moc_pdf_extract_screen.cpp"
