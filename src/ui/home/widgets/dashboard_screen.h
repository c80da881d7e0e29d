#pragma once

#include <QWidget>

class QListWidget;

namespace pagora {

// The home tab: the bookshelf. Asks the shelf to load after its first frame.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QListWidget* _shelf;
    bool _loadRequested = false;
};

}  // namespace pagora
