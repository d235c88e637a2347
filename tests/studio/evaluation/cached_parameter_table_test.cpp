/*
 * Feeds one random sequence of inserts, edits through iterators and lookups to a
 * CachedParameterTable and a QHash side by side, compares them at each step, then checks the
 * table's order and its copy as a QHash.
 */
#include "studio/evaluation/cache_data.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <random>

namespace krel {
namespace cached_parameter_table_test {

// The table answers every lookup as a hash table fed the same inserts and
// in-place edits would, and walks its entries in id order.
TEST(CachedParameterTable, AnswersAsAHashTableOnARandomSequence)
{
    // The fixed seed repeats the same sequence on every run, so a step number in a failure can be
    // reproduced.
    std::mt19937 random(20261216);
    CachedParameterTable table;
    QHash<unsigned int, CachedParameter> reference;
    for (int step = 0; step < 4000; ++step) {
        // Only 64 ids for 4000 steps, so inserts often replace an entry and lookups meet both
        // present and absent ids.
        const unsigned int id = random() % 64;
        switch (random() % 3) {
        case 0: {
            const CachedParameter value {QVariant(int(random() % 1000)), qint32(random() % 4)};
            const auto at = table.insert(id, value);
            reference.insert(id, value);
            EXPECT_EQ(at.key(), id);
            EXPECT_EQ(at->value, value.value);
            break;
        }
        case 1: {
            auto at = table.find(id);
            auto expected = reference.find(id);
            ASSERT_EQ(at == table.end(), expected == reference.end()) << step;
            if (at != table.end()) {
                // Inserted states lie in 0 to 3, so this bit shows that the edit reached the
                // stored entry; a later insert of the id clears it again.
                at->state |= 0x100;
                expected->state |= 0x100;
            }
            break;
        }
        default:
            EXPECT_EQ(table.contains(id), reference.contains(id)) << step;
            EXPECT_EQ(table.value(id).value, reference.value(id).value) << step;
            EXPECT_EQ(table.value(id).state, reference.value(id).state) << step;
            break;
        }
        ASSERT_EQ(table.size(), reference.size()) << step;
    }
    QList<unsigned int> ids = reference.keys();
    std::sort(ids.begin(), ids.end());
    int i = 0;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it, ++i) {
        // Stops a table with too many entries before ids[i] runs past its end.
        ASSERT_LT(i, ids.size());
        EXPECT_EQ(it.key(), ids[i]);
        EXPECT_EQ(it->value, reference.value(ids[i]).value);
        EXPECT_EQ(it->state, reference.value(ids[i]).state);
    }
    EXPECT_EQ(i, ids.size());
    const QHash<unsigned int, CachedParameter> copy = table.toHash();
    EXPECT_EQ(copy.keys().size(), reference.size());
    for (unsigned int id : ids)
        EXPECT_EQ(copy.value(id).state, reference.value(id).state);
}

} // namespace cached_parameter_table_test
} // namespace krel
