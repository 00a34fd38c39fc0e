/* Starts a program and prints the milliseconds from the start until a
 * top-level window with the given title is mapped on the X display.
 * Usage: startup_watch <title> <program> [args...]  (run without a window
 * manager, so top-level windows are children of the root window). */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int has_title(Display* display, Window window, const char* title)
{
    char* name = NULL;
    int same = 0;
    if (XFetchName(display, window, &name) && name) {
        same = strcmp(name, title) == 0;
        XFree(name);
    }
    return same;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s title program [args...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 2;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = now_ms();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const double limit = start + 20000;
    while (now_ms() < limit) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && has_title(display, event.xmap.window, argv[1])) {
            printf("%.2f\n", now_ms() - start);
            kill(child, SIGTERM);
            waitpid(child, NULL, 0);
            return 0;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    return 1;
}
