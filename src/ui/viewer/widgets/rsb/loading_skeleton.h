#pragma once

#include <QLinearGradient>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace pagora {

// A host of shimmering placeholders: one band of light slides across all of them together,
// once a second, for as long as the host exists.
class Shimmer : public QWidget {
    Q_OBJECT
public:
    explicit Shimmer(QWidget* parent = nullptr);

    bool isSized() const { return width() > 0 && height() > 0; }
    // Where `descendant` lies inside the host.
    QPoint getDescendantOffset(const QWidget* descendant) const;
    // The band at the current animation value, in the host's coordinates.
    QLinearGradient gradient() const;
    qreal slidePercent() const { return _shimmerController.currentValue().toReal(); }

signals:
    void tick();

private:
    QVariantAnimation _shimmerController;
};

// A placeholder that paints itself through its host's band (only where it has paint).
class ShimmerLoading : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerLoading(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The placeholder's own shapes, before the band is laid over them.
    virtual void paintShape(QPainter& painter) = 0;

private:
    void attach();
    QPointer<Shimmer> _host;
    QMetaObject::Connection _ticks;
};

// What a result card shows while its service translates: two rounded bars under the band.
class LoadingSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit LoadingSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {120, 24}; }

protected:
    void paintShape(QPainter& painter) override;
};

// A small turning ring for work that has no known length.
class BusyRing : public QWidget {
    Q_OBJECT
public:
    explicit BusyRing(int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation _turn;
};

}  // namespace pagora
