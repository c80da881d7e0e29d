#pragma once

#include <QObject>

namespace pagora {

// Which side panels of a reader tab are chosen and open. Left codes: 0 outline, 2 bookmarks,
// 3 thumbnails, 4 search; right codes: 0 translation, 1 AI chat.
class SideViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int leftPanel() const { return _leftPanel; }
    int rightPanel() const { return _rightPanel; }
    bool isLeftOpen() const { return _isLeftOpen; }
    bool isRightOpen() const { return _isRightOpen; }

    // The same code again closes (or reopens) its panel; another code switches to it, open.
    void toggleOutline(int code);
    void toggleROutline(int code);

signals:
    void changed();

private:
    int _leftPanel = -1;
    int _rightPanel = -1;
    bool _isLeftOpen = false;
    bool _isRightOpen = false;
};

}  // namespace pagora
