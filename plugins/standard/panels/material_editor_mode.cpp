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

MaterialEditorMode::MaterialEditorMode(ParameterEditor* editor, QWidget* parent) : AbstractEditorMode(editor, parent)
{
    m_scrollArea = new QScrollArea(this);
    layOutBody(nullptr, m_scrollArea);
}

MaterialEditorMode::~MaterialEditorMode()
{
    if (m_item)
        m_item->removeEventListener(this);
}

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
        m_item->removeEventListener(this);
        m_item = nullptr;
    }
}

void MaterialEditorMode::detachFromEditor()
{
    if (m_item)
        m_item->removeEventListener(this);
    m_item = nullptr;
}

void MaterialEditorMode::setMaterialItem(MaterialItem* item)
{
    if (!item)
        return;
    m_material = item->material();
    if (m_item != item) {
        if (m_item)
            m_item->removeEventListener(this);
        m_item = item;
        m_item->addEventListener(this, kMaterialEditorModeListenerKey);
    }

    QVBoxLayout* box = nullptr;
    QWidget* content = material_editing::createContent(box);

    m_fill = material_editing::createFillWidget(m_material, false, content);
    m_fill->setShowAutoClose(true);
    m_fill->setAutoClose(m_material.autoClose());
    connect(m_fill, &MaterialFillWidget::colorChanged, this, &MaterialEditorMode::fillColorUpdated);
    connect(m_fill, &MaterialFillWidget::gradientChanged, this, &MaterialEditorMode::fillGradientUpdated);
    connect(m_fill, &MaterialFillWidget::fillTypeChanged, this, &MaterialEditorMode::fillTypeUpdated);
    connect(m_fill, &MaterialFillWidget::patternChanged, this, &MaterialEditorMode::fillPatternUpdated);
    connect(m_fill, &MaterialFillWidget::autoCloseChanged, this, &MaterialEditorMode::fillAutoCloseUpdated);
    box->addWidget(m_fill);

    m_strokeFill = material_editing::createFillWidget(m_material, true, content);
    connect(m_strokeFill, &MaterialFillWidget::colorChanged, this, &MaterialEditorMode::strokeColorUpdated);
    connect(m_strokeFill, &MaterialFillWidget::gradientChanged, this, &MaterialEditorMode::strokeGradientUpdated);
    connect(m_strokeFill, &MaterialFillWidget::fillTypeChanged, this, &MaterialEditorMode::strokeTypeUpdated);
    connect(m_strokeFill, &MaterialFillWidget::patternChanged, this, &MaterialEditorMode::strokePatternUpdated);
    box->addWidget(m_strokeFill);

    m_stroke = new StrokeEditor(m_material.stroke(), content);
    connect(m_stroke, &StrokeEditor::strokeChanged, this, &MaterialEditorMode::strokeUpdated);
    box->addWidget(m_stroke);

    // The scroll area deletes the previous content with its editors.
    m_scrollArea->setWidget(content);
}

void MaterialEditorMode::writeToItem()
{
    if (m_item)
        m_item->setMaterial(m_material);
}

void MaterialEditorMode::refreshFromItem()
{
    if (!m_item || !m_fill || !m_strokeFill)
        return;
    m_material = m_item->material();
    material_editing::showFill(m_fill, m_material, false);
    material_editing::showFill(m_strokeFill, m_material, true);
}

MaterialItem* MaterialEditorMode::materialItem() const { return m_item; }
void MaterialEditorMode::editFillType(FillType type, bool stroke)
{
    if (material_editing::setFillType(m_material, type, stroke))
        writeToItem();
}

Material MaterialEditorMode::workingMaterial() const { return m_material; }
QScrollArea* MaterialEditorMode::scrollArea() const { return m_scrollArea; }
MaterialFillWidget* MaterialEditorMode::fillWidget() const { return m_fill; }
MaterialFillWidget* MaterialEditorMode::strokeFillWidget() const { return m_strokeFill; }
StrokeEditor* MaterialEditorMode::strokeEditor() const { return m_stroke; }

} // namespace krel::standard
