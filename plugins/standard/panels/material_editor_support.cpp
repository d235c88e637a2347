#include "plugins/standard/panels/material_editor_support.h"

#include "studio/widgets/material_fill_widget.h"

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
    const QSignalBlocker block(widget);
    widget->setSolidColor(stroke ? material.strokeColor() : material.fillColor());
    widget->setFillType(stroke ? material.strokeFill() : material.fill());
    widget->setGradient(stroke ? material.strokeGradient() : material.fillGradient());
    widget->setPattern(stroke ? material.strokePattern() : material.fillPattern());
}

bool setFillType(Material& material, FillType type, bool stroke)
{
    if (type == (stroke ? material.strokeFill() : material.fill()))
        return false;
    if (stroke)
        material.setStrokeFill(type);
    else
        material.setFill(type);
    return true;
}

} // namespace material_editing

} // namespace krel::standard
