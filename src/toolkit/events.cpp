/*
 * Keeps a FIFO of posted events and a copy of the last one taken. event_wait serves the front of
 * the queue first. Otherwise it runs one GTK main-loop iteration, whose signal handlers may post
 * events. The accessors read last_event, which stays until the next take, and event_queue_init
 * resets both.
 */
#include "toolkit/events.h"

#include <gtk/gtk.h>

#include <deque>

namespace {

struct Event {
    int kind;
    int object;
    int window;
    int subkind;
};

std::deque<Event> queue;
Event last_event{EVENT_NONE, 0, 0, 0};

int event_take()
{
    // The queue must not be empty; every caller checks this first.
    last_event = queue.front();
    queue.pop_front();
    return last_event.kind;
}

}  // namespace

void event_queue_init()
{
    queue.clear();
    last_event = Event{EVENT_NONE, 0, 0, 0};
}

void event_post(int kind, int object, int window, int subkind)
{
    queue.push_back(Event{kind, object, window, subkind});
}

void event_queue_drop_window(int window)
{
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->window == window)
            it = queue.erase(it);
        else
            ++it;
    }
}

int event_wait(int ms)
{
    if (!queue.empty())
        return event_take();
    if (ms == EVENT_WAIT_FOREVER) {
        gtk_main_iteration_do(TRUE);
    } else {
        const gint64 start = g_get_monotonic_time();
        while (!gtk_events_pending()) {
            // With ms = 10, this returns EVENT_NONE once more than 10000 microseconds pass with no
            // GTK input pending.
            if (g_get_monotonic_time() - start > static_cast<gint64>(ms) * 1000)
                return EVENT_NONE;
            g_usleep(2000);
        }
        gtk_main_iteration_do(FALSE);
    }
    // Only the first event the iteration posted is returned; any others stay queued for the
    // following calls.
    return queue.empty() ? EVENT_HANDLED : event_take();
}

int event_menu()
{
    return last_event.object;
}

int event_gadget()
{
    return last_event.object;
}

int event_subkind()
{
    return last_event.subkind;
}
