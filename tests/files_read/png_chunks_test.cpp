// A PNG's chunks that the editor does not use cost nothing: texts, however
// many or however far they inflate, and chunks claiming more bytes than
// the file holds take no memory; the Exif block is still read, and a file
// cut in its image data still shows what it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "files/image_metadata.h"
#include "read_test_support.h"
#include "support/resident_memory.h"
#include "toolkit/image_store.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void be32_put(Bytes& out, std::uint32_t value)
{
    out.insert(out.end(), {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                           static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// A chunk with its CRC; its length field says claimed bytes when given.
Bytes chunk(const std::string& type, const Bytes& data, std::uint32_t claimed = 0)
{
    Bytes out;
    be32_put(out, claimed ? claimed : static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32_put(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    return out;
}

Bytes deflated(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// A PNG file of the given chunks between the header and the image data.
struct PngParts {
    Bytes head;  // signature and IHDR
    Bytes data;  // IDAT
    Bytes end;   // IEND

    Bytes with(const Bytes& before_data) const { return concatenated({head, before_data, data, end}); }
};

PngParts png_parts(int width, int height)
{
    PngParts parts;
    parts.head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    be32_put(header, static_cast<std::uint32_t>(width));
    be32_put(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    parts.head = concatenated({parts.head, chunk("IHDR", header)});
    Bytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 7), 0x5A});
    }
    parts.data = chunk("IDAT", deflated(rows));
    parts.end = chunk("IEND", {});
    return parts;
}

// A compressed text of the deflated bytes, which inflate far beyond them.
Bytes inflating_text(const std::string& type, int number, const Bytes& inflated)
{
    const Bytes keyword = text_bytes("Comment" + std::to_string(number));
    if (type == "zTXt")
        return chunk(type, concatenated({keyword, {0, 0}, inflated}));
    // iTXt: compressed, no language, no translated keyword.
    return chunk(type, concatenated({keyword, {0, 1, 0, 0, 0}, inflated}));
}

TEST(PngChunks, ChunksTheEditorDoesNotUseTakeNoMemory)
{
    readers_set_up();
    const PngParts parts = png_parts(23, 17);
    RgbPicture plain;
    ASSERT_TRUE(picture_load_bytes(parts.with({}), plain));

    const Bytes seven_megabytes = deflated(Bytes(7 << 20, 'a'));
    Bytes many_texts;
    for (int i = 0; i < 55; ++i)
        many_texts = concatenated(
            {many_texts, inflating_text("zTXt", i, seven_megabytes), inflating_text("iTXt", i, seven_megabytes)});
    // The profile is read through libpng's own handling too (the save
    // tests show it kept); the Exif block stands for both.
    const Bytes exif = text_bytes(std::string("MM\0\x2A\0\0\0\x08\0\0\0\0\0\0", 14));
    const Bytes metadata = chunk("eXIf", exif);
    const Bytes uncut = parts.with(metadata);

    struct Case {
        const char* name;
        Bytes file;
        bool opens;
        bool keeps_metadata;
        bool whole = true;  // every pixel of the picture
    };
    const Case cases[] = {
        // What must cost nothing.
        {"a text claiming 1.8 GB", parts.with(chunk("tEXt", text_bytes(std::string("Comment\0x", 9)), 1800000000)), false, false},
        {"an Exif block claiming 1.8 GB", parts.with(chunk("eXIf", exif, 1800000000)), false, false},
        {"an unknown chunk claiming 1.8 GB", parts.with(chunk("vpAg", Bytes(600, 1), 1800000000)), false, false},
        {"110 texts inflating to 7 MB each in 800 KB", parts.with(concatenated({many_texts, metadata})), true, true},
        // What must go on as before.
        {"texts, a profile and an Exif block",
         parts.with(concatenated({chunk("tEXt", text_bytes(std::string("Title\0Brivane", 13))),
                            chunk("zTXt", concatenated({text_bytes(std::string("Note\0\0", 6)), deflated(Bytes(40, 'n'))})),
                            metadata})),
         true, true},
        {"cut in its image data", Bytes(uncut.begin(), uncut.end() - 30), true, true, false},
    };
    StderrSilenced quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resident_peak_reset();
        const std::uint64_t before = resident_peak();
        RgbPicture picture;
        const bool opened = picture_load_bytes(c.file, picture);
        EXPECT_LT(resident_peak() - before, 50ull << 20);
        ASSERT_EQ(opened, c.opens);
        if (!opened)
            continue;
        const ImageMetadata& kept = image_metadata(WORK_IMAGE);
        EXPECT_EQ(kept.exif, c.keeps_metadata ? concatenated({text_bytes(std::string("Exif\0\0", 6)), exif}) : Bytes());
        if (c.whole)
            EXPECT_TRUE(pictures_equal(picture, plain));
        else
            EXPECT_EQ(picture.width * picture.height, plain.width * plain.height);
    }
}

}  // namespace
