#pragma once

#include <QObject>

namespace pagora {

// The side panels' codes; the numbers are the ones the reader has always used (none: nothing chosen yet).
namespace LeftPanel {
enum Code : int { none = -1, outline = 0, bookmarks = 2, thumbnails = 3, search = 4, annotations = 5 };
}
namespace RightPanel {
enum Code : int { none = -1, translation = 0, aiChat = 1 };
}

// Which side panels of a reader tab are chosen and open.
class SideViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    LeftPanel::Code leftPanel() const { return _leftPanel; }
    RightPanel::Code rightPanel() const { return _rightPanel; }
    bool isLeftOpen() const { return _isLeftOpen; }
    bool isRightOpen() const { return _isRightOpen; }

    // Any left panel, not only the outline: the same code again closes (or reopens) its panel;
    // another code switches to it, open.
    void toggleOutline(LeftPanel::Code code);
    // The right side's toggleOutline.
    void toggleROutline(RightPanel::Code code);

signals:
    void changed();

private:
    LeftPanel::Code _leftPanel = LeftPanel::none;
    RightPanel::Code _rightPanel = RightPanel::none;
    bool _isLeftOpen = false;
    bool _isRightOpen = false;
};

}  // namespace pagora
