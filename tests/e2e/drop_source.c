/* A drag source for the end-to-end drop test, a GTK 2 program of its own as
 * a file manager is: it offers the files named on its command line as a
 * text/uri-list, presses the first mouse button in its own window with
 * XTest, moves the pointer onto the middle of the window given by its X id
 * and releases there, so that the XDND exchange runs between two
 * processes through the X server.
 *
 * Usage: drop_source <target window id> <file>...
 * Ends with 0 once the target has finished the drop (accepted or not), 1
 * on a wrong use, 2 when a step did not happen within the time-out. Each
 * step waits for what GTK reports of the one before, never for a time. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Generous: a sanitizer build of the editor on a busy machine is slow. */
#define TIME_OUT_SECONDS 60

enum step { WAIT_MAPPED, WAIT_DRAG_BEGIN, WAIT_STATUS, WAIT_END, DONE };

struct source {
    GtkWidget *window;
    Window target;
    gchar **uris;
    enum step step;
    GdkDragContext *context;
    int status;
};

static Display *x_display(void)
{
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

static void pointer_to(int x, int y)
{
    XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
    XSync(x_display(), False);
}

static void button(int pressed)
{
    XTestFakeButtonEvent(x_display(), 1, pressed ? True : False, CurrentTime);
    XSync(x_display(), False);
}

/* The middle of the target window on the screen. */
static int target_middle(Window target, int *x, int *y)
{
    XWindowAttributes attributes;
    Window child;
    if (!XGetWindowAttributes(x_display(), target, &attributes))
        return 0;
    return XTranslateCoordinates(x_display(), target, DefaultRootWindow(x_display()),
                                 attributes.width / 2, attributes.height / 2, x, y, &child);
}

static void finish(struct source *source, int status)
{
    source->status = status;
    source->step = DONE;
    gtk_main_quit();
}

static void on_drag_data_get(GtkWidget *widget, GdkDragContext *context, GtkSelectionData *data,
                             guint info, guint time, gpointer user)
{
    struct source *source = user;
    (void)widget, (void)context, (void)info, (void)time;
    gtk_selection_data_set_uris(data, source->uris);
}

static void on_drag_begin(GtkWidget *widget, GdkDragContext *context, gpointer user)
{
    struct source *source = user;
    int x, y;
    (void)widget;
    if (source->step != WAIT_DRAG_BEGIN)
        return;
    source->context = context;
    source->step = WAIT_STATUS;
    if (!target_middle(source->target, &x, &y)) {
        fprintf(stderr, "drop_source: no target window\n");
        finish(source, 2);
        return;
    }
    /* Two moves: the first enters the target, the second is a position
     * inside it that it answers with its status. */
    pointer_to(x - 1, y - 1);
    pointer_to(x, y);
}

static void on_drag_end(GtkWidget *widget, GdkDragContext *context, gpointer user)
{
    struct source *source = user;
    (void)widget, (void)context;
    if (source->step == WAIT_END)
        finish(source, 0);
}

/* GTK ends a drag the target refused at the status step by itself. */
static gboolean on_drag_failed(GtkWidget *widget, GdkDragContext *context, GtkDragResult result,
                               gpointer user)
{
    struct source *source = user;
    (void)widget, (void)context;
    fprintf(stderr, "drop_source: the drag failed (%d) before the drop\n", (int)result);
    finish(source, 2);
    return TRUE;
}

/* What the X server says: under a window manager the window is mapped
 * before its frame is, and a press there would reach no window of ours. */
static int viewable(GtkWidget *widget)
{
    XWindowAttributes attributes;
    return gtk_widget_get_realized(widget) &&
           XGetWindowAttributes(x_display(), GDK_WINDOW_XID(gtk_widget_get_window(widget)),
                                &attributes) &&
           attributes.map_state == IsViewable;
}

static void drag_start(struct source *source)
{
    GtkWidget *widget = source->window;
    int x, y;
    source->step = WAIT_DRAG_BEGIN;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    /* Pressed in the middle of the window, then moved well beyond the
     * distance at which GTK starts a drag, still inside the window. */
    pointer_to(x + 40, y + 40);
    button(1);
    pointer_to(x + 60, y + 60);
    pointer_to(x + 70, y + 70);
}

/* The window is on the screen: the drag starts. The target has answered a
 * position inside it: the drop is made. */
static gboolean poll_steps(gpointer user)
{
    struct source *source = user;
    if (source->step == WAIT_MAPPED && viewable(source->window))
        drag_start(source);
    else if (source->step == WAIT_STATUS && source->context &&
        source->context->action != 0 && source->context->dest_window) {
        source->step = WAIT_END;
        button(0);
    }
    return source->step != DONE;
}

static gboolean on_time_out(gpointer user)
{
    struct source *source = user;
    static const char *const names[] = {"the window to show", "the drag to start",
                                        "the target's status", "the end of the drop"};
    if (source->step != DONE) {
        fprintf(stderr, "drop_source: timed out waiting for %s\n", names[source->step]);
        finish(source, 2);
    }
    return FALSE;
}

int main(int argc, char **argv)
{
    static const GtkTargetEntry uri_list = {(gchar *)"text/uri-list", 0, 0};
    struct source source;
    int i;
    char *end = NULL;
    gtk_init(&argc, &argv);
    if (argc < 3) {
        fprintf(stderr, "usage: drop_source <target window id> <file>...\n");
        return 1;
    }
    memset(&source, 0, sizeof source);
    source.target = (Window)strtoul(argv[1], &end, 0);
    if (!end || *end || !source.target) {
        fprintf(stderr, "drop_source: %s is no window id\n", argv[1]);
        return 1;
    }
    source.uris = g_new0(gchar *, argc - 1);
    for (i = 2; i < argc; ++i) {
        source.uris[i - 2] = g_filename_to_uri(argv[i], NULL, NULL);
        if (!source.uris[i - 2]) {
            fprintf(stderr, "drop_source: %s is no absolute path\n", argv[i]);
            return 1;
        }
    }
    source.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(source.window), "drop source");
    gtk_window_set_default_size(GTK_WINDOW(source.window), 120, 120);
    gtk_window_move(GTK_WINDOW(source.window), 0, 0);
    gtk_drag_source_set(source.window, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(source.window, "drag-data-get", G_CALLBACK(on_drag_data_get), &source);
    g_signal_connect(source.window, "drag-begin", G_CALLBACK(on_drag_begin), &source);
    g_signal_connect(source.window, "drag-end", G_CALLBACK(on_drag_end), &source);
    g_signal_connect(source.window, "drag-failed", G_CALLBACK(on_drag_failed), &source);
    gtk_widget_show(source.window);
    g_timeout_add(10, poll_steps, &source);
    g_timeout_add_seconds(TIME_OUT_SECONDS, on_time_out, &source);
    gtk_main();
    g_strfreev(source.uris);
    return source.status;
}
