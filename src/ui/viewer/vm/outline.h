#pragma once

#include "platform/pdf/pdf_types.h"

#include <QHash>
#include <QObject>

namespace pagora {

// The open book's outline and which of its entries are expanded. Entries with the same title at
// the same depth share their expansion.
class OutlineViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<pdf::OutlineNode>& outline() const { return _outline; }
    // Stores the outline without telling anyone: a panel shows it when it is next built.
    void setOutline(QList<pdf::OutlineNode> nodes) { _outline = std::move(nodes); }

    // "{title}_{indent}", the indent (20 per level) with one decimal: "Introduction_20.0".
    static QString nodeKey(const QString& title, qreal indent);
    bool isExpanded(const QString& key) const { return _expanded.value(key, false); }
    void toggleOutlineNode(const QString& key);

signals:
    void changed();

private:
    QList<pdf::OutlineNode> _outline;
    QHash<QString, bool> _expanded;
};

}  // namespace pagora
