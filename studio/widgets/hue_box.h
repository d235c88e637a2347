#pragma once
// The colour selector's "Box" field: a colour box with a hue slider under
// it and a vertical alpha slider at its right. Like its parts it keeps its
// own colour, reports changes through `colorChange` and passes the parts'
// `beginEditing`/`endEditing` on unchanged.

#include "kernel/raster/color.h"

#include <QWidget>

namespace krel {

class ColorBox;
class ColorSlider;

class HueBox : public QWidget
{
    Q_OBJECT
public:
    explicit HueBox(QWidget* parent = nullptr);
    ~HueBox() override;

    Color value() const;
    // Updates the box and both sliders without a signal from any of them.
    void setValue(const Color& color);

    void setShowAlpha(bool show);
    bool showAlpha() const { return m_showAlpha; }

    ColorBox* colorBox() const { return m_box; }
    ColorSlider* hueSlider() const { return m_hueSlider; }
    ColorSlider* alphaSlider() const { return m_alphaSlider; }

public slots:
    void boxColorChange(krel::Color color);
    void hueSliderChange(double v);
    void alphaSliderChange(double v);

signals:
    void colorChange(krel::Color color);
    void beginEditing();
    void endEditing();

private:
    ColorBox* m_box = nullptr;
    ColorSlider* m_hueSlider = nullptr;
    ColorSlider* m_alphaSlider = nullptr;
    bool m_showAlpha = true;
};

} // namespace krel
