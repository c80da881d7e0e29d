#include "ui/common/full_screen.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace pagora {

namespace {

class FullScreenChrome : public QObject {
public:
    explicit FullScreenChrome(QWidget* chrome) : QObject(chrome), _chrome(chrome) {
        chrome->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _chrome) {
            // The chrome may be built before it is placed in its window.
            if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) follow();
        } else if (watched == _window && event->type() == QEvent::WindowStateChange) {
            apply();
        }
        return false;
    }

private:
    void follow() {
        QWidget* window = _chrome->window();
        if (window == _window) return;
        if (_window) _window->removeEventFilter(this);
        _window = window;
        if (window != _chrome) window->installEventFilter(this);
        apply();
    }

    void apply() {
        const bool full = _window && _window != _chrome && _window->isFullScreen();
        if (full && !_chrome->isHidden()) {
            _chrome->hide();
            _hidden = true;
        } else if (!full && _hidden) {
            _hidden = false;
            _chrome->show();
        }
    }

    QWidget* _chrome;
    QPointer<QWidget> _window;
    bool _hidden = false;  // hidden here, not by anything else
};

}  // namespace

void hideInFullScreen(QWidget* chrome) { new FullScreenChrome(chrome); }

}  // namespace pagora
