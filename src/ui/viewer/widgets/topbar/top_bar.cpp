/*
 * Builds the reader's top bar, whose buttons call the reader, marker or drawing model, open a
 * menu, or emit a signal for tools, export and print. State comes back one way: a model's
 * `changed` signal runs `refresh`, which colours the buttons from the models and not from what was
 * pressed. `refresh` finds buttons by object name, so the names given in the constructor must
 * match those it asks for. Settings panels come from functions kept in `_menuContent`, so that
 * `redrawMenu` can build an open one afresh.
 */
#include "ui/viewer/widgets/topbar/top_bar.h"

#include "theme/app_theme.h"
#include "ui/common/icon.h"
#include "ui/common/look.h"
#include "ui/common/rounded_menu.h"
#include "ui/overlay_canvas/vm/drawing_vm.h"
#include "ui/overlay_marker/painters/marker_painter.h"
#include "ui/overlay_marker/vm/marker_vm.h"
#include "ui/viewer/vm/reader_vm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace pagora {

namespace {

const QColor blue = QColor::fromRgba(0xFF2196F3);
const QColor grey = QColor::fromRgba(0xFF9E9E9E);

// Works on its own copy; the caller's colour keeps its opacity.
QColor alpha(QColor colour, qreal opacity) {
    colour.setAlphaF(opacity);
    return colour;
}

// A function, not a constant like the two above, because the theme can change while the program
// runs.
QColor ink() { return alpha(themeColor("onSurface"), 0.87); }
QColor idleBox() { return alpha(grey, 0.05); }

// The result is both the button's object name and the key by which `refresh` finds it, so it must
// stay the same on both sides.
QString markupName(MarkerType type) {
    switch (type) {
    case MarkerType::highlight: return QStringLiteral("highlight");
    case MarkerType::underline: return QStringLiteral("underline");
    case MarkerType::strikethrough: return QStringLiteral("strikethrough");
    }
    return {};
}

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }
// Rounded rather than cut off, since 0.29 * 100 is slightly below 29 in floating point. The
// percent sign belongs to the caller's text.
QString percent(double v) { return QString::number(qRound(v * 100)); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The colour is read once. A caption follows a new theme because its panel is rebuilt by
    // `redrawMenu`, not by itself.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(themeColor("onSurfaceVariant").name()));
    return label;
}

// A panel of the settings menus: a column of `width`.
QWidget* panel(int width, QVBoxLayout** column) {
    // Has no parent on purpose: `setDefaultWidget` hands the panel to the menu's action, which
    // owns and deletes it. With margins of 12 on both sides, a panel of 200 leaves 176 for its
    // content, and one of 280 leaves 256; the colour pickers are given these widths.
    auto* widget = new QWidget();
    widget->setFixedWidth(width);
    widget->setObjectName(QStringLiteral("menuPanel"));
    *column = new QVBoxLayout(widget);
    (*column)->setContentsMargins(12, 10, 12, 10);
    (*column)->setSpacing(8);
    return widget;
}

// A small choice button: a rounded box with a thin border.
QToolButton* choice(const QString& text, bool current, const QColor& accent, const QColor& textColour, int width,
                    QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(width, 32);
    // The fill is written with `HexArgb` because plain `name()` drops the alpha, and the tint of
    // 0.1 would become a solid colour.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; background: %2; color: %3; }")
                              .arg(current ? accent.name() : QStringLiteral("rgba(158, 158, 158, 77)"),
                                   current ? alpha(accent, 0.1).name(QColor::HexArgb) : QStringLiteral("transparent"),
                                   textColour.name()));
    return button;
}

}  // namespace

