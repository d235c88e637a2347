/*
 * Shows a curve parameter either as a clickable swatch or, when expanded, as an embedded curve
 * editor, and carries edits back to the model. Model changes arrive through valueDidUpdate, which
 * redraws the swatch with its signals blocked. Edits leave by two paths: the embedded editor
 * reports to splineUpdated, while a dialog opened from the swatch reports to curveChanged. The
 * event filter on the editor opens and closes the gesture that splineUpdated checks before it
 * writes, so the two must stay in step. A second, simpler view only displays the swatch and writes
 * nothing.
 */
#include "studio/parameter_views/curve_parameter_view.h"

#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/widgets/curve_dialog.h"
#include "studio/widgets/curve_swatch.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>

namespace krel {

namespace {

// The curve as the views hand it on: its keys with the unit value bounds.
FalloffCurve unitCurve(const Spline& keys)
{
    // Built from the keys alone, so the value bounds of a FalloffCurve passed in are not carried
    // over.
    return FalloffCurve(keys);
}

} // namespace

FalloffCurve CurveParameterView::curveOf(const QVariant& value)
{
    // A variant that already holds the type is read directly. Otherwise a copy is converted,
    // because convert() changes the variant in place. Both canConvert() and convert() must
    // succeed, since a type that is convertible in principle can still fail on a particular value.
    const int type = qMetaTypeId<FalloffCurve>();
    if (value.userType() == type)
        return value.value<FalloffCurve>();
    QVariant converted = value;
    if (converted.canConvert(type) && converted.convert(type))
        return converted.value<FalloffCurve>();
    return FalloffCurve();
}

// ---- CurveParameterView ----

struct CurveParameterView::Impl
{
    // The widgets are tracked by QPointer, so a widget that Qt destroys reads as null here rather
    // than dangling.
    QPointer<CurveSwatch> swatch;
    CurveParameter* parameter = nullptr;
    QPointer<CurveEditor> editor;
    // True while a context menu event is being sent on to the editor; it lets eventFilter
    // recognise its own resend.
    bool inMenu = false;
};

CurveParameterView::CurveParameterView(AbstractParameterModel* model, CurveParameter* parameter, int flags,
                                       QWidget* parent)
    : ParameterView(model, parameter, flags), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // Runs this class's layoutView, since virtual calls in a constructor do not reach further
    // derived classes. It needs d, so it cannot happen any earlier.
    layoutView();
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
CurveParameterView::~CurveParameterView() = default;

bool CurveParameterView::isExpandable() const
{
    return true;
}

CurveSwatch* CurveParameterView::swatch() const
{
    return d->swatch;
}

CurveEditor* CurveParameterView::editor() const
{
    return d->editor;
}

void CurveParameterView::layoutView()
{
    ParameterView::layoutView();
    // Both pointers are cleared first so that only the widget of the mode built below is set
    // afterwards.
    d->swatch = nullptr;
    d->editor = nullptr;
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    const FalloffCurve curve = curveOf(value());
    if (isExpanded()) {
        auto* editor = new CurveEditor();
        editor->setMinimumHeight(100);
        // The curve and bounds are set before splineUpdated is connected, so filling the editor is
        // not written back as an edit.
        editor->setSpline(curve, Qt::red);
        const bounds_d b = curve.valueBounds();
        // QRectF takes a corner and a size, so the bounds are turned into differences: y from -1
        // to 1 gives a height of 2.
        editor->setBounds(QRectF(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1));
        layout->addWidget(editor);
        editor->installEventFilter(this);
        connect(editor, &CurveEditor::splineUpdated, this, &CurveParameterView::splineUpdated);
        d->editor = editor;
    } else {
        auto* swatch = new CurveSwatch(unitCurve(curve));
        layout->addWidget(swatch);
        connect(swatch, &CurveSwatch::swatchClicked, this, &CurveParameterView::swatchClicked);
        d->swatch = swatch;
    }
    setLayout(layout);
    metadataDidUpdate();
}

void CurveParameterView::metadataDidUpdate()
{
    if (!isExpanded() || !d->editor)
        return;
    // Signals stay blocked while the enabled state changes, and the previous blocking state is
    // restored rather than simply cleared, so nested blocking survives.
    const bool blocked = d->editor->blockSignals(true);
    d->editor->setEnabled(!isReadOnly() && !isLocked());
    d->editor->blockSignals(blocked);
}

void CurveParameterView::valueDidUpdate(const QVariant& value)
{
    if (isExpanded()) {
        // The editor keeps its curves, selection, view and running drag:
        // its own edits come back here.
        if (d->editor) {
            const bool blocked = d->editor->blockSignals(true);
            d->editor->blockSignals(blocked);
        }
    } else if (d->swatch) {
        const bool blocked = d->swatch->blockSignals(true);
        d->swatch->setCurve(unitCurve(curveOf(value)));
        d->swatch->blockSignals(blocked);
        d->swatch->update();
    }
    emit valueChanged();
}

void CurveParameterView::splineUpdated(UniqueId id)
{
    // Needs the expanded editor, a parameter with a model of its own and a model on the view;
    // without any of them the change is not written.
    if (!isExpanded() || !d->editor || !d->parameter)
        return;
    AbstractParameterModel* target = d->parameter->model();
    if (!target || !model())
        return;
    // Only the curve with the reported id is read from the editor, and it becomes the whole value
    // of the parameter.
    const QVariant written = QVariant::fromValue(unitCurve(d->editor->splineAtIndex(id)));
    // A change outside a press (a key, a menu entry) is one undo step of
    // its own; inside a press the gesture collects every write.
    const bool own = !isInGesture();
    if (own)
        beginGesture(false);
    target->setParameterValue(d->parameter->id(), written);
    if (own)
        endGesture();
}

bool CurveParameterView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->editor) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The filter sees the press before the editor does, so the gesture is already open
            // when the drag reports its first change. A drag reporting five changes then makes
            // five writes inside one bracket.
            beginGesture(true);
            break;
        case QEvent::MouseButtonRelease:
            endGesture();
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // The editor takes Delete and Space only from its embedder;
            // a disabled editor takes none. Claiming the keys' shortcut
            // override keeps an application shortcut from taking them.
            auto* key = static_cast<QKeyEvent*>(event);
            if (!d->editor->isEnabled() || (key->key() != Qt::Key_Delete && key->key() != Qt::Key_Space))
                break;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            // A key the editor took is stopped here, otherwise normal delivery would hand it to
            // the editor a second time. A key it declined goes on to the base filter.
            const bool taken = event->type() == QEvent::KeyPress ? d->editor->keyPress(key)
                                                                 : d->editor->keyRelease(key);
            if (taken)
                return true;
            break;
        }
        case QEvent::ContextMenu:
            if (!d->inMenu) {
                // The popup takes the release: the press's gesture ends
                // here, and the menu's own change is one step.
                endGesture();
                // With this gesture open, splineUpdated finds isInGesture() true and adds no
                // bracket of its own for changes made from the menu.
                beginGesture(false);
                d->inMenu = true;
                // The menu may run its own event loop, during which this view can be destroyed.
                // After that neither d nor the gesture may be touched, hence the check before
                // either is used.
                QPointer<CurveParameterView> self(this);
                // The resent event passes through this same filter. With inMenu set it skips this
                // block and reaches the editor; the outer call then returns true so that the event
                // is not delivered twice.
                QCoreApplication::sendEvent(watched, event);
                if (!self)
                    return true;
                d->inMenu = false;
                endGesture();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return ParameterView::eventFilter(watched, event);
}

