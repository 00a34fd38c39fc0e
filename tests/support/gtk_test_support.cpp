#include "gtk_test_support.h"

#include <gtk/gtk.h>

void gtk_settle()
{
    const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (gtk_events_pending() && g_get_monotonic_time() < end)
        gtk_main_iteration_do(FALSE);
}

bool gtk_wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
    while (!condition()) {
        if (g_get_monotonic_time() > end)
            return false;
        if (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        else
            g_usleep(1000);
    }
    return true;
}
