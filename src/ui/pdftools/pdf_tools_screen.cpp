/*
 * Shows the PDF tools as a scrolling catalog of cards, filtered by category tabs, and opens the
 * chosen tool's form in a tab. The screen's constructor gives every card a closure that makes its
 * form; a click runs it and hands the form to the shared tab controller. Clicks on the category
 * labels arrive through an event filter, which leads to a refill of the section grids. The Chinese
 * source texts are translation keys, category identities and tab titles at once, so repeated ones
 * have to agree. openToolWithFile is the other way in: it finds a tool's tab by title, or makes
 * one, and gives it a file.
 */
#include "ui/pdftools/pdf_tools_screen.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/new_tabbed_view_controller.h"
#include "ui/pdftools/page_editor_screen.h"
#include "ui/pdftools/pdf_extract_screen.h"
#include "ui/pdftools/pdf_images_screen.h"
#include "ui/pdftools/pdf_merge_screen.h"
#include "ui/pdftools/pdf_single_tool_screen.h"
#include "utils/logger.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pagora {

namespace {

// Blends each channel linearly, alpha included: t = 0 gives `from`, t = 1 gives `to`. Between
// alpha 0.1 and 1, t = 0.5 yields 0.55, which is how the faint icon tile turns solid.
QColor mix(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Has to match the class name under which the QT_TR_NOOP texts are collected. Under another name
// the lookup finds nothing and Qt returns the Chinese source text.
constexpr const char* context = "pagora::PDFToolsScreen";

// A text of the catalog (its entries are kept in Chinese) in the interface language.
QString shown(const QString& source) { return QCoreApplication::translate(context, source.toUtf8().constData()); }

}  // namespace

// Keeps the untranslated item; showTexts() puts a translated, shortened form into the labels. The
// animation finds the `hover` property by name, so renaming the Q_PROPERTY means changing the
// string here too.
ToolCard::ToolCard(ToolItem item, QWidget* parent)
    : QWidget(parent), _item(std::move(item)), _animation(this, "hover"), _title(new QLabel(this)),
      _description(new QLabel(this)) {
    setObjectName(QStringLiteral("toolCard"));
    setAttribute(Qt::WA_Hover);
    // A card with an empty onTap keeps the arrow, in step with mouseReleaseEvent(), which ignores
    // clicks on it.
    setCursor(_item.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setMinimumSize(180, 120);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes the layout ask heightForWidth(), which keeps cards at 3:2: a width of 300 gives a
    // height of 200.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _animation.setDuration(200);
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _description->setWordWrap(true);
    _description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _description->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The style sheets come before showTexts() because they set the font sizes it measures with.
    followLook(this, [this] {
        _title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500; color: %1;").arg(themeColor("onSurface").name()));
        _description->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
        // The feature line is painted.
        setAccessibleName(shown(_item.title));
        setAccessibleDescription(shown(_item.feature));
        showTexts();
    });
}

// Called by the animation at each step. paintEvent() derives its hover effects from this one
// value, so a repaint is enough.
void ToolCard::setHover(qreal value) {
    _hover = value;
    update();
}

// No start value is set, so the animation runs from the present hover value: a pointer that
// returns while the card is fading at 0.4 brightens it from 0.4, without a jump. stop() comes
// first because start() has no effect on an animation already running.
void ToolCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    _isHovered = true;
    _animation.stop();
    _animation.setEndValue(1.0);
    _animation.start();
}

void ToolCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    _isHovered = false;
    _animation.stop();
    _animation.setEndValue(0.0);
    _animation.start();
}

// Qt sends the release to the widget that took the press, even when the pointer has moved away.
// The rect test lets a user drag off the card to give up the click.
void ToolCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _item.onTap) _item.onTap();
}

void ToolCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showTexts();
}

