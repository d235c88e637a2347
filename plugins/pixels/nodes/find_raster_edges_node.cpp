#include "plugins/pixels/nodes/find_raster_edges_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/parameters/option_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/strips.h"

#include <QList>

#include <algorithm>

namespace krel::pixels {

const QByteArray FindRasterEdgesNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.find_edges");
const float FindRasterEdgesNode::Laplacian[9] = {0.0f, 1.0f, 0.0f, 1.0f, -4.0f, 1.0f, 0.0f, 1.0f, 0.0f};

namespace {

// Rows [first, first + count) of the destination, each from its real
// neighbours in the whole source.
struct EdgeRows {
    std::ptrdiff_t first = 0;
    std::ptrdiff_t count = 0;
};

// One destination pixel from its neighbours; those outside the view
// count as 0 (they are skipped, which adds the same as adding 0).
template <class View, int Channels>
void convolvePixelChecked(const View& source, const View& destination, const float (&kernel)[9], std::ptrdiff_t x,
                          std::ptrdiff_t y)
{
    const std::ptrdiff_t W = source.width();
    const std::ptrdiff_t H = source.height();
    auto out = destination.row_begin(y);
    for (int k = 0; k < Channels; ++k) {
        float sum = 0.0f;
        for (int dy = -1; dy <= 1; ++dy) {
            const std::ptrdiff_t sy = y + dy;
            if (sy < 0 || sy >= H)
                continue;
            auto in = source.row_begin(sy);
            for (int dx = -1; dx <= 1; ++dx) {
                const std::ptrdiff_t sx = x + dx;
                if (sx < 0 || sx >= W)
                    continue;
                sum += kernel[(dy + 1) * 3 + dx + 1] * float(in[sx][k]);
            }
        }
        // Saturated rather than wrapped: a strong negative response is no
        // edge brighter than a weak positive one.
        out[x][k] = std::uint8_t(std::clamp(int(sum), 0, 255));
    }
}

template <class View, int Channels>
void convolveRows(const View& source, const View& destination, const float (&kernel)[9], const EdgeRows& rows)
{
    const std::ptrdiff_t W = source.width();
    const std::ptrdiff_t H = source.height();
    for (std::ptrdiff_t y = rows.first; y < rows.first + rows.count; ++y) {
        if (y == 0 || y + 1 >= H || W < 3) {
            for (std::ptrdiff_t x = 0; x < W; ++x)
                convolvePixelChecked<View, Channels>(source, destination, kernel, x, y);
            continue;
        }
        // Inner rows: every neighbour but at the two ends is inside, and
        // the taps are summed in the same order as the checked path.
        convolvePixelChecked<View, Channels>(source, destination, kernel, 0, y);
        auto up = source.row_begin(y - 1);
        auto mid = source.row_begin(y);
        auto down = source.row_begin(y + 1);
        auto out = destination.row_begin(y);
        for (std::ptrdiff_t x = 1; x + 1 < W; ++x) {
            for (int k = 0; k < Channels; ++k) {
                float sum = 0.0f;
                sum += kernel[0] * float(up[x - 1][k]);
                sum += kernel[1] * float(up[x][k]);
                sum += kernel[2] * float(up[x + 1][k]);
                sum += kernel[3] * float(mid[x - 1][k]);
                sum += kernel[4] * float(mid[x][k]);
                sum += kernel[5] * float(mid[x + 1][k]);
                sum += kernel[6] * float(down[x - 1][k]);
                sum += kernel[7] * float(down[x][k]);
                sum += kernel[8] * float(down[x + 1][k]);
                out[x][k] = std::uint8_t(std::clamp(int(sum), 0, 255));
            }
        }
        convolvePixelChecked<View, Channels>(source, destination, kernel, W - 1, y);
    }
}

template <class View, int Channels>
void convolveInStrips(const View& source, const View& destination, const float (&kernel)[9])
{
    if (source.width() != destination.width() || source.height() != destination.height() || source.width() <= 0
        || source.height() <= 0)
        return;
    // The strips say which rows each task writes; every task reads the
    // whole source, so the row above and below a strip are its real
    // neighbours.
    const QList<View> strips = subdivideViews(destination, 0);
    QList<EdgeRows> work;
    std::ptrdiff_t first = 0;
    for (const View& strip : strips) {
        work.append({first, strip.height()});
        first += strip.height();
    }
    blockingStripMap(work, [&](const EdgeRows& rows) {
        convolveRows<View, Channels>(source, destination, kernel, rows);
    });
}

} // namespace

void concurrentConvolveThreeChannel3X3(const bgra8_view& source, const bgra8_view& destination,
                                       const float (&kernel)[9])
{
    convolveInStrips<bgra8_view, 3>(source, destination, kernel);
}

void concurrentConvolveSingleChannel3X3(const gray8_view& source, const gray8_view& destination,
                                        const float (&kernel)[9])
{
    convolveInStrips<gray8_view, 1>(source, destination, kernel);
}

using namespace krel::rows;

const ParameterRow FindRasterEdgesNodeRows[] = {
    {FindRasterEdgesNode::ModeParameter, plain("Mode")},
};

FindRasterEdgesNode::FindRasterEdgesNode()
    : EightBitViewsNode(FindRasterEdgesNodeRows, IdType, 0, StraightAlpha, MaskBlend)
{
}

void FindRasterEdgesNode::addOwnParameters()
{
    addParameter(new OptionParameter(ModeParameter, {QStringLiteral("Mode1"), QStringLiteral("Mode2")}, 0, 0x82));
}

void FindRasterEdgesNode::evaluateView(NodeCache*, bgra8_view& source, bgra8_view& destination) const
{
    concurrentConvolveThreeChannel3X3(source, destination, Laplacian);
}

void FindRasterEdgesNode::evaluateView(NodeCache*, gray8_view& source, gray8_view& destination) const
{
    concurrentConvolveSingleChannel3X3(source, destination, Laplacian);
}

} // namespace krel::pixels
