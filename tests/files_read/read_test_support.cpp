/*
 * Loads test files through the image store into plain RGB pictures, and builds reference pictures
 * to compare them with. References come from outside tools that commands_run_all runs through a
 * shell script, and are read back from the PNM or PAM files they print. readers_set_up must run
 * before any load; every load goes through WORK_IMAGE, so each load replaces the one before. JPEG
 * 2000 references are rebuilt from one file per component and placed on the codestream's reference
 * grid. The scratch folder, the decoder pixel limit and the redirected standard error are state
 * shared by the whole test process.
 */
#include "read_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/decoder_list.h"
#include "files/image_load.h"
#include "support/corpora.h"
#include "toolkit/image_store.h"


namespace {

// Clears the picture first, so a failed load leaves it empty rather than holding the previous
// picture; on success it copies width × height × 3 bytes from the store.
bool picture_take(int loaded, RgbPicture& picture)
{
    picture = RgbPicture{};
    if (!loaded)
        return false;
    picture.width = image_width(WORK_IMAGE);
    picture.height = image_height(WORK_IMAGE);
    const std::uint8_t* pixels = image_pixels(WORK_IMAGE);
    // The byte count is worked out in size_t, so a large width × height × 3 is not computed in
    // int.
    picture.pixels.assign(pixels, pixels + static_cast<std::size_t>(picture.width) * picture.height * 3);
    return true;
}

// Reads whitespace and comments, then a decimal number and the one
// character after it.
bool pnm_number(std::FILE* in, unsigned& value)
{
    // Skips whitespace and comments, each running to its line's end, then reads the digits; for
    // example "# note\n 17 " gives 17. The character after the number is consumed too, which is
    // the single separator before a binary raster.
    int c = std::fgetc(in);
    while (c == '#' || std::isspace(c)) {
        if (c == '#') {
            while (c != '\n' && c != EOF)
                c = std::fgetc(in);
        }
        c = std::fgetc(in);
    }
    // A sign, end of file or any other character gives false and leaves value as it was.
    if (!std::isdigit(c))
        return false;
    value = 0;
    while (std::isdigit(c)) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        c = std::fgetc(in);
    }
    return true;
}

// The PAM header: lines of a keyword and a value up to ENDHDR.
bool pam_header_read(std::FILE* in, PnmPicture& picture)
{
    char line[256];
    unsigned depth = 0;
    while (std::fgets(line, sizeof line, in)) {
        char key[32] = "";
        unsigned value = 0;
        if (std::strncmp(line, "ENDHDR", 6) == 0) {
            picture.channels = static_cast<int>(depth);
            return depth >= 1 && depth <= 4;
        }
        // Lines that are not a keyword followed by a number, such as TUPLTYPE or comments, are
        // skipped.
        if (std::sscanf(line, "%31s %u", key, &value) != 2)
            continue;
        if (std::strcmp(key, "WIDTH") == 0)
            picture.width = static_cast<int>(value);
        else if (std::strcmp(key, "HEIGHT") == 0)
            picture.height = static_cast<int>(value);
        else if (std::strcmp(key, "DEPTH") == 0)
            depth = value;
        else if (std::strcmp(key, "MAXVAL") == 0)
            picture.maxval = value;
    }
    // End of file before ENDHDR counts as a bad header.
    return false;
}

