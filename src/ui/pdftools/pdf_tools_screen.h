#pragma once

#include <QPropertyAnimation>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QHBoxLayout;

namespace pagora {

// One tool of the catalog. Its texts are the Chinese source texts, shown translated.
struct ToolItem {
    QString title;
    QString description;
    QString icon;  // Material glyph
    QString feature;
    std::function<void()> onTap;  // empty: the tool is not offered yet
    QString category;             // the category tab that shows it ("转换工具")
};

// A tool's card: icon tile and title, description, feature line; it lights up under the pointer.
class ToolCard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal hover READ hover WRITE setHover)
public:
    ToolCard(ToolItem item, QWidget* parent = nullptr);
    const ToolItem& item() const { return _item; }
    bool isHovered() const { return _isHovered; }
    qreal hover() const { return _hover; }
    void setHover(qreal value);
    QSize sizeHint() const override { return {240, 160}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return qRound(width / 1.5); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTexts();

    ToolItem _item;
    bool _isHovered = false;
    qreal _hover = 0;  // 0 idle … 1 hovered, animated
    QPropertyAnimation _animation;
    QLabel* _title;
    QLabel* _description;
};

// Opens the tool named `tool` ("merge", "split", "pages", "compress", "encrypt", "decrypt",
// "watermark") in its tab, or selects the tab it has, starting with the file at `path`.
void openToolWithFile(const QString& tool, const QString& path);

// The PDF tools: a header, category tabs, and four sections of three cards.
class PDFToolsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFToolsScreen(QWidget* parent = nullptr);

    const QString& selectedCategory() const { return _selectedCategory; }
    void selectCategory(const QString& category);
    QList<ToolCard*> cards() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildHeader();
    QWidget* _buildCategoryTabs();
    QWidget* _buildToolSection(const QString& title, const QList<ToolItem>& items);
    void showTabs();

    // Source texts: they are the categories' identities as well.
    const QStringList _categories{QT_TR_NOOP("所有工具"), QT_TR_NOOP("转换工具"), QT_TR_NOOP("编辑工具"), QT_TR_NOOP("安全工具")};
    QString _selectedCategory = _categories.first();
    QList<QLabel*> _tabs;
    struct Section {
        QWidget* widget;
        QGridLayout* grid;
        QList<ToolCard*> cards;
    };
    QList<Section> _sections;
};

}  // namespace pagora
