// The public test suites, read where they lie: every file that loads must
// show, pixel for pixel, the picture an independent decoder makes of it,
// unless the table of intended differences says otherwise and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "intended_differences.h"
#include "read_test_support.h"
#include "support/corpora.h"

namespace {

// The Debian package's program, named in full so no other convert is taken.
const std::string IMAGEMAGICK = "/usr/bin/convert";

// How the independent decoder of a suite is run: a command that writes the
// reference picture of a file, and the reading of what it wrote.
struct SuiteReference {
    virtual ~SuiteReference() = default;
    virtual std::string command(const std::string& path, const std::string& reference) const = 0;
    virtual bool read(const std::string& path, const std::string& reference, RgbPicture& picture) const
    {
        (void)path;
        return reference_read(reference, picture);
    }
};

// 16-bit output, whose high byte is each sample at 8 bits whatever its
// stored depth.
struct ImageMagickReference : SuiteReference {
    std::string command(const std::string& path, const std::string& reference) const override
    {
        return printed_to(IMAGEMAGICK + " " + shell_quote(path + "[0]") + " -alpha off -depth 16 ppm:-", reference);
    }
};

// pngtopnm writes a file with a significant-bits chunk at that many bits;
// the reader shows the stored samples, so pngtopnm reads a copy without
// the chunk.
struct NetpbmPngReference : SuiteReference {
    std::string command(const std::string& path, const std::string& reference) const override
    {
        return printed_to("pngtopnm " + shell_quote(path), reference);
    }
};

struct TiffReference : SuiteReference {
    std::string command(const std::string& path, const std::string& reference) const override
    {
        return tiff2rgba_command(path, reference);
    }
};

struct OpenJpegReference : SuiteReference {
    std::string command(const std::string& path, const std::string& reference) const override
    {
        return j2k_reference_command(path, reference);
    }
    bool read(const std::string& path, const std::string& reference, RgbPicture& picture) const override
    {
        return j2k_reference_read(path, reference, picture);
    }
};

class Corpora : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_CORPORA();
        readers_set_up();
    }
};

std::vector<std::string> folder_files(const std::string& folder, const std::set<std::string>& extensions)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpora_path(folder))) {
        if (extensions.count(entry.path().extension().string()))
            files.push_back(folder + "/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A copy of a PNG without its chunks of the given type.
std::vector<std::uint8_t> png_chunks_dropped(const std::vector<std::uint8_t>& png, const char* type)
{
    std::vector<std::uint8_t> kept(png.begin(), png.begin() + std::min<std::size_t>(8, png.size()));
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        const std::size_t end = std::min(png.size(), at + 12 + length);
        if (!std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            kept.insert(kept.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                        png.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    kept.insert(kept.end(), png.begin() + static_cast<std::ptrdiff_t>(std::min(at, png.size())), png.end());
    return kept;
}

// Loads every file and compares it with its reference, the references
// made first by one shell for the whole suite. The decoders may be given
// copies of the files instead (copy_stem followed by the file's index).
void suite_check(const std::vector<std::string>& names, const SuiteReference& suite,
                 const std::string& copy_stem = "")
{
    const std::string folder = scratch_folder();
    std::vector<std::string> commands;
    std::vector<std::string> references;
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string source = copy_stem.empty() ? corpora_path(names[i]) : copy_stem + std::to_string(i);
        const std::string reference = folder + "/corpus" + std::to_string(i);
        std::filesystem::remove(reference);
        commands.push_back(reference_command(names[i], source, reference, suite.command(source, reference)));
        references.push_back(reference);
        sources.push_back(source);
    }
    commands_run_all(commands, folder + "/corpus.sh");

    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        RgbPicture ours;
        const bool loaded = picture_load_file(corpora_path(names[i]), ours);
        const IntendedDifference* entry = intended_difference(names[i]);
        RgbPicture reference;
        const bool referenced = entry && entry->reference ? reference_read(references[i], reference)
                                                          : suite.read(sources[i], references[i], reference);
        reading_check(names[i], loaded, ours, referenced, reference);
    }
}

// Every entry of the table for this suite names one of its files.
void table_entries_seen(const std::string& prefix, const std::vector<std::string>& names)
{
    for (const IntendedDifference* entry : intended_differences_under(prefix)) {
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) { return entry_names(*entry, name); }))
            << entry->file << " is listed as an intended difference but is not in the suite";
    }
}

TEST_F(Corpora, BmpSuiteMatchesImageMagick)
{
    std::vector<std::string> names;
    for (const char* part : {"bmpsuite/g", "bmpsuite/q", "bmpsuite/b"}) {
        const std::vector<std::string> files = folder_files(part, {".bmp"});
        ASSERT_GE(files.size(), 20u) << part;
        names.insert(names.end(), files.begin(), files.end());
    }
    suite_check(names, ImageMagickReference());
    table_entries_seen("bmpsuite/", names);
}

TEST_F(Corpora, PngSuiteMatchesNetpbm)
{
    const std::vector<std::string> names = folder_files("pngsuite", {".png"});
    ASSERT_GE(names.size(), 170u);
    const std::string copies = scratch_folder() + "/png-copy";
    for (std::size_t i = 0; i < names.size(); ++i)
        file_write(copies + std::to_string(i), png_chunks_dropped(file_bytes(corpora_path(names[i])), "sBIT"));
    suite_check(names, NetpbmPngReference(), copies);
    table_entries_seen("pngsuite/", names);
}

TEST_F(Corpora, LibtiffImagesMatchTiff2rgba)
{
    const std::vector<std::string> names = folder_files("libtiff", {".tif", ".tiff"});
    ASSERT_GE(names.size(), 30u);
    suite_check(names, TiffReference());
    table_entries_seen("libtiff/", names);
}

TEST_F(Corpora, Jpeg2000CodestreamsMatchOpenJpeg)
{
    const std::vector<std::string> names = folder_files("openjpeg", {".j2k", ".j2c"});
    ASSERT_GE(names.size(), 40u);
    suite_check(names, OpenJpegReference());
    table_entries_seen("openjpeg/", names);
}

}  // namespace
