#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageops/row_ring.h"

namespace {

// The smooth resize's use of the ring, with row numbers for rows: before
// each output, ask for its rows from `first`, make rows four at a time
// until `end`, then every row from first to end must sit in its slot. The
// cases walk forward, step back inside the ring (nothing is made again) and
// step back past what it holds, once and twice in a row.
TEST(RowRing, HoldsEveryRowItIsAskedForWhereverTheRequestsStepBack)
{
    struct Request {
        int first, end;
    };
    struct Case {
        const char* name;
        int size;
        std::vector<Request> requests;
        int rows_made;  // rows made in all, remade ones counted again
    } const cases[] = {
        {"forward", 6, {{0, 3}, {1, 4}, {2, 6}, {4, 8}, {7, 10}}, 12},
        {"back inside the ring", 6, {{0, 4}, {2, 6}, {3, 5}, {2, 8}}, 8},
        {"back past the ring", 6, {{0, 4}, {4, 8}, {8, 12}, {5, 7}}, 16},
        {"back again after a restart", 6, {{0, 4}, {4, 8}, {8, 12}, {5, 7}, {3, 5}}, 20},
    };
    for (const Case& c : cases) {
        RowRing ring(c.size);
        std::vector<int> slots(static_cast<std::size_t>(c.size), -1);
        int rows_made = 0;
        for (const Request& r : c.requests) {
            ring.need_from(r.first);
            while (ring.made() < r.end) {
                for (int j = 0; j < 4; ++j)
                    slots[static_cast<std::size_t>(ring.slot(ring.made() + j))] = ring.made() + j;
                ring.advance(4);
                rows_made += 4;
            }
            for (int row = r.first; row < r.end; ++row)
                EXPECT_EQ(slots[static_cast<std::size_t>(ring.slot(row))], row)
                    << c.name << ": rows " << r.first << " to " << r.end;
        }
        EXPECT_EQ(rows_made, c.rows_made) << c.name;
    }
}

}  // namespace
