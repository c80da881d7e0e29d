#include "ui/pdftools/pdf_tool_forms.h"

#include "theme/app_theme.h"
#include "ui/common/form_widgets.h"
#include "ui/common/icon.h"
#include "ui/common/new_tabbed_view_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>

namespace pagora {

QWidget* toolTitleRow(const QString& glyph, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new QLabel(glyph, row);
    icon->setFont(iconFont(28));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("primary").name()));
    auto* text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("screenTitle"));
    text->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 500; color: %1;").arg(themeColor("primary").name()));
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    return row;
}

QHBoxLayout* formHalves(QWidget* screen, const QString& glyph, const QString& title) {
    screen->setAutoFillBackground(true);
    QPalette fill = screen->palette();
    fill.setColor(QPalette::Window, themeColor("surfaceContainerLow"));
    screen->setPalette(fill);
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(32, 24, 32, 32);
    column->setSpacing(20);
    column->addWidget(toolTitleRow(glyph, title, screen));
    QFrame* panel = formPanel(screen);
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
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(20, contentsRect().width() - 20))); }
    QString _full;
};

}  // namespace

QLabel* valueBox(const QString& objectName, QWidget* parent) {
    auto* box = new ElidedLabel(parent);
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setMinimumHeight(36);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return box;
}

void showValue(QLabel* box, const QString& value, const QString& placeholder) {
    const bool empty = value.isEmpty();
    box->setProperty("value", value);
    static_cast<ElidedLabel*>(box)->setFullText(empty ? placeholder : value);
    box->setToolTip(value);
    box->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 0 10px; color: %2; }")
                           .arg(themeColor("outlineVariant").name(),
                                empty ? QStringLiteral("#8A8A8A") : themeColor("onSurface").name()));
}

void closeOwnTab(QWidget* screen) {
    NewTabbedViewController& tabs = NewTabbedViewController::_instance();
    const QList<TabEntry>& entries = tabs.controller().tabs();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].screen == screen) {
            tabs.closeTab(i);
            return;
        }
}

void addOutputFields(QVBoxLayout* column, QLineEdit* outputName, QLabel* locationBox, std::function<void()> browse,
                     QWidget* parent) {
    column->addWidget(new QLabel(QStringLiteral("输出文件名"), parent));
    outputName->setObjectName(QStringLiteral("outputName"));
    outputName->setPlaceholderText(QStringLiteral("请输入输出文件名"));
    column->addWidget(outputName);
    column->addWidget(new QLabel(QStringLiteral("保存位置"), parent));
    auto* row = new QHBoxLayout();
    row->addWidget(locationBox, 1);
    QPushButton* button = outlinedButton(QStringLiteral("浏览"), parent);
    button->setObjectName(QStringLiteral("browseLocation"));
    QObject::connect(button, &QPushButton::clicked, locationBox, std::move(browse));
    row->addWidget(button);
    column->addLayout(row);
}

void addFormFooter(QVBoxLayout* column, QWidget* screen, QPushButton* start, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("outlineVariant").name()));
    column->addWidget(rule);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    QPushButton* cancel = outlinedButton(QStringLiteral("取消"), parent);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, screen, [screen] { closeOwnTab(screen); });
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    column->addLayout(buttons);
}

}  // namespace pagora
