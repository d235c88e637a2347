#pragma once
// The pen node: one freehand stroke kept as the samples the pen recorded,
// turned on every evaluation into fitted curves (or straight spans) with
// the pressure, rotation, tilt and time of the nearest samples as point
// variables, and merged with the graphic on its optional input.
//
// Threading: samples are appended on the GUI thread only. Each evaluation
// reads the snapshot its cache took in `prepareCache`; the snapshot is
// taken under the lock `addData` and `markStrokeComplete` append under, so
// a job never sees an append half done.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/commands/stroke_data.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/scene_node.h"
#include "studio/plugins/node_information.h"

#include <QVector>

#include <mutex>

class QDataStream;

namespace krel {
class Graphic;
} // namespace krel

namespace krel::shapes {

class VirudiPenNode : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int {
        LineModeParameter = 2,
        RefinementParameter = 3,
        ClosePathParameter = 4,
        ConnectRadiusParameter = 5,
        ThicknessParameter = 6,
        RemoveStumpsParameter = 7,
    };
    enum LineMode : int { StraightLines = 0, FittedCurves = 1 };
    enum ThicknessMode : int { NoThickness = 0, PressureThickness = 1, TiltThickness = 2, RotationThickness = 3 };
    static constexpr unsigned int FormatVersion = 2;
    // Bytes of one stored sample: eight doubles, a bool and a qint32.
    static constexpr int SampleRecordSize = 69;
    // A pause longer than this (ns) away from the stroke's start begins a
    // new run.
    static constexpr quint32 PauseNanoseconds = 50000000;
    static constexpr double PauseStartRadius = 10.0;

    VirudiPenNode();
    static NodeInformation info();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void prepareCache(NodeCache* cache, int flags) const override;
    NodeCache* createCache(NodeCache* parent) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    void copyFrom(const Node& other) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // Holds state that changes without an event: never kept.
    bool recordFacts(RecordFacts& facts) const override;

    // GUI thread. Each marks the node dirty.
    void addData(const StrokeData& sample);
    void addData(const QVector<StrokeData>& samples);
    // Flags the last sample as the stroke's end; nothing on an empty list.
    void markStrokeComplete();
    // A copy of the current list.
    QVector<StrokeData> samples() const;

    // Builds the samples into `graphic` after what it holds: runs split at
    // pauses, each simplified at `tolerance`, then fitted (any line mode
    // but 0) or joined by straight spans, closed on the first point when
    // asked, with the point variables of the matched samples.
    static void drawLine(const QVector<StrokeData>& samples, Graphic* graphic, double tolerance, int lineMode,
                         bool closePath, int thicknessMode);

    // The sample records: a qint32 count, then 69 bytes a sample.
    static void writeSamples(QDataStream& stream, const QVector<StrokeData>& samples);
    // False, with an empty list, for a count the bytes left cannot hold
    // or a record cut short.
    static bool readSamples(QDataStream& stream, QVector<StrokeData>& samples);

private:
    void addMissingParameters();
    void replaceSamples(QVector<StrokeData> samples);

    mutable std::mutex m_samplesLock;
    QVector<StrokeData> m_samples;
    // Moves on with every change of the list, so a cache knows whether its
    // snapshot is still current without comparing samples.
    quint64 m_revision = 1;
};

// The cache of a pen node: the snapshot of the samples that the next
// evaluation reads.
class VirudiPenCache : public SceneNodeCache
{
public:
    VirudiPenCache(VirudiPenNode* node, NodeCache* parent);

    QVector<StrokeData> snapshot;
    quint64 snapshotRevision = 0;
};

} // namespace krel::shapes
