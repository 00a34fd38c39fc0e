#include "files/picture_orientation.h"

#include <initializer_list>

#include "imageops/mirror_rotate.h"
#include "toolkit/image_store.h"

namespace {

// Each orientation as a quarter turn (or none) followed by a mirror (or
// none): the turn needs a second block of the picture's size, the mirrors
// work in place. Transposing is turning clockwise then mirroring left to
// right; transversing is turning clockwise then mirroring top to bottom.
struct Uprighting {
    int turn;  // ROTATE_CLOCKWISE, ROTATE_COUNTER_CLOCKWISE or NONE
    int mirror;
    int second_mirror;
};

constexpr int NONE = -1;

const Uprighting UPRIGHTINGS[] = {
    {NONE, NONE, NONE},                                    // 1
    {NONE, MIRROR_LEFT_RIGHT, NONE},                       // 2
    {NONE, MIRROR_LEFT_RIGHT, MIRROR_TOP_BOTTOM},          // 3
    {NONE, MIRROR_TOP_BOTTOM, NONE},                       // 4
    {ROTATE_CLOCKWISE, MIRROR_LEFT_RIGHT, NONE},           // 5
    {ROTATE_CLOCKWISE, NONE, NONE},                        // 6
    {ROTATE_CLOCKWISE, MIRROR_TOP_BOTTOM, NONE},           // 7
    {ROTATE_COUNTER_CLOCKWISE, NONE, NONE},                // 8
};
constexpr int ORIENTATION_COUNT = static_cast<int>(sizeof UPRIGHTINGS / sizeof UPRIGHTINGS[0]);
static_assert(ORIENTATION_COUNT == 8, "one row per Exif orientation");

}  // namespace

bool picture_orientation_turns(int orientation)
{
    return orientation >= 1 && orientation <= ORIENTATION_COUNT && UPRIGHTINGS[orientation - 1].turn != NONE;
}

bool picture_orientation_apply(int slot, int orientation)
{
    if (orientation < 1 || orientation > ORIENTATION_COUNT || !image_is_valid(slot))
        return true;
    // A step that found no memory leaves the slot's image as it was: the
    // steps after it would make a wrong picture.
    const Uprighting& steps = UPRIGHTINGS[orientation - 1];
    for (const int step : {steps.turn, steps.mirror, steps.second_mirror}) {
        if (step != NONE && !mirror_rotate(slot, step))
            return false;
    }
    return true;
}
