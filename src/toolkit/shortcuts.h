// Keyboard shortcuts that post a menu item's event.
#pragma once

// A shortcut value holds the GDK key in bits 0-15 and the modifiers above.
enum ShortcutModifier {
    SHORTCUT_SHIFT = 1 << 16,
    SHORTCUT_CONTROL = 1 << 17,
    SHORTCUT_ALT = 1 << 18,
};

// Whenever the window has the keyboard focus, the key posts EVENT_MENU with
// item, whether or not that item is enabled.
int shortcut_add(int window, int value, int item);
