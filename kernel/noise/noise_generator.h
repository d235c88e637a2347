#pragma once
// Configurable 2-D noise mapped into an output range and scaled by an
// amount. Two kit instances give the x (or only) and the y value; the
// second is seeded one higher, so until a seed is set both give the same
// noise.
//
// Sampling is const and reads only the settings: a configured generator may
// be sampled from several threads at once as long as no setter runs.

#include "kernel/geometry/primitives.h"
#include "kernel/noise/fast_noise.h"

#include <memory>

namespace krel {

class NoiseGenerator : public NoiseKinds {
public:
    // Stored with the generator; sampling does not consult it. The noise
    // nodes use NodeMode.
    enum NoiseMode : int { PlainMode = 0, NodeMode = 1 };
    using Interpolation = Interp;
    enum CellularReturnType : int {
        CellValue = 0,
        Distance = 1,
        Distance2 = 2,
        Distance2Add = 3,
        Distance2Sub = 4,
        Distance2Mul = 5,
        Distance2Div = 6,
    };

    explicit NoiseGenerator(NoiseMode mode);
    ~NoiseGenerator();
    NoiseGenerator(const NoiseGenerator&) = delete;
    NoiseGenerator& operator=(const NoiseGenerator&) = delete;

    NoiseMode mode() const;

    // (x value, y value), both mapped: amount * (((n + 1) / 2) * range + min).
    point_d noise(const point_d& p) const;
    point_d noise(double x, double y) const;
    // The same with `amount` in place of the stored amount.
    point_d noise(const point_d& p, double amount) const;
    point_d noise(double x, double y, double amount) const;
    // The mapped x value only.
    double noise1D(const point_d& p) const;
    double noise1D(double x, double y) const;
    double noise1D(const point_d& p, double amount) const;
    double noise1D(double x, double y, double amount) const;
    // p displaced by ((n / 2) * range + min) per axis, n the raw value.
    point_d boundedNoise(const point_d& p) const;

    void setAmount(double amount);
    double amount() const;
    void setOffset(const point_d& offset);
    point_d offset() const;
    void setScale(const point_d& scale);
    point_d scale() const;

    // The larger becomes max, the smaller min.
    void setBounds(double a, double b);
    void setMax(double m);
    void setMin(double m);
    double max() const;
    double min() const;
    double range() const;

    // The x instance gets `seed`, the y instance `seed + 1`.
    void setSeed(int seed);
    int seed() const;
    void setNoiseType(NoiseType type);
    NoiseType noiseType() const;
    void setInterpolation(Interpolation interpolation);
    Interpolation interpolation() const;
    void setFractalType(FractalType type);
    FractalType fractalType() const;
    void setCellularFunction(CellularDistanceFunction function);
    CellularDistanceFunction cellularFunction() const;
    // Stored in the kit's numbering: r + 1 for r > 0.
    void setCellularReturn(CellularReturnType r);
    // The value as the kit stores it (r + 1 for r > 0).
    int cellularReturn() const;
    void setFrequency(double frequency);
    double frequency() const;
    void setFractalLacunarity(double lacunarity);
    double fractalLacunarity() const;
    void setFractalGain(double gain);
    // The fractal gain.
    double fractalGrain() const;
    void setFractalOctaves(int octaves);
    int fractalOctaves() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace krel
