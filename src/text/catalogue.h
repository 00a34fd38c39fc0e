// The 52 user-visible texts in three languages.
#pragma once

#include <string>

// Each enumerator indexes a catalogue row by position, so this order and the table's row order
// must match. TEXT_COUNT stays last: it equals the number of slots (52) and sizes both the table
// check and the slots array.
enum TextSlot {
    TEXT_FILE,
    TEXT_EDIT,
    TEXT_OPEN,
    TEXT_SAVE,
    TEXT_CLOSE,
    TEXT_BRIGHTNESS,
    TEXT_CONTRAST,
    TEXT_RGB_VALUES,
    TEXT_BLACK_WHITE,
    TEXT_SEPIA,
    TEXT_RESIZE_MENU,
    TEXT_MIRROR_ROTATE,
    TEXT_LANGUAGES,
    TEXT_ENGLISH,
    TEXT_GERMAN,
    TEXT_FRENCH,
    TEXT_VIEW,
    TEXT_ZOOM,
    TEXT_MAXIMIZE,
    TEXT_INFO,
    TEXT_RESET,
    TEXT_CANCEL,
    TEXT_OK,
    TEXT_PREVIEW,
    TEXT_CHANGE_BRIGHTNESS,
    TEXT_CHANGE_CONTRAST,
    TEXT_CHANGE_RGB,
    TEXT_RED,
    TEXT_GREEN,
    TEXT_BLUE,
    TEXT_MIRROR_ROTATE_TITLE,
    TEXT_HORIZONTAL,
    TEXT_VERTICAL,
    TEXT_ROTATE_CW,
    TEXT_ROTATE_CCW,
    TEXT_RESIZE_TITLE,
    TEXT_KEEP_RATIO,
    TEXT_SMOOTH,
    TEXT_INFORMATION,
    TEXT_PATH,
    TEXT_IMAGE_SIZE,
    TEXT_SIZE,
    TEXT_ERROR,
    TEXT_LOAD_FAILED,
    TEXT_SAVE_FAILED,
    TEXT_INVALID_DATA,
    TEXT_OPEN_TITLE,
    TEXT_OPEN_PATTERN,
    TEXT_SAVE_TITLE,
    TEXT_SAVE_PATTERN,
    TEXT_JPEG_TITLE,
    TEXT_JPEG_PROMPT,
    TEXT_COUNT
};

// Values 0 to 2 index the text columns of each catalogue row directly, so this order fixes which
// column each language reads.
enum Language {
    LANGUAGE_ENGLISH,
    LANGUAGE_GERMAN,
    LANGUAGE_FRENCH,
};

// Fills every slot with the language's text; cannot fail.
void language_load(Language language);
// The current text of a slot, in ISO-8859-15.
const std::string& text(TextSlot slot);
