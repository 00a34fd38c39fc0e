// Shared pieces of the writer tests: a scratch folder per test, images with
// known pixels, and decoding through programs that share no code with ours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Top-first RGB rows without gaps, as the store and netpbm both keep them.
struct Pixmap {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// Every test gets the encoders registered, an empty image store, a fresh
// scratch folder and no injected fault left over from another test.
class WriteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The names in the scratch folder, sorted.
    std::vector<std::string> folder_names() const;

    std::string folder;
};

// Makes WORK_IMAGE width x height with pixels from a fixed pseudo-random
// sequence (seed picks the sequence) and returns them.
Pixmap image_make_noise(int width, int height, unsigned seed);
// Makes WORK_IMAGE with a smooth pattern that JPEG keeps closely.
Pixmap image_make_smooth(int width, int height);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);

Bytes file_read(const std::string& path);
void file_write(const std::string& path, const Bytes& bytes);
int file_mode(const std::string& path);  // permission bits, -1 when missing

// Runs command (which prints a PPM image on its output) and reads the image;
// false when the command fails or prints something else.
bool pixmap_from_command(const std::string& command, Pixmap& out);
