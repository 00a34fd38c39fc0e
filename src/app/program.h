// The two ends of a run.
#pragma once

// Prepares GTK, the toolkit and the image store, loads the English texts and
// builds the main window. Returns false, having changed nothing, when GTK
// cannot be initialised (no X display).
bool program_startup(int* argc, char*** argv);
// Releases every image and closes every window.
void program_shutdown();
