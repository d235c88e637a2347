/*
 * Stores the samples of a pen stroke and turns them into a vector graphic. The node's list grows
 * through addData, and m_revision rises with each change; prepareCache copies the list into the
 * cache under m_samplesLock, and evaluate works from that snapshot. drawLine splits the samples at
 * pauses, simplifies each run, draws straight lines or fitted curves, and gives each drawn point
 * the pen data of a nearby sample. A connected input graphic is then merged into the result. In a
 * stream the samples follow the base node's own data.
 */
#include "plugins/shapes/pen/virudi_pen_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/fitting/curve_fitter.h"
#include "kernel/fitting/line_simplifier.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

#include <cmath>
#include <utility>
#include <vector>

namespace krel::shapes {

const QByteArray VirudiPenNode::IdType = QByteArrayLiteral("krel.plugin.node.virudi_pen");

namespace {

constexpr ParameterRow PenSheet[] = {
    {VirudiPenNode::LineModeParameter, common(CommonMode)},
    {VirudiPenNode::RefinementParameter, plain("Refinement"), RatioUnits},
    {VirudiPenNode::ClosePathParameter, plain("Close Path")},
    {VirudiPenNode::ConnectRadiusParameter, plain("Connect Radius"), 1},
    {VirudiPenNode::ThicknessParameter, plain("Thickness")},
    {VirudiPenNode::RemoveStumpsParameter, plain("Remove Stumps")},
};

QStringList penThicknessModes()
{
    return translatedOptions(VirudiPenNode::IdType + ".thickness_modes",
                             {QStringLiteral("No Thickness"), QStringLiteral("Pressure"), QStringLiteral("Tilt"),
                              QStringLiteral("Rotation")});
}

double penSquaredDistance(const StrokeData& sample, const point_d& p)
{
    const double dx = sample.x - p.x;
    const double dy = sample.y - p.y;
    return dx * dx + dy * dy;
}

} // namespace

VirudiPenNode::VirudiPenNode() : ParameterSheetNode<SceneNode>(IdType, PenSheet, 0x1000)
{
    setVersion(FormatVersion);
}

NodeInformation VirudiPenNode::info()
{
    NodeInformation record([] { return new VirudiPenNode(); });
    record.id = IdType;
    record.outputType = DataGraphic;
    // No menu entries: pen nodes come only from the pen tool.
    record.attributes = 0;
    return record;
}

void VirudiPenNode::addOwnParameters()
{
    addMissingParameters();
    Port* input = portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection);
    input->setIsOptional(true);
    addDataPort(input);
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

// Serves both a new node and a record just read: a parameter whose id is already present is
// deleted again, so the stored value stays, and only absent ones are added with their defaults.
void VirudiPenNode::addMissingParameters()
{
    QSet<unsigned int> present;
    for (Parameter* p : parameters())
        present.insert(p->id());
    const auto add = [&](Parameter* made) {
        if (present.contains(made->id()))
            delete made;
        else
            addParameter(made);
    };
    add(DoubleParameter::createBounded(RefinementParameter, 10.0, 0.0, 100.0, ValueDirtyFlags));
    add(DoubleParameter::createBounded(ConnectRadiusParameter, 20.0, 0.0, 100.0, ValueDirtyFlags));
    add(new OptionParameter(ThicknessParameter, penThicknessModes(), NoThickness, ValueDirtyFlags));
    add(new OptionParameter(LineModeParameter,
                            translatedOptions(QByteArrayLiteral("krel.plugin.node.line.modes"),
                                              {QStringLiteral("Straight"), QStringLiteral("Curve")}),
                            FittedCurves, LayoutDirtyFlags));
    add(new BoolParameter(ClosePathParameter, false, ValueDirtyFlags));
    add(new BoolParameter(RemoveStumpsParameter, true, ValueDirtyFlags));
}

void VirudiPenNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The connect radius is stored for the tool's sake but not shown:
    // evaluation does not use it.
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {LineModeParameter, RefinementParameter, ClosePathParameter, ThicknessParameter,
                     RemoveStumpsParameter});
    SceneNode::layoutParameters(cache, layout);
}

// ---- Samples ----

