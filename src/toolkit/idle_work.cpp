/*
 * One GLib idle source calls the task's step on each idle pass until it returns false or
 * idle_work_stop runs; a start while running only swaps the step.
 */
#include "toolkit/idle_work.h"

#include <glib.h>

namespace {

guint source_id = 0;
bool (*task_step)() = nullptr;
long steps_called = 0;

gboolean idle_step(gpointer)
{
    ++steps_called;
    if (task_step && task_step())
        return TRUE;
    // GLib drops the source on FALSE, so a later start adds a new one.
    source_id = 0;
    task_step = nullptr;
    return FALSE;
}

}  // namespace

void idle_work_start(bool (*step)())
{
    task_step = step;
    // The default idle priority comes after GTK's layout and drawing.
    if (source_id == 0)
        source_id = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, idle_step, nullptr, nullptr);
}

void idle_work_stop()
{
    if (source_id != 0)
        g_source_remove(source_id);
    source_id = 0;
    task_step = nullptr;
}

bool idle_work_running()
{
    return source_id != 0;
}

long idle_work_steps()
{
    return steps_called;
}