void ToolCard::showTexts() {
    // Title on one line and the description on two, each cut with an ellipsis.
    const int inner = width() - 32;
    // 80 clears the icon tile, which spans 18 to 66 in the idle card, and 16 stay free at the
    // right: in a card 240 wide the title runs from 80 to 224.
    _title->setGeometry(80, 28, width() - 96, 24);
    // Cuts the full text each time, not what the label holds, so a card that widens gets its words
    // back.
    _title->setText(_title->fontMetrics().elidedText(shown(_item.title), Qt::ElideRight, width() - 96));
    const QFontMetrics metrics = _description->fontMetrics();
    QString text = shown(_item.description);
    // From here on this local hides the function shown(), so the translation has to be fetched
    // before it.
    QString shown;
    // Two lines at most.
    int start = 0;
    // Each pass takes one line from `start`. An empty text skips the loop, and the limit of two
    // passes ends it even when no character fits.
    for (int line = 0; line < 2 && start < text.size(); ++line) {
        // `end` is exclusive. It grows until one more character would be too wide or the text is
        // used up, then steps back by one: with 5 characters that all fit, it stops at 6 and
        // returns to 5.
        int end = start + 1;
        while (end <= text.size() && metrics.horizontalAdvance(text.mid(start, end - start)) <= inner) ++end;
        --end;
        // Chinese breaks between any two characters, a word of Latin letters only at a space.
        const auto inWord = [&text](int at) { return !text[at].isSpace() && text[at].unicode() < 0x2E80; };
        // Acts when the cut falls inside a word. In "将 PDF" with end = 3 it would split P from DF;
        // the space at 1 moves end to 2, and PDF starts the next line. A word with no space before
        // it on its line stays cut where the line is full.
        if (end > start && end < text.size() && inWord(end - 1) && inWord(end)) {
            const qsizetype space = text.lastIndexOf(QLatin1Char(' '), end - 1);
            if (space > start) end = static_cast<int>(space) + 1;
        }
        if (line == 1 && end < text.size()) {
            // Passes all the remaining text, not just the part that fits, because elidedText()
            // adds the ellipsis only to a text wider than the limit.
            shown += metrics.elidedText(text.mid(start), Qt::ElideRight, inner);
            start = static_cast<int>(text.size());
            break;
        }
        shown += text.mid(start, end - start) + (end < text.size() ? QStringLiteral("\n") : QString());
        start = end;
    }
    // The line breaks are in the text by now; a second wrapping by the label could make a third
    // line.
    _description->setWordWrap(false);
    _description->setText(shown.trimmed());
    _description->setGeometry(16, 76, inner, metrics.lineSpacing() * 2 + 4);
}

void ToolCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor("primary");
    // Soft shadow: 5 % → 8 %, offset 2 → 4, blur 4 → 8.
    const qreal offset = 2 + 2 * _hover;
    const qreal blur = 4 + 4 * _hover;
    const qreal alpha = 0.05 + 0.03 * _hover;
    // Leaves room for the shadow, since nothing is painted outside the widget. At full hover, blur
    // 8 and offset 4, the widest layer reaches 4 beyond the sides and 8 below the card, within
    // margins of 5 and 11.
    const QRectF card = QRectF(rect()).adjusted(blur / 2 + 1, 1, -blur / 2 - 1, -blur - 3);
    // Imitates a blur with four stacked rectangles, each with a quarter of the alpha. The idle
    // spreads are 1, 2, 3 and 4, so the shade adds up near the card and thins outwards.
    for (int i = 0; i < 4; ++i) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(alpha / 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        const qreal spread = blur * (i + 1) / 4;
        painter.drawRoundedRect(card.translated(0, offset).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), 8 + spread / 2, 8 + spread / 2);
    }
    painter.setPen(QPen(mix(themeColor("outlineVariant"), primary, _hover), 1));
    painter.setBrush(themeColor("surface"));
    painter.drawRoundedRect(card, 8, 8);
    // The icon tile: primary at 10 % → primary; the icon: primary → onPrimary.
    QColor tileIdle = primary;
    tileIdle.setAlphaF(0.1);
    const QRectF tile(card.left() + 15, card.top() + 15, 48, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(tileIdle, primary, _hover));
    painter.drawRoundedRect(tile, 10, 10);
    drawIcon(painter, tile, _item.icon, 24, mix(primary, themeColor("onPrimary"), _hover));
    // Foot: the feature line and a small arrow.
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    // The tile was drawn with NoPen, under which drawText() would show nothing.
    painter.setPen(primary);
    const QRectF foot(card.left() + 15, card.bottom() - 30, card.width() - 30, 20);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, shown(_item.feature));
    drawIcon(painter, QRectF(foot.right() - 18, foot.top(), 18, 20), QStringLiteral("arrow_forward"), 16, primary);
}

