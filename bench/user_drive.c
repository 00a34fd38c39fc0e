/* Drives a GTK 2 program on an X display as a user does, through XTest,
 * and times what the user waits for: from the event that starts an action
 * to the program answering again.
 *
 * "Answering" is an X round trip the program must make from its main loop:
 * a _NET_WM_PING sent to its main window, whose reply GTK sends only when
 * its loop reads the ping. The ping goes out once every window the action
 * closes (a menu, a dialog, the file chooser) has been unmapped, and is sent
 * twice, the second after the first reply, so that a reply read together
 * with the input that started the action does not count.
 *
 * Usage: user_drive [--core N] < STEPS
 * Run without a window manager: top-level windows are children of the root
 * window, and a window gets the keyboard focus only when this program gives
 * it. One step a line; the timed ones print a line to stdout:
 *
 *   start TITLE PROGRAM [ARG...]  starts the program (pinned to core N) and
 *                                 waits for its window TITLE: prints
 *                                 "start MAPPED_MS READY_MS" from the fork
 *   focus TITLE                   waits for the window TITLE (the rest of the
 *                                 line) to be mapped and gives it the
 *                                 keyboard focus
 *   keys KEY...                   key presses to the focused window, KEY an
 *                                 X key name, with "ctrl+" or "shift+" before
 *                                 it for a modifier (ctrl+o, F10, Return)
 *   type TEXT                     types the text (the rest of the line)
 *   click X Y                     a click at X, Y in the focused window
 *   sync                          waits until the program answers
 *   timed LABEL keys KEY...       the last key press (the click's release)
 *   timed LABEL click X Y         starts the action: prints "LABEL MS", from it
 *                                 until the windows it closes are gone and
 *                                 the program answers
 *   timed LABEL during MS FILE keys KEY...  (or click X Y) the same, and MS
 *                                 after the windows the action closes are
 *                                 gone a screenshot of the main window goes
 *                                 to FILE: prints "LABEL MS SHOT_MS GONE_MS",
 *                                 SHOT_MS when the shot was taken (below MS:
 *                                 while the program still worked), GONE_MS
 *                                 when the windows were gone
 *   timed LABEL keep click X Y    (or keys KEY...) the same for an action
 *                                 that closes no window, such as a dialog's
 *                                 Preview button
 *   pause MS                      waits MS milliseconds, as a user takes
 *                                 between two keys, the program left alone
 *   shot FILE                     a screenshot of the main window to FILE,
 *                                 200 ms after the program answers
 *   memory LABEL                  prints "LABEL PEAK_KB NOW_KB": the
 *                                 program's peak and present resident size
 *   quit                          ends the program
 * Every wait gives up after 60 s with a message and status 1. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <ctype.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define WAIT_LIMIT_MS 60000.0
#define MAX_WINDOWS 256
#define MAX_WORDS 64

static Display* display;
static Window root;
static Atom wm_protocols, net_wm_ping;
static pid_t child = -1;
static int core = -1;
static Window main_window;    /* the program's window named at start */
static Window focus_window;   /* the window keys and clicks go to */
static long ping_token;

/* The top-level windows mapped now, kept up to date from the root
 * window's substructure events. */
static Window mapped[MAX_WINDOWS];
static int mapped_count;

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void die(const char* what)
{
    fprintf(stderr, "user_drive: %s\n", what);
    if (child > 0)
        kill(child, SIGKILL);
    exit(1);
}

static void mapped_add(Window w)
{
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i] == w)
            return;
    if (mapped_count < MAX_WINDOWS)
        mapped[mapped_count++] = w;
}

static void mapped_remove(Window w)
{
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i] == w) {
            mapped[i] = mapped[--mapped_count];
            return;
        }
}

static int is_mapped(Window w)
{
    for (int i = 0; i < mapped_count; ++i)
        if (mapped[i] == w)
            return 1;
    return 0;
}

/* Handles one event; returns 1 when it is the reply to ping `token`. */
static int event_take(long token)
{
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
    case MapNotify:
        if (event.xmap.event == root)
            mapped_add(event.xmap.window);
        break;
    case UnmapNotify:
        if (event.xunmap.event == root)
            mapped_remove(event.xunmap.window);
        break;
    case DestroyNotify:
        mapped_remove(event.xdestroywindow.window);
        break;
    case ClientMessage:
        return token != 0 && event.xclient.message_type == wm_protocols &&
               (Atom)event.xclient.data.l[0] == net_wm_ping && event.xclient.data.l[1] == token;
    default:
        break;
    }
    return 0;
}

