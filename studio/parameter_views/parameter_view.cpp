#include "studio/parameter_views/parameter_view.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/qdrawing_utils.h"
#include "studio/core/settings.h"
#include "studio/document/graph_session.h"
#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"
#include "studio/document/scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/event_code.h"

#include <QGuiApplication>
#include <QLayout>

namespace krel {

static const QByteArray kParameterViewKey = QByteArrayLiteral("ParameterView");

struct ParameterView::Impl
{
    Parameter* parameter = nullptr;
    quint32 id = 0;
    AbstractParameterModel* model = nullptr;
    int flags = 0;
    bool expanded = false;
    bool gesture = false;
    bool preview = false;
};

static UndoManager* viewUndoManager()
{
    return UndoManager::current();
}

static CacheController* viewCacheController()
{
    return core::controller();
}

ParameterView::ParameterView(AbstractParameterModel* model, Parameter* parameter, int flags, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->parameter = parameter;
    d->id = parameter ? parameter->id() : 0;
    d->model = model;
    d->flags = flags;
    setMinimumHeight(24);
    if (model)
        model->addEventListener(this, kParameterViewKey);
}

ParameterView::~ParameterView()
{
    // A gesture cut short ends as a release would: one record, and the
    // evaluation back at full quality.
    if (d->gesture) {
        if (d->model)
            d->model->endUndoCapture();
        else if (UndoManager* undo = viewUndoManager())
            undo->endCapture();
        if (d->preview)
            if (CacheController* controller = viewCacheController())
                controller->endPreview();
    }
    if (d->model)
        d->model->removeEventListener(this);
}

unsigned int ParameterView::id() const
{
    return d->id;
}

Parameter* ParameterView::parameter() const
{
    return d->parameter;
}

AbstractParameterModel* ParameterView::model() const
{
    return d->model;
}

void ParameterView::setModel(AbstractParameterModel* model)
{
    if (d->model)
        d->model->removeEventListener(this);
    d->model = model;
    if (model)
        model->addEventListener(this, kParameterViewKey);
}

int ParameterView::flags() const
{
    return d->flags;
}

bool ParameterView::isLocked() const
{
    return d->parameter && d->parameter->isLocked();
}

bool ParameterView::isEnabled() const
{
    return d->model && d->model->parameterData(d->id, Parameter::EnabledRole).toBool();
}

bool ParameterView::isAnimatable() const
{
    return d->model && d->model->parameterData(d->id, Parameter::AnimatableRole).toBool();
}

bool ParameterView::isReadOnly() const
{
    return d->model && d->model->parameterData(d->id, Parameter::ReadOnlyRole).toBool();
}

QVariant ParameterView::unitConvertedValue() const
{
    return d->model ? d->model->parameterData(d->id, Parameter::UnitValueRole) : QVariant();
}

QVariant ParameterView::value() const
{
    return d->model ? d->model->parameterValue(d->id) : QVariant();
}

bool ParameterView::setValue(const QVariant& value)
{
    if (!d->model)
        return false;
    if (d->gesture)
        return d->model->setParameterValue(d->id, value);
    // A write outside any gesture is still one undo step.
    d->model->beginUndoCapture();
    const bool changed = d->model->setParameterValue(d->id, value);
    if (changed)
        d->model->endUndoCapture();
    else if (UndoManager* undo = viewUndoManager())
        undo->cancelCapture();
    return changed;
}

bool ParameterView::isExpanded() const
{
    return d->expanded;
}

void ParameterView::setIsExpanded(bool expanded)
{
    if (d->expanded == expanded)
        return;
    d->expanded = expanded;
    layoutView();
}

bool ParameterView::isExpandable() const
{
    return d->parameter && d->parameter->channelCount() >= 2;
}

void ParameterView::layoutView()
{
    if (QLayout* current = layout()) {
        QDrawingUtils::clearLayout(current);
        delete current;
    }
}

void ParameterView::metadataDidUpdate() {}

void ParameterView::valueDidUpdate(const QVariant& value)
{
    Q_UNUSED(value)
}

void ParameterView::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(sender)
    switch (code) {
    case ModelDeleted:
    case CacheDeleted:
        unbind();
        break;
    case ModelWillBeDestroyed:
        // A node cache passes this on when its node is destroyed and lives
        // on for a while (a pass that was running ends first): the node's
        // parameters go with the node, so the view lets go now instead of
        // reading them again when the cache reports the pass clean.
        if (d->model)
            d->model->removeEventListener(this);
        unbind();
        break;
    case ParameterValueChanged:
        if (a == d->parameter && b)
            valueDidUpdate(*static_cast<QVariant*>(b));
        break;
    case ParameterMetadataChanged:
        if (a == d->parameter && d->model) {
            metadataDidUpdate();
            valueDidUpdate(value());
        }
        break;
    case CacheClean:
        if (!d->model)
            break;
        // A node may take one of its parameters away and free it (an
        // instance linked to other content replaces its mirrored ones) while
        // its editor page waits to be rebuilt: a view whose parameter is no
        // longer the model's lets go instead of reading the freed one.
        if (d->parameter && d->model->parameter(d->id) != d->parameter) {
            d->model->removeEventListener(this);
            unbind();
            break;
        }
        valueDidUpdate(value());
        break;
    default:
        break;
    }
}

