/*
 * Shows a parameter sheet for one bolt and lets go of the bolt when an event says it is going
 * away. The constructor builds the fixed frame of tool bar and scroll area once, and setBolt then
 * swaps in new content for each subject. The listened subject ties this mode to the bolt, so it
 * has to be cleared before the editor is told to drop the mode.
 */
#include "plugins/standard/panels/bolt_editor_mode.h"

#include "plugins/standard/panels/parameter_editor.h"

#include "studio/core/logging.h"
#include "studio/graph/bolt.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameters/event_code.h"

#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray BoltEditorMode::IdType = QByteArrayLiteral("krel.plugin.parameter-editor.mode.bolt");

namespace {

const QByteArray kBoltEditorModeListenerKey = QByteArrayLiteral("BoltEditorMode");

} // namespace

BoltEditorMode::BoltEditorMode(ParameterEditor* editor, QWidget* parent)
    : AbstractEditorMode(editor, parent), m_bolt(this, kBoltEditorModeListenerKey)
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setMinimumHeight(26);
    m_scrollArea = new QScrollArea(this);
    layOutBody(m_toolbar, m_scrollArea);
}

BoltEditorMode::~BoltEditorMode() = default;

QByteArray BoltEditorMode::modeType() const
{
    return IdType;
}

bool BoltEditorMode::panelKeyPress(QKeyEvent*)
{
    return false;
}

bool BoltEditorMode::panelKeyRelease(QKeyEvent*)
{
    return false;
}

void BoltEditorMode::receiveEvent(int code, void* sender, void* a, void* b)
{
    AbstractEditorMode::receiveEvent(code, sender, a, b);
    // Other events leave the sheet as it is.
    if (code != CacheDeleted && code != ModelWillBeDestroyed)
        return;
    // The bolt is going: let go of it first, since clearing the address
    // drops this mode, which must not be touched after that.
    detachFromEditor();
    if (ParameterEditor* owner = editor())
        owner->clearAddress();
}

void BoltEditorMode::detachFromEditor()
{
    m_bolt.set(nullptr);
}

void BoltEditorMode::setBolt(Bolt* bolt)
{
    // Created without a parent; the scroll area takes ownership in setWidget at the end.
    auto* content = new QWidget;
    content->setProperty("styleClass", QStringLiteral("parameter"));
    m_bolt.set(bolt);
    // The member is pointed at the new sheet before setWidget deletes the old one, so
    // parameterLayout does not return a deleted sheet afterwards.
    m_layout = new ParameterLayout(QByteArray());
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);
    if (!m_bolt)
        qCDebug(lcGui) << "Bolt is null";
    m_layout->endLayout();
    box->addWidget(m_layout);
    content->setLayout(box);
    // The scroll area deletes the content it showed before.
    m_scrollArea->setWidget(content);
}

} // namespace krel::standard
