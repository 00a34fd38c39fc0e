// Control+wheel over the picture steps through the zoom list.
#pragma once

// Hands the view's Control+wheel to the zoom: up to the next zoom of the
// list, down to the one before, from the zoom the picture is shown at,
// whether that is in the list or typed; the point of the picture under
// the pointer stays there as far as the picture's edges let it. At either
// end of the list the wheel does nothing.
void wheel_zoom_take();
