// The table of gadgets and the current gadget list, shared by the files that
// make gadgets, change them, paint their pictures and fit their texts. For
// those files only: the rest of the program goes through gadgets.h.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "toolkit/gadgets.h"
#include "toolkit/windows.h"

struct GadgetRecord {
    GadgetKind kind = GADGET_NONE;
    GtkWidget* outer = nullptr;      // what sits in the list's container
    GtkWidget* input = nullptr;      // what takes the user's input
    GtkWidget* container = nullptr;  // the list's container
    GtkWidget* inner_area = nullptr; // scroll area: the container of its gadgets
    GdkPixbuf* image = nullptr;      // image gadget: the image shown, one reference held
    ImagePainter painter = nullptr;  // image gadget without an image: paints the picture shown
    void* painter_data = nullptr;
    int picture_width = 0;           // the size of the painted picture
    int picture_height = 0;
    gulong changed_handler = 0;      // track bar: blocked while the program sets it
    int window = -1;
    int parent = -1;                 // the scroll area holding it, or -1
    GadgetGeometry geometry{0, 0, 0, 0};
    int text_width = 0;              // the room its text needs, 0 without text
    int text_height = 0;
    bool hidden = false;
    bool dying = false;
    bool quiet = false;              // the program is changing it: post nothing
};

struct GadgetList {
    GtkWidget* container = nullptr;
    int window = -1;
    int owner = -1;  // the scroll area whose inner area this is, or -1
};

extern std::vector<GadgetRecord> gadget_table;
extern GadgetList current_gadget_list;
extern std::vector<GadgetList> outer_gadget_lists;
extern int last_gadget_made;  // for grouping option gadgets

// The gadget under the number, or null when there is none.
GadgetRecord* gadget_record(int number);
// Destroys the gadget, and first the gadgets of a scroll area.
void gadget_destroy(int number);

// The room the gadget's text needs, measured again; its size request then
// covers both that room and the size the program gave it.
void gadget_size_apply(GadgetRecord& record);
WindowReach gadgets_text_reach(int window);

// Draws the exposed part of an image gadget's image or painted picture.
gboolean gadget_picture_expose(GtkWidget* widget, GdkEventExpose* event, gpointer data);
