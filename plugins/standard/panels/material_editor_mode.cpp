/*
 * Edits one library item's material through a working copy. setMaterialItem copies the item's
 * material, listens to the item and builds editors over the copy; an edit changes the copy, and
 * writeToItem then stores the whole copy on the item. In the other direction an ItemUpdated event
 * makes refreshFromItem copy the item again and show it with signals blocked, which keeps the two
 * directions from feeding each other. A null m_item stops both.
 */
#include "plugins/standard/panels/material_editor_mode.h"

#include "plugins/standard/panels/material_editor_support.h"
#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace krel::standard {

const QByteArray MaterialEditorMode::IdType = QByteArrayLiteral("krel.plugin.parameter-editor.mode.material");

namespace {

const QByteArray kMaterialEditorModeListenerKey = QByteArrayLiteral("MaterialEditorMode");

} // namespace

MaterialEditorMode::MaterialEditorMode(ParameterEditor* editor, QWidget* parent)
    : AbstractEditorMode(editor, parent), m_item(this, kMaterialEditorModeListenerKey),
      m_working([this] { writeToItem(); })
{
    m_scrollArea = new QScrollArea(this);
    layOutBody(nullptr, m_scrollArea);
}

MaterialEditorMode::~MaterialEditorMode() = default;

QByteArray MaterialEditorMode::modeType() const
{
    return IdType;
}

void MaterialEditorMode::receiveEvent(int code, void* sender, void* a, void* b)
{
    AbstractEditorMode::receiveEvent(code, sender, a, b);
    if (code == ItemUpdated) {
        refreshFromItem();
    } else if (code == ItemWillBeDeleted && m_item) {
        // The editor drops the mode for this too; until the mode is gone it
        // must neither write to nor let go of a deleted item.
        m_item.set(nullptr);
    }
}

void MaterialEditorMode::detachFromEditor()
{
    m_item.set(nullptr);
}

void MaterialEditorMode::setMaterialItem(MaterialItem* item)
{
    if (!item)
        return;
    // The copy has to come before createEditors below, which takes the editors' first values from
    // it.
    m_working.material = item->material();
    // Choosing the same item again leaves the listener as it is, but the copy and the editors are
    // still made anew.
    if (m_item != item)
        m_item.set(item);

    // The scroll area deletes the previous content with its editors.
    m_scrollArea->setWidget(
        m_working.createEditors(this, material_editing::WorkingMaterial::StrokePlace::Last, true));
}

void MaterialEditorMode::writeToItem()
{
    if (m_item)
        m_item->setMaterial(m_working.material);
}

void MaterialEditorMode::refreshFromItem()
{
    // The fill editors do not exist until setMaterialItem has run once, so an earlier event has
    // nothing to refresh.
    if (!m_item || !m_working.fill || !m_working.strokeFill)
        return;
    m_working.material = m_item->material();
    // The stroke editor keeps what it shows.
    m_working.showInEditors(false);
}

MaterialItem* MaterialEditorMode::materialItem() const { return m_item; }
Material MaterialEditorMode::workingMaterial() const { return m_working.material; }
QScrollArea* MaterialEditorMode::scrollArea() const { return m_scrollArea; }
MaterialFillWidget* MaterialEditorMode::fillWidget() const { return m_working.fill; }
MaterialFillWidget* MaterialEditorMode::strokeFillWidget() const { return m_working.strokeFill; }
StrokeEditor* MaterialEditorMode::strokeEditor() const { return m_working.stroke; }

} // namespace krel::standard
