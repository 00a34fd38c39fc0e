// A dialog's gadgets declared as a table of rows and built by one loop.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "text/catalogue.h"

enum GadgetRowKind {
    ROW_BUTTON,
    ROW_CHECKBOX,
    ROW_OPTION,
    ROW_TEXT,
    ROW_STRING,    // its text comes from the builder's content function
    ROW_SPIN,
    ROW_TRACKBAR,
    ROW_PREVIEW,   // an image gadget showing PREVIEW_IMAGE
};

// For rows that show no catalogue text.
constexpr TextSlot NO_TEXT = TEXT_COUNT;
// For rows without a gadget to follow.
constexpr int NO_GADGET = -1;

struct GadgetRow {
    int number;
    GadgetRowKind kind;
    int x;
    int y;
    int width;
    int height;
    TextSlot text;   // buttons, check boxes, options, texts
    int minimum;     // spin boxes, track bars
    int maximum;
    int flags;       // texts, spin boxes, image gadgets
    int follows;     // spin boxes: the track bar whose value it takes at once
};

// Creates the gadgets in the order of the rows, in the current gadget list.
// content gives the initial text of ROW_STRING rows by gadget number.
void gadget_rows_build(const GadgetRow* rows, std::size_t count,
                       const std::function<std::string(int)>& content = nullptr);

template <std::size_t N>
void gadget_rows_build(const GadgetRow (&rows)[N],
                       const std::function<std::string(int)>& content = nullptr)
{
    gadget_rows_build(rows, N, content);
}
