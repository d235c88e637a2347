#include "plugins/standard/panels/material_editor_mode.h"

#include "studio/document/value_items.h"
#include "studio/parameters/event_code.h"
#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace krel {

const QByteArray MaterialEditorMode::IdType = QByteArrayLiteral("krel.plugin.parameter-editor.mode.material");

namespace {

const QByteArray kMaterialEditorModeListenerKey = QByteArrayLiteral("MaterialEditorMode");

} // namespace

MaterialEditorMode::MaterialEditorMode(ParameterEditor* editor, QWidget* parent) : AbstractEditorMode(editor, parent)
{
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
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

    auto* content = new QWidget;
    content->setProperty("styleClass", QStringLiteral("parameter"));
    auto* box = new QVBoxLayout(content);
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);

    m_fill = new MaterialFillWidget(QStringLiteral("Fill"), m_material.fill(), m_material.fillColor(),
                                    m_material.fillGradient(), m_material.fillPattern(), true, content);
    m_fill->setShowAutoClose(true);
    m_fill->setAutoClose(m_material.autoClose());
    connect(m_fill, &MaterialFillWidget::colorChanged, this, &MaterialEditorMode::fillColorUpdated);
    connect(m_fill, &MaterialFillWidget::gradientChanged, this, &MaterialEditorMode::fillGradientUpdated);
    connect(m_fill, &MaterialFillWidget::fillTypeChanged, this, &MaterialEditorMode::fillTypeUpdated);
    connect(m_fill, &MaterialFillWidget::patternChanged, this, &MaterialEditorMode::fillPatternUpdated);
    connect(m_fill, &MaterialFillWidget::autoCloseChanged, this, &MaterialEditorMode::fillAutoCloseUpdated);
    box->addWidget(m_fill);

    m_strokeFill = new MaterialFillWidget(QStringLiteral("Stroke"), m_material.strokeFill(), m_material.strokeColor(),
                                          m_material.strokeGradient(), m_material.strokePattern(), true, content);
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
    {
        const QSignalBlocker block(m_fill);
        m_fill->setFillType(m_material.fill());
        m_fill->setSolidColor(m_material.fillColor());
        m_fill->setGradient(m_material.fillGradient());
        m_fill->setPattern(m_material.fillPattern());
    }
    {
        const QSignalBlocker block(m_strokeFill);
        m_strokeFill->setFillType(m_material.strokeFill());
        m_strokeFill->setSolidColor(m_material.strokeColor());
        m_strokeFill->setGradient(m_material.strokeGradient());
        m_strokeFill->setPattern(m_material.strokePattern());
    }
}

void MaterialEditorMode::fillColorUpdated(Color color)
{
    m_material.setFillColor(color);
    writeToItem();
}

void MaterialEditorMode::fillGradientUpdated(Gradient gradient)
{
    m_material.setFillGradient(gradient);
    writeToItem();
}

void MaterialEditorMode::fillTypeUpdated(FillType type)
{
    // The fill widgets switch type with a fade and report the switch when
    // it ends, after a refresh has unblocked their signals: a type the
    // material already has is no edit and writes nothing.
    if (type == m_material.fill())
        return;
    m_material.setFill(type);
    writeToItem();
}

void MaterialEditorMode::fillPatternUpdated(Pattern pattern)
{
    m_material.setFillPattern(pattern);
    writeToItem();
}

void MaterialEditorMode::fillAutoCloseUpdated(bool on)
{
    m_material.setAutoClose(on);
    writeToItem();
}

void MaterialEditorMode::strokeColorUpdated(Color color)
{
    m_material.setStrokeColor(color);
    writeToItem();
}

void MaterialEditorMode::strokeGradientUpdated(Gradient gradient)
{
    m_material.setStrokeGradient(gradient);
    writeToItem();
}

void MaterialEditorMode::strokeTypeUpdated(FillType type)
{
    // The fill widgets switch type with a fade and report the switch when
    // it ends, after a refresh has unblocked their signals: a type the
    // material already has is no edit and writes nothing.
    if (type == m_material.strokeFill())
        return;
    m_material.setStrokeFill(type);
    writeToItem();
}

void MaterialEditorMode::strokePatternUpdated(Pattern pattern)
{
    m_material.setStrokePattern(pattern);
    writeToItem();
}

void MaterialEditorMode::strokeUpdated(Stroke stroke)
{
    m_material.setStroke(stroke);
    writeToItem();
}

MaterialItem* MaterialEditorMode::materialItem() const { return m_item; }
Material MaterialEditorMode::workingMaterial() const { return m_material; }
QScrollArea* MaterialEditorMode::scrollArea() const { return m_scrollArea; }
MaterialFillWidget* MaterialEditorMode::fillWidget() const { return m_fill; }
MaterialFillWidget* MaterialEditorMode::strokeFillWidget() const { return m_strokeFill; }
StrokeEditor* MaterialEditorMode::strokeEditor() const { return m_stroke; }

} // namespace krel
