/*
 * Wires a curve editor into a dialog and holds two copies of the curve, the one it opened with and
 * the latest edit. Each change the editor announces refreshes the latest copy. Accepting sends
 * that copy out, while rejecting sends the opening one, which also takes back whatever continuous
 * updates had already reported.
 */
#include "studio/widgets/curve_dialog.h"

#include <QVBoxLayout>

namespace krel {

CurveDialog::CurveDialog(const Spline& spline, const bounds_base<double>& bounds, QWidget* parent)
    : DialogWindow(parent), m_opening(spline), m_latest(spline)
{
    m_editor = new CurveEditor();
    m_editor->addSpline(spline, Qt::red);
    // Corners (2, 1) and (10, 4) become x 2, y 1, width 8, height 3. The editor only frames them
    // at its next resize.
    m_editor->setBounds(QRectF(bounds.x1, bounds.y1, bounds.x2 - bounds.x1, bounds.y2 - bounds.y1));
    setMenubarVisible(true);
    setMinimumSize(400, 400);
    auto* layout = new QVBoxLayout();
    layout->addWidget(m_editor);
    setContentLayout(layout);
    connect(m_editor, &CurveEditor::splineUpdated, this, &CurveDialog::splineUpdated);
    connect(this, &QDialog::rejected, this, &CurveDialog::dialogCancelled);
    connect(this, &QDialog::accepted, this, &CurveDialog::dialogAccepted);
}

CurveDialog::~CurveDialog() = default;

void CurveDialog::setContinuousUpdate(bool on)
{
    m_continuousUpdate = on;
}

bool CurveDialog::continuousUpdate() const
{
    return m_continuousUpdate;
}

CurveEditor* CurveDialog::editor() const
{
    return m_editor;
}

void CurveDialog::dialogCancelled()
{
    emit curveChanged(m_opening);
}

void CurveDialog::dialogAccepted()
{
    emit curveChanged(m_latest);
}

void CurveDialog::splineUpdated(UniqueId id)
{
    m_latest = m_editor->splineAtIndex(id);
    if (m_continuousUpdate)
        emit curveChanged(m_latest);
}

} // namespace krel
