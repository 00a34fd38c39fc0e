// What a JPEG's APP1 and APP2 segments give the picture: the Exif block as
// exiftool reads it (a block spread over adjacent segments joined, XMP and
// later blocks passed over) and the colour profile as libjpeg's own
// jpeg_read_icc_profile assembles it, whatever else the file carries.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "files/image_metadata.h"
#include "read_test_support.h"
#include "toolkit/image_store.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t APP1 = 0xE1;
constexpr std::uint8_t APP2 = 0xE2;
// A segment's length field is 16 bits and counts its own two bytes, so at most 65535 - 2 = 65533
// bytes of data fit in one segment.
constexpr std::size_t SEGMENT_DATA_MAX = 65533;

// One marker segment as it is inserted: the marker's second byte and the data that follows the
// length field.
struct Segment {
    std::uint8_t marker;
    Bytes data;
};

// The JPEG with segments put right after its start-of-image marker.
Bytes with_segments(const Bytes& jpeg, const std::vector<Segment>& segments)
{
    // Only the start-of-image marker is kept in front. Each segment becomes FF, marker, then a
    // big-endian length that counts the length bytes: 10 data bytes are written as 00 0C. The
    // file's own segments follow after all of them.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Segment& s : segments) {
        const std::size_t length = s.data.size() + 2;
        out.insert(out.end(), {0xFF, s.marker, static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length & 0xFF)});
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The data of the file's first APP1 segment that holds Exif.
Bytes exif_segment_of(const Bytes& jpeg)
{
    // Walks the header segments from just past start-of-image. It stops at start-of-scan (DA), at
    // a byte that is not FF, or at the end. Since the length counts itself, a segment's data runs
    // from at + 4 to at + 2 + length. It returns empty when no segment matches.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        const Bytes data(jpeg.begin() + static_cast<long>(at + 4), jpeg.begin() + static_cast<long>(at + 2 + length));
        if (jpeg[at + 1] == APP1 && data.size() > 6 && std::equal(data.begin(), data.begin() + 6, "Exif\0\0"))
            return data;
        at += 2 + length;
    }
    return {};
}

// An ICC segment: the signature, the chunk's number, the number of chunks.
Segment icc_chunk(int sequence, int count, const Bytes& part)
{
    // The 12-character string keeps the literal's terminating NUL, giving the signature with its
    // NUL. The chunk's number (counted from 1) and the chunk count follow, one byte each.
    return {APP2, concatenated({text_bytes(std::string("ICC_PROFILE", 12)),
                          {static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(count)}, part})};
}

// base must stay the first member: common->err points at it, and the cast back to ReferenceError
// relies on that to reach jump.
struct ReferenceError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back into
// libjpeg_profile.
[[noreturn]] void reference_error_exit(j_common_ptr common)
{
    std::longjmp(reinterpret_cast<ReferenceError*>(common->err)->jump, 1);
}

// libjpeg's own reading of the profile, from every APP2 segment it keeps.
// Plain locals only around the jump.
bool libjpeg_profile(const Bytes& jpeg, Bytes& profile)
{
    jpeg_decompress_struct info{};
    ReferenceError error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = reference_error_exit;
    error.base.emit_message = [](j_common_ptr, int) {};
    JOCTET* data = nullptr;
    unsigned size = 0;
    // setjmp returns nonzero only when reference_error_exit jumps. The decompressor is then
    // destroyed and the file counts as unreadable.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // libjpeg throws away APP2 segments unless it is told to save them. jpeg_read_icc_profile only
    // looks at saved markers, so without this line every case would yield an empty profile.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // On failure, data stays null and profile stays empty. On success, libjpeg allocates data with
    // malloc, hence the std::free.
    if (jpeg_read_icc_profile(&info, &data, &size))
        profile.assign(data, data + size);
    std::free(data);
    jpeg_destroy_decompress(&info);
    return true;
}

class JpegSegments : public ::testing::Test {
protected:
    void SetUp() override
    {
        readers_set_up();
        folder_ = scratch_folder();
        const std::string plain = folder_ + "/plain.jpg";
        const std::string tagged = folder_ + "/tagged.jpg";
        // The tagged copy is identical to the plain file apart from the Exif that exiftool writes
        // into it.
        ASSERT_EQ(command_run("convert -size 37x21 gradient:red-blue ppm:- | cjpeg -quality 90 > " +
                              shell_quote(plain) + " && cp " + shell_quote(plain) + " " + shell_quote(tagged) +
                              " && exiftool -q -overwrite_original -Make=Brivanecam -Model='Model 7'"
                              " -DateTimeOriginal='2020:01:02 03:04:05' -GPSLatitude=48.5 -GPSLatitudeRef=N " +
                              shell_quote(tagged)),
                  0);
        plain_ = file_bytes(plain);
        exif_ = exif_segment_of(file_bytes(tagged));
        // The block must be large enough that splitting it in half leaves real content on both
        // sides.
        ASSERT_GT(exif_.size(), 100u);
        // A profile of RGB data as far as its header goes; the reader keeps
        // its bytes without interpreting them.
        profile_.resize(3000);
        // Byte i is (i * 7 + 3) mod 256, so byte 0 is 3 and byte 1 is 10. Chunks put together in
        // the wrong order therefore compare unequal. Bytes 16 to 19 hold the header's colour-space
        // field.
        for (std::size_t i = 0; i < profile_.size(); ++i)
            profile_[i] = static_cast<std::uint8_t>(i * 7 + 3);
        std::copy_n("RGB ", 4, profile_.begin() + 16);
    }