bool pnm_read(std::FILE* in, PnmPicture& picture)
{
    picture = PnmPicture{};
    if (std::fgetc(in) != 'P')
        return false;
    // P7 is PAM; P4, P5 and P6 are binary bitmap, grey and colour. The plain-text kinds and
    // everything else are refused.
    const int kind = std::fgetc(in);
    if (kind == '7') {
        if (!pam_header_read(in, picture))
            return false;
    } else if (kind == '4' || kind == '5' || kind == '6') {
        // maxval starts at 1, so a P4 file, which carries none, passes the check below and its 0/1
        // samples scale to 0 or 255.
        unsigned width = 0, height = 0, maxval = 1;
        if (!pnm_number(in, width) || !pnm_number(in, height) || (kind != '4' && !pnm_number(in, maxval)))
            return false;
        picture.width = static_cast<int>(width);
        picture.height = static_cast<int>(height);
        picture.channels = kind == '6' ? 3 : 1;
        picture.maxval = maxval;
    } else {
        return false;
    }
    if (picture.maxval == 0 || picture.maxval > 65535)
        return false;
    const std::size_t width = static_cast<std::size_t>(picture.width);
    const std::size_t count = width * picture.height * picture.channels;
    picture.samples.resize(count);
    if (kind == '4') {
        // Bitmap rows are padded to whole bytes; a width of 10 takes 2 bytes per row.
        const std::size_t row_bytes = (width + 7) / 8;
        std::vector<unsigned char> row(row_bytes);
        for (int y = 0; y < picture.height; ++y) {
            if (std::fread(row.data(), 1, row_bytes, in) != row_bytes)
                return false;
            for (std::size_t x = 0; x < width; ++x)  // a set bit is black
                picture.samples[y * width + x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0 : 1;
        }
        return true;
    }
    // A maxval above 255 means two bytes per sample, high byte first; the bytes 0x12 0x34 give
    // 4660.
    const std::size_t bytes = picture.maxval > 255 ? 2 : 1;
    std::vector<unsigned char> raw(count * bytes);
    if (std::fread(raw.data(), 1, raw.size(), in) != raw.size())
        return false;
    for (std::size_t i = 0; i < count; ++i)
        picture.samples[i] = bytes == 2 ? raw[2 * i] * 256u + raw[2 * i + 1] : raw[i];
    return true;
}

// Holds the temporary folder made by scratch_folder; at process exit its destructor removes the
// folder and everything in it, ignoring errors.
struct ScratchFolder {
    std::string path;
    ~ScratchFolder()
    {
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

}  // namespace

// Meant to be called at the start of every test that loads. The static makes the atexit
// registration happen once, however many tests call this; the store is then set up and each
// decoder registered.
void readers_set_up()
{
    // As the program does on its way out: the store's spare blocks go back
    // too, or the leak checker counts them once the store's lists are gone.
    static const bool shutdown_registered = std::atexit(image_store_shutdown) == 0;
    (void)shutdown_registered;
    image_store_init();
    jpeg_decoder_register();
    j2k_decoder_register();
    png_decoder_register();
    tga_decoder_register();
    tiff_decoder_register();
}

bool picture_load_file(const std::string& path, RgbPicture& picture)
{
    return picture_take(image_load(WORK_IMAGE, path), picture);
}

bool picture_load_bytes(const std::vector<std::uint8_t>& bytes, RgbPicture& picture)
{
    return picture_take(image_load_bytes(WORK_IMAGE, bytes.data(), bytes.size()), picture);
}

std::vector<std::uint8_t> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes; a file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> text_bytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> concatenated(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const std::vector<std::uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void file_write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed write is reported, but the test goes on.
    EXPECT_TRUE(out.good()) << "writing " << path;
}

bool pnm_from_file(const std::string& path, PnmPicture& picture)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    const bool read = pnm_read(in, picture);
    std::fclose(in);
    return read;
}

// Rounds to 8 bits with (value × 255 + maxval / 2) / maxval; with maxval 1023, 512 gives 128.
// keep_high_byte with maxval 65535 takes the high byte instead: 0x12FF gives 18 where rounding
// gives 19.
RgbPicture pnm_to_rgb(const PnmPicture& pnm, bool keep_high_byte)
{
    RgbPicture picture;
    picture.width = pnm.width;
    picture.height = pnm.height;
    const std::size_t pixels = static_cast<std::size_t>(pnm.width) * pnm.height;
    picture.pixels.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            // One or two channels are grey (and alpha); three or four are colour.
            const unsigned value = pnm.samples[i * pnm.channels + (pnm.channels >= 3 ? c : 0)];
            unsigned scaled = 0;
            if (keep_high_byte && pnm.maxval == 65535)
                scaled = value >> 8;
            else
                scaled = (value * 255u + pnm.maxval / 2) / pnm.maxval;
            picture.pixels[i * 3 + c] = static_cast<std::uint8_t>(scaled);
        }
    }
    return picture;
}

