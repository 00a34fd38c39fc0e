// Reading an image file into an image slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Loads the file at path (the file system's own bytes, used unchanged) into
// the slot: the BMP reader when the file is a BMP, else the first decoder
// of the list that accepts it. The picture is stood upright as its file's
// orientation says, and the slot gets the file's Exif block and colour
// profile (files/image_metadata.h). Whatever the slot held, metadata
// included, is released, also when the load fails. Non-zero on success.
int image_load(int slot, const std::string& path);

// The same for a file's bytes already in memory.
int image_load_bytes(int slot, const std::uint8_t* data, std::size_t size);