void VirudiPenNode::addData(const StrokeData& sample)
{
    {
        // The lock covers only the list and its revision. markDirty runs after it is released, so
        // nothing it sets off can wait on a mutex this thread still holds.
        std::lock_guard<std::mutex> hold(m_samplesLock);
        m_samples.append(sample);
        ++m_revision;
    }
    markDirty();
}

void VirudiPenNode::addData(const QVector<StrokeData>& samples)
{
    {
        std::lock_guard<std::mutex> hold(m_samplesLock);
        m_samples += samples;
        ++m_revision;
    }
    markDirty();
}

void VirudiPenNode::markStrokeComplete()
{
    {
        std::lock_guard<std::mutex> hold(m_samplesLock);
        if (m_samples.isEmpty())
            return;
        m_samples.last().strokeEnd = true;
        ++m_revision;
    }
    markDirty();
}

QVector<StrokeData> VirudiPenNode::samples() const
{
    std::lock_guard<std::mutex> hold(m_samplesLock);
    return m_samples;
}

// Does not mark the node dirty, unlike addData: it serves copyFrom and readFromStream, which fill
// a whole node.
void VirudiPenNode::replaceSamples(QVector<StrokeData> samples)
{
    std::lock_guard<std::mutex> hold(m_samplesLock);
    m_samples = std::move(samples);
    ++m_revision;
}

// The call of samples() locks the other node and releases it before replaceSamples locks this one,
// so the two mutexes are not held together and two nodes copying from each other cannot deadlock.
void VirudiPenNode::copyFrom(const Node& other)
{
    SceneNode::copyFrom(other);
    // Copies made for background renders must draw the same stroke.
    if (const auto* pen = dynamic_cast<const VirudiPenNode*>(&other))
        replaceSamples(pen->samples());
}

// ---- Records ----

void VirudiPenNode::writeSamples(QDataStream& stream, const QVector<StrokeData>& samples)
{
    // The order of the fields is the record format: readSamples takes them in this same order, and
    // SampleRecordSize has to fit the bytes of one such record.
    stream << qint32(samples.size());
    for (const StrokeData& s : samples)
        stream << s.x << s.y << s.auxX << s.auxY << s.pressure << s.rotation << s.tiltX << s.tiltY << s.strokeEnd
               << s.time;
}

bool VirudiPenNode::readSamples(QDataStream& stream, QVector<StrokeData>& samples)
{
    // The list is cleared first and filled last, so a failed read leaves it empty and not with
    // half a stroke.
    samples.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    // The count is checked against what is left before anything is
    // reserved, so a forged count costs nothing.
    const QIODevice* device = stream.device();
    const qint64 left = device ? device->bytesAvailable() : 0;
    // The count is widened to 64 bits before the product, which could wrap in 32 bits. Without a
    // device `left` is 0, so only a count of 0 passes.
    if (qint64(count) * SampleRecordSize > left) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    QVector<StrokeData> read;
    read.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        StrokeData s;
        stream >> s.x >> s.y >> s.auxX >> s.auxY >> s.pressure >> s.rotation >> s.tiltX >> s.tiltY >> s.strokeEnd
            >> s.time;
        if (stream.status() != QDataStream::Ok)
            return false;
        read.append(s);
    }
    samples = std::move(read);
    return true;
}

bool VirudiPenNode::recordFacts(RecordFacts& facts) const
{
    Q_UNUSED(facts)
    return false;
}

void VirudiPenNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    SceneNode::writeToStream(stream, info);
    writeSamples(stream, samples());
}

void VirudiPenNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    SceneNode::readFromStream(stream, info);
    QVector<StrokeData> read;
    if (stream.status() == QDataStream::Ok)
        readSamples(stream, read);
    // Done even after a failed read, when the list is empty, so no earlier samples survive beside
    // newly read parameters.
    replaceSamples(std::move(read));
    // Records of the first format have no stump removal: it was on.
    if (info.nodeVersion <= 1)
        addMissingParameters();
}

// ---- Evaluation ----

VirudiPenCache::VirudiPenCache(VirudiPenNode* node, NodeCache* parent) : SceneNodeCache(node, parent) {}

