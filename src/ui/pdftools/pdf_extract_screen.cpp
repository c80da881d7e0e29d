#include "ui/pdftools/pdf_extract_screen.h"

#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/pdftools/pdf_tool_forms.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pagora {

PagePreviewCard::PagePreviewCard(int pageNumber, QWidget* parent) : Tappable(parent), _pageNumber(pageNumber) {
    setObjectName(QStringLiteral("pagePreviewCard"));
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(70, 100);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followLook(this, [this] { setAccessibleName(tr("第 %1 页").arg(_pageNumber)); });
}

void PagePreviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString label = tr("第 %1 页").arg(_pageNumber);
    const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor fill = themeColor("surfaceContainerHigh");
    QPainterPath shape;
    shape.addRoundedRect(tile, 4, 4);
    painter.fillPath(shape, fill);
    painter.setPen(themeColor("onSurfaceVariant"));
    painter.drawText(tile, Qt::AlignCenter, label);
    // The caption strip along the foot.
    QColor strip = fill;
    strip.setAlphaF(0.8);
    const QRectF caption(tile.left(), tile.bottom() - 24, tile.width(), 24);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(caption, strip);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    painter.drawText(caption, Qt::AlignCenter, label);
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter.setPen(QPen(themeColor("primary"), 2));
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

PDFExtractScreen::PDFExtractScreen(QWidget* parent)
    : QWidget(parent), _pageRange(new QLineEdit(this)), _outputName(new QLineEdit(this)),
      _fileBox(valueBox(QStringLiteral("fileBox"), this)), _locationBox(valueBox(QStringLiteral("locationBox"), this)) {
    setObjectName(QStringLiteral("pdfExtractScreen"));
    QHBoxLayout* halves = formHalves(this, QStringLiteral("call_split"), [] { return tr("PDF 页面提取"); });
    QWidget* panel = halves->parentWidget();

    // Left: the preview grid.
    auto* left = new QVBoxLayout();
    left->addWidget(withText(formHeading(QString(), panel), [] { return tr("页面预览"); }));
    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* gridHost = new QWidget();
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    for (int i = 0; i < _pages.size(); ++i) {
        auto* card = new PagePreviewCard(_pages[i], gridHost);
        connect(card, &PagePreviewCard::tapped, this, [this, i] { selectCard(i); });
        grid->addWidget(card, i / 3, i % 3);
        grid->setColumnStretch(i % 3, 1);
        _cards << card;
    }
    grid->setRowStretch(static_cast<int>((_pages.size() + 2) / 3), 1);
    scroll->setWidget(gridHost);
    left->addWidget(scroll, 1);
    halves->addLayout(left, 1);

    // Right: file, range, output, buttons.
    auto* right = new QVBoxLayout();
    right->setSpacing(10);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("选择文件"); }));
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(_fileBox, 1);
    QPushButton* browseFile = withText(outlinedButton(QString(), panel), [] { return tr("浏览"); });
    browseFile->setObjectName(QStringLiteral("browseFile"));
    connect(browseFile, &QPushButton::clicked, this, [this] {
        _selectedFile = QStringLiteral("example.pdf");
        refresh();
    });
    fileRow->addWidget(browseFile);
    right->addLayout(fileRow);
    right->addSpacing(14);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("页面范围"); }));
    _pageRange->setObjectName(QStringLiteral("pageRange"));
    right->addWidget(_pageRange);
    auto* help = new QLabel(panel);
    help->setWordWrap(true);
    right->addWidget(help);
    right->addSpacing(14);
    right->addWidget(withText(formHeading(QString(), panel), [] { return tr("输出设置"); }));
    addOutputFields(right, _outputName, _locationBox, [this] {
        _saveLocation = QStringLiteral("/Documents/PDFs");
        refresh();
    }, panel);
    right->addStretch(1);
    QPushButton* start = withText(filledButton(QString(), panel), [] { return tr("开始提取"); });
    start->setObjectName(QStringLiteral("startButton"));  // a form only: nothing to start yet
    addFormFooter(right, this, start, panel);
    halves->addLayout(right, 1);
    followLook(this, [this, help] {
        _pageRange->setPlaceholderText(tr("请输入页面范围，如 1,3,5-7"));
        help->setText(tr("支持单个页码、多个页码和页码范围，用逗号分隔"));
        help->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(themeColor("outline").name()));
        refresh();
    });
}

void PDFExtractScreen::selectCard(int index) {
    _selectedPageIndex = index;
    refresh();
}

void PDFExtractScreen::refresh() {
    showValue(_fileBox, _selectedFile.value_or(QString()), tr("请选择 PDF 文件"));
    showValue(_locationBox, _saveLocation.value_or(QString()), tr("选择保存位置"));
    for (int i = 0; i < _cards.size(); ++i) _cards[i]->setSelected(_selectedPageIndex == i);
}

}  // namespace pagora

#include "moc_pdf_extract_screen.cpp"
