#pragma once
// An optional viewport overlay that writes a small label beside every
// component of the selected vector nodes: the component's index, or the
// value of a named per-component number variable. The labels follow the
// selection, the evaluation of the selected nodes and (while linked) the
// selection manager's component mode. Positions are kept in scene units and
// drawn through the scene transform, so the text zooms with the scene.
//
// GUI thread only.

#include "plugins/shapes/overlays/label_glyph_painter.h"

#include "kernel/geometry/component.h"
#include "kernel/geometry/primitives.h"
#include "studio/viewport/selected_nodes_layer.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>

#include <string>
#include <vector>

namespace krel {
class Graphic;
} // namespace krel

namespace krel::shapes {

class VirudiInfoOverlay : public SelectedNodesLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    // One label: its text and where its baseline starts, in scene units.
    struct PointInfo
    {
        QByteArray text;
        point_i position;
    };

    enum ParameterIds : unsigned int {
        TextColorParameter = 0,
        TextSizeParameter = 1,
        LinkParameter = 2,
        ModeParameter = 3,
        VariableNameParameter = 4,
    };

    explicit VirudiInfoOverlay(QObject* parent = nullptr);
    ~VirudiInfoOverlay() override;

    // The registry's factory for the overlay's id.
    static ViewportLayer* createLayer();

    void init() override;
    int category() const override;
    bool isInteractive() const override;
    Color fillColor() const override;
    bounds_i bounds() const override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void layoutParameters(AbstractParameterModel* model, ParameterLayout* layout) override;
    void parameterUpdated(unsigned int id, const QVariant& value) override;

    void becameEnabled() override;
    void nodesModified() override;
    void selectionDidChange() override;
    void reloadData();

    // Labels from component indices, or from the named variable.
    void rebuild();
    void rebuildVariable();

    // The labels of one node's output graphic `root` placed by the node's
    // transform, appended to `labels`, their positions added to `bounds`
    // (not yet grown). An empty variable name labels indices.
    static void collectLabels(Graphic* root, const trans_affine& nodeTransform, Component mode,
                              const std::string& variableName, std::vector<PointInfo>& labels, bounds_i& bounds);
    // Label texts laid out once and kept between paints, by text.
    struct ShapedLabels
    {
        QFont font;
        QHash<QByteArray, QStaticText> texts;
        // The layout each label had last time, by label: labels that keep
        // their text skip the look-up.
        std::vector<QByteArray> lastTexts;
        std::vector<QStaticText> last;
        // Labels drawn glyph by glyph where the painter allows it, with
        // each label's layout there (-1 not yet looked up) for the
        // painter's generation `glyphGeneration`.
        LabelGlyphPainter glyphs;
        std::vector<int> lastLayout;
        quint64 glyphGeneration = 0;
    };
    // Draws the labels through `transform`, leaving the painter as it was:
    // only those that can reach `rect` (view pixels), each from its text
    // laid out in `shaped`.
    static void paintLabels(QPainter* painter, const std::vector<PointInfo>& labels, const trans_affine& transform,
                            const QColor& color, int textSize, const bounds_d& rect, ShapedLabels& shaped);

    const std::vector<PointInfo>& labels() const { return m_labels; }
    // In scene units; empty without labels.
    bounds_i labelBounds() const { return m_labelBounds; }
    Component mode() const { return m_mode; }
    bool link() const { return m_link; }
    QColor textColor() const { return m_textColor; }
    int textSize() const { return m_textSize; }
    std::string variableName() const { return m_variableName; }

public slots:
    void selectionModeChanged(krel::Component mode);

private:
    void rebuildLabels();
    void refreshIfEnabled();
    void walk(const std::string& variableName);

    std::string m_variableName;
    bounds_i m_labelBounds;
    std::vector<PointInfo> m_labels;
    ShapedLabels m_shaped;
    QColor m_textColor = QColor(Qt::black);
    int m_textSize = 12;
    bool m_link = true;
    Component m_mode = PointComponent;
};

} // namespace krel::shapes