/* Handles events until the condition holds, or dies after the limit. */
typedef int (*Condition)(const void*);
typedef void (*Report)(const void*);
static void wait_until(Condition condition, const void* argument, const char* what, Report report)
{
    const double limit = now_ms() + WAIT_LIMIT_MS;
    while (!condition(argument)) {
        if (!XPending(display)) {
            /* Nothing queued: sleep in select() on the connection. */
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(display), &fds);
            struct timeval tick = {0, 100000};
            select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tick);
            if (now_ms() > limit) {
                if (report)
                    report(argument);
                die(what);
            }
            if (child > 0 && waitpid(child, NULL, WNOHANG) == child) {
                child = -1;
                die("the program ended");
            }
            continue;
        }
        event_take(0);
    }
}

static int title_is(Window w, const char* title)
{
    char* name = NULL;
    int same = 0;
    if (XFetchName(display, w, &name) && name) {
        same = strcmp(name, title) == 0;
        XFree(name);
    }
    return same;
}

static Window mapped_titled(const char* title)
{
    for (int i = 0; i < mapped_count; ++i)
        if (title_is(mapped[i], title))
            return mapped[i];
    return 0;
}

static int has_titled(const void* title)
{
    return mapped_titled(title) != 0;
}

/* Sends one ping and waits for its reply. */
static void ping_once(void)
{
    const long token = ++ping_token;
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = main_window;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)net_wm_ping;
    event.xclient.data.l[1] = token; /* the time stamp field, sent back as it is */
    event.xclient.data.l[2] = (long)main_window;
    XSendEvent(display, main_window, False, NoEventMask, &event);
    XFlush(display);
    const double limit = now_ms() + WAIT_LIMIT_MS;
    for (;;) {
        while (XPending(display))
            if (event_take(token))
                return;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        struct timeval tick = {0, 100000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tick);
        if (now_ms() > limit)
            die("the program did not answer a ping");
        if (child > 0 && waitpid(child, NULL, WNOHANG) == child) {
            child = -1;
            die("the program ended");
        }
    }
}

static void program_sync(void)
{
    ping_once();
    ping_once();
}

