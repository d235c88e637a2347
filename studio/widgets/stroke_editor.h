#pragma once
// The panel that edits one stroke: thickness, line style, cap and joins,
// and behind its settings menu the miter limit and the sideways offset; in
// the dashed styles the dash offset and one row per dash. It keeps its own
// copy of the stroke and reports the whole stroke on every user edit,
// bracketed by `beginEditing` and `endEditing`; owners push outside
// changes back with `setStroke`, which emits nothing.
//
// Threading: GUI thread only.

#include "kernel/paint/stroke.h"

#include <QPointF>
#include <QWidget>

#include <memory>

namespace krel {

class StrokeEditor : public QWidget
{
    Q_OBJECT
public:
    StrokeEditor(const Stroke& stroke, QWidget* parent = nullptr);
    ~StrokeEditor() override;

    Stroke stroke() const;
    void enabledDashes(bool enabled);

public slots:
    void setStroke(krel::Stroke stroke);

    void thicknessChanged(double value);
    void miterLimitChanged(double value);
    void offsetChanged(double value);
    void capChanged(int value);
    void innerJoinChanged(int value);
    void outerJoinChanged(int value);
    void dashOffsetChanged(double value);
    void dashOffsetInteractiveChange(QPointF delta);
    void dashModeChanged(int mode);
    void toggleAdvancedVisibility();
    void dashUpdated(uint index, krel::Stroke::Dash dash);
    void addDash(uint index);
    void removeDash(uint index);
    void openMenu();

signals:
    void strokeChanged(krel::Stroke stroke);
    void beginEditing();
    void endEditing();
    void menuOpened();
    void menuClosed();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
