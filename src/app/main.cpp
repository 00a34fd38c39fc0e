/*
 * Starts the program, runs its event loop until the window is closed, then shuts the program down.
 */
#include <cstdio>

#include "app/main_loop.h"
#include "app/program.h"

int main(int argc, char** argv)
{
    if (!program_startup(&argc, &argv)) {
        std::fputs("brivane: cannot open the X display; set DISPLAY to a running X server\n", stderr);
        return 1;
    }
    main_loop();
    program_shutdown();
    return 0;
}