static void start(char** words, int count)
{
    if (count < 3)
        die("start needs a title and a program");
    const double begin = now_ms();
    child = fork();
    if (child == 0) {
        if (core >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        execvp(words[2], words + 2);
        _exit(127);
    }
    wait_until(has_titled, words[1], "the program's window did not appear", NULL);
    const double shown = now_ms();
    main_window = focus_window = mapped_titled(words[1]);
    program_sync();
    const double ready = now_ms();
    printf("start %.2f %.2f\n", shown - begin, ready - begin);
    fflush(stdout);
    XSetInputFocus(display, main_window, RevertToParent, CurrentTime);
    XSync(display, False);
}

static void title_report(const void* title)
{
    fprintf(stderr, "user_drive: no window \"%s\"\n", (const char*)title);
}

static void focus(const char* title)
{
    wait_until(has_titled, title, "a window did not appear", title_report);
    focus_window = mapped_titled(title);
    XSetInputFocus(display, focus_window, RevertToParent, CurrentTime);
    XSync(display, False);
}

/* One key with its modifiers, pressed and released. */
static void key_send(const char* chord)
{
    KeyCode modifiers[2];
    int modifier_count = 0;
    for (;;) {
        if (strncmp(chord, "ctrl+", 5) == 0) {
            modifiers[modifier_count++] = XKeysymToKeycode(display, XK_Control_L);
            chord += 5;
        } else if (strncmp(chord, "shift+", 6) == 0) {
            modifiers[modifier_count++] = XKeysymToKeycode(display, XK_Shift_L);
            chord += 6;
        } else {
            break;
        }
        if (modifier_count == 2)
            break;
    }
    const KeySym sym = XStringToKeysym(chord);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (!code) {
        fprintf(stderr, "user_drive: no key %s\n", chord);
        die("unknown key");
    }
    for (int i = 0; i < modifier_count; ++i)
        XTestFakeKeyEvent(display, modifiers[i], True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    for (int i = modifier_count; i-- > 0;)
        XTestFakeKeyEvent(display, modifiers[i], False, CurrentTime);
    XFlush(display);
}

/* Characters that are not their own key name. */
static const char* char_key(char c, char* buffer)
{
    switch (c) {
    case '/': return "slash";
    case '.': return "period";
    case '-': return "minus";
    case '_': return "shift+underscore";
    case ' ': return "space";
    default: break;
    }
    if (isupper((unsigned char)c)) {
        sprintf(buffer, "shift+%c", c);
        return buffer;
    }
    buffer[0] = c;
    buffer[1] = 0;
    return buffer;
}

static void type_text(const char* text)
{
    char buffer[16];
    for (const char* c = text; *c; ++c)
        key_send(char_key(*c, buffer));
}

/* A click as a hand makes one: the pointer moves onto the place and the
 * button goes down, each handled by the program before the next, so that
 * the widget under the pointer has seen it enter and the press. Returns
 * the moment the button went up, which is what starts a button's action. */
static double click(int x, int y)
{
    int root_x, root_y;
    Window under;
    XTranslateCoordinates(display, focus_window, root, x, y, &root_x, &root_y, &under);
    XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
    XFlush(display);
    program_sync();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    program_sync();
    const double released = now_ms();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return released;
}

/* Carries out a keys or click step; for a timed one returns the moment the
 * last event went out. */
static double act(char** words, int count)
{
    double sent = now_ms();
    if (count >= 1 && strcmp(words[0], "keys") == 0) {
        for (int i = 1; i < count; ++i) {
            sent = now_ms();
            key_send(words[i]);
        }
    } else if (count == 3 && strcmp(words[0], "click") == 0) {
        sent = click(atoi(words[1]), atoi(words[2]));
    } else {
        die("a timed step is keys or click");
    }
    return sent;
}

/* The windows, other than the main one, that were mapped before the action. */
struct Closing {
    Window windows[MAX_WINDOWS];
    int count;
};

static int all_closed(const void* argument)
{
    const struct Closing* closing = argument;
    for (int i = 0; i < closing->count; ++i)
        if (is_mapped(closing->windows[i]))
            return 0;
    return 1;
}

/* Names the windows that did not close, before giving up. */
static void stayed_report(const void* argument)
{
    const struct Closing* closing = argument;
    for (int i = 0; i < closing->count; ++i)
        if (is_mapped(closing->windows[i])) {
            char* name = NULL;
            XFetchName(display, closing->windows[i], &name);
            fprintf(stderr, "user_drive: window 0x%lx \"%s\" stayed\n", closing->windows[i],
                    name ? name : "");
            if (name)
                XFree(name);
        }
}

/* What the screen shows where the main window is, as a binary PPM: the
 * display's own pixels, as a screenshot has them, whatever the program has
 * drawn or not drawn there. */
static void shot(const char* path)
{
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child_window;
    if (!XGetWindowAttributes(display, main_window, &attributes) ||
        !XTranslateCoordinates(display, main_window, root, 0, 0, &x, &y, &child_window))
        die("the main window is gone");
    XImage* image = XGetImage(display, root, x, y, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image)
        die("no screenshot");
    FILE* out = fopen(path, "wb");
    if (!out)
        die("cannot write the screenshot");
    fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            const unsigned char rgb[3] = {(unsigned char)((pixel & image->red_mask) >> 16),
                                          (unsigned char)((pixel & image->green_mask) >> 8),
                                          (unsigned char)(pixel & image->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    if (fclose(out) != 0)
        die("cannot write the screenshot");
    XDestroyImage(image);
}

/* Handles events for ms milliseconds. */
static void events_for(double ms)
{
    const double end = now_ms() + ms;
    while (now_ms() < end) {
        while (XPending(display))
            event_take(0);
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        const double left = end - now_ms();
        if (left <= 0)
            break;
        struct timeval tick;
        tick.tv_sec = (long)(left / 1000);
        tick.tv_usec = (long)((left - tick.tv_sec * 1000.0) * 1000);
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tick);
    }
}

static void timed(char** words, int count)
{
    if (count < 3)
        die("timed needs a label and an action");
    const char* shot_path = NULL;
    double shot_after = 0;
    const char* label = words[1];
    int keep = 0;
    if (strcmp(words[2], "keep") == 0) {
        keep = 1;
        ++words;
        --count;
    } else if (strcmp(words[2], "during") == 0) {
        if (count < 6)
            die("timed during needs a time, a file and an action");
        shot_after = atof(words[3]);
        shot_path = words[4];
        words += 3;
        count -= 3;
    }
    /* Whatever was sent before has been handled: the clock starts on an idle
     * program. */
    program_sync();
    struct Closing closing = {{0}, 0};
    for (int i = 0; i < mapped_count && !keep; ++i)
        if (mapped[i] != main_window)
            closing.windows[closing.count++] = mapped[i];
    const double begin = act(words + 2, count - 2);
    wait_until(all_closed, &closing, "the windows the action closes stayed", stayed_report);
    const double closed_at = now_ms() - begin;
    double shot_at = -1;
    if (shot_path) {
        events_for(shot_after);
        shot(shot_path);
        shot_at = now_ms() - begin;
    }
    program_sync();
    if (shot_path)
        printf("%s %.3f %.3f %.3f\n", label, now_ms() - begin, shot_at, closed_at);
    else
        printf("%s %.3f\n", label, now_ms() - begin);
    fflush(stdout);
}

static long status_kb(const char* field)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)child);
    FILE* status = fopen(path, "r");
    long value = -1;
    if (!status)
        return -1;
    while (fgets(line, sizeof line, status))
        if (strncmp(line, field, strlen(field)) == 0)
            value = atol(line + strlen(field));
    fclose(status);
    return value;
}