namespace {

// The convert form's way to the images-to-PDF tool, which opens in a tab of its own.
void installToolHooks() {
    // Captures nothing, so installing the hook again changes nothing.
    PDFConvertScreen::openImagesToPdf = [] {
        NewTabbedViewController::_instance().addTab(new PDFImagesScreen(), QString::fromUtf8(QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "图片转 PDF")),
                                                    context);
    };
}

}  // namespace

PDFToolsScreen::PDFToolsScreen(QWidget* parent) : QWidget(parent) {
    installToolHooks();
    setObjectName(QStringLiteral("pdfToolsScreen"));
    setAutoFillBackground(true);
    logger().i(QStringLiteral("PDFToolsScreen: started"));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setAutoFillBackground(true);
    followLook(this, [this, content] {
        QPalette fill = palette();
        fill.setColor(QPalette::Window, themeColor("surface"));
        setPalette(fill);
        content->setPalette(fill);
    });
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(24);
    column->addWidget(_buildHeader());
    column->addWidget(_buildCategoryTabs());

    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    // Turns a maker and a title into a card's onTap. The form is made on the click, not while the
    // catalog is built. The generic parameter accepts each card's own lambda type, and the title
    // can stay a bare pointer because the texts are string literals.
    const auto open = [&tabs](auto make, const char* title) {
        return [&tabs, make, title] { tabs.addTab(make(), QString::fromUtf8(title), context); };
    };
    // An item's category is independent of its section: here one 转换工具 card stands beside two 编辑工具
    // cards. Choosing 编辑工具 therefore shows five cards, two here and three in the section of that
    // name.
    column->addWidget(_buildToolSection(QT_TR_NOOP("常用工具"), {
        {QT_TR_NOOP("PDF 转换"), QT_TR_NOOP("将 PDF 文件转换为其他格式，或将其他格式转换为 PDF"), QStringLiteral("transform"), QT_TR_NOOP("支持多种格式"),
         open([] { return new PDFConvertScreen(); }, QT_TR_NOOP("PDF 转换")), QStringLiteral("转换工具")},
        {QT_TR_NOOP("PDF 合并"), QT_TR_NOOP("将多个 PDF 文件合并为一个文档，可调整顺序"), QStringLiteral("merge_type"), QT_TR_NOOP("支持拖放排序"),
         open([] { return new PDFMergeScreen(); }, QT_TR_NOOP("PDF 合并")), QStringLiteral("编辑工具")},
        {QT_TR_NOOP("PDF 分割"), QT_TR_NOOP("将 PDF 文件分割为多个独立文档，可按页码或范围"), QStringLiteral("call_split"), QT_TR_NOOP("支持多种分割方式"),
         open([] { return new PDFExtractScreen(); }, QT_TR_NOOP("PDF 分割")), QStringLiteral("编辑工具")},
    }));
    column->addWidget(_buildToolSection(QT_TR_NOOP("转换工具"), {
        {QT_TR_NOOP("PDF 转 Word"), QT_TR_NOOP("将 PDF 文件转换为可编辑的 Word 文档"), QStringLiteral("description"), QT_TR_NOOP("保留原始格式"),
         open([] {
             // The same form as the general convert card opens, with the target format chosen
             // before its tab appears.
             auto* screen = new PDFConvertScreen();
             screen->setFormat(pdf::tools::ConvertFormat::docx);
             return screen;
         }, QT_TR_NOOP("PDF 转 Word")), QStringLiteral("转换工具")},
        {QT_TR_NOOP("PDF 转 Excel"), QT_TR_NOOP("将 PDF 表格转换为可编辑的 Excel 电子表格"), QStringLiteral("table_chart"), QT_TR_NOOP("自动识别表格"),
         open([] {
             auto* screen = new PDFConvertScreen();
             screen->setFormat(pdf::tools::ConvertFormat::xlsx);
             return screen;
         }, QT_TR_NOOP("PDF 转 Excel")), QStringLiteral("转换工具")},
        {QT_TR_NOOP("PDF 转 PPT"), QT_TR_NOOP("将 PDF 文件转换为可编辑的 PowerPoint 演示文稿"), QStringLiteral("slideshow"), QT_TR_NOOP("保留幻灯片布局"),
         open([] {
             auto* screen = new PDFConvertScreen();
             screen->setFormat(pdf::tools::ConvertFormat::pptx);
             return screen;
         }, QT_TR_NOOP("PDF 转 PPT")), QStringLiteral("转换工具")},
    }));
    column->addWidget(_buildToolSection(QT_TR_NOOP("编辑工具"), {
        {QT_TR_NOOP("PDF 压缩"), QT_TR_NOOP("减小 PDF 文件大小，保持适当的质量"), QStringLiteral("compress"), QT_TR_NOOP("多级压缩选项"),
         open([] { return new PDFCompressScreen(); }, QT_TR_NOOP("PDF 压缩")), QStringLiteral("编辑工具")},
        {QT_TR_NOOP("页面编辑"), QT_TR_NOOP("旋转、删除或重新排序 PDF 文件中的页面"), QStringLiteral("auto_awesome_motion"), QT_TR_NOOP("批量处理页面"),
         open([] { return new PageEditorScreen(); }, QT_TR_NOOP("页面编辑")), QStringLiteral("编辑工具")},
        {QT_TR_NOOP("PDF OCR"), QT_TR_NOOP("识别扫描文档中的文本，使其可搜索和编辑"), QStringLiteral("document_scanner"), QT_TR_NOOP("支持多种语言"),
         open([] { return new PDFOcrScreen(); }, QT_TR_NOOP("PDF OCR")), QStringLiteral("编辑工具")},
    }));
    column->addWidget(_buildToolSection(QT_TR_NOOP("安全工具"), {
        {QT_TR_NOOP("PDF 加密"), QT_TR_NOOP("使用密码保护 PDF 文件，限制查看或编辑"), QStringLiteral("lock"), QT_TR_NOOP("高级加密选项"),
         open([] { return new PDFEncryptScreen(); }, QT_TR_NOOP("PDF 加密")), QStringLiteral("安全工具")},
        {QT_TR_NOOP("PDF 解密"), QT_TR_NOOP("移除 PDF 文件的密码保护和使用限制"), QStringLiteral("lock_open"), QT_TR_NOOP("需要授权密码"),
         open([] { return new PDFDecryptScreen(); }, QT_TR_NOOP("PDF 解密")), QStringLiteral("安全工具")},
        {QT_TR_NOOP("PDF 水印"), QT_TR_NOOP("为 PDF 文件添加文本或图像水印，保护文档版权"), QStringLiteral("branding_watermark"), QT_TR_NOOP("自定义水印样式"),
         open([] { return new PDFWatermarkScreen(); }, QT_TR_NOOP("PDF 水印")), QStringLiteral("安全工具")},
    }));
    // Takes up the spare height, so the remaining sections stay at the top when a category hides
    // the others.
    column->addStretch(1);
    // The scroll area takes ownership of `content`, which was made without a parent. Qt wants the
    // layout in place before this call.
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QWidget* PDFToolsScreen::_buildHeader() {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(header);
    auto* subtitle = new QLabel(header);
    followLook(header, [title, subtitle] {
        title->setText(tr("PDF 工具"));
        title->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 500; color: %1;").arg(themeColor("primary").name()));
        subtitle->setText(tr("管理您的 PDF 文件，轻松高效"));
        subtitle->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(themeColor("onSurfaceVariant").name()));
    });
    column->addWidget(title);
    column->addWidget(subtitle);
    return header;
}