NodeCache* VirudiPenNode::createCache(NodeCache* parent)
{
    return new VirudiPenCache(this, parent);
}

void VirudiPenNode::prepareCache(NodeCache* cache, int flags) const
{
    SceneNode::prepareCache(cache, flags);
    auto* pen = dynamic_cast<VirudiPenCache*>(cache);
    if (!pen)
        return;
    // Runs on the job's thread: the lock keeps an append on the GUI thread
    // from being seen half done. The copy shares the list's storage.
    std::lock_guard<std::mutex> hold(m_samplesLock);
    // An unchanged revision means the snapshot is current. Once taken, Qt's copy on write keeps it
    // fixed: a later addData detaches m_samples and leaves the snapshot's storage alone.
    if (pen->snapshotRevision != m_revision) {
        pen->snapshot = m_samples;
        pen->snapshotRevision = m_revision;
    }
}

void VirudiPenNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    const auto* pen = dynamic_cast<const VirudiPenCache*>(cache);
    if (!pen || pen->snapshot.size() < 2)
        return;
    const double refinement = cache->doubleValue(RefinementParameter);
    const bool closePath = cache->boolValue(ClosePathParameter);
    const int thickness = cache->integerValue(ThicknessParameter);
    const int lineMode = cache->integerValue(LineModeParameter);
    const bool removeStumps = cache->boolValue(RemoveStumpsParameter);
    const PortCache* input = cache->port(InputPort);
    const bool connected = input && !input->connections.isEmpty();

    auto* graphic = new Graphic(GraphicId(cache->nodeUniqueId()));
    // Refinement runs from 0 to 100 and becomes a tolerance of 0 to 10; the default of 10 gives
    // 1.0.
    drawLine(pen->snapshot, graphic, refinement / 10.0, lineMode, closePath, thickness);
    // The merge works on `graphic` in place, as the booleaner object is not read afterwards. Stump
    // removal therefore matters only with a connected input.
    if (connected) {
        if (const auto* other = static_cast<const Graphic*>(cache->data(InputPort, 0))) {
            // The booleaner only reads the second graphic.
            const GraphicBooleaner merged(graphic, const_cast<Graphic*>(other),
                                          removeStumps ? GraphicBooleaner::RemoveStubs
                                                       : GraphicBooleaner::Intersection);
        }
    }
    cache->setData(OutputPort, graphic, true, 0);
}

