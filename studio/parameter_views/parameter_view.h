#pragma once
// The base widget of every view that shows and edits one parameter of a
// parameter model (a node, a node cache, a tool, a viewport layer, a
// settings page). A view never holds the value: it reads value and
// metadata from the model, writes edits back through it, and redraws when
// the model's events say the value or the metadata changed.
//
// Undo: the writes of one gesture (press to release, one pop-over or dialog
// session, one committed text) go into one capture, opened with
// beginGesture and closed with endGesture or cancelGesture. A write made
// outside a gesture is captured on its own. A view destroyed or unbound in
// the middle of a gesture closes it as the gesture's end would.
//
// Once the model has announced its deletion (events 3 and 98) the view is
// unbound: value() is invalid, setValue and the role accessors answer
// false, and nothing touches the model again.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/parameters/parameter.h"
#include "studio/parameters/unit_manager.h"

#include <QVariant>
#include <QWidget>

#include <memory>

namespace krel {

class AbstractParameterModel;

class ParameterView : public QWidget, public IEventListener
{
    Q_OBJECT
public:
    // The model must not be null.
    ParameterView(AbstractParameterModel* model, Parameter* parameter, int flags, QWidget* parent = nullptr);
    ~ParameterView() override;

    unsigned int id() const;
    Parameter* parameter() const;
    // Null once the model has gone.
    AbstractParameterModel* model() const;
    // The new model must not be null.
    void setModel(AbstractParameterModel* model);
    int flags() const;

    bool isLocked() const;
    // The model's enabled role; hides QWidget::isEnabled on purpose, as
    // every view asks the model.
    bool isEnabled() const;
    bool isAnimatable() const;
    bool isReadOnly() const;
    QVariant unitConvertedValue() const;
    QVariant value() const;
    // True when the model stored a changed value.
    bool setValue(const QVariant& value);

    bool isExpanded() const;
    void setIsExpanded(bool expanded);

    virtual bool isExpandable() const;
    virtual void layoutView();
    virtual void metadataDidUpdate();
    virtual void valueDidUpdate(const QVariant& value);
    void receiveEvent(int code, void* sender, void* a, void* b) override;

    // The gesture bracket. With `preview`, the evaluation runs at preview
    // quality until the gesture ends. Opening an open gesture does nothing.
    void beginGesture(bool preview = false);
    // Closes the capture (the record is pushed; an empty one is dropped).
    // False when no gesture was open.
    bool endGesture();
    // Discards the capture. False when no gesture was open.
    bool cancelGesture();
    bool isInGesture() const;

    // The unit a value is shown in: `own` when it is one, else the active
    // scene's unit for the parameter's unit group (role 5), else the open
    // project's default for it, else none.
    Unit displayUnit(Unit own) const;
    // The model's resolution (role 19); 72 when it gives none that is
    // usable.
    int resolution() const;
    // The factor of a drag step for the keyboard modifiers held now: 1, the
    // decrease setting with Alt, the increase setting with Control.
    static double dragScale();

signals:
    void valueChanged();
    void beganEditing();
    void finishedEditing();

protected:
    // One typed or chosen edit as one undo step: the value is written inside
    // a capture; when the model keeps it unchanged the capture is dropped
    // and the model's value is shown again. True when the value changed.
    bool commitEdit(const QVariant& value);
    // A write that opens no undo capture (counting buttons).
    bool writeWithoutUndo(const QVariant& value);

    // One drag: a capture and a preview from the press (beginDrag) to the
    // release (endDrag); a press that ends without movement (cancelDrag)
    // drops the capture and ends the preview. The running value of each
    // step is the view's own, so every step goes on from the last.
    void beginDrag();
    void endDrag();
    void cancelDrag();

private:
    void unbind();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
