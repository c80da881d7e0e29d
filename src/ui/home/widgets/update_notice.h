#pragma once

#include <QFrame>
#include <QString>
#include <QUrl>

class QLabel;
class QPushButton;

namespace pagora {

// A quiet card in the lower right corner of the home screen: a newer release is out, with its
// page one click away. It stays until closed; it never takes the focus.
class UpdateNotice : public QFrame {
    Q_OBJECT
public:
    UpdateNotice(const QString& version, const QUrl& page, const QString& notes, QWidget* host);

    QUrl page() const { return _page; }

signals:
    // "查看": the release page is to be opened.
    void openPage(const QUrl& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QUrl _page;
    QLabel* _text;
    QPushButton* _open;
    QPushButton* _close;
};

}  // namespace pagora
