// Photos as cameras and phones wrote them (camera/ among the public test
// images), each opened through the editor's load path and saved as JPEG
// and as PNG. It must stand upright as ImageMagick's -auto-orient shows
// it, and exiftool must read back from each saved file every tag of the
// original's Exif block (maker notes, GPS, unknown tags included) and its
// colour profile, byte for byte, with no warning the original did not
// have. What a save changes on purpose is checked for its new value: the
// Orientation is 1, the pixel dimensions are the saved picture's and the
// thumbnail's directory is gone. A TIFF's own tags are not an Exif block
// and are not kept; of a TIFF only the profile travels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/image_formats.h"
#include "files/image_load.h"
#include "files/image_save.h"
#include "support/corpora.h"
#include "toolkit/image_store.h"
#include "write_test_support.h"

namespace {

// One tag as exiftool prints it with -G0:1 -s: "[EXIF:IFD0]" "Make" "Canon".
struct Tag {
    std::string group;
    std::string name;
    std::string value;
    bool operator<(const Tag& other) const
    {
        return std::tie(group, name, value) < std::tie(other.group, other.name, other.value);
    }
    bool operator==(const Tag& other) const
    {
        return group == other.group && name == other.name && value == other.value;
    }
};

using TagList = std::vector<Tag>;

// The tags of each file of one exiftool run, by the path it printed.
std::map<std::string, TagList> exiftool_tags(const std::string& listing)
{
    std::map<std::string, TagList> files;
    TagList* current = nullptr;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = std::min(listing.find('\n', at), listing.size());
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        if (line.rfind("======== ", 0) == 0) {
            current = &files[line.substr(9)];
            continue;
        }
        const std::size_t group_end = line.find(']');
        const std::size_t colon = line.find(" : ");
        if (!current || line.empty() || line[0] != '[' || group_end == std::string::npos || colon == std::string::npos ||
            colon < group_end)
            continue;
        std::string name = line.substr(group_end + 1, colon - group_end - 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        current->push_back(Tag{line.substr(1, group_end - 1), name, line.substr(colon + 3)});
    }
    return files;
}

bool starts_with(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

// Whether a tag comes from what a save carries: the Exif block (its
// directories, the maker notes and the print settings stored in it) and
// the colour profile. The thumbnail's directory is dropped on purpose, and
// a TIFF's own directories are not an Exif block.
bool carried(const Tag& tag, bool from_tiff)
{
    if (starts_with(tag.group, "ICC_Profile"))
        return true;
    if (from_tiff)
        return false;
    // Canon's CIFF records lie in an APP0 segment of their own.
    if (tag.group == "EXIF:IFD1" || tag.group == "MakerNotes:CIFF")
        return false;
    return starts_with(tag.group, "EXIF:") || starts_with(tag.group, "MakerNotes:") || tag.group == "PrintIM";
}

// exiftool gives a preview's start in the maker notes as a place in the
// file: where the block lies in it plus the offset the block holds, which
// stays as it was.
bool placed_in_file(const Tag& tag)
{
    return starts_with(tag.group, "MakerNotes:") && tag.name == "PreviewImageStart";
}

// The tags a save sets to the picture it writes: the turn that is undone
// and the pixel dimensions, in the main directory and the Exif one.
bool changed_on_purpose(const Tag& tag)
{
    static const std::set<std::string> names = {"Orientation", "ImageWidth", "ImageHeight", "ExifImageWidth",
                                                "ExifImageHeight"};
    return (tag.group == "EXIF:IFD0" || tag.group == "EXIF:ExifIFD") && names.count(tag.name);
}

TagList kept_of(const TagList& tags, bool from_tiff)
{
    TagList kept;
    for (const Tag& tag : tags) {
        if (carried(tag, from_tiff) && !changed_on_purpose(tag) && !placed_in_file(tag))
            kept.push_back(tag);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::set<std::string> warnings_of(const TagList& tags)
{
    std::set<std::string> warnings;
    for (const Tag& tag : tags) {
        if (tag.group == "ExifTool" && tag.name == "Warning")
            warnings.insert(tag.value);
    }
    return warnings;
}

// Whether a tag changed on purpose has the value the save should have
// given it: every value of an Orientation 1 (an entry may hold several),
// a dimension's value (its first) the picture's size.
bool changed_as_meant(const Tag& tag, int width, int height)
{
    if (tag.name == "Orientation")
        return tag.value.find_first_not_of("1 ") == std::string::npos;
    const bool across = tag.name == "ImageWidth" || tag.name == "ExifImageWidth";
    return tag.value.substr(0, tag.value.find(' ')) == std::to_string(across ? width : height);
}

// The tags one differs from the other by, for the failure message.
std::string tags_differing(const TagList& original, const TagList& saved)
{
    TagList lost;
    TagList gained;
    std::set_difference(original.begin(), original.end(), saved.begin(), saved.end(), std::back_inserter(lost));
    std::set_difference(saved.begin(), saved.end(), original.begin(), original.end(), std::back_inserter(gained));
    std::string text = std::to_string(lost.size()) + " lost, " + std::to_string(gained.size()) + " gained:";
    for (const Tag& tag : lost)
        text += "\n  - [" + tag.group + "] " + tag.name + " = " + tag.value.substr(0, 80);
    for (const Tag& tag : gained)
        text += "\n  + [" + tag.group + "] " + tag.name + " = " + tag.value.substr(0, 80);
    return text;
}

std::vector<std::string> camera_photos()
{
    std::vector<std::string> files;
    const std::filesystem::path folder = corpora_path("camera");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".jpg" || extension == ".jpeg" || extension == ".tiff"))
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class CameraPhotos : public WriteTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_CORPORA();
        WriteTest::SetUp();
        image_formats_register();
    }
};

struct Photo {
    std::string name;      // under camera/
    std::string original;  // a link to it in the scratch folder
    std::string saved[2];  // as JPEG and as PNG
    int width = 0;
    int height = 0;
};

const ImageFormat SAVED_FORMATS[2] = {IMAGE_FORMAT_JPEG, IMAGE_FORMAT_PNG};

TEST_F(CameraPhotos, OpenUprightAndSaveWhatExiftoolReads)
{
    const std::vector<std::string> names = camera_photos();
    ASSERT_GE(names.size(), 90u) << "the camera photos are incomplete under " << corpora_path("camera");
    std::vector<Photo> photos(names.size());
    std::vector<std::string> references;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Photo& photo = photos[i];
        photo.name = names[i];
        // exiftool is given links, named so that its -w output is found.
        photo.original = path("o" + std::to_string(i) + std::filesystem::path(names[i]).extension().string());
        std::filesystem::create_symlink(corpora_path("camera/" + names[i]), photo.original);
        photo.saved[0] = path("s" + std::to_string(i) + ".jpg");
        photo.saved[1] = path("s" + std::to_string(i) + ".png");
        references.push_back(printed_to("convert " + shell_quote(photo.original + "[0]") + " -auto-orient -depth 8 ppm:-",
                                        path("r" + std::to_string(i) + ".ppm")));
    }
    commands_run_all(references, path("references.sh"));