// The model is going away: end a running gesture without calling it (its
// own parts may already be gone), then forget it.
void ParameterView::unbind()
{
    d->model = nullptr;
    if (!d->gesture)
        return;
    d->gesture = false;
    if (UndoManager* undo = viewUndoManager())
        undo->endCapture();
    if (d->preview) {
        d->preview = false;
        if (CacheController* controller = viewCacheController())
            controller->endPreview();
    }
}

void ParameterView::beginGesture(bool preview)
{
    if (d->gesture || !d->model)
        return;
    d->gesture = true;
    d->preview = preview;
    if (preview)
        if (CacheController* controller = viewCacheController())
            controller->startPreview();
    d->model->beginUndoCapture();
}

bool ParameterView::endGesture()
{
    if (!d->gesture)
        return false;
    d->gesture = false;
    if (d->model)
        d->model->endUndoCapture();
    if (d->preview) {
        d->preview = false;
        if (CacheController* controller = viewCacheController())
            controller->endPreview();
    }
    return true;
}

bool ParameterView::cancelGesture()
{
    if (!d->gesture)
        return false;
    d->gesture = false;
    if (UndoManager* undo = viewUndoManager())
        undo->cancelCapture();
    if (d->preview) {
        d->preview = false;
        if (CacheController* controller = viewCacheController())
            controller->endPreview();
    }
    return true;
}

bool ParameterView::isInGesture() const
{
    return d->gesture;
}

Unit ParameterView::displayUnit(Unit own) const
{
    if (own != NoUnit)
        return own;
    // Document units need the application's sessions; without them (tools,
    // tests) a parameter shows no unit.
    GraphSessionManager* sessions = core::sessions();
    if (!d->model || !sessions)
        return NoUnit;
    const Unit group = Unit(d->model->parameterData(d->id, Parameter::UnitMaskRole).toInt());
    const GraphSession* session = sessions->activeSession();
    Graph* active = session ? session->graph() : nullptr;
    if (active && (active->attributes() & Node::SceneAttribute)) {
        if (auto* scene = dynamic_cast<Scene*>(active))
            return scene->unit(group);
    }
    if (Project* project = Project::current())
        return project->defaultUnit(group);
    return NoUnit;
}

int ParameterView::resolution() const
{
    const int dpi = d->model ? d->model->parameterData(d->id, Parameter::ResolutionRole).toInt() : 72;
    // A resolution of 0 would turn every length into infinity.
    return dpi > 0 ? dpi : 72;
}

double ParameterView::dragScale()
{
    if (!core::settings())
        return 1.0;
    return core::settings()->parameterScale(QGuiApplication::keyboardModifiers());
}

bool ParameterView::commitEdit(const QVariant& value)
{
    if (!d->model)
        return false;
    // An edit that arrives inside a running gesture belongs to it.
    const bool own = !d->gesture;
    beginGesture(false);
    const bool changed = d->model->setParameterValue(d->id, value);
    if (!changed)
        valueDidUpdate(this->value());
    if (own) {
        if (changed)
            endGesture();
        else
            cancelGesture();
    }
    return changed;
}

bool ParameterView::writeWithoutUndo(const QVariant& value)
{
    return d->model && d->model->setParameterValue(d->id, value);
}

void ParameterView::beginDrag()
{
    beginGesture(true);
}

void ParameterView::endDrag()
{
    endGesture();
}

void ParameterView::cancelDrag()
{
    cancelGesture();
}

} // namespace krel
