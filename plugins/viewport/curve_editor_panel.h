#pragma once
// The curve editor "krel.panel.curve-editor": the chosen keyed parameter of
// the selected nodes (the one chosen in the dope sheet, else the first) as
// value over frames in the project's curve editor, one curve per channel.
// Keys dragged, retyped or deleted there are written back to the track;
// each press-to-release or key stroke is one undo step.
//
// Threading: GUI thread only.

#include "plugins/viewport/key_panel.h"
#include "plugins/viewport/keyed_parameters.h"

#include <QUuid>
#include <QVector>

class QLabel;

namespace krel {

class CurveEditor;

namespace viewport {

class CurveEditorPanel : public KeyPanel
{
    Q_OBJECT
public:
    static const QByteArray PanelId;
    explicit CurveEditorPanel(QWidget* parent = nullptr);

    CurveEditor* editor() const { return m_editor; }
    QLabel* title() const { return m_title; }
    // The parameter shown; a null node when nothing is keyed.
    KeyedParameter shown() const { return m_shown; }
    // The editor's curve id of each channel, in channel order.
    QVector<QUuid> curveIds() const { return m_curves; }
    bool panelKeyPress(QKeyEvent* event) override;
    bool panelKeyRelease(QKeyEvent* event) override;

protected:
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeBack(const QUuid& id);
    void beginEdit();
    void finishEdit();

    CurveEditor* m_editor = nullptr;
    QLabel* m_title = nullptr;
    KeyedParameter m_shown;
    QVector<QUuid> m_curves;
    bool m_capturing = false;
    bool m_inMenu = false;
    bool m_fitted = false;
    // True while the track's curves are handed to the editor.
    bool m_showing = false;
};

} // namespace viewport
} // namespace krel
