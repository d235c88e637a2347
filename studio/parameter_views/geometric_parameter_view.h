#pragma once
// What the views of composite geometric parameters (bounds, margins,
// rectangles, sizes, layer transforms) have in common. Channels are stored
// in the base unit of their group and shown in the display unit at the
// model's resolution, in display and input alike. A typed edit replaces
// only the channels of the committed field and writes the whole composite
// value as one undo step; a commit whose text is the one the view showed
// changes nothing, so a click in and out never rewrites a value from its
// rounded display. A drag is one undo step and one preview-quality
// evaluation from press to release.
//
// FourChannelParameterView is the shared body of the bounds and margin
// views: four fields and, expanded, four spinners that drag one channel
// each.
//
// Threading: GUI thread only.

#include "studio/parameter_views/parameter_view.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <array>

class QAbstractSpinBox;
class QPointF;

namespace krel {

class DoubleParameter;
class ParameterDoubleSpinBox;
class PointDEdit;
class SpinnerWidget;

class GeometricParameterView : public ParameterView
{
    Q_OBJECT
public:
    GeometricParameterView(AbstractParameterModel* model, DoubleParameter* parameter, int flags);
    ~GeometricParameterView() override;

    // The parameter's own unit, else the scene's or project's unit for its
    // unit group, else none.
    Unit unit() const;

    // A stored channel as shown, and a shown number as stored.
    double toShown(double stored) const;
    double toStored(double shown) const;

    // A number field in the family's style; the range is left to the caller.
    static ParameterDoubleSpinBox* createField();
    // Sets height limits, width, style class and size policy of an edit.
    static void styleEdit(PointDEdit* edit);

protected:

    // Remembers the text a field (or each field of an edit) shows now.
    void markShown(QAbstractSpinBox* field);
    void markShown(PointDEdit* edit);
    // True when the field's text is still the one remembered.
    bool isUnchanged(QAbstractSpinBox* field) const;
    // Forgets the texts of widgets about to be deleted.
    void forgetShown();

    // The typed-edit road: the channels named by index get the stored
    // numbers, the others keep the parameter's current values. False when
    // nothing was stored.
    bool commitChannels(const QList<QPair<int, double>>& channels);
    // A typed field: its channel, unless its text is the one shown.
    void commitField(QAbstractSpinBox* field, int channel, double stored);
    // A typed edit: the channels of the fields whose text changed, each
    // number turned into its stored form by `toStored`.
    void commitPointEdit(PointDEdit* edit, int xChannel, int yChannel,
                         double (*toStoredForm)(const GeometricParameterView*, double));
    static double storedLength(const GeometricParameterView* view, double shown);

    // The drag road around the view's own steps.
    void dragBegan();
    void dragEnded();
    void dragCancelled();

    // The view's layout is rebuilt: a drag in the old widgets ends.
    void prepareLayout();

private:
    DoubleParameter* m_parameter = nullptr;
    QHash<const QObject*, QString> m_shown;
};

class FourChannelParameterView : public GeometricParameterView
{
    Q_OBJECT
public:
    FourChannelParameterView(AbstractParameterModel* model, DoubleParameter* parameter, int flags);
    ~FourChannelParameterView() override;

    // Null in the layout that has none (spinners exist expanded only).
    ParameterDoubleSpinBox* field(int index) const;
    SpinnerWidget* spinner(int index) const;

    void layoutView() override;
    void metadataDidUpdate() override;
    void valueDidUpdate(const QVariant& value) override;

public slots:
    void uiUpdatedX();
    void uiUpdatedY();
    void uiUpdatedX2();
    void uiUpdatedY2();
    void xSpinnerBegan();
    void ySpinnerBegan();
    void x2SpinnerBegan();
    void y2SpinnerBegan();
    void xSpinnerChanged(QPointF delta);
    void ySpinnerChanged(QPointF delta);
    void x2SpinnerChanged(QPointF delta);
    void y2SpinnerChanged(QPointF delta);
    void spinnersEnded();

protected:
    using Channels = std::array<double, 4>;
    // The member's value type: reading (with its fallback) and writing.
    virtual Channels channelsOf(const QVariant& value) const = 0;
    virtual QVariant variantOf(const Channels& channels) const = 0;
    virtual QString label(int index) const = 0;
    // The stored range of field `index`.
    virtual QPair<double, double> range(int index) const = 0;
    // The selector handed to the parameter's shiftValue for spinner `index`.
    virtual int shiftSelector(int index) const = 0;
    // Extra settings of a member's fields.
    virtual void styleField(ParameterDoubleSpinBox* field) const;

    // Call at the end of the member's constructor: the start value and the
    // first layout.
    void initialise();

private:
    void typed(int index);
    void began();
    void shifted(int index, const QPointF& delta);

    DoubleParameter* m_parameter = nullptr;
    Channels m_start {};
    std::array<ParameterDoubleSpinBox*, 4> m_fields {};
    std::array<SpinnerWidget*, 4> m_spinners {};
};

} // namespace krel
