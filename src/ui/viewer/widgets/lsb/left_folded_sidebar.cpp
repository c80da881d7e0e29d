/*
 * Builds the column of buttons and labels on the narrow strip and connects it to the reader, the
 * side model, the page viewer and the application settings. The buttons only ask those objects for
 * a change; refresh() reads the state back when they signal, and is the one place that sets the
 * page, zoom, reading mode and page colour shown. A click on the page number lays an input field
 * over the label and holds the strip open until the field reports a page or is dismissed. The
 * reader must not be null, while the viewer may be: the fit and rotate buttons then stay
 * unconnected.
 */
#include "ui/viewer/widgets/lsb/left_folded_sidebar.h"

#include "platform/preferences/app_settings.h"
#include "theme/app_theme.h"
#include "ui/common/look.h"
#include "ui/common/shortcuts.h"
#include "ui/pageview/page_number_field.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"

#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace pagora {

namespace {

// A centred label that is styled again whenever the look changes. `role` is kept as a bare pointer
// for that, so it must outlive the label, as a string literal does.
QLabel* smallLabel(const QString& name, QWidget* parent, int pixelSize = 12, const char* role = "onSurface") {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    followLook(label, [label, pixelSize, role] {
        label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(pixelSize).arg(themeColor(role).name()));
    });
    return label;
}

// The page colours in the order the button goes through them.
PageColor nextColour(PageColor colour) {
    // The round is normal, night, sepia and back to normal. Sepia leaves the switch, so the last
    // return serves it and any value outside the enum.
    switch (colour) {
    case PageColor::normal: return PageColor::night;
    case PageColor::night: return PageColor::sepia;
    case PageColor::sepia: break;
    }
    return PageColor::normal;
}

}  // namespace