::testing::AssertionResult pictures_equal(const RgbPicture& ours, const RgbPicture& reference)
{
    if (ours.width != reference.width || ours.height != reference.height ||
        ours.pixels.size() != reference.pixels.size())
        return ::testing::AssertionFailure() << "ours is " << ours.width << " x " << ours.height
                                             << ", the reference " << reference.width << " x "
                                             << reference.height;
    // An empty or all-black reference fails outright, so a reference tool that wrote nothing
    // useful cannot make a black decode pass.
    if (reference.pixels.empty() ||
        std::all_of(reference.pixels.begin(), reference.pixels.end(), [](std::uint8_t v) { return v == 0; }))
        return ::testing::AssertionFailure() << "the reference shows no picture: every pixel is black";
    const auto differing = std::mismatch(ours.pixels.begin(), ours.pixels.end(), reference.pixels.begin());
    if (differing.first == ours.pixels.end())
        return ::testing::AssertionSuccess();
    // The first differing byte is turned into its pixel; the loop below counts every pixel that
    // differs in any channel.
    const std::size_t pixel = static_cast<std::size_t>(differing.first - ours.pixels.begin()) / 3;
    const std::uint8_t* a = &ours.pixels[pixel * 3];
    const std::uint8_t* b = &reference.pixels[pixel * 3];
    std::size_t count = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); i += 3)
        count += !std::equal(&ours.pixels[i], &ours.pixels[i] + 3, &reference.pixels[i]);
    return ::testing::AssertionFailure()
           << count << " of " << ours.pixels.size() / 3 << " pixels differ; the first at ("
           << pixel % static_cast<std::size_t>(ours.width) << ", " << pixel / static_cast<std::size_t>(ours.width)
           << ") is " << +a[0] << " " << +a[1] << " " << +a[2] << ", the reference " << +b[0] << " "
           << +b[1] << " " << +b[2];
}

// Keeps the top bits[c] bits of each channel; with {5, 6, 5}, red is masked by 0xF8, green by 0xFC
// and blue by 0xF8.
void channels_reduce(RgbPicture& picture, const int (&bits)[3])
{
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] &= static_cast<std::uint8_t>(0xFF << (8 - bits[i % 3]));
}

// Each command runs in its own subshell with input and output sent to /dev/null. The script goes
// on past failures and its exit status is not used, so a failed command shows later only as a
// missing reference file.
void commands_run_all(const std::vector<std::string>& commands, const std::string& script_path)
{
    std::string script;
    for (const std::string& command : commands)
        script += "( " + command + " ) </dev/null >/dev/null 2>&1\n";
    file_write(script_path, std::vector<std::uint8_t>(script.begin(), script.end()));
    command_run("sh " + shell_quote(script_path));
}

