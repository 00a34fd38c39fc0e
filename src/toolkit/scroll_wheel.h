// The wheel over a scroll area: Control+wheel handed to the program, the
// wheel with Shift sideways.
#pragma once

// Called for one step of the wheel with Control held over the area:
// `direction` is 1 for up, -1 for down, and (x, y) the pointer's place in
// the inner area's coordinates.
using ScrollWheelZoom = void (*)(int direction, double x, double y);

// While the pointer is over the area's inner area, Control+wheel goes to
// `zoom` instead of scrolling, and Shift+wheel scrolls sideways (up to the
// left) by the step the wheel takes over the horizontal scroll bar. The
// plain wheel and the tilt wheel scroll as before. 0 for a number that is
// no scroll area.
int scroll_area_wheel_take(int number, ScrollWheelZoom zoom);