// The models may be null: handlers test them at each press, and only those given are connected.
// The buttons must all exist before the first `refresh`, which uses what `button` returns without
// a check, so the connections and `followLook` come last.
TopBar::TopBar(ReaderViewModel* reader, MarkerViewModel* markers, DrawingViewModel* drawing, QWidget* parent)
    : QWidget(parent), _reader(reader), _markers(markers), _drawing(drawing) {
    setObjectName(QStringLiteral("topBar"));
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The one pixel at the bottom keeps the buttons off the line that `paintEvent` draws there.
    row->setContentsMargins(12, 0, 12, 1);
    row->setSpacing(4);
    // `tip`: a text marked for translation, shown in the interface's language.
    auto add = [this, row](const QString& name, const QString& glyph, const char* tip, std::function<void(BarButton*)> press) {
        auto* button = new BarButton(glyph, tr(tip), this);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, [button, press] { press(button); });
        // Keeps the untranslated `tip` and translates it at each change of look. Only the pointer
        // is captured, so `tip` has to be a string literal.
        followLook(button, [button, tip] { button->setToolTip(tr(tip)); });
        row->addWidget(button);
        return button;
    };

    // Reading modes. Double pages on; pressed again, the mode the book had before (a column, or
    // one page at a time), as the strip's mode button shows.
    add(QStringLiteral("splitView"), QStringLiteral("vertical_split"), QT_TR_NOOP("分屏"), [this](BarButton*) {
        if (_reader) _reader->toggleSplitViewMode();
    });
    add(QStringLiteral("doublePage"), QStringLiteral("auto_stories"), QT_TR_NOOP("双页"), [this](BarButton*) {
        if (_reader) _reader->setDoublePageMode(!_reader->isDoublePageMode());
    });
    row->addStretch(1);

    // Annotation tools.
    add(QStringLiteral("hand"), QStringLiteral("pan_tool"), QT_TR_NOOP("阅读"), [this](BarButton*) {
        // `on` is worked out before `setEraserMode`, so whatever that call does to the hand mode
        // cannot turn the toggle round; `setHandMode` comes last and has the final say.
        if (!_drawing) return;
        // On: the hand moves the pages; off again: a drag on text selects it.
        const bool on = !_drawing->isHandMode();
        _drawing->setEraserMode();
        _drawing->setHandMode(on);
    });
    // The type's number indexes `tips`, so the enum has to count highlight, underline and
    // strikethrough as 0, 1 and 2. `refresh` relies on the same order for its colours.
    for (const MarkerType type : {MarkerType::highlight, MarkerType::underline, MarkerType::strikethrough}) {
        const char* const tips[] = {QT_TR_NOOP("高亮"), QT_TR_NOOP("下划线"), QT_TR_NOOP("删除线")};
        add(markupName(type), markupIcon(type), tips[static_cast<int>(type)], [this, type](BarButton* button) {
            // A press opens the settings at once; there is no tool to select first. The menu
            // starts 60 pixels below the button's top, whereas those of the drawing tools start
            // right at its lower edge.
            _showMenu(button, [this, type] { return markupPanel(type); }, 60);
        });
    }
    const std::pair<ToolType, const char*> tools[] = {{ToolType::pen, QT_TR_NOOP("笔")},
                                                      {ToolType::marker, QT_TR_NOOP("马克笔")},
                                                      {ToolType::shape, QT_TR_NOOP("形状")},
                                                      {ToolType::text, QT_TR_NOOP("文本")}};
    for (const auto& [tool, tip] : tools) {
        // The glyph is empty at first and filled in by `refresh`, since the icon comes from the
        // drawing model. `tool = tool` makes a copy, as a lambda before C++20 cannot capture a
        // structured binding by name.
        add(toolTypeName(tool), QString(), tip, [this, tool = tool](BarButton* button) {
            if (!_drawing) return;
            // The first press selects the tool, the next one opens its settings. If drawing mode
            // has been left meanwhile, a press selects the tool again instead of opening the menu.
            if (_drawing->isDrawingMode() && _drawing->currentTool() == tool) {
                _showMenu(button, [this, tool] { return toolPanel(tool); }, button->height());
            } else {
                _drawing->switchTool(tool);
            }
        });
    }
    add(QStringLiteral("eraser"), QStringLiteral("auto_fix_normal"), QT_TR_NOOP("橡皮擦"), [this](BarButton* button) {
        if (!_drawing) return;
        // Unlike the tools above, this asks only for the current tool and not for drawing mode;
        // `refresh` marks the eraser by the same test.
        if (_drawing->currentTool() == ToolType::eraser) _showMenu(button, [this] { return eraserPanel(); }, button->height());
        else _drawing->switchTool(ToolType::eraser);
    });
    add(QStringLiteral("lasso"), QStringLiteral("highlight_alt"), QT_TR_NOOP("套索"), [this](BarButton*) {
        if (!_drawing) return;
        _drawing->switchTool(ToolType::lasso);
        // `refresh` shows the lasso as selected only in drawing mode, so the mode is switched on
        // explicitly along with the tool.
        _drawing->setDrawingMode(true);
    });
    add(QStringLiteral("undo"), QStringLiteral("undo"), QT_TR_NOOP("撤销"), [this](BarButton*) {
        if (_markers) _markers->undo();
    });
    add(QStringLiteral("redo"), QStringLiteral("redo"), QT_TR_NOOP("重做"), [this](BarButton*) {
        if (_markers) _markers->redo();
    });
    row->addSpacing(8);
    add(QStringLiteral("tools"), QStringLiteral("construction"), QT_TR_NOOP("工具"), [this](BarButton* button) {
        // Made anew at each press and deleted on closing, so its texts are in the language of the
        // moment and nothing has to keep them up to date.
        QMenu* menu = roundedMenu(this);
        menu->setObjectName(QStringLiteral("toolsMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& entry : TopBar::tools()) {
            const QString id = entry.first;
            QAction* action = menu->addAction(tr(entry.second));
            action->setObjectName(id);
            // The bar does not open the tool itself; it passes on the entry's id, which is also
            // the action's object name.
            connect(action, &QAction::triggered, this, [this, id] { emit toolRequested(id); });
        }
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    add(QStringLiteral("exportAnnotated"), QStringLiteral("picture_as_pdf"), QT_TR_NOOP("导出带注释的 PDF"),
        [this](BarButton*) { emit exportRequested(); });
    add(QStringLiteral("print"), QStringLiteral("print"), QT_TR_NOOP("打印"), [this](BarButton*) { emit printRequested(); });

    // Whichever model changes, the whole bar is refreshed. That is cheap, as a button repaints
    // only when its look or glyph differs.
    if (reader) connect(reader, &ReaderViewModel::changed, this, &TopBar::refresh);
    if (markers) connect(markers, &MarkerViewModel::changed, this, &TopBar::refresh);
    if (drawing) connect(drawing, &DrawingViewModel::changed, this, &TopBar::refresh);
    // Icon colours that come from the theme, and an open menu's panel, follow it.
    followLook(this, [this] {
        refresh();
        // A panel takes its colours and texts when it is built, so an open one has to be built
        // again.
        if (_menu) redrawMenu();
    });
}

// Pairs of an id, which is sent with `toolRequested` and must not be translated, and a text only
// marked for translation, which is translated when the menu opens.
const QList<std::pair<QString, const char*>>& TopBar::tools() {
    static const QList<std::pair<QString, const char*>> all{
        {QStringLiteral("merge"), QT_TR_NOOP("PDF 合并")},       {QStringLiteral("split"), QT_TR_NOOP("PDF 分割")},
        {QStringLiteral("pages"), QT_TR_NOOP("页面编辑")},       {QStringLiteral("compress"), QT_TR_NOOP("PDF 压缩")},
        {QStringLiteral("encrypt"), QT_TR_NOOP("PDF 加密")},     {QStringLiteral("decrypt"), QT_TR_NOOP("PDF 解密")},
        {QStringLiteral("watermark"), QT_TR_NOOP("PDF 水印")},   {QStringLiteral("convert"), QT_TR_NOOP("PDF 转换")},
        {QStringLiteral("ocr"), QT_TR_NOOP("PDF OCR")}};
    return all;
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor("surfaceContainerLowest"));
    painter.fillRect(QRect(0, height() - 1, width(), 1), themeColor("outlineVariant"));
}

// Can be called at any time and gives the same result for the same state. A missing model leaves
// its buttons as they were created.
void TopBar::refresh() {
    const QColor black = ink();
    // No box is passed, so these three are drawn as a bare icon.
    button(QStringLiteral("exportAnnotated"))->setLook(black);
    button(QStringLiteral("print"))->setLook(black);
    button(QStringLiteral("tools"))->setLook(black);
    if (_reader) {
        const bool split = _reader->isSplitViewMode();
        const bool twoUp = _reader->isDoublePageMode();
        button(QStringLiteral("splitView"))->setLook(split ? blue : black, split ? alpha(blue, 0.1) : idleBox());
        button(QStringLiteral("doublePage"))->setLook(twoUp ? blue : black, twoUp ? alpha(blue, 0.1) : idleBox());
    }
    if (_markers) {
        const quint32 colours[] = {_markers->highlightSettings().color, _markers->underlineSettings().color,
                                   _markers->strikethroughSettings().color};
        for (const MarkerType type : {MarkerType::highlight, MarkerType::underline, MarkerType::strikethrough}) {
            const QColor colour = QColor::fromRgba(colours[static_cast<int>(type)]);
            button(markupName(type))->setLook(colour, alpha(colour, 0.1));
        }
        // Only the colour tells whether there is something to undo or redo; the buttons stay
        // enabled and pass the press on either way.
        button(QStringLiteral("undo"))->setLook(QColor::fromRgba(_markers->canUndo() ? 0xFF007AFF : 0xFF8E8E93));
        button(QStringLiteral("redo"))->setLook(QColor::fromRgba(_markers->canRedo() ? 0xFF007AFF : 0xFF8E8E93));
    }
    if (_drawing) {
        button(QStringLiteral("hand"))->setLook(_drawing->isHandMode() ? blue : black);
        for (const ToolType tool : {ToolType::pen, ToolType::marker, ToolType::shape, ToolType::text}) {
            BarButton* b = button(toolTypeName(tool));
            // Asked for each time because the model decides the icon; only the text tool has a
            // fixed one.
            b->setGlyph(tool == ToolType::text ? QStringLiteral("text_fields") : _drawing->getIcon(tool));
            const bool selected = _drawing->isDrawingMode() && _drawing->currentTool() == tool;
            QColor colour = Qt::black;
            if (tool == ToolType::pen) colour = QColor::fromRgba(_drawing->penColor());
            else if (tool == ToolType::marker) colour = QColor::fromRgba(_drawing->markerColor());
            else if (tool == ToolType::shape) colour = QColor::fromRgba(_drawing->shapeColor());
            else if (tool == ToolType::text) colour = QColor::fromRgba(_drawing->textColor());
            // A tool's colour may be translucent, which would make its icon faint. The box gets
            // its own opacity of 0.1 in the next line.
            colour.setAlpha(255);
            b->setLook(selected ? colour : grey, selected ? alpha(colour, 0.1) : alpha(grey, 0.1));
        }
        const bool erasing = _drawing->currentTool() == ToolType::eraser;
        button(QStringLiteral("eraser"))->setLook(erasing ? blue : grey, erasing ? alpha(blue, 0.1) : idleBox());
        const bool lasso = _drawing->isDrawingMode() && _drawing->currentTool() == ToolType::lasso;
        button(QStringLiteral("lasso"))->setLook(lasso ? blue : grey, lasso ? alpha(blue, 0.1) : idleBox());
    }
}

// Shows what `content` builds in a popup placed `drop` pixels below the top of `button`. At most
// one such menu is open: the previous one is closed first. `popup` does not wait, so the call
// returns while the menu is still showing.
void TopBar::_showMenu(QWidget* button, std::function<QWidget*()> content, int drop) {
    if (_menu) _menu->close();
    QMenu* menu = roundedMenu(this);
    menu->setObjectName(QStringLiteral("toolMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(false);
    auto* entry = new QWidgetAction(menu);
    // Builds the first panel, and has to run before `content` is moved into `_menuContent` below.
    entry->setDefaultWidget(content());
    menu->addAction(entry);
    _menu = menu;
    _menuContent = std::move(content);
    menu->popup(button->mapToGlobal(QPoint(0, drop)));
}

// Swaps the panel of the open menu for a new one from the same function, so that the marked
// choice, colours and texts match the models again. The menu itself stays open and in place.
void TopBar::redrawMenu() {
    // After the click that asked for it has been handled: the clicked button is in the old panel.
    QTimer::singleShot(0, this, [this] {
        // The menu may have closed between the request and this moment.
        if (!_menu || !_menuContent) return;
        auto* entry = qobject_cast<QWidgetAction*>(_menu->actions().value(0));
        if (!entry) return;
        auto* fresh = new QWidgetAction(_menu);
        fresh->setDefaultWidget(_menuContent());
        // The new entry goes in before the old one is taken out, so the menu is not empty in
        // between. The old panel belongs to the old action and goes with it.
        _menu->insertAction(entry, fresh);
        _menu->removeAction(entry);
        entry->deleteLater();
        // The new panel may need another size, for instance after a change of language.
        _menu->adjustSize();
    });
}

// Builds the settings of one markup type from the model's present values. Width and colour write
// straight to the model without asking for a redraw, so a slider is not replaced in the middle of
// a drag; a style does ask, because its mark has to move to another button. Without a marker model
// the panel is empty.
QWidget* TopBar::markupPanel(MarkerType type) {
    QVBoxLayout* column = nullptr;
    QWidget* widget = panel(200, &column);
    if (!_markers) return widget;
    // A highlight has no line, so it gets no width slider.
    if (type != MarkerType::highlight)
        column->addWidget(strokeWidthSlider(_markers->getMarkupWidth(type), [this, type](double v) {
            if (_markers) _markers->setMarkupWidth(type, v);
        }, widget));
    if (type == MarkerType::underline) {
        auto* styles = new QHBoxLayout();
        styles->setSpacing(6);
        const QColor colour = QColor::fromRgba(_markers->underlineSettings().color);
        const std::tuple<UnderlineStyle, QString, const char*> all[] = {
            {UnderlineStyle::solid, QStringLiteral("——"), QT_TR_NOOP("Solid")},
            {UnderlineStyle::dashed, QStringLiteral("----"), QT_TR_NOOP("Dashed")},
            {UnderlineStyle::dotted, QStringLiteral("....."), QT_TR_NOOP("Dotted")},
            {UnderlineStyle::wavy, QStringLiteral("~~~~"), QT_TR_NOOP("Wavy")},
        };
        for (const auto& [style, glyph, tip] : all) {
            const bool current = _markers->underlineSettings().style == style;
            QToolButton* b = choice(glyph, current, colour, current ? colour : grey, 38, widget);
            b->setToolTip(tr(tip));
            // Uses the untranslated word, so the name, such as "underlineStyleSolid", is the same
            // in each language.
            b->setObjectName(QStringLiteral("underlineStyle") + QLatin1String(tip));
            connect(b, &QToolButton::clicked, this, [this, style = style] {
                if (_markers) _markers->setUnderlineStyle(style);
                redrawMenu();
            });
            styles->addWidget(b);
        }
        column->addLayout(styles);
    }
    // 176 is the panel's 200 less its margins, which gives two rows of five circles.
    column->addWidget(new ColorPicker([this, type](quint32 c) {
        if (_markers) _markers->setMarkupColor(type, c);
    }, 176, widget));
    return widget;
}

// Builds the settings of one drawing tool, starting from the model's present values. Each case
// makes its own panel, since the shape tool needs a wider one, and `column` is valid only after
// `panel` has set it.
QWidget* TopBar::toolPanel(ToolType tool) {
    QVBoxLayout* column = nullptr;
    if (!_drawing) return panel(200, &column);
    DrawingViewModel* d = _drawing;
    switch (tool) {
    case ToolType::pen: {
        QWidget* widget = panel(200, &column);
        // Nine divisions from 0.5 to 5 make steps of 0.5, so one decimal in the label is exact on
        // each step.
        column->addWidget(new StepSlider(0.5, 5, 9, d->penWidth(), [](double v) { return tr("笔画粗细: ") + oneDecimal(v); },
                                         [d](double v) { d->setPenWidth(v); }, widget));
        column->addWidget(new ColorPicker([d](quint32 c) { d->setPenColor(c); }, 176, widget));
        return widget;
    }
    case ToolType::marker: {
        QWidget* widget = panel(200, &column);
        // In page points: at its widest it covers a few lines of body text; half-point steps.
        column->addWidget(new StepSlider(1, 36, 70, d->markerWidth(), [](double v) { return tr("马克笔粗细: ") + oneDecimal(v); },
                                         [d](double v) { d->setMarkerWidth(v); }, widget));
        // The model holds a fraction from 0.1 to 0.5, moved in steps of 0.1; only the label speaks
        // of percent, so 0.3 reads as 30.
        column->addWidget(new StepSlider(0.1, 0.5, 4, d->markerOpacity(), [](double v) { return tr("透明度: %1%").arg(percent(v)); },
                                         [d](double v) { d->setMarkerOpacity(v); }, widget));
        column->addWidget(new ColorPicker([d](quint32 c) { d->setMarkerColor(c); }, 176, widget));
        return widget;
    }
    case ToolType::shape: {
        // Six buttons of 36 with five gaps of 6 take 246 of the 256 pixels inside this panel.
        QWidget* widget = panel(280, &column);
        auto* shapes = new QHBoxLayout();
        shapes->setSpacing(6);
        for (const ShapeType shape : {ShapeType::rectangle, ShapeType::circle, ShapeType::line, ShapeType::arrow,
                                      ShapeType::triangle, ShapeType::star}) {
            const bool current = d->shapeType() == shape;
            // The chosen shape previews both colours: the fill colour gives the button its border
            // and tint, the outline colour its icon.
            QToolButton* b = choice(QString(), current, QColor::fromRgba(d->shapeFillColor()), grey, 36, widget);
            b->setObjectName(QStringLiteral("shape_") + shapeTypeName(shape));
            b->setIcon(glyphIcon(shapeIcon(shape), current ? QColor::fromRgba(d->shapeColor()) : grey, 20, b->devicePixelRatioF()));
            b->setIconSize(QSize(20, 20));
            connect(b, &QToolButton::clicked, this, [this, d, shape] {
                d->setShapeType(shape);
                redrawMenu();
            });
            shapes->addWidget(b);
        }
        column->addLayout(shapes);
        column->addWidget(new StepSlider(0.5, 10, 19, d->shapeWidth(), [](double v) { return tr("边框粗细: ") + oneDecimal(v); },
                                         [d](double v) { d->setShapeWidth(v); }, widget));
        // Starts at 0, which leaves the shape without a visible fill; ten divisions make steps of
        // 10 percent.
        column->addWidget(new StepSlider(0, 1, 10, d->shapeFillOpacity(), [](double v) { return tr("填充透明度: %1%").arg(percent(v)); },
                                         [d](double v) { d->setShapeFillOpacity(v); }, widget));
        column->addWidget(caption(tr("边框颜色:"), widget));
        column->addWidget(new ColorPicker([d](quint32 c) { d->setShapeColor(c); }, 256, widget));
        column->addWidget(caption(tr("填充颜色:"), widget));
        column->addWidget(new ColorPicker([d](quint32 c) { d->setShapeFillColor(c); }, 256, widget));
        return widget;
    }
    case ToolType::text: {
        // For boxes typed from now on; a box keeps the size and colour it was typed in.
        QWidget* widget = panel(200, &column);
        // Steps of 2 from 8 to 48, so the label can do without decimals.
        column->addWidget(new StepSlider(8, 48, 20, d->textSize(), [](double v) { return tr("字号: %1").arg(qRound(v)); },
                                         [d](double v) { d->setTextSize(v); }, widget));
        column->addWidget(new ColorPicker([d](quint32 c) { d->setTextColor(c); }, 176, widget));
        return widget;
    }
    // Reached for the eraser and the lasso: the first has `eraserPanel`, the second no settings.
    // An empty panel is returned rather than null, so the menu has something to hold.
    default: return panel(200, &column);
    }
}

// Kept apart from `toolPanel` because the eraser has a mode to choose besides its size. As there,
// a missing drawing model gives an empty panel.
QWidget* TopBar::eraserPanel() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = panel(200, &column);
    DrawingViewModel* d = _drawing;
    if (!d) return widget;
    // Nine divisions from 4 to 40 make steps of 4.
    column->addWidget(new StepSlider(4, 40, 9, d->eraserSize(), [](double v) { return tr("橡皮大小: ") + oneDecimal(v); },
                                     [d](double v) { d->setEraserSize(v); }, widget));
    // Whole strokes, or only the part of a line under the eraser.
    auto* modes = new QHBoxLayout();
    modes->setSpacing(6);
    for (const auto& [mode, name, label] : {std::tuple{EraserMode::wholeStroke, QStringLiteral("eraseWhole"), QT_TR_NOOP("整笔擦除")},
                                           std::tuple{EraserMode::partial, QStringLiteral("erasePart"), QT_TR_NOOP("局部擦除")}}) {
        const bool current = d->eraserMode() == mode;
        // Two buttons of 84 and a gap of 6 take 174 of the 176 pixels available, so a longer label
        // needs a wider panel.
        QToolButton* b = choice(tr(label), current, blue, current ? blue : grey, 84, widget);
        b->setObjectName(name);
        // The redraw moves the mark to the mode just chosen; it runs after this click has been
        // handled, so the button is not deleted under its own signal.
        connect(b, &QToolButton::clicked, this, [this, d, mode = mode] {
            d->setEraserMode(mode);
            redrawMenu();
        });
        modes->addWidget(b);
    }
    column->addLayout(modes);
    return widget;
}

}  // namespace pagora

#include "moc_top_bar.cpp"