std::string placeholders_filled(std::string text, const Placeholders& fields)
{
    for (const auto& [placeholder, value] : fields) {
        // The search resumes after the inserted value, so a value that contains its own
        // placeholder is not replaced again.
        for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Output goes to a .part file that is renamed only if the command succeeds, so a failed or cut-off
// run leaves no reference for reference_read to mistake for a whole one.
std::string printed_to(const std::string& command, const std::string& reference)
{
    const std::string part = shell_quote(reference + ".part");
    return command + " > " + part + " && mv " + part + " " + shell_quote(reference);
}

bool reference_read(const std::string& reference, RgbPicture& picture)
{
    PnmPicture pnm;
    if (!pnm_from_file(reference, pnm))
        return false;
    picture = pnm_to_rgb(pnm, true);
    return true;
}

std::string tiff2rgba_command(const std::string& tiff, const std::string& reference)
{
    const std::string rgba = shell_quote(reference + ".rgba.tif");
    return "tiff2rgba -n -c none " + shell_quote(tiff) + " " + rgba + " && " + printed_to("tifftopnm " + rgba, reference);
}

namespace {

// What the SIZ segment, right after the start of the codestream, says of
// the reference grid and of each component.
struct J2kComponentSiting {
    // Sample spacing of one component on the reference grid, read from its SIZ entry; a step of 2
    // means every second grid position.
    unsigned step_x = 1;
    unsigned step_y = 1;
};
struct J2kSiting {
    // x1 and y1 end the image area and x0 and y0 start it, so the picture is (x1 − x0) × (y1 −
    // y0).
    std::uint32_t x1 = 0, y1 = 0, x0 = 0, y0 = 0;
    std::vector<J2kComponentSiting> components;
};

// Reads size bytes, high byte first, from at; the caller checks that they lie inside the vector.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Bytes 2–3 must be the SIZ marker. The grid fields sit at offsets 8 to 20 and the component count
// at 40, followed by 3 bytes per component: a depth byte and then the two steps. A zero step is
// refused, since the steps are divisors later, and so is an empty image area.
bool j2k_siting_read(const std::string& codestream, J2kSiting& siting)
{
    const std::vector<std::uint8_t> bytes = file_bytes(codestream);
    // FF4F FF51, Lsiz, Rsiz, then the grid from offset 8.
    if (bytes.size() < 42 || bytes[2] != 0xFF || bytes[3] != 0x51)
        return false;
    siting.x1 = big_endian(bytes, 8, 4);
    siting.y1 = big_endian(bytes, 12, 4);
    siting.x0 = big_endian(bytes, 16, 4);
    siting.y0 = big_endian(bytes, 20, 4);
    const std::size_t count = big_endian(bytes, 40, 2);
    if (bytes.size() < 42 + 3 * count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        J2kComponentSiting component;
        component.step_x = bytes[43 + 3 * i];
        component.step_y = bytes[44 + 3 * i];
        if (component.step_x == 0 || component.step_y == 0)
            return false;
        siting.components.push_back(component);
    }
    return siting.x1 > siting.x0 && siting.y1 > siting.y0;
}

// Rounds up in 64 bits, so a value near 2^32 does not wrap; 7 and 2 give 4.
std::uint32_t ceiling_divide(std::uint32_t a, unsigned b)
{
    return static_cast<std::uint32_t>((std::uint64_t{a} + b - 1) / b);
}

// One component gives stem.pnm; more give stem_0.pgm, stem_1.pgm and so on, the names
// j2k_reference_read opens.
std::string j2k_component_file(const std::string& stem, std::size_t count, std::size_t component)
{
    return count == 1 ? stem + ".pnm" : stem + "_" + std::to_string(component) + ".pgm";
}

}  // namespace

std::string j2k_reference_command(const std::string& codestream, const std::string& stem)
{
    return "opj_decompress -split-pnm -i " + shell_quote(codestream) + " -o " + shell_quote(stem + ".pnm");
}

// Builds a reference of the full image area. Each of red, green and blue takes the component of
// the same index, or component 0 when there are fewer than three; components past the third are
// not used.
bool j2k_reference_read(const std::string& codestream, const std::string& stem, RgbPicture& reference)
{
    J2kSiting siting;
    if (!j2k_siting_read(codestream, siting))
        return false;
    const std::size_t count = siting.components.size();
    reference = RgbPicture{};
    reference.width = static_cast<int>(siting.x1 - siting.x0);
    reference.height = static_cast<int>(siting.y1 - siting.y0);
    reference.pixels.resize(static_cast<std::size_t>(reference.width) * reference.height * 3);
    for (int channel = 0; channel < 3; ++channel) {
        const std::size_t index = count < 3 ? 0 : static_cast<std::size_t>(channel);
        const J2kComponentSiting& component = siting.components[index];
        PnmPicture samples;
        if (!pnm_from_file(j2k_component_file(stem, count, index), samples) || samples.channels != 1)
            return false;
        // A component's sample k sits at grid position k times its step.
        const std::uint32_t first_x = ceiling_divide(siting.x0, component.step_x);
        const std::uint32_t first_y = ceiling_divide(siting.y0, component.step_y);
        if (static_cast<std::uint32_t>(samples.width) != ceiling_divide(siting.x1, component.step_x) - first_x ||
            static_cast<std::uint32_t>(samples.height) != ceiling_divide(siting.y1, component.step_y) - first_y)
            return false;
        // opj_decompress writes signed samples moved up by half their range.
        const RgbPicture scaled = pnm_to_rgb(samples);
        for (int y = 0; y < reference.height; ++y) {
            // Each grid position takes the sample at or to the left of it, and positions before
            // the first sample take the first. In the example above, grid 3 gives 1 − 2, clamped
            // to column 0; grid 6 gives column 1; grids 8 and 9 give column 2.
            const long long row = std::max(0LL, static_cast<long long>((siting.y0 + y) / component.step_y) - first_y);
            for (int x = 0; x < reference.width; ++x) {
                const long long column =
                    std::max(0LL, static_cast<long long>((siting.x0 + x) / component.step_x) - first_x);
                reference.pixels[(static_cast<std::size_t>(y) * reference.width + x) * 3 + channel] =
                    scaled.pixels[(static_cast<std::size_t>(row) * samples.width + column) * 3];
            }
        }
    }
    return true;
}

std::string corpora_path(const std::string& relative)
{
    return corpora_folder() + "/" + relative;
}

// The folder is made on the first call and the same path is returned afterwards; if it cannot be
// made, an exception is thrown.
std::string scratch_folder()
{
    static ScratchFolder folder;
    if (folder.path.empty()) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/brivane-read-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no scratch folder");
        folder.path = pattern;
    }
    return folder.path;
}

int command_run(const std::string& command)
{
    const int status = std::system(command.c_str());
    // Gives the command's exit code, or −1 when the shell did not exit normally, for example when
    // it was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Wraps the text in single quotes; an embedded quote closes the quoting, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Every prefix shorter than the file is loaded. One that loads must keep the full size, and from
// pixels_kept_from on, each pixel must match the whole file's or be black. Then 300 copies, each
// with 1 to 4 random bytes overwritten, must load twice with the same outcome and pixels; the seed
// makes the copies repeatable.
void damaged_copies_check(const std::vector<std::uint8_t>& bytes, std::size_t pixels_kept_from, unsigned seed)
{
    RgbPicture full;
    ASSERT_TRUE(picture_load_bytes(bytes, full));
    // A changed size field may ask for the largest picture; that costs
    // time and memory, and nothing more is learnt from it.
    struct PixelLimit {
        // Caps decoding at 65536 pixels for the check. The destructor puts the IMAGE_MAX_SIDE²
        // limit back even when an ASSERT leaves the function early.
        PixelLimit() { decoder_pixel_limit_set(1 << 16); }
        ~PixelLimit() { decoder_pixel_limit_set(static_cast<long long>(IMAGE_MAX_SIDE) * IMAGE_MAX_SIDE); }
    } limit;
    const StderrSilenced quiet;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        RgbPicture picture;
        if (!picture_load_bytes(cut, picture))
            continue;
        ASSERT_EQ(picture.width, full.width) << "cut at " << length;
        ASSERT_EQ(picture.height, full.height) << "cut at " << length;
        // Cuts shorter than pixels_kept_from are checked for size only.
        if (length < pixels_kept_from)
            continue;
        for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
            const bool kept = std::equal(&picture.pixels[i], &picture.pixels[i] + 3, &full.pixels[i]);
            const bool black = picture.pixels[i] == 0 && picture.pixels[i + 1] == 0 && picture.pixels[i + 2] == 0;
            ASSERT_TRUE(kept || black) << "cut at " << length << ", pixel " << i / 3;
        }
    }
    std::mt19937 random(seed);
    for (int variant = 0; variant < 300; ++variant) {
        std::vector<std::uint8_t> changed = bytes;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k)
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
        RgbPicture first, second;
        const bool loaded = picture_load_bytes(changed, first);
        ASSERT_EQ(picture_load_bytes(changed, second), loaded) << "variant " << variant;
        ASSERT_EQ(first.pixels, second.pixels) << "variant " << variant;
    }
}

