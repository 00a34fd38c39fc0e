// The files that the editor shows differently from the independent
// decoders on purpose, or that cannot be compared plainly, in one table:
// public test images by their path below the corpora folder, files written
// at test time by their variant's name. Each entry says why, and what is
// checked for the file instead.
#pragma once

#include <string>
#include <vector>

#include "read_test_support.h"

enum class Intended {
    // The file does not load.
    REFUSED,
    // Channels stored with fewer than 8 bits are read as their bits shifted
    // into place, where the reference spreads them over the low bits too:
    // the reference keeps only its top `bits`, then the pictures are equal.
    CHANNEL_BITS,
    // The picture that `reference` prints as netpbm must be ours exactly.
    // In the command {file} is the file, {corpora} the public images' folder.
    REFERENCE,
    // Broken data that the editor reads only up to the break: every pixel
    // is the reference's (`reference`, else the suite's decoder) or black,
    // left unwritten, and not every pixel is black.
    PARTIAL,
    // Broken data that no two decoders read alike: the file loads at
    // width x height and shows a picture, not an unwritten buffer.
    DAMAGED,
    // A picture that is black in every decoder: equal to the reference
    // without the guard against an unwritten buffer.
    BLACK,
};

struct IntendedDifference {
    const char* file;
    Intended kind;
    const char* reason;
    int bits[3];
    const char* reference;
    int width;
    int height;
};

// Whether the entry is the file's: its name, or a name ending in * that
// stands for every name starting with what comes before it.
bool entry_names(const IntendedDifference& entry, const std::string& name);

// The table's entry for a file or variant, or null.
const IntendedDifference* intended_difference(const std::string& name);

// The command that writes the reference picture of a file to reference:
// the table's own command where it names one, else suite_command.
std::string reference_command(const std::string& name, const std::string& file, const std::string& reference,
                              const std::string& suite_command);

// Checks what the editor made of a file against the reference picture, as
// the table says for it: equal, unless it is listed.
void reading_check(const std::string& name, bool loaded, const RgbPicture& ours, bool referenced,
                   RgbPicture reference);

// The entries whose name starts with prefix, so that a test can check that
// each of them names a file it saw.
std::vector<const IntendedDifference*> intended_differences_under(const std::string& prefix);
