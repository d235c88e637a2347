#include "plugins/viewport/curve_editor_panel.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/node.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/track.h"
#include "studio/widgets/curve_editor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace krel {
namespace viewport {

const QByteArray CurveEditorPanel::PanelId = QByteArrayLiteral("krel.panel.curve-editor");

namespace {

const QColor kChannelColours[] = {QColor(230, 80, 70), QColor(90, 200, 90), QColor(80, 140, 240),
                                  QColor(230, 200, 60)};

QColor channelColour(int index)
{
    return kChannelColours[index % int(sizeof(kChannelColours) / sizeof(kChannelColours[0]))];
}

} // namespace

CurveEditorPanel::CurveEditorPanel(QWidget* parent) : KeyPanel(PanelId, parent)
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_title = new QLabel(body);
    m_title->setObjectName(QStringLiteral("krel.curve_editor.title"));
    m_editor = new CurveEditor(body);
    m_editor->setObjectName(QStringLiteral("krel.curve_editor.editor"));
    m_editor->setShowCurrentFrame(true);
    m_editor->installEventFilter(this);
    layout->addWidget(m_title);
    layout->addWidget(m_editor, 1);
    setPanelWidget(body);
    setFocusProxy(m_editor);
    connect(m_editor, &CurveEditor::splineUpdated, this, &CurveEditorPanel::writeBack);
    refresh();
}

void CurveEditorPanel::refresh()
{
    // While the user edits, the editor holds the truth; its curves are
    // written back as they change.
    if (m_editing || m_capturing)
        return;
    const KeyedParameter next = ChosenParameter::instance()->resolve(selectedKeyedParameters());
    const bool other = !(next == m_shown);
    m_shown = next;
    const Track* track = m_shown.node ? m_shown.node->parameterTrack(m_shown.id) : nullptr;
    m_title->setText(m_shown.node ? m_shown.label : QStringLiteral("No keyed parameter selected"));
    const int channels = track ? track->channelCount() : 0;
    if (other || channels != m_curves.size()) {
        m_editor->removeAllSplines();
        m_curves.clear();
        m_fitted = false;
        for (int i = 0; i < channels; ++i)
            m_curves.append(m_editor->addSpline(track->channels().at(i)->spline(), channelColour(i)));
    } else {
        // The editor announces the curves it is given as if they were edited;
        // writing them back would tell the node its keys changed, and the
        // next pass would put the key's value over one just typed at its
        // frame.
        m_showing = true;
        for (int i = 0; i < channels; ++i)
            m_editor->updateSpline(m_curves.at(i), track->channels().at(i)->spline(), channelColour(i));
        m_showing = false;
    }
    if (!m_fitted && channels > 0) {
        m_editor->fitCurve();
        m_fitted = true;
    }
    if (KrelCore::instance())
        if (CacheController* controller = core::controller())
            m_editor->setCurrentFrame(controller->requestedFrame());
    m_editor->update();
}

void CurveEditorPanel::writeBack(const QUuid& id)
{
    if (m_showing)
        return;
    const int channel = m_curves.indexOf(id);
    Track* track = m_shown.node ? m_shown.node->parameterTrack(m_shown.id) : nullptr;
    if (channel < 0 || !track || channel >= track->channelCount())
        return;
    m_editing = true;
    track->channels().at(channel)->setSpline(m_editor->splineAtIndex(id));
    track->updateChannels();
    m_editing = false;
}

void CurveEditorPanel::beginEdit()
{
    if (m_capturing || !m_shown.node)
        return;
    UndoManager* undo = UndoManager::current();
    if (!undo)
        return;
    m_capturing = true;
    undo->startCapture(new TrackKeysUndo(m_shown.node, m_shown.id, QStringLiteral("Edit Keys")));
}

void CurveEditorPanel::finishEdit()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    if (UndoManager* undo = UndoManager::current())
        undo->endCapture();
    refresh();
}

bool CurveEditorPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            beginEdit();
            break;
        case QEvent::MouseButtonRelease:
            // The editor ends its drag first; the step ends after it.
            QTimer::singleShot(0, this, &CurveEditorPanel::finishEdit);
            break;
        case QEvent::ContextMenu:
            // The menu runs a loop of its own and takes the release of the
            // button that opened it, so no release ends the step here: what
            // the menu changes is one step, ended as the menu closes.
            if (!m_inMenu) {
                beginEdit();
                m_inMenu = true;
                QCoreApplication::sendEvent(m_editor, event);
                m_inMenu = false;
                finishEdit();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            // The editor takes keys only from its embedder.
            beginEdit();
            const bool taken = m_editor->keyPress(static_cast<QKeyEvent*>(event));
            finishEdit();
            if (taken)
                return true;
            break;
        }
        case QEvent::KeyRelease:
            // Letting go of Space gives the arrow back; it edits nothing.
            if (m_editor->keyRelease(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
    }
    return KeyPanel::eventFilter(watched, event);
}

bool CurveEditorPanel::panelKeyPress(QKeyEvent* event)
{
    if (!event || !m_editor)
        return KeyPanel::panelKeyPress(event);
    beginEdit();
    const bool taken = m_editor->keyPress(event);
    finishEdit();
    return taken || KeyPanel::panelKeyPress(event);
}

bool CurveEditorPanel::panelKeyRelease(QKeyEvent* event)
{
    if (event && m_editor && m_editor->keyRelease(event))
        return true;
    return KeyPanel::panelKeyRelease(event);
}

} // namespace viewport
} // namespace krel