void CurveParameterView::swatchClicked()
{
    const FalloffCurve curve = curveOf(value());
    auto* dialog = new CurveDialog(curve, curve.valueBounds(), window());
    // The dialog is modeless and deletes itself on closing, so no pointer to it is kept. The
    // connections below name this view as receiver, and Qt drops them if the view goes first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    emit beganEditing();
    connect(dialog, &CurveDialog::curveChanged, this, &CurveParameterView::curveChanged);
    connect(dialog, &DialogWindow::dialogAccepted, this, &ParameterView::finishedEditing);
    connect(dialog, &DialogWindow::dialogRejected, this, &ParameterView::finishedEditing);
}

void CurveParameterView::curveChanged(const Spline& spline)
{
    const FalloffCurve curve = unitCurve(spline);
    setValue(QVariant::fromValue(curve));
    // The dialog does not block the window, so the view may have been expanded since it opened and
    // have no swatch left to refresh.
    if (!isExpanded() && d->swatch) {
        const bool blocked = d->swatch->blockSignals(true);
        d->swatch->setCurve(curve);
        d->swatch->blockSignals(blocked);
        d->swatch->update();
    }
}

// ---- CurveSwatchParameterView ----

struct CurveSwatchParameterView::Impl
{
    CurveParameter* parameter = nullptr;
    CurveSwatch* swatch = nullptr;
};

CurveSwatchParameterView::CurveSwatchParameterView(AbstractParameterModel* model, CurveParameter* parameter,
                                                   QWidget* parent)
    : ParameterView(model, parameter, 0), d(std::make_unique<Impl>())
{
    Q_UNUSED(parent)
    d->parameter = parameter;
    // The swatch must exist before metadataDidUpdate and valueDidUpdate run, as both use it
    // unchecked. A null parameter starts it with the default curve.
    d->swatch = new CurveSwatch(parameter ? CurveParameterView::curveOf(parameter->value()) : FalloffCurve());
    d->swatch->setCurve(CurveParameterView::curveOf(value()));
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->swatch);
    setLayout(layout);
    metadataDidUpdate();
}

CurveSwatchParameterView::~CurveSwatchParameterView() = default;

CurveSwatch* CurveSwatchParameterView::swatch() const
{
    return d->swatch;
}

void CurveSwatchParameterView::metadataDidUpdate()
{
    const bool blocked = d->swatch->blockSignals(true);
    d->swatch->setEnabled(!isReadOnly() && !isLocked());
    d->swatch->blockSignals(blocked);
}

void CurveSwatchParameterView::valueDidUpdate(const QVariant& value)
{
    const bool blocked = d->swatch->blockSignals(true);
    d->swatch->setCurve(CurveParameterView::curveOf(value));
    d->swatch->blockSignals(blocked);
    d->swatch->update();
}

} // namespace krel