    int saved_files = 0;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        Photo& photo = photos[i];
        SCOPED_TRACE(photo.name);
        RgbPicture ours;
        ASSERT_TRUE(picture_load_file(photo.original, ours));
        photo.width = ours.width;
        photo.height = ours.height;
        RgbPicture reference;
        ASSERT_TRUE(reference_read(path("r" + std::to_string(i) + ".ppm"), reference));
        // ImageMagick decodes JPEG with libjpeg-turbo at the library's
        // defaults, as the editor does, and TIFF with libtiff: no tolerance.
        EXPECT_TRUE(pictures_equal(ours, reference));
        for (int f = 0; f < 2; ++f) {
            EXPECT_EQ(image_save(WORK_IMAGE, photo.saved[f], SAVED_FORMATS[f]), 1) << photo.saved[f];
            saved_files += std::filesystem::exists(photo.saved[f]) ? 1 : 0;
        }
    }

    // One exiftool run for every file: the tags, and each profile in a
    // file of its own beside the picture.
    const std::string listing = path("tags.txt");
    ASSERT_EQ(command_run("cd " + shell_quote(folder) +
                          " && exiftool -a -u -G0:1 -s -e -n o* s* > tags.txt 2>/dev/null;"
                          " exiftool -q -q -b -ICC_Profile -w %f.%e.icc o* s* 2>/dev/null; true"),
              0);
    const Bytes listed = file_bytes(listing);
    std::map<std::string, TagList> tags = exiftool_tags(std::string(listed.begin(), listed.end()));
    ASSERT_GE(tags.size(), photos.size());

    const auto profile_of = [&](const std::string& file) {
        const std::filesystem::path named(file);
        const std::string written = path(named.stem().string() + "." + named.extension().string().substr(1) + ".icc");
        return std::filesystem::exists(written) ? file_bytes(written) : Bytes();
    };

    // Most photos carry an Exif block, a fair number a profile: the
    // comparisons below are not of nothing with nothing.
    int with_tags = 0;
    int with_profile = 0;
    for (const Photo& photo : photos) {
        SCOPED_TRACE(photo.name);
        const bool from_tiff = std::filesystem::path(photo.name).extension() == ".tiff";
        const TagList& original = tags[std::filesystem::path(photo.original).filename().string()];
        const TagList expected = kept_of(original, from_tiff);
        const Bytes profile = profile_of(photo.original);
        with_tags += expected.empty() ? 0 : 1;
        with_profile += profile.empty() ? 0 : 1;
        for (const std::string& saved : photo.saved) {
            SCOPED_TRACE(saved);
            const TagList& read_back = tags[std::filesystem::path(saved).filename().string()];
            const TagList kept = kept_of(read_back, false);
            EXPECT_TRUE(kept == expected) << tags_differing(expected, kept);
            for (const Tag& tag : original) {
                if (!from_tiff && changed_on_purpose(tag)) {
                    const auto same = std::find_if(read_back.begin(), read_back.end(), [&](const Tag& t) {
                        return t.group == tag.group && t.name == tag.name;
                    });
                    EXPECT_TRUE(same != read_back.end() && changed_as_meant(*same, photo.width, photo.height))
                        << tag.name << (same != read_back.end() ? " = " + same->value : " is gone") << " in "
                        << photo.width << " x " << photo.height;
                }
            }
            const std::set<std::string> before = warnings_of(original);
            for (const std::string& warning : warnings_of(read_back))
                EXPECT_TRUE(before.count(warning)) << "new warning: " << warning;
            EXPECT_TRUE(profile_of(saved) == profile) << "the profile differs";
        }
    }
    EXPECT_EQ(saved_files, static_cast<int>(photos.size()) * 2);
    EXPECT_GE(with_tags, 60);
    EXPECT_GE(with_profile, 15);
}

}  // namespace
