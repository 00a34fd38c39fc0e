// What only the writer tests need: a scratch folder per test and images
// with known pixels. Pictures, files and decoding through programs that
// share no code with ours come from the readers' test support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files_read/read_test_support.h"

using Bytes = std::vector<std::uint8_t>;

// Every test gets the encoders registered, an empty image store, a fresh
// scratch folder and no injected fault left over from another test.
class WriteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return folder + "/" + name; }
    // The names in the scratch folder, sorted.
    std::vector<std::string> folder_names() const;
    // Runs command, which prints a netpbm picture, and reads the picture;
    // false when the command fails or prints something else.
    bool picture_from_command(const std::string& command, RgbPicture& out) const;

    std::string folder;
};

// Makes WORK_IMAGE width x height with pixels from a fixed pseudo-random
// sequence (seed picks the sequence) and returns them.
RgbPicture image_make_noise(int width, int height, unsigned seed);
// Makes WORK_IMAGE with a smooth pattern that JPEG keeps closely.
RgbPicture image_make_smooth(int width, int height);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder);

int file_mode(const std::string& path);  // permission bits, -1 when missing
