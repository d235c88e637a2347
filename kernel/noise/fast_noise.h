#pragma once
// The kernel's 2-D noise kit: value, gradient (Perlin), simplex, cellular,
// white and cubic noise with FBM, billow and rigid-multi fractal forms.
//
// Every query is a pure function of the settings and the position: no
// tables, no caches, nothing changes while sampling, so one configured
// instance may be sampled from several threads at once. Results lie in
// [-1, 1]. The numbering of the enumerations is part of the interface.

#include <cstdint>

namespace krel {

// The settings both the kit and the noise generator number alike; each
// class keeps its own cellular return numbering, which differs.
struct NoiseKinds {
    enum NoiseType : int {
        Value = 0,
        ValueFractal = 1,
        Perlin = 2,
        PerlinFractal = 3,
        Simplex = 4,
        SimplexFractal = 5,
        Cellular = 6,
        WhiteNoise = 7,
        Cubic = 8,
        CubicFractal = 9,
    };
    enum Interp : int { Linear = 0, Hermite = 1, Quintic = 2 };
    enum FractalType : int { FBM = 0, Billow = 1, RigidMulti = 2 };
    enum CellularDistanceFunction : int { Euclidean = 0, Manhattan = 1, Natural = 2 };
};

class FastNoise : public NoiseKinds {
public:
    enum CellularReturnType : int {
        CellValue = 0,
        NoiseLookup = 1,
        Distance = 2,
        Distance2 = 3,
        Distance2Add = 4,
        Distance2Sub = 5,
        Distance2Mul = 6,
        Distance2Div = 7,
    };

    // Sampling at most this many octaves keeps a hostile octave count from
    // turning one sample into an endless loop; the stored count is kept.
    static constexpr int MaxSampledOctaves = 64;

    explicit FastNoise(int seed = 1337);

    void SetSeed(int seed) { m_seed = seed; }
    int GetSeed() const { return m_seed; }
    void SetFrequency(float frequency) { m_frequency = frequency; }
    float GetFrequency() const { return m_frequency; }
    void SetInterp(Interp interp) { m_interp = interp; }
    Interp GetInterp() const { return m_interp; }
    void SetNoiseType(NoiseType type) { m_noiseType = type; }
    NoiseType GetNoiseType() const { return m_noiseType; }
    void SetFractalOctaves(int octaves);
    int GetFractalOctaves() const { return m_octaves; }
    void SetFractalLacunarity(float lacunarity) { m_lacunarity = lacunarity; }
    float GetFractalLacunarity() const { return m_lacunarity; }
    void SetFractalGain(float gain);
    float GetFractalGain() const { return m_gain; }
    void SetFractalType(FractalType type) { m_fractalType = type; }
    FractalType GetFractalType() const { return m_fractalType; }
    void SetCellularDistanceFunction(CellularDistanceFunction f) { m_cellularDistance = f; }
    CellularDistanceFunction GetCellularDistanceFunction() const { return m_cellularDistance; }
    void SetCellularReturnType(CellularReturnType r) { m_cellularReturn = r; }
    CellularReturnType GetCellularReturnType() const { return m_cellularReturn; }
    // Which of the nearest feature points (0 nearest .. 3) the two-distance
    // cellular returns compare.
    void SetCellularDistance2Indices(int first, int second);
    int GetCellularDistanceIndex0() const { return m_cellularIndex0; }
    int GetCellularDistanceIndex1() const { return m_cellularIndex1; }
    void SetCellularJitter(float jitter) { m_cellularJitter = jitter; }
    float GetCellularJitter() const { return m_cellularJitter; }
    void SetGradientPerturbAmp(float amp) { m_perturbAmp = amp; }
    float GetGradientPerturbAmp() const { return m_perturbAmp; }

    // 2-D noise at (x, y) scaled by the frequency; 0 for a position that is
    // not finite.
    float GetNoise(float x, float y) const;

private:
    void calculateFractalBounding();

    float single(NoiseType type, int seed, float x, float y) const;
    float fractal(NoiseType base, float x, float y) const;
    float value(int seed, float x, float y) const;
    float perlin(int seed, float x, float y) const;
    float simplex(int seed, float x, float y) const;
    float cubic(int seed, float x, float y) const;
    float cellular(int seed, float x, float y) const;
    float white(int seed, float x, float y) const;

    int m_seed = 1337;
    float m_frequency = 0.01f;
    Interp m_interp = Quintic;
    NoiseType m_noiseType = Simplex;
    int m_octaves = 3;
    float m_lacunarity = 2.0f;
    float m_gain = 0.5f;
    FractalType m_fractalType = FBM;
    CellularDistanceFunction m_cellularDistance = Euclidean;
    CellularReturnType m_cellularReturn = CellValue;
    int m_cellularIndex0 = 0;
    int m_cellularIndex1 = 1;
    float m_cellularJitter = 0.45f;
    float m_perturbAmp = 1.0f;
    float m_fractalBounding = 1.0f;
};

} // namespace krel