// The tabs are plain labels made clickable by the screen's event filter. Each keeps its source
// text in the `category` property, since the visible text varies with the language and cannot
// identify it.
QWidget* PDFToolsScreen::_buildCategoryTabs() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("categoryTabs"));
    row->setAttribute(Qt::WA_StyledBackground);
    followLook(row, [row] {
        // The id selector keeps the border on the row; without it the labels inside would take it
        // on as well.
        row->setStyleSheet(QStringLiteral("#categoryTabs { border-bottom: 1px solid %1; }").arg(themeColor("outlineVariant").name()));
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (const QString& category : _categories) {
        auto* tab = new QLabel(row);
        tab->setObjectName(QStringLiteral("categoryTab"));
        tab->setCursor(Qt::PointingHandCursor);
        tab->installEventFilter(this);
        tab->setProperty("category", category);
        layout->addWidget(tab);
        _tabs << tab;
    }
    layout->addStretch(1);
    followLook(row, [this] { showTabs(); });
    return row;
}

void PDFToolsScreen::showTabs() {
    for (QLabel* tab : std::as_const(_tabs)) {
        const QString category = tab->property("category").toString();
        const bool selected = category == _selectedCategory;
        tab->setText(shown(category));
        tab->setProperty("selected", selected);
        // Both styles use the same height below the text, 10 px of padding plus a 2 px border or
        // 12 px of padding, so the labels do not jump when the selection moves.
        tab->setStyleSheet(selected ? QStringLiteral("QLabel { color: %1; font-weight: 500; font-size: 14px; padding: 10px 2px;"
                                                     " border-bottom: 2px solid %1; }")
                                          .arg(themeColor("primary").name())
                                    : QStringLiteral("QLabel { color: %1; font-size: 14px; padding: 10px 2px 12px 2px; }")
                                          .arg(themeColor("onSurfaceVariant").name()));
    }
}

bool PDFToolsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* tab = qobject_cast<QLabel*>(watched); tab && _tabs.contains(tab)) {
            selectCategory(tab->property("category").toString());
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

// Compares source texts, not translations. A text outside _categories would match no card and hide
// every section.
void PDFToolsScreen::selectCategory(const QString& category) {
    _selectedCategory = category;
    showTabs();
    // A category shows its own cards, closed up in their sections; a section left empty goes.
    const bool all = category == _categories.first();
    for (const Section& section : std::as_const(_sections)) {
        int at = 0;
        for (ToolCard* card : section.cards) {
            // removeWidget() takes the card out of the grid, but it stays a child of its section.
            // On the way back to all tools a card may enter a cell that a later one still holds;
            // that one moves in its own turn, so the grid ends in order.
            section.grid->removeWidget(card);
            const bool shown = all || card->item().category == category;
            card->setVisible(shown);
            if (shown) {
                // `at` counts visible cards only. For 编辑工具 in the first section the convert card
                // is passed over, merge moves to column 0 and split to column 1.
                section.grid->addWidget(card, at / 3, at % 3);
                ++at;
            }
        }
        section.widget->setVisible(at > 0);
    }
}

// Includes hidden cards, because filtering leaves them in their sections.
QList<ToolCard*> PDFToolsScreen::cards() const { return findChildren<ToolCard*>(); }

// Also records the section in _sections, which is what selectCategory() works through; a section
// added without this would not be filtered.
QWidget* PDFToolsScreen::_buildToolSection(const QString& title, const QList<ToolItem>& items) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* heading = new QLabel(section);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    followLook(heading, [heading, title] {
        heading->setText(shown(title));
        heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 500; color: %1;").arg(themeColor("onSurface").name()));
    });
    column->addWidget(heading);
    auto* grid = new QGridLayout();
    grid->setSpacing(16);
    Section kept{section, grid, {}};
    for (int i = 0; i < items.size(); ++i) {
        auto* card = new ToolCard(items[i], section);
        grid->addWidget(card, i / 3, i % 3);
        // The stretch belongs to the column and outlasts the removal of its card, so a single card
        // left by a filter keeps a third of the width.
        grid->setColumnStretch(i % 3, 1);
        kept.cards << card;
    }
    column->addLayout(grid);
    _sections << kept;
    return section;
}