/* Ends the program: SIGTERM, and SIGKILL if it is still there after the
 * limit. */
static void quit(void)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    const double limit = now_ms() + WAIT_LIMIT_MS;
    while (waitpid(child, NULL, WNOHANG) != child) {
        if (now_ms() > limit) {
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
            child = -1;
            die("the program did not end");
        }
        usleep(10000);
    }
    child = -1;
}

/* A window can go away between the event that named it and a request
 * about it: such errors are expected and ignored. */
static int error_ignore(Display* d, XErrorEvent* error)
{
    (void)d;
    (void)error;
    return 0;
}

static void mapped_read(void)
{
    Window parent, *children = NULL;
    unsigned count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state != IsUnmapped)
            mapped_add(children[i]);
    }
    if (children)
        XFree(children);
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--core") == 0)
        core = atoi(argv[2]);
    else if (argc != 1)
        die("usage: user_drive [--core N] < steps");
    display = XOpenDisplay(NULL);
    if (!display)
        die("no display");
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
        die("the display has no XTest");
    XSetErrorHandler(error_ignore);
    root = DefaultRootWindow(display);
    wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    net_wm_ping = XInternAtom(display, "_NET_WM_PING", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    mapped_read();

    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = 0;
        if (strncmp(line, "type ", 5) == 0) {
            type_text(line + 5);
            continue;
        }
        if (strncmp(line, "focus ", 6) == 0) {
            focus(line + 6);
            continue;
        }
        char* words[MAX_WORDS];
        int count = 0;
        for (char* word = strtok(line, " "); word && count < MAX_WORDS; word = strtok(NULL, " "))
            words[count++] = word;
        if (count == 0 || words[0][0] == '#')
            continue;
        if (strcmp(words[0], "start") == 0)
            start(words, count);
        else if (strcmp(words[0], "keys") == 0 || strcmp(words[0], "click") == 0)
            act(words, count);
        else if (strcmp(words[0], "sync") == 0)
            program_sync();
        else if (strcmp(words[0], "timed") == 0)
            timed(words, count);
        else if (strcmp(words[0], "shot") == 0 && count == 2) {
            /* GTK draws after it answers: give it time to. */
            program_sync();
            events_for(200);
            program_sync();
            shot(words[1]);
        }
        else if (strcmp(words[0], "pause") == 0 && count == 2)
            events_for(atof(words[1]));
        else if (strcmp(words[0], "memory") == 0 && count == 2)
            printf("%s %ld %ld\n", words[1], status_kb("VmHWM:"), status_kb("VmRSS:")), fflush(stdout);
        else if (strcmp(words[0], "quit") == 0)
            quit();
        else
            die("unknown step");
    }
    quit();
    return 0;
}
