#pragma once
// A tool-bar swatch of the current fill or stroke.
//
// Scaffolding (least version): a square that shows its mode; showing and
// editing the current fill and stroke come with the stroke editor.

#include <QWidget>

namespace krel {

class ToolbarSwatch : public QWidget
{
    Q_OBJECT
public:
    enum SwatchMode { Fill = 0, Stroke = 1 };

    explicit ToolbarSwatch(SwatchMode mode, QWidget* parent = nullptr);

    SwatchMode mode() const { return m_mode; }
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwatchMode m_mode;
};

} // namespace krel
