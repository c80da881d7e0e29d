/*
 * Keys outline entries by title and indent and flips their expansion; an unknown key counts as
 * collapsed, so its first toggle expands it.
 */
#include "ui/viewer/vm/outline.h"

namespace pagora {

QString OutlineViewModel::nodeKey(const QString& title, qreal indent) {
    return title + QLatin1Char('_') + QString::number(indent, 'f', 1);
}

void OutlineViewModel::toggleOutlineNode(const QString& key) {
    _expanded.insert(key, !isExpanded(key));
    emit changed();
}

}  // namespace pagora

#include "moc_outline.cpp"
