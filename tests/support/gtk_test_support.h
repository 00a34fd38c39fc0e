// Helpers for tests that drive the real toolkit on an X display.
#pragma once

#include <functional>

// Runs GTK's main loop until nothing is pending (or a time-out passes).
void gtk_settle();
// Runs GTK's main loop until the condition holds; false after timeout_ms.
bool gtk_wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
