#pragma once
// Follows the mouse for one drag that began on a small widget, wherever the
// cursor goes: every movement is reported as a delta from the cursor
// position (never the event's own position), optionally in scene units of
// the active viewport. The drag ends at any button release or when Escape
// is released; the tracker then deletes itself. Its creator connects to
// the two signals and forgets it.
//
// Threading: GUI thread only (it filters the application's events).

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>

namespace krel {

class ViewportController;

class MouseTracker : public QObject
{
    Q_OBJECT
public:
    // The second flag is accepted and not used.
    MouseTracker(bool scaleWithViewport, bool infinite);
    ~MouseTracker() override;

    // A second call does nothing.
    void endTracking();
    // False: back to screen pixels, measured from the cursor as it is now.
    // True changes nothing.
    void scaleWithViewport(bool scale);
    bool supportsInfinite() const;

    // The GUI's active viewport, or null: asked of what the GUI floor, which
    // owns the viewport list, installs when the library loads.
    static ViewportController* activeViewport();
    using ActiveViewport = std::function<ViewportController*()>;
    static void installActiveViewport(ActiveViewport viewport);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // A tablet move less than this many milliseconds after the last one
    // taken is skipped. Tests set it to see the pacing without a clock.
    static qint64 tabletIntervalMs;

signals:
    void positionChanged(QPointF delta, Qt::KeyboardModifiers modifiers);
    void trackingEnded();

private:
    void processMove(QEvent* event, Qt::KeyboardModifiers modifiers);
    void processTabletMove(QEvent* event, Qt::KeyboardModifiers modifiers);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
