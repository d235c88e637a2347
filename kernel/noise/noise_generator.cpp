/*
 * Samples 2-D noise from two kit instances: a position is shifted and scaled into kit coordinates,
 * each instance is read there, and the raw values are mapped into min..max and multiplied by an
 * amount. The kit setters write to both instances and the matching getters read only the first, so
 * the two must stay in step; only their seeds may differ. Every setter that touches min or max
 * also recomputes the cached range, which the mapping relies on.
 */
#include "kernel/noise/noise_generator.h"

#include "kernel/noise/fast_noise.h"

#include <algorithm>

namespace krel {

// Invariant: min <= max and range == max - min. The defaults satisfy it and map a raw value to
// itself.
struct NoiseGenerator::Private {
    FastNoise first;
    FastNoise second;
    double amount = 1.0;
    point_d offset {0.0, 0.0};
    point_d scale {1.0, 1.0};
    double max = 1.0;
    double min = -1.0;
    double range = 2.0;
    NoiseMode mode = PlainMode;

    // The kit coordinates of a position.
    void position(double x, double y, float* u, float* v) const
    {
        *u = float((x - offset.x) * scale.x);
        *v = float((y - offset.y) * scale.y);
    }
    // Expects n in -1..1 and does not clamp. With min 2, max 6 and a = 2, n = 0.5 gives 0.75 * 4 +
    // 2 = 5, then 10: the amount scales the bounds too.
    double map(float n, double a) const { return a * (((double(n) + 1.0) * 0.5) * range + min); }
};

NoiseGenerator::NoiseGenerator(NoiseMode mode) : d(std::make_unique<Private>())
{
    d->mode = mode;
}

// Defined here because unique_ptr can only delete Private where that type is complete.
NoiseGenerator::~NoiseGenerator() = default;

NoiseGenerator::NoiseMode NoiseGenerator::mode() const
{
    return d->mode;
}

point_d NoiseGenerator::noise(const point_d& p) const
{
    return noise(p.x, p.y, d->amount);
}

point_d NoiseGenerator::noise(double x, double y) const
{
    return noise(x, y, d->amount);
}

point_d NoiseGenerator::noise(const point_d& p, double amount) const
{
    return noise(p.x, p.y, amount);
}

// The other noise overloads end here. Both instances are read at the same coordinates, so x and y
// differ only through their seeds.
point_d NoiseGenerator::noise(double x, double y, double amount) const
{
    float u = 0.0f;
    float v = 0.0f;
    d->position(x, y, &u, &v);
    return point_d(d->map(d->first.GetNoise(u, v), amount), d->map(d->second.GetNoise(u, v), amount));
}

double NoiseGenerator::noise1D(const point_d& p) const
{
    return noise1D(p.x, p.y, d->amount);
}

double NoiseGenerator::noise1D(double x, double y) const
{
    return noise1D(x, y, d->amount);
}

double NoiseGenerator::noise1D(const point_d& p, double amount) const
{
    return noise1D(p.x, p.y, amount);
}

// Equals the x of noise() for the same arguments, but skips the second lookup.
double NoiseGenerator::noise1D(double x, double y, double amount) const
{
    float u = 0.0f;
    float v = 0.0f;
    d->position(x, y, &u, &v);
    return d->map(d->first.GetNoise(u, v), amount);
}

// The displacement is added to p itself; offset and scale only choose where the noise is read, and
// the stored amount takes no part.
point_d NoiseGenerator::boundedNoise(const point_d& p) const
{
    float u = 0.0f;
    float v = 0.0f;
    d->position(p.x, p.y, &u, &v);
    const double qx = d->first.GetNoise(u, v);
    const double qy = d->second.GetNoise(u, v);
    return point_d(p.x + ((qx * 0.5) * d->range + d->min), p.y + ((qy * 0.5) * d->range + d->min));
}

void NoiseGenerator::setAmount(double amount)
{
    d->amount = amount;
}

double NoiseGenerator::amount() const
{
    return d->amount;
}

// Subtracted before scaling: x = 5 with offset 3 and scale 2 is sampled at 4.
void NoiseGenerator::setOffset(const point_d& offset)
{
    d->offset = offset;
}

point_d NoiseGenerator::offset() const
{
    return d->offset;
}

void NoiseGenerator::setScale(const point_d& scale)
{
    d->scale = scale;
}

point_d NoiseGenerator::scale() const
{
    return d->scale;
}

void NoiseGenerator::setBounds(double a, double b)
{
    d->max = std::max(a, b);
    d->min = std::min(a, b);
    d->range = d->max - d->min;
}

// A value below min pushes the old min up to max and drops the old max: -1..1 with setMax(-3)
// becomes -3..-1. A following setMin(-5) then gives -5..-1, not -5..-3, so use setBounds to
// replace both.
void NoiseGenerator::setMax(double m)
{
    if (m < d->min) {
        d->max = d->min;
        d->min = m;
    } else {
        d->max = m;
    }
    d->range = d->max - d->min;
}

// Mirror of setMax: -1..1 with setMin(4) becomes 1..4. The old max must be copied to min before it
// is overwritten.
void NoiseGenerator::setMin(double m)
{
    if (m > d->max) {
        d->min = d->max;
        d->max = m;
    } else {
        d->min = m;
    }
    d->range = d->max - d->min;
}

double NoiseGenerator::max() const
{
    return d->max;
}

double NoiseGenerator::min() const
{
    return d->min;
}

double NoiseGenerator::range() const
{
    return d->range;
}

// Neighbouring seeds overlap: seed 7 gives the instances 7 and 8, so seed 8 makes x use the seed y
// had before.
void NoiseGenerator::setSeed(int seed)
{
    d->first.SetSeed(seed);
    // Wraps instead of overflowing at the largest seed.
    d->second.SetSeed(int(unsigned(seed) + 1u));
}

int NoiseGenerator::seed() const
{
    return d->first.GetSeed();
}

void NoiseGenerator::setNoiseType(NoiseType type)
{
    d->first.SetNoiseType(type);
    d->second.SetNoiseType(type);
}

NoiseGenerator::NoiseType NoiseGenerator::noiseType() const
{
    return NoiseType(d->first.GetNoiseType());
}

void NoiseGenerator::setInterpolation(Interpolation interpolation)
{
    d->first.SetInterp(interpolation);
    d->second.SetInterp(interpolation);
}

NoiseGenerator::Interpolation NoiseGenerator::interpolation() const
{
    return Interpolation(d->first.GetInterp());
}

void NoiseGenerator::setFractalType(FractalType type)
{
    d->first.SetFractalType(type);
    d->second.SetFractalType(type);
}

NoiseGenerator::FractalType NoiseGenerator::fractalType() const
{
    return FractalType(d->first.GetFractalType());
}

void NoiseGenerator::setCellularFunction(CellularDistanceFunction function)
{
    d->first.SetCellularDistanceFunction(function);
    d->second.SetCellularDistanceFunction(function);
}

NoiseGenerator::CellularDistanceFunction NoiseGenerator::cellularFunction() const
{
    return CellularDistanceFunction(d->first.GetCellularDistanceFunction());
}

void NoiseGenerator::setCellularReturn(CellularReturnType r)
{
    // The kit numbers a noise lookup as 1, which the generator never uses.
    const int kit = r > 0 ? int(unsigned(r) + 1u) : int(r);
    d->first.SetCellularReturnType(FastNoise::CellularReturnType(kit));
    d->second.SetCellularReturnType(FastNoise::CellularReturnType(kit));
}

// Not an inverse of the setter: Distance (1) is returned as 2, and casting that back into
// setCellularReturn would store 3.
int NoiseGenerator::cellularReturn() const
{
    return int(d->first.GetCellularReturnType());
}

// Narrowed to float, as are lacunarity and gain, so the getter may return a slightly different
// double than was set, as with 0.1.
void NoiseGenerator::setFrequency(double frequency)
{
    d->first.SetFrequency(float(frequency));
    d->second.SetFrequency(float(frequency));
}

double NoiseGenerator::frequency() const
{
    return d->first.GetFrequency();
}

void NoiseGenerator::setFractalLacunarity(double lacunarity)
{
    d->first.SetFractalLacunarity(float(lacunarity));
    d->second.SetFractalLacunarity(float(lacunarity));
}

double NoiseGenerator::fractalLacunarity() const
{
    return d->first.GetFractalLacunarity();
}

void NoiseGenerator::setFractalGain(double gain)
{
    d->first.SetFractalGain(float(gain));
    d->second.SetFractalGain(float(gain));
}

double NoiseGenerator::fractalGrain() const
{
    return d->first.GetFractalGain();
}

// Both instances take the count, so x and y carry the same number of noise layers.
void NoiseGenerator::setFractalOctaves(int octaves)
{
    d->first.SetFractalOctaves(octaves);
    d->second.SetFractalOctaves(octaves);
}

int NoiseGenerator::fractalOctaves() const
{
    return d->first.GetFractalOctaves();
}

} // namespace krel
