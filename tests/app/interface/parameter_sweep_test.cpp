// Every node kind of every plug-in against the values a person can type
// into its numeric fields: each field's lowest and highest accepted value,
// 0, -1, large counts and lengths, and NaN, one field at a time with the
// others at their defaults, set through the node as the panel sets them.
// A vector kind is fed a star, a raster kind a 64 x 64 raster; every case
// is one evaluation of a fresh graph.
//
// The sweep is long and meant for scripts/parameter-sweep, which runs it
// with a watchdog and a memory limit and starts it again past a case that
// crashed or hung, so it is disabled by default. It writes one line when a
// case starts and one when it ends to the file named by KREL_SWEEP_LOG;
// KREL_SWEEP_FROM skips the cases before that number, KREL_SWEEP_KINDS
// (ids, comma-separated) keeps only those kinds, KREL_SWEEP_VALUES (numbers,
// comma-separated) replaces the values, KREL_SWEEP_NO_VARIANTS leaves the
// switches at their defaults and KREL_SWEEP_NO_DRAWING leaves out drawing
// the vector outputs.

#include "studio/widgets/widget_fixture.h"
#include "support/graph_pass.h"

#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/numeric_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/render/graphic_renderer.h"
#include "kernel/raster/raster.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace krel::test {
namespace parameter_sweep_test {

const QByteArray kStar = QByteArrayLiteral("krel.plugin.node.star");

struct SweepValue {
    const char* label;
    double value;
};

// The values of one numeric field: its own bounds first.
std::vector<SweepValue> valuesFor(Parameter* p)
{
    std::vector<SweepValue> values;
    // A list of its own replaces the standard values (to measure a growth).
    static const QList<QByteArray> given = qgetenv("KREL_SWEEP_VALUES").split(',');
    static std::vector<QByteArray> labels(given.begin(), given.end());
    if (!qEnvironmentVariableIsEmpty("KREL_SWEEP_VALUES")) {
        for (const QByteArray& label : labels)
            values.push_back({label.constData(), label.toDouble()});
        return values;
    }
    if (auto* d = dynamic_cast<NumericParameter<double>*>(p)) {
        values.push_back({"lowest", d->minimum()});
        values.push_back({"highest", d->maximum()});
    } else if (auto* i = dynamic_cast<NumericParameter<qint32>*>(p)) {
        values.push_back({"lowest", double(i->minimum())});
        values.push_back({"highest", double(i->maximum())});
    }
    for (SweepValue v : {SweepValue {"0", 0.0}, SweepValue {"-1", -1.0}, SweepValue {"1e5", 1e5},
                         SweepValue {"1e9", 1e9}, SweepValue {"1e12", 1e12},
                         SweepValue {"nan", std::numeric_limits<double>::quiet_NaN()}})
        values.push_back(v);
    return values;
}

bool isSweptType(DataType type)
{
    return type == DataDecimal || type == DataInteger || type == DataPoint || type == DataSize;
}

// The ids of the fields the sweep sets, in the node's order.
std::vector<unsigned int> sweptParameters(Node& node)
{
    std::vector<unsigned int> ids;
    for (Parameter* p : node.parameters())
        if (isSweptType(p->parameterType()) &&
            (dynamic_cast<NumericParameter<double>*>(p) || dynamic_cast<NumericParameter<qint32>*>(p)))
            ids.push_back(p->id());
    // The node's own order is a hash's: the numbering of cases must be the
    // same in every run.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A setting of a kind's switches the fields are swept under: the default
// (none), or one option of an option field, or one flag turned over. A
// count or a length may matter only in one mode of the kind.
struct Variant {
    unsigned int id = 0;
    QVariant value;
    QByteArray label;
};

std::vector<Variant> variantsOf(Node& node)
{
    std::vector<Variant> variants {Variant {}};
    if (!qEnvironmentVariableIsEmpty("KREL_SWEEP_NO_VARIANTS"))
        return variants;
    std::vector<Parameter*> switches;
    for (Parameter* p : node.parameters())
        if (p->id() >= 2 && (p->parameterType() == DataOption || p->parameterType() == DataBool))
            switches.push_back(p);
    std::sort(switches.begin(), switches.end(), [](Parameter* a, Parameter* b) { return a->id() < b->id(); });
    for (Parameter* p : switches) {
        const QByteArray id = QByteArray::number(p->id());
        if (auto* option = dynamic_cast<OptionParameter*>(p)) {
            const int current = p->value().toInt();
            for (int i = 0; i < std::min<int>(option->options().size(), 8); ++i)
                if (i != current)
                    variants.push_back({p->id(), QVariant(i), "option" + id + "=" + QByteArray::number(i)});
        } else if (p->parameterType() == DataBool) {
            variants.push_back({p->id(), QVariant(!p->value().toBool()), "flag" + id + "=" +
                                                                            (p->value().toBool() ? "0" : "1")});
        }
    }
    return variants;
}

Raster* patternRaster()
{
    auto* r = new Raster(64, 64, RGBA8, Color());
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            unsigned char* px = r->pixelData() + std::size_t(y) * r->scanWidth() + std::size_t(x) * r->pitch();
            px[0] = std::uint8_t(x * 4);
            px[1] = std::uint8_t(y * 4);
            px[2] = std::uint8_t((x ^ y) * 4);
            px[3] = std::uint8_t(128 + ((x + y) & 127));
        }
    return r;
}

// Counts points and whether each one is finite, children included.
void countPoints(const Graphic& g, std::size_t& points, std::size_t& nonFinite)
{
    for (const point_d& p : std::as_const(g.points)) {
        ++points;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            ++nonFinite;
    }
    for (const Graphic& child : g.children)
        countPoints(child, points, nonFinite);
}

// Draws the graphic as a viewport shows it: at its place in a 64 x 64
// view, and fitted into that view when its bounds are finite.
void drawGraphic(const Graphic& g)
{
    std::vector<unsigned char> pixels(64 * 64 * 4, 0);
    row_accessor<unsigned char> rows;
    rows.attach(pixels.data(), 64, 64, 64 * 4);
    Graphic copy(g);
    GraphicRenderer().render(rows, &copy, trans_affine(), bounds_d());
    const bounds_d b = g.bounds;
    if (b.isValid() && std::isfinite(b.x1) && std::isfinite(b.x2) && std::isfinite(b.y1) && std::isfinite(b.y2)) {
        const double span = std::max(b.x2 - b.x1, b.y2 - b.y1);
        if (span > 0 && std::isfinite(span)) {
            trans_affine fit = trans_affine::translation(-b.x1, -b.y1);
            fit.multiply(trans_affine::scaling(64.0 / span, 64.0 / span));
            GraphicRenderer().render(rows, &copy, fit, bounds_d());
        }
    }
}

// What a kind's output was, in one word and a few numbers.
QByteArray describeOutput(NodeCache* c)
{
    if (!c)
        return "no-cache";
    const int type = c->defaultOutputDataType();
    const void* data = c->defaultOutputData();
    if (!data)
        return "null type=" + QByteArray::number(type);
    if (type == DataGraphic) {
        const auto* g = static_cast<const Graphic*>(data);
        std::size_t points = 0, nonFinite = 0;
        countPoints(*g, points, nonFinite);
        QByteArray text = "graphic points=" + QByteArray::number(qulonglong(points));
        if (nonFinite)
            text += " NONFINITE=" + QByteArray::number(qulonglong(nonFinite));
        if (qEnvironmentVariableIsEmpty("KREL_SWEEP_NO_DRAWING"))
            drawGraphic(*g);
        return text;
    }
    if (type == DataRaster) {
        const auto* r = static_cast<const Raster*>(data);
        return "raster " + QByteArray::number(r->width()) + "x" + QByteArray::number(r->height()) + " at " +
               QByteArray::number(r->position.x) + "," + QByteArray::number(r->position.y);
    }
    return "type=" + QByteArray::number(type);
}

class Log
{
public:
    Log()
    {
        const QString path = QString::fromLocal8Bit(qgetenv("KREL_SWEEP_LOG"));
        if (!path.isEmpty()) {
            m_file.setFileName(path);
            m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        }
    }
    void line(const QByteArray& text)
    {
        if (m_file.isOpen()) {
            m_file.write(text + '\n');
            m_file.flush();
        } else {
            std::fprintf(stderr, "%s\n", text.constData());
        }
    }

private:
    QFile m_file;
};

// One case: a fresh graph with the kind fed from a star or a raster, one
// field set, one pass; what came out.
QByteArray runCase(PluginFactory& registry, const QByteArray& kind, const Variant& variant, unsigned int id,
                   double value)
{
    Graph graph("krel.test.sweep", 0);
    Node* node = registry.createNode(kind, true);
    if (!node)
        return "not-made";
    graph.insertNode(node);
    for (Port* port : node->dataPorts()) {
        if (!port->isInput() || port->isParameter())
            continue;
        Node* source = nullptr;
        if (port->dataType() == DataGraphic)
            source = registry.createNode(kStar, true);
        else if (port->dataType() == DataRaster) {
            auto* held = new StaticRasterNode(patternRaster());
            held->init();
            source = held;
        }
        if (!source)
            continue;
        graph.insertNode(source);
        graph.connectPorts(source->defaultOutputPort(), port);
    }
    if (variant.id)
        node->setParameterValue(variant.id, variant.value);
    Parameter* p = node->parameter(id);
    QList<double> channels;
    for (unsigned int i = 0; i < std::max(1u, p->channelCount()); ++i)
        channels << value;
    node->setParameterValue(id, p->valuesToVariant(channels));
    std::unique_ptr<GraphCache> cache(static_cast<GraphCache*>(graph.createCache(nullptr)));
    runGraphPass(cache.get());
    QByteArray result = describeOutput(cache->cacheForNode(node, false));
    QByteArray stored;
    for (double v : p->variantToValues(p->value()))
        stored += (stored.isEmpty() ? "" : ",") + QByteArray::number(v, 'g', 17);
    result += " stored=" + stored;
    cache->destroy();
    cache.reset();
    return result;
}

class ParameterSweep : public WidgetTest
{
};

TEST_F(ParameterSweep, DISABLED_EveryKindTakesHostileValuesInItsNumericFields)
{
    PluginFactory* registry = PluginFactory::installed();
    ASSERT_NE(registry, nullptr);
    const long long from = qEnvironmentVariableIsEmpty("KREL_SWEEP_FROM")
                               ? 0
                               : qgetenv("KREL_SWEEP_FROM").toLongLong();
    const QList<QByteArray> only = qgetenv("KREL_SWEEP_KINDS").split(',');
    const bool filtered = !qEnvironmentVariableIsEmpty("KREL_SWEEP_KINDS");

    std::vector<QByteArray> kinds;
    for (const NodeInformation& info : registry->nodesWithAttributes(-1))
        if (!info.id.isEmpty())
            kinds.push_back(info.id);
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    ASSERT_GT(kinds.size(), 100u);

    Log log;
    long long n = 0;
    for (const QByteArray& kind : kinds) {
        std::unique_ptr<Node> probe(registry->createNode(kind, true));
        if (!probe) {
            log.line("KIND " + kind + " not-made");
            continue;
        }
        const std::vector<unsigned int> ids = sweptParameters(*probe);
        for (const Variant& variant : variantsOf(*probe))
            for (unsigned int id : ids) {
                Parameter* p = probe->parameter(id);
                const QByteArray name = probe->parameterData(id, Parameter::NameRole).toString().toUtf8();
                for (const SweepValue& v : valuesFor(p)) {
                    const long long index = n++;
                    if (index < from || (filtered && !only.contains(kind)))
                        continue;
                    const QByteArray head = QByteArray::number(index) + ' ' + kind +
                                            (variant.id ? " [" + variant.label + "] " : QByteArray(" ")) +
                                            QByteArray::number(id) + " \"" + name + "\" " + v.label + '=' +
                                            QByteArray::number(v.value, 'g', 17);
                    log.line("START " + head);
                    QElapsedTimer timer;
                    timer.start();
                    const QByteArray result = runCase(*registry, kind, variant, id, v.value);
                    log.line("DONE " + head + " -> " + result + " ms=" + QByteArray::number(timer.elapsed()));
                    settle();
                }
            }
    }
    log.line("END " + QByteArray::number(n));
}

} // namespace parameter_sweep_test
} // namespace krel::test
