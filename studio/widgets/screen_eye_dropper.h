#pragma once
// Picks a colour from anywhere on the screen. A small frameless,
// translucent window follows the pointer; every 30 ms it samples a 20 x 20
// patch of the screen near the pointer, shows it magnified six times with
// a chip of the sampled colour, and reports the colour through
// `colorUpdated`. A click, Return or Enter picks (`colorPicked`); Escape
// cancels (`pickCancelled`). It grabs mouse and keyboard while it runs,
// releases both on every way out, and is deleted when it closes.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace krel {

// Where the dropper's pixels come from. The default reads the screens
// through Qt; tests install their own, since an offscreen platform's
// grabs are empty.
class ScreenSampler
{
public:
    virtual ~ScreenSampler();
    // The available geometry of the screen that contains `pos`; false when
    // no screen does.
    virtual bool availableGeometry(const QPoint& pos, QRect* area) const;
    // A grab of the whole screen containing `pos`, cut to `patch`.
    virtual QPixmap grab(const QPoint& pos, const QRect& patch) const;
};

class ScreenEyeDropper : public QWidget
{
    Q_OBJECT
public:
    explicit ScreenEyeDropper(QWidget* parent = nullptr);
    ~ScreenEyeDropper() override;

    QSize sizeHint() const override;

    // The pick: both grabs released, a fresh sample, `colorPicked`, close.
    void grabColorAndClose();
    // Stored and repainted; the dropper does not draw it.
    void setText(const QString& text);

    // The last live sample and its patch (null before the first tick).
    Color color() const { return m_color; }
    const QPixmap& patch() const { return m_patch; }

    // Replaces where samples come from; null restores the screens. The
    // caller keeps ownership.
    static void installSampler(const ScreenSampler* sampler);

public slots:
    void timerFired();

signals:
    void colorUpdated(krel::Color color);
    void colorPicked(krel::Color color);
    void pickCancelled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One 20 x 20 sample near the pointer. False when no screen is under
    // the pointer or the grab came back empty; nothing is written then.
    bool sample(QPixmap* patch, Color* color) const;
    void releaseGrabs();

    QTimer m_timer;
    QPixmap m_patch;
    Color m_color;
    QString m_text;
};

} // namespace krel