// Looks the tool up by its id, "convert" and "ocr" included; an unknown id opens nothing.
void openToolWithFile(const QString& tool, const QString& path) {
    struct Tool {
        const char* id;
        const char* title;  // the tab's title, as the catalog gives it
        std::function<QWidget*()> make;
        std::function<void(QWidget*, const QString&)> give;
    };
    // Shared by the six tools that take one file through PDFSingleToolScreen. For a screen of
    // another type the cast gives null and the file is not handed over.
    const auto single = [](QWidget* screen, const QString& file) {
        if (auto* form = qobject_cast<PDFSingleToolScreen*>(screen)) form->setInputFile(file);
    };
    // The titles have to equal those on the cards, because a tab opened from a card is looked up
    // by title below.
    const Tool tools[] = {
        {"merge", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 合并"), [] { return new PDFMergeScreen(); },
         [](QWidget* screen, const QString& file) {
             if (auto* form = qobject_cast<PDFMergeScreen*>(screen)) form->setInputFiles({file});
         }},
        {"split", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 分割"), [] { return new PDFExtractScreen(); },
         [](QWidget* screen, const QString& file) {
             if (auto* form = qobject_cast<PDFExtractScreen*>(screen)) form->setInputFile(file);
         }},
        {"pages", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "页面编辑"), [] { return new PageEditorScreen(); },
         [](QWidget* screen, const QString& file) {
             if (auto* form = qobject_cast<PageEditorScreen*>(screen)) form->setInputFile(file);
         }},
        {"compress", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 压缩"), [] { return new PDFCompressScreen(); }, single},
        {"encrypt", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 加密"), [] { return new PDFEncryptScreen(); }, single},
        {"decrypt", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 解密"), [] { return new PDFDecryptScreen(); }, single},
        {"watermark", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 水印"), [] { return new PDFWatermarkScreen(); }, single},
        {"convert", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF 转换"), [] { return new PDFConvertScreen(); }, single},
        {"ocr", QT_TRANSLATE_NOOP("pagora::PDFToolsScreen", "PDF OCR"), [] { return new PDFOcrScreen(); }, single},
    };
    // A tool can be opened this way before any PDFToolsScreen exists, so its constructor cannot be
    // relied on for the hook.
    installToolHooks();
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    for (const Tool& each : tools) {
        if (tool != QLatin1String(each.id)) continue;
        const QString title = QString::fromUtf8(each.title);
        // A tool already open takes the file in its own tab: a second screen would be dropped.
        const int existing = tabs.controller().indexOf(title);
        QWidget* screen = existing >= 0 ? tabs.controller().tabs()[existing].screen.data() : each.make();
        if (!screen) return;
        // The file goes in before addTab(), so a new form already has it when its tab appears.
        each.give(screen, path);
        tabs.addTab(existing >= 0 ? nullptr : screen, title, context);
        return;
    }
}

}  // namespace pagora

#include "moc_pdf_tools_screen.cpp"
