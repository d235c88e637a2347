/*
 * Makes version 4 ids from two 64-bit draws of a per-thread Mersenne Twister; threads share no
 * generator state, so calls need no lock.
 */
#include "kernel/geometry/fresh_uuid.h"

#include <QRandomGenerator>

#include <array>
#include <random>

namespace krel {

QUuid freshUuid()
{
    thread_local std::mt19937_64 generator = [] {
        std::array<quint32, 16> seed {};
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    const quint64 high = generator();
    const quint64 low = generator();
    // The version (4, random) and the variant (DCE) bits, as QUuid sets them.
    const ushort data3 = ushort((high & 0x0FFFu) | 0x4000u);
    // Six random bits stay under the fixed top bits 10: 0xFF becomes 0xBF, 0x00 becomes 0x80.
    const uchar b0 = uchar(((low >> 56) & 0x3Fu) | 0x80u);
    return QUuid(uint(high >> 32), ushort(high >> 16), data3, b0, uchar(low >> 48), uchar(low >> 40),
                 uchar(low >> 32), uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
}

} // namespace krel
