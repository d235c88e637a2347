#pragma once
// The base of every on-canvas tool. The tool manager makes a fresh tool
// each time one is activated and deletes it when another takes over; the
// tool layer of each viewport turns input into tool contexts and calls the
// hooks below. A tool talks back through events on its own dispatcher
// (cursor, selection-layer features, selection lock, giving up the mouse),
// which the tool layer receives, and through Qt signals (hint, frame
// colour, feedback) that the tool manager relays. It is a parameter model
// (its options show in a tool bar and a panel) and a snap source.
//
// Ownership: a fresh tool is made on every activation, so a tool owns the
// parameters it registers and deletes them with itself.
//
// Threading: GUI thread only.

#include "studio/core/event_dispatcher.h"
#include "studio/core/help_manager.h"
#include "studio/evaluation/snap_source.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/tools/cursor_style.h"
#include "studio/tools/tool_context.h"

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QWidget;

namespace krel {

class NodeCache;
class Parameter;
class ParameterLayout;
class ParameterToolbar;
class ViewportLayer;

class Tool : public QObject, public IEventListener, public AbstractParameterModel, public SnapSource
{
    Q_OBJECT
public:
    // Events a tool dispatches on its own dispatcher for the tool layer.
    enum ToolEvent : int {
        UpdateCursorEvent = 105,
        SelectionLayerFeaturesEvent = 106,
        LockSelectionEvent = 107,
        UnlockSelectionEvent = 108,
        SurrenderControlEvent = 109,
    };
    // Bit of the selection-layer features that also shows the gizmo layer.
    static constexpr unsigned int ShowGizmoLayerFeature = 0x200000;

    struct FrameColors
    {
        static const QColor green;
        static const QColor red;
    };

    explicit Tool(const QByteArray& id);
    ~Tool() override;

    QByteArray id() const;

    virtual QCursor cursor(CursorStyle style) const;
    virtual void activated();
    virtual void deactivated();
    virtual bool keyDown(const ToolContext& context);
    virtual bool keyUp(const ToolContext& context);
    // 0: not handled; 1: handled (a press takes the gesture, a release
    // keeps the mouse); 2: handled and finished.
    virtual int mouseDown(const ToolContext& context);
    virtual int mouseDoubleClick(const ToolContext& context);
    virtual int mouseUp(const ToolContext& context);
    virtual int mouseMove(const ToolContext& context);
    virtual int hoverEnter(const ToolContext& context);
    virtual int hoverMove(const ToolContext& context);
    virtual int hoverLeave(const ToolContext& context);
    // Shows the stored hint.
    virtual void enter(const ToolContext& context);
    // Clears the shown hint.
    virtual void leave();
    // The caller (the tool layer) owns the result; null for none.
    virtual ViewportLayer* createGizmoLayer();

    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterValue(const unsigned int& id) const override;
    void setParameterValues(const QHash<unsigned int, QVariant>& values) override;
    QHash<unsigned int, QVariant> parameterValues() const override;
    // Defined with the parameter panels, which this floor cannot include.
    virtual void buildInterface(QWidget* widget, NodeCache* cache);
    virtual void layoutParameters(NodeCache* cache, ParameterLayout* layout);
    virtual void buildToolbar(ParameterToolbar* toolbar);
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    virtual void parameterUpdated(Parameter* parameter);

    // Registers the parameter under its id and takes it over, unless one is
    // already there (then the caller keeps it).
    void addParameter(Parameter* parameter);
    // Gives the parameter back to the caller.
    void removeParameter(Parameter* parameter);
    // Parameter ids in ascending order.
    QList<unsigned int> parameterIds() const;

    void updateCursor();
    // Dispatches 106 only when the value changes.
    void setSelectionLayerFeatures(unsigned int features);
    unsigned int selectionLayerFeatures() const;
    void lockSelection();
    void unlockSelection();
    void surrenderControl();

    void setUseContinuousSnapping(bool use);
    bool useContinuousSnapping() const;
    void setSnapOnMove(bool snap);
    bool snapOnMove() const;
    void setKeyTriggersMouseMove(bool triggers);
    bool keyTriggersMouseMove() const;

    void setHint(const HelpHint& hint);
    void setHint(const QString& text);
    // Tells the listeners of `hintWasSet` that no hint is shown; the stored
    // hint stays for the next `enter`.
    void clearHint();
    HelpHint hint() const;

    void setFeedback(const QString& text);
    void clearFeedback();
    QString feedback() const;

    void setViewportFrame(const QColor& color);
    void clearViewportFrame();
    QColor viewportFrameColor() const;

signals:
    void hintWasSet(const krel::HelpHint& hint);
    void setFrameColor(QColor color);
    void clearFrameColor();
    void feedbackWasSet(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The tool pointer as signals carry it.
using ToolPtr = Tool*;

// How far one arrow-key nudge moves, in scene units, as the user set it:
// "nudge.small" with Control (which wins over Alt), "nudge.large" with Alt,
// "nudge.normal" without either.
double nudgeDistance(Qt::KeyboardModifiers modifiers);

} // namespace krel