// Mind the names: `_layout` is the button for the reading mode, the local `layout` is the column
// of widgets. That button and the colour button are made without an icon, because refresh() gives
// them the one for the current state.
LeftFoldedSidebar::LeftFoldedSidebar(ReaderViewModel* reader, SideViewModel* side, CustomPdfViewer* viewer, QWidget* parent)
    : FoldedStrip(Qt::RightEdge, parent), _reader(reader), _viewer(viewer),
      _page(smallLabel(QStringLiteral("pageNumber"), content())),
      _pageCount(smallLabel(QStringLiteral("pageCount"), content(), 10, "onSurfaceVariant")),
      _zoom(smallLabel(QStringLiteral("zoomPercent"), content())),
      _layout(stripButton(QStringLiteral("pageLayout"), QString(), content())),
      _pageColor(stripButton(QStringLiteral("pageColor"), QString(), content())) {
    setObjectName(QStringLiteral("leftFoldedSidebar"));
    _zoom->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);
    auto add = [&](QWidget* widget) { layout->addWidget(widget, 0, Qt::AlignHCenter); };
    // The order here is the order on the strip and also that of `panelTips` below, which is
    // matched by position; a new panel needs an entry in both.
    const std::pair<const char*, LeftPanel::Code> panels[] = {
        {"search", LeftPanel::search}, {"toc", LeftPanel::outline}, {"grid_view", LeftPanel::thumbnails},
        {"bookmarks", LeftPanel::bookmarks}, {"edit_note", LeftPanel::annotations}};
    QList<QToolButton*> panelButtons;
    for (const auto& [icon, code] : panels) {
        QToolButton* button = stripButton(QStringLiteral("panel_%1").arg(code), QLatin1String(icon), content());
        // `code = code` makes a plain copy, as a structured binding cannot be captured by name in
        // C++17.
        connect(button, &QToolButton::clicked, side, [side, code = code] { side->toggleOutline(code); });
        add(button);
        panelButtons << button;
    }
    // The stretch keeps the panel buttons at the top and pushes everything after it to the bottom.
    layout->addStretch();
    auto* separator = new QWidget(content());
    separator->setFixedSize(20, 1);
    separator->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 77);"));
    add(separator);
    layout->addSpacing(16);
    QToolButton* previous = stripButton(QStringLiteral("previousPage"), QStringLiteral("keyboard_arrow_up"), content());
    connect(previous, &QToolButton::clicked, reader, &ReaderViewModel::goToPreviousPage);
    add(previous);
    layout->addSpacing(4);
    add(_page);
    // The book's pages under the number: the strip is too narrow for both on one line.
    add(_pageCount);
    // A click on the number turns it into a field for the page to go to.
    _page->setCursor(Qt::IBeamCursor);
    // QLabel has no clicked signal, so its mouse events are caught in eventFilter().
    _page->installEventFilter(this);
    // Not added to the layout: askPageNumber() puts it over the label when it is needed.
    _pageField = new PageNumberField(content());
    // Both ways out of the field, this one and `dismissed`, must undo the hold set in
    // askPageNumber(), or the strip would stay held open. Here the keyboard focus also goes back
    // to the pages.
    connect(_pageField, &PageNumberField::chosen, this, [this](int page) {
        setHeld(false);
        if (_reader) _reader->viewerController.goToPage(page, Travel::jump);
        if (_viewer) _viewer->setFocus(Qt::OtherFocusReason);
    });
    connect(_pageField, &PageNumberField::dismissed, this, [this] { setHeld(false); });
    layout->addSpacing(4);
    QToolButton* next = stripButton(QStringLiteral("nextPage"), QStringLiteral("keyboard_arrow_down"), content());
    connect(next, &QToolButton::clicked, reader, &ReaderViewModel::goToNextPage);
    add(next);
    layout->addSpacing(16);
    QToolButton* out = stripButton(QStringLiteral("zoomOut"), QStringLiteral("zoom_out"), content());
    connect(out, &QToolButton::clicked, reader, &ReaderViewModel::zoomDown);
    add(out);
    add(_zoom);
    QToolButton* in = stripButton(QStringLiteral("zoomIn"), QStringLiteral("zoom_in"), content());
    connect(in, &QToolButton::clicked, reader, &ReaderViewModel::zoomUp);
    add(in);
    QToolButton* width = stripButton(QStringLiteral("fitWidth"), QStringLiteral("width_full"), content());
    QToolButton* whole = stripButton(QStringLiteral("fitPage"), QStringLiteral("fit_screen"), content());
    // Without a viewer there is nothing to connect to, and the two buttons are still shown.
    if (viewer) {
        connect(width, &QToolButton::clicked, viewer, &CustomPdfViewer::fitWidth);
        connect(whole, &QToolButton::clicked, viewer, &CustomPdfViewer::fitPage);
    }
    QToolButton* turn = stripButton(QStringLiteral("rotate"), QStringLiteral("rotate_right"), content());
    // The angle is passed on as a plain sum, so 270 becomes 360; bringing it into range is left to
    // setRotation().
    if (viewer) connect(turn, &QToolButton::clicked, viewer, [viewer] { viewer->setRotation(viewer->rotation() + 90); });
    add(width);
    add(whole);
    add(turn);
    layout->addSpacing(16);
    connect(_layout, &QToolButton::clicked, reader, &ReaderViewModel::cycleReadingMode);
    add(_layout);
    // The colour is the settings': every tab follows it.
    connect(_pageColor, &QToolButton::clicked, this, [] {
        AppSettings& settings = AppSettings::instance();
        settings.setPageColor(nextColour(settings.pageColor()));
    });
    add(_pageColor);
    layout->addSpacing(16);

    // The three connections cover what refresh() reads: the reader's page and mode, the page count
    // once the document is ready, and the viewer's zoom.
    connect(reader, &ReaderViewModel::changed, this, &LeftFoldedSidebar::refresh);
    connect(&reader->viewerController, &PdfViewerController::readyChanged, this, &LeftFoldedSidebar::refresh);
    if (viewer) connect(viewer, &CustomPdfViewer::zoomChanged, this, &LeftFoldedSidebar::refresh);
    // The colour button's own click handler does not touch its icon; the new colour comes back
    // through this signal, also when it was changed elsewhere. Other settings are not shown on the
    // strip.
    connect(&AppSettings::instance(), &AppSettings::changed, this, [this](AppSettings::Setting setting) {
        if (setting == AppSettings::Setting::pageColor) refresh();
    });
    // Each tip names the keys the settings give its action.
    const auto tips = [this, width, whole, turn, panelButtons] {
        // Translated on each call, so a change of language reaches the tips. The order must be
        // that of `panels` above.
        const QString panelTips[] = {tr("搜索"), tr("目录"), tr("缩略图"), tr("书签"), tr("注释列表")};
        for (qsizetype i = 0; i < panelButtons.size(); ++i) panelButtons[i]->setToolTip(panelTips[i]);
        _page->setToolTip(Shortcuts::withKeys(tr("跳转到页"), Shortcut::goToPage));
        width->setToolTip(Shortcuts::withKeys(tr("适合宽度"), Shortcut::fitWidth));
        whole->setToolTip(Shortcuts::withKeys(tr("适合页面"), Shortcut::fitPage));
        turn->setToolTip(Shortcuts::withKeys(tr("顺时针旋转"), Shortcut::rotateClockwise));
        // The tips of the mode and colour buttons name the current choice, so they are set in
        // refresh() and not here.
        refresh();
    };
    followLook(this, tips);
    connect(&Shortcuts::instance(), &Shortcuts::changed, this, tips);
}

