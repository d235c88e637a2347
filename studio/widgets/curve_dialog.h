#pragma once
// A dialog around a curve editor that reports the curve when it closes: the
// edited curve when accepted, the curve it was opened with when declined
// or closed; while open, after every editor change only when continuous
// update is on.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/spline.h"
#include "studio/widgets/curve_editor.h"
#include "studio/widgets/dialog_window.h"

namespace krel {

class CurveDialog : public DialogWindow
{
    Q_OBJECT
public:
    CurveDialog(const Spline& spline, const bounds_base<double>& bounds, QWidget* parent = nullptr);
    ~CurveDialog() override;

    void setContinuousUpdate(bool on);
    bool continuousUpdate() const;
    CurveEditor* editor() const;

public slots:
    void dialogCancelled();
    void dialogAccepted();
    void splineUpdated(UniqueId id);

signals:
    void curveChanged(const Spline& spline);

private:
    CurveEditor* m_editor = nullptr;
    Spline m_opening;
    Spline m_latest;
    bool m_continuousUpdate = false;
};

} // namespace krel
