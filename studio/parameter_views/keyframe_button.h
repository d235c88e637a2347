#pragma once
// The round button in the keyframe column of a parameter row. Its fill
// tells the animation state of the parameter at the cache's current frame:
// clear without animation, yellow between keys, green on a key that holds
// the value shown, orange on a key the value has been edited away from. A
// click sets a key at the current frame with the value shown now;
// Control-Shift-click removes the parameter's animation. Neither makes an
// undo record.
//
// Threading: GUI thread only; track and cache events arrive synchronously.

#include "kernel/raster/color.h"
#include "studio/core/event_dispatcher.h"

#include <QAbstractButton>

namespace krel {

class AbstractParameterModel;
class Node;
class Parameter;
class Track;

class KeyframeButton : public QAbstractButton, public IEventListener
{
    Q_OBJECT
public:
    // The model must not be null. A model that is not a node cache leaves
    // the button inert.
    KeyframeButton(Parameter* parameter, AbstractParameterModel* model, QWidget* parent = nullptr);
    ~KeyframeButton() override;

    QSize sizeHint() const override;
    void updateButton();
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The state colour inside the ring and the ring's colour.
    QColor fillColor() const;
    QColor outlineColor() const;
    Track* track() const { return m_track; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Color stateColor() const;
    void listenTo(Track* track);

    Parameter* m_parameter = nullptr;
    Track* m_track = nullptr;
    AbstractParameterModel* m_model = nullptr;
    Node* m_node = nullptr;
    Color m_fill;
    Color m_outline;
    Color m_highlight;
    Color m_default;
};

} // namespace krel