void VirudiPenNode::drawLine(const QVector<StrokeData>& samples, Graphic* graphic, double tolerance, int lineMode,
                             bool closePath, int thicknessMode)
{
    if (!graphic || samples.isEmpty())
        return;
    // Runs: a pause away from the start closes the run at the sample after
    // the pause, which also begins the next one. Stored times are the low
    // 32 bits of a nanosecond clock, so the pause is their difference
    // modulo 2^32: a pause across the wrap still counts.
    std::vector<std::vector<point_d>> runs(1);
    const point_d start(samples.first().x, samples.first().y);
    quint32 previousTime = 0;
    for (const StrokeData& s : samples) {
        const point_d p(s.x, s.y);
        // The point joins the current run before the test, so a run opened by a pause shares its
        // first point with the end of the run before it.
        runs.back().push_back(p);
        const quint32 time = quint32(s.time);
        // Unsigned subtraction does the modulo: from 4294967000 to 704 the pause is 296 + 704 =
        // 1000. The first sample is measured from 0, but it lies at distance 0 from the start, so
        // it opens no run.
        const quint32 pause = time - previousTime;
        previousTime = time;
        if (pause > PauseNanoseconds && std::hypot(p.x - start.x, p.y - start.y) > PauseStartRadius)
            runs.push_back({p});
    }
    // Douglas-Peucker keeps the first and last point of its input, so simplifying run by run
    // preserves the points where the runs meet. A higher tolerance drops more of the points
    // between.
    const LineSimplifier simplifier;
    for (std::vector<point_d>& run : runs)
        run = simplifier.douglasPeuker(run, tolerance);

    // The point count before drawing is the index the stroke's first point will get, so a line or
    // curve to that index returns to the start.
    const std::uint32_t base = std::uint32_t(graphic->points.size());
    const std::uint32_t closeIndex = closePath ? base : NoIndex;
    {
        GraphicBuilder builder(graphic);
        builder.startGraphic();
        builder.moveTo(runs.front().front());
        if (lineMode != StraightLines) {
            const CurveFitter fitter;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const std::vector<point_d>& run = runs[r];
                const std::vector<point_d> f = fitter.fit(run);
                // With too few fitted points for the steps below, the run becomes one straight
                // line to its end, where the next run begins.
                if (f.size() < 5) {
                    builder.lineTo(run.back());
                    continue;
                }
                const int n = int(f.size());
                int i = 1;
                // The fitted point f[0] is the run's start and is not drawn; after it come triples
                // of two control points and an end point. With 7 points the loop draws f[1] to
                // f[3] and stops at i = 4, since 4 < 2 fails, leaving f[4] to f[6] for the last
                // curve.
                for (; i < n - 5; i += 3)
                    builder.curveTo(f[i], f[i + 1], f[i + 2]);
                // Only the stroke's last curve may close it: a run before
                // it ending on the first point would leave the runs after
                // it with nothing open to draw into.
                if (closeIndex != NoIndex && r + 1 == runs.size())
                    builder.curveTo(f[i], f[i + 1], closeIndex);
                else
                    builder.curveTo(f[i], f[i + 1], f[i + 2]);
            }
        } else {
            for (const std::vector<point_d>& run : runs)
                for (std::size_t j = 1; j + 1 < run.size(); ++j)
                    builder.lineTo(run[j]);
        }
        // The straight loop stops one short of the last point, so an open stroke gets that point
        // here.
        if (closeIndex != NoIndex)
            builder.lineToIndex(closeIndex);
        else
            builder.lineTo(runs.back().back());
        builder.endGraphic();
    }

    const std::uint64_t count = graphic->points.size();
    auto* pressure = graphic->variable<double>("pressure", PointComponent, 0.0);
    auto* rotation = graphic->variable<double>("rotation", PointComponent, 0.0);
    auto* tilt = graphic->variable<point_d>("tilt", PointComponent, point_d(0.0, 0.0));
    auto* time = graphic->variable<int>("time", PointComponent, 0);
    auto* thickness = graphic->variable<double>("thickness", PointComponent, 1.0);
    for (BaseVariable* v : std::initializer_list<BaseVariable*> {pressure, rotation, tilt, time, thickness})
        v->resize(count);
    const int last = samples.size() - 1;
    int cursor = 0;
    for (std::uint64_t index = base; index < count; ++index) {
        const point_d& p = graphic->points[std::size_t(index)];
        int candidate = cursor;
        // Walks forward while the next sample is no farther from the point, moving on at a tie.
        // With samples at x = 0, 1, 2, 3 and points at 0 and 2, the first point takes sample 0;
        // the second starts at sample 1 and stops at 2.
        while (candidate < last
               && penSquaredDistance(samples[candidate + 1], p) <= penSquaredDistance(samples[candidate], p))
            ++candidate;
        const StrokeData& s = samples[candidate];
        const std::size_t at = std::size_t(index);
        pressure->items[at] = s.pressure;
        rotation->items[at] = s.rotation;
        tilt->items[at] = point_d(s.tiltX, s.tiltY);
        time->items[at] = s.time;
        switch (thicknessMode) {
        case PressureThickness: thickness->items[at] = s.pressure; break;
        // More tilt gives a thinner line: a tilt of (0, 0) gives 1, and one of (0.3, 0.4) has
        // length 0.5 and gives 1 - 0.5 = 0.5.
        case TiltThickness: thickness->items[at] = 1.0 - std::sqrt(s.tiltX * s.tiltX + s.tiltY * s.tiltY); break;
        case RotationThickness: thickness->items[at] = s.rotation; break;
        default: break;
        }
        // The next point searches from the sample after this one, so the pen data never runs
        // backwards along the stroke; at the end the cursor stays on the last sample.
        cursor = candidate < last ? candidate + 1 : last;
    }
    if (thicknessMode == NoThickness)
        graphic->removeVariable("thickness", PointComponent);
}

} // namespace krel::shapes
