/*
 * Joins a colour box and two sliders into an editor of one colour. The box holds the colour that
 * counts; a slider move supplies one component, which is put into a copy of the box's colour,
 * written back to the box and reported through colorChange. Changes made in the box are passed
 * straight on, and so are the edit brackets of all three parts.
 */
#include "studio/widgets/hue_box.h"

#include "studio/widgets/color_box.h"
#include "studio/widgets/color_slider.h"

#include <QBoxLayout>
#include <QSignalBlocker>

namespace krel {

HueBox::HueBox(QWidget* parent)
    : QWidget(parent)
{
    m_showAlpha = true;

    m_box = new ColorBox();
    connect(m_box, &ColorBox::colorChange, this, &HueBox::boxColorChange);
    connect(m_box, &ColorBox::beginEditing, this, &HueBox::beginEditing);
    connect(m_box, &ColorBox::endEditing, this, &HueBox::endEditing);

    const Color red = [] {
        Color c;
        c.fromQColor(QColor(Qt::red));
        return c;
    }();

    m_hueSlider = new ColorSlider(red, ColorSlider::HsvHue, 0.0);
    m_hueSlider->setTrackRadius(0);
    connect(m_hueSlider, &ColorSlider::valueChange, this, &HueBox::hueSliderChange);
    connect(m_hueSlider, &ColorSlider::beginEditing, this, &HueBox::beginEditing);
    connect(m_hueSlider, &ColorSlider::endEditing, this, &HueBox::endEditing);

    m_alphaSlider = new ColorSlider(red, ColorSlider::RgbAlpha, 0.0);
    m_alphaSlider->setTrackRadius(0);
    m_alphaSlider->setOrientation(Qt::Vertical);
    connect(m_alphaSlider, &ColorSlider::valueChange, this, &HueBox::alphaSliderChange);
    connect(m_alphaSlider, &ColorSlider::beginEditing, this, &HueBox::beginEditing);
    connect(m_alphaSlider, &ColorSlider::endEditing, this, &HueBox::endEditing);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_box);
    column->addWidget(m_hueSlider);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The box and the hue slider were made without a parent; adding their layout here makes this
    // widget their parent, so Qt deletes them with it.
    row->addLayout(column);
    row->addWidget(m_alphaSlider);
}

HueBox::~HueBox() = default;

Color HueBox::value() const
{
    return m_box->value();
}

void HueBox::setValue(const Color& color)
{
    const QSignalBlocker blockBox(m_box);
    const QSignalBlocker blockHue(m_hueSlider);
    const QSignalBlocker blockAlpha(m_alphaSlider);
    m_box->setValue(color);
    m_alphaSlider->setColor(color);
    m_hueSlider->setColor(color);
}

void HueBox::setShowAlpha(bool show)
{
    // Hiding the slider leaves the alpha of the current colour as it is.
    if (show == m_showAlpha)
        return;
    m_showAlpha = show;
    m_alphaSlider->setVisible(show);
    m_box->update();
}

void HueBox::boxColorChange(Color color)
{
    emit colorChange(color);
}

void HueBox::hueSliderChange(double v)
{
    Color copy = m_box->value();
    {
        // Holds back any report from the box itself, so one slider move gives one colorChange. The
        // block ends before the emit, so a listener that calls back finds the box's signals
        // working again.
        const QSignalBlocker block(m_box);
        copy.setHue(v);
        m_box->setValue(copy);
    }
    emit colorChange(copy);
}

void HueBox::alphaSliderChange(double v)
{
    Color copy = m_box->value();
    {
        const QSignalBlocker block(m_box);
        // Hue and the other components stay as the box has them.
        copy.setAlpha(v);
        m_box->setValue(copy);
    }
    emit colorChange(copy);
}

} // namespace krel
