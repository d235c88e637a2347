/*
 * Builds the editors for a material and carries values both ways between them and a working copy.
 * An editor's signal goes through a lambda to a setter on the copy and then to the m_written
 * callback, while showInEditors pushes the copy back into the widgets with their signals blocked.
 * The stroke flag chooses between the fill and stroke-fill halves of the material throughout. The
 * editor pointers are plain references to widgets owned by the content, so they must be replaced
 * or forgotten when that content goes.
 */
#include "plugins/standard/panels/material_editor_support.h"

#include "studio/widgets/material_fill_widget.h"
#include "studio/widgets/stroke_editor.h"

#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace krel::standard {

namespace material_editing {

QScrollArea* createScrollArea(QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

QWidget* createContent(QVBoxLayout*& box)
{
    // Made without a parent: it belongs to the caller until a scroll area or another parent takes
    // it.
    auto* content = new QWidget;
    content->setProperty("styleClass", QStringLiteral("parameter"));
    box = new QVBoxLayout(content);
    box->setSpacing(0);
    box->setContentsMargins(6, 6, 6, 6);
    return content;
}

MaterialFillWidget* createFillWidget(const Material& material, bool stroke, QWidget* parent)
{
    if (stroke)
        return new MaterialFillWidget(QStringLiteral("Stroke"), material.strokeFill(), material.strokeColor(),
                                      material.strokeGradient(), material.strokePattern(), true, parent);
    return new MaterialFillWidget(QStringLiteral("Fill"), material.fill(), material.fillColor(),
                                  material.fillGradient(), material.fillPattern(), true, parent);
}

void showFill(MaterialFillWidget* widget, const Material& material, bool stroke)
{
    if (!widget)
        return;
    // The blocker restores the signals when the function returns, so all four setters below run
    // silently.
    const QSignalBlocker block(widget);
    widget->setSolidColor(stroke ? material.strokeColor() : material.fillColor());
    widget->setFillType(stroke ? material.strokeFill() : material.fill());
    widget->setGradient(stroke ? material.strokeGradient() : material.fillGradient());
    widget->setPattern(stroke ? material.strokePattern() : material.fillPattern());
}

bool setFillType(Material& material, FillType type, bool stroke)
{
    // With a solid fill, a late report of solid returns false here, and editFillType then leaves
    // m_written uncalled.
    if (type == (stroke ? material.strokeFill() : material.fill()))
        return false;
    if (stroke)
        material.setStrokeFill(type);
    else
        material.setFill(type);
    return true;
}

WorkingMaterial::WorkingMaterial(std::function<void()> written) : m_written(std::move(written)) {}

// The lambdas connected here capture this object's address, so it must not be copied or moved
// while the connections live. They end when the receiver or the widget is destroyed. A second call
// overwrites the three pointers but does not delete the earlier content; that is left to whoever
// shows it.
QWidget* WorkingMaterial::createEditors(QObject* receiver, StrokePlace place, bool autoClose)
{
    QVBoxLayout* box = nullptr;
    QWidget* content = createContent(box);

    fill = createFillWidget(material, false, content);
    if (autoClose) {
        fill->setShowAutoClose(true);
        // Set before the signal is connected below, so that showing the initial value is not taken
        // for an edit.
        fill->setAutoClose(material.autoClose());
    }
    connectFill(receiver, fill, false);
    if (autoClose)
        QObject::connect(fill, &MaterialFillWidget::autoCloseChanged, receiver,
                         [this](bool on) { edit(&Material::setAutoClose, on); });
    box->addWidget(fill);

    // Called once, by whichever of the two place checks matches: AfterFill gives fill, stroke,
    // stroke fill; Last gives fill, stroke fill, stroke.
    auto addStroke = [&] {
        stroke = new StrokeEditor(material.stroke(), content);
        QObject::connect(stroke, &StrokeEditor::strokeChanged, receiver,
                         [this](krel::Stroke value) { edit(&Material::setStroke, value); });
        box->addWidget(stroke);
    };
    if (place == StrokePlace::AfterFill)
        addStroke();
    strokeFill = createFillWidget(material, true, content);
    connectFill(receiver, strokeFill, true);
    box->addWidget(strokeFill);
    if (place == StrokePlace::Last)
        addStroke();
    return content;
}

void WorkingMaterial::connectFill(QObject* receiver, MaterialFillWidget* widget, bool isStroke)
{
    QObject::connect(widget, &MaterialFillWidget::colorChanged, receiver, [this, isStroke](krel::Color color) {
        edit(isStroke ? &Material::setStrokeColor : &Material::setFillColor, color);
    });
    QObject::connect(widget, &MaterialFillWidget::gradientChanged, receiver,
                     [this, isStroke](krel::Gradient gradient) {
                         edit(isStroke ? &Material::setStrokeGradient : &Material::setFillGradient, gradient);
                     });
    // Type changes bypass edit(), which would call m_written even for a type the material already
    // has.
    QObject::connect(widget, &MaterialFillWidget::fillTypeChanged, receiver,
                     [this, isStroke](krel::FillType type) { editFillType(type, isStroke); });
    QObject::connect(widget, &MaterialFillWidget::patternChanged, receiver,
                     [this, isStroke](krel::Pattern pattern) {
                         edit(isStroke ? &Material::setStrokePattern : &Material::setFillPattern, pattern);
                     });
}

void WorkingMaterial::forgetEditors()
{
    fill = nullptr;
    strokeFill = nullptr;
    stroke = nullptr;
}

void WorkingMaterial::showInEditors(bool withStroke)
{
    // Either pointer may be null here, since showFill returns at once without a widget.
    showFill(fill, material, false);
    showFill(strokeFill, material, true);
    if (withStroke && stroke) {
        const QSignalBlocker block(stroke);
        stroke->setStroke(material.stroke());
    }
}

void WorkingMaterial::editFillType(FillType type, bool isStroke)
{
    if (setFillType(material, type, isStroke))
        m_written();
}

} // namespace material_editing

} // namespace krel::standard