// Sanitizer reports keep the real stream; the hook exists only in
// sanitized builds.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

void sanitizer_report_to(int fd)
{
    // The weak declaration leaves the hook null when no sanitizer runtime provides it, and the
    // call is then skipped.
    if (__sanitizer_set_report_fd)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

// Points the standard error stream at target (the sanitizers' reports keep
// going to the real one) and returns a copy of the real one, or -1.
int stderr_divert(int target)
{
    // Flushing first sends text already buffered to the old destination, not the new one.
    std::fflush(stderr);
    const int saved = ::dup(2);
    if (saved >= 0)
        sanitizer_report_to(saved);
    // With no target, standard error stays where it is; the saved copy is still returned, so
    // restoring works the same way.
    if (target >= 0)
        ::dup2(target, 2);
    return saved;
}

// Points descriptor 2 back at the saved copy, closes that copy, and sends sanitizer reports to
// descriptor 2 again.
void stderr_restore(int saved)
{
    std::fflush(stderr);
    if (saved >= 0) {
        ::dup2(saved, 2);
        ::close(saved);
        sanitizer_report_to(2);
    }
}

int null_output()
{
    return ::open("/dev/null", O_WRONLY);
}

}  // namespace

StderrSilenced::StderrSilenced() : null_(null_output()), saved_(stderr_divert(null_))
{
}

StderrSilenced::~StderrSilenced()
{
    // Standard error is restored before /dev/null is closed, so descriptor 2 never refers to a
    // closed descriptor.
    stderr_restore(saved_);
    if (null_ >= 0)
        ::close(null_);
}

// If no temporary file can be made, standard error is left alone and text() says so.
StderrCaptured::StderrCaptured() : file_(std::tmpfile()), saved_(stderr_divert(file_ ? ::fileno(file_) : -1))
{
}

StderrCaptured::~StderrCaptured()
{
    stderr_restore(saved_);
    if (file_)
        std::fclose(file_);
}

std::string StderrCaptured::text()
{
    std::fflush(stderr);
    if (!file_)
        return "no capture file";
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        // pread reads from offset 0 without moving the file offset that descriptor 2 shares.
        // Writes therefore keep appending, and each call returns everything captured so far.
        const ssize_t count = ::pread(::fileno(file_), block, sizeof block, at);
        if (count <= 0)
            break;
        text.append(block, static_cast<std::size_t>(count));
        at += count;
    }
    return text;
}

std::vector<std::uint32_t> picture_colours(const RgbPicture& picture)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += 3)
        colours.push_back((picture.pixels[i] << 16u) | (picture.pixels[i + 1] << 8u) | picture.pixels[i + 2]);
    return colours;
}
