// Modal message and input boxes. GTK runs its own nested loop while a box is
// open; events that the toolkit queues meanwhile wait in the queue.
#pragma once

#include <string>

// One OK button.
void message_box(const std::string& title, const std::string& text);
// OK or Return give the field's text; closing the box gives "".
std::string input_box(const std::string& title, const std::string& prompt,
                      const std::string& default_text);