    // exiftool's Exif block of the file, with the header the reader keeps.
    Bytes exiftool_exif(const Bytes& jpeg)
    {
        const std::string file = folder_ + "/probe.jpg";
        const std::string block = folder_ + "/block.bin";
        file_write(file, jpeg);
        EXPECT_EQ(command_run("exiftool -b -EXIF " + shell_quote(file) + " > " + shell_quote(block)), 0);
        const Bytes tiff = file_bytes(block);
        // The header is added so the result compares directly with what the reader keeps. When
        // exiftool finds no Exif, the expected block stays empty.
        return tiff.empty() ? tiff : concatenated({text_bytes(std::string("Exif\0\0", 6)), tiff});
    }

    Bytes part(const Bytes& bytes, std::size_t from, std::size_t to) const
    {
        return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
    }

    std::string folder_;
    Bytes plain_;
    Bytes exif_;  // "Exif\0\0" and the TIFF structure exiftool wrote
    Bytes profile_;
};

TEST_F(JpegSegments, ExifAsExiftoolReadsItProfileAsLibjpegAssemblesIt)
{
    // The second half gets its own "Exif\0\0" header, as a separate segment would carry it.
    const std::size_t half = exif_.size() / 2;
    const Bytes exif_head = part(exif_, 0, half);
    const Segment exif_rest = {APP1, concatenated({text_bytes(std::string("Exif\0\0", 6)), part(exif_, half, exif_.size())})};
    Bytes other_exif = exif_;
    const std::string make = "Brivanecam";
    // "Othercam" plus two NULs is exactly as long as "Brivanecam", so every offset in the block
    // stays valid. Only the first occurrence of the name changes.
    std::copy_n("Othercam\0\0", make.size(),
                std::search(other_exif.begin(), other_exif.end(), make.begin(), make.end()));
    const Segment xmp = {APP1, text_bytes(std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42))};
    const Bytes a = part(profile_, 0, 1000), b = part(profile_, 1000, 2000), c = part(profile_, 2000, 3000);
    // Hundreds of large segments that are neither Exif nor a profile.
    std::vector<Segment> bulk;
    // 600 segments of 65533 bytes, about 39 MB, come before the metadata. The APP2 ones are filled
    // with i and carry no ICC signature.
    for (int i = 0; i < 300; ++i) {
        bulk.push_back({APP1, concatenated({xmp.data, Bytes(SEGMENT_DATA_MAX - xmp.data.size(), 'x')})});
        bulk.push_back({APP2, Bytes(SEGMENT_DATA_MAX, static_cast<std::uint8_t>(i))});
    }
    std::vector<Segment> bulk_then_metadata = bulk;
    bulk_then_metadata.push_back({APP1, exif_});
    bulk_then_metadata.push_back(icc_chunk(1, 1, profile_));

    struct Case {
        const char* name;
        std::vector<Segment> segments;
    };
    // The test states no expected result itself. Each case's expectation is whatever exiftool and
    // libjpeg make of the same bytes, including an empty profile wherever libjpeg assembles none.
    const Case cases[] = {
        {"XMP before the Exif block", {xmp, {APP1, exif_}, icc_chunk(1, 1, profile_)}},
        {"a block spread over two adjacent segments", {{APP1, exif_head}, exif_rest}},
        {"a second block after the first", {{APP1, exif_}, {APP1, other_exif}}},
        {"the rest of a block after another segment", {{APP1, exif_head}, icc_chunk(1, 1, profile_), exif_rest}},
        {"a profile in three chunks out of order", {icc_chunk(3, 3, c), icc_chunk(1, 3, a), icc_chunk(2, 3, b)}},
        {"a profile chunk sent twice", {icc_chunk(1, 2, a), icc_chunk(1, 2, a), icc_chunk(2, 2, b)}},
        {"chunks that disagree on their number", {icc_chunk(1, 2, a), icc_chunk(2, 3, b)}},
        {"a profile chunk missing", {icc_chunk(1, 3, a), icc_chunk(3, 3, c)}},
        {"an empty profile chunk", {icc_chunk(1, 2, a), icc_chunk(2, 2, {})}},
        {"hundreds of large segments before the metadata", bulk_then_metadata},
    };
    StderrSilenced quiet;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes jpeg = with_segments(plain_, k.segments);
        RgbPicture picture;
        ASSERT_TRUE(picture_load_bytes(jpeg, picture));
        // 37 × 21 = 777 pixels: the inserted segments must not change the decoded picture's size.
        EXPECT_EQ(picture.width * picture.height, 37 * 21);
        Bytes profile;
        ASSERT_TRUE(libjpeg_profile(jpeg, profile));
        // The test relies on a successful load having set the metadata of the WORK_IMAGE slot.
        const ImageMetadata& kept = image_metadata(WORK_IMAGE);
        EXPECT_EQ(kept.exif, exiftool_exif(jpeg));
        EXPECT_EQ(kept.icc, profile);
    }
}

}  // namespace