// A release of any mouse button on the page number opens the field and is used up. All other
// events must go on to FoldedStrip, which has a filter of its own.
bool LeftFoldedSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page && event->type() == QEvent::MouseButtonRelease) {
        askPageNumber();
        return true;
    }
    return FoldedStrip::eventFilter(watched, event);
}

// Does nothing before the document is ready, since the field is given the page count as its limit.
void LeftFoldedSidebar::askPageNumber() {
    if (!_reader || !_reader->viewerController.isReady()) return;
    setHeld(true);
    // The label and the field share one parent, so the label's geometry fits as it is. The field
    // is made 4 narrower and 6 taller: a label of 30 by 16 gives 26 by 22.
    _pageField->setGeometry(_page->geometry().adjusted(2, -3, -2, 3));
    _pageField->ask(_reader->currentBook->lastReadPage, _reader->viewerController.pageCount());
}

// The cast drops the fraction and does not round: a zoom of 1.257 gives "125 %".
QString LeftFoldedSidebar::zoomLabel(qreal zoom) { return QStringLiteral("%1 %").arg(static_cast<int>(zoom * 100)); }

// isHidden() tells whether the count itself was hidden by refresh(); isVisible() would also be
// false whenever a parent is not on the screen.
QString LeftFoldedSidebar::pageText() const {
    return _pageCount->isHidden() ? _page->text() : QStringLiteral("%1 %2").arg(_page->text(), _pageCount->text());
}

QString LeftFoldedSidebar::zoomText() const { return _zoom->text(); }

// Reads everything from its source on each call, so it can be called at any time and in any order.
// It returns early once the reader is gone.
void LeftFoldedSidebar::refresh() {
    if (!_reader) return;
    _page->setText(QString::number(_reader->currentBook->lastReadPage));
    const int pages = _reader->viewerController.pageCount();
    _pageCount->setText(QStringLiteral("/ %1").arg(pages));
    // A count of 0 means there are no pages to show yet; "/ 0" would appear otherwise.
    _pageCount->setVisible(pages > 0);
    // Without a viewer the zoom counts as 1.0 and reads "100 %".
    _zoom->setText(zoomLabel(_viewer ? _viewer->zoom() : 1.0));
    // There is no default case: a mode added to the enum needs its case here, or the button keeps
    // the icon and tip of the mode before.
    switch (_reader->readingMode()) {
    case ReadingMode::continuous:
        _layout->setText(QStringLiteral("view_day"));
        _layout->setToolTip(tr("阅读模式：连续"));
        break;
    case ReadingMode::doublePage:
        _layout->setText(QStringLiteral("auto_stories"));
        _layout->setToolTip(tr("阅读模式：双页"));
        break;
    case ReadingMode::singlePage:
        _layout->setText(QStringLiteral("description"));
        _layout->setToolTip(tr("阅读模式：单页"));
        break;
    }
    // Shows the colour in use, not the one a click brings. A new colour needs a case here and a
    // place in nextColour().
    switch (AppSettings::instance().pageColor()) {
    case PageColor::normal:
        _pageColor->setText(QStringLiteral("light_mode"));
        _pageColor->setToolTip(tr("页面颜色：正常"));
        break;
    case PageColor::night:
        _pageColor->setText(QStringLiteral("dark_mode"));
        _pageColor->setToolTip(tr("页面颜色：夜间"));
        break;
    case PageColor::sepia:
        _pageColor->setText(QStringLiteral("visibility"));
        _pageColor->setToolTip(tr("页面颜色：护眼"));
        break;
    }
}

}  // namespace pagora

#include "moc_left_folded_sidebar.cpp"
