/*
 * Carries out the save command: asks for a path, picks the format from the path's lower-cased
 * extension by the table, asks for a JPEG quality where needed, and writes the working image under
 * a busy cursor. Each failure, including an extension not in the table, ends in an error box whose
 * message carries a suffix naming the case.
 */
#include "files/save_action.h"

#include <cstdint>

#include "app/object_numbers.h"
#include "app/program_state.h"
#include "files/image_save.h"
#include "text/catalogue.h"
#include "toolkit/boxes.h"
#include "toolkit/busy_cursor.h"
#include "toolkit/file_dialog.h"
#include "toolkit/image_store.h"
#include "toolkit/text_number.h"

namespace {

// Each row ties an extension, compared exactly against the lower-cased one, to a writer format and
// the tag added to the failure message.
struct SaveFormat {
    const char* extension;
    ImageFormat format;
    const char* failure_suffix;
};

const SaveFormat save_formats[] = {
    {"jpg", IMAGE_FORMAT_JPEG, "-- savjpg"},
    {"png", IMAGE_FORMAT_PNG, "-- savpng"},
    {"bmp", IMAGE_FORMAT_BMP, "-- savbmp"},
};

// A name the editor cannot write must not pass for a saved picture.
constexpr const char* UNKNOWN_EXTENSION_SUFFIX = "-- savext";

void save_failed(const char* suffix)
{
    message_box(text(TEXT_ERROR), text(TEXT_SAVE_FAILED) + suffix);
}

int jpeg_quality_ask()
{
    const std::string answer = input_box(text(TEXT_JPEG_TITLE), text(TEXT_JPEG_PROMPT), "7");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(text_to_integer(answer)));
}

}  // namespace

std::string path_extension(const std::string& path)
{
    // Scans from the end so the last dot wins: "/pics/Photo.Old.PNG" gives "png", while
    // "/a.b/photo" meets "/" first and gives none.
    for (std::size_t i = path.size(); i-- > 0;) {
        if (path[i] == '/')
            return "";
        if (path[i] != '.')
            continue;
        // With no quote after the dot, find returns npos and substr takes the rest of the path.
        std::string extension = path.substr(i + 1, path.find('"', i + 1) - (i + 1));
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return extension;
    }
    return "";
}

void save_action()
{
    save_path = save_file_dialog(text(TEXT_SAVE_TITLE), current_path, text(TEXT_SAVE_PATTERN), 0);
    if (save_path.empty())
        return;
    const std::string extension = path_extension(save_path);
    for (const SaveFormat& entry : save_formats) {
        if (extension != entry.extension)
            continue;
        int quality = DEFAULT_SAVE_QUALITY;
        if (entry.format == IMAGE_FORMAT_JPEG) {
            // The answer is also kept in jpeg_quality, program state shared beyond this file.
            jpeg_quality = jpeg_quality_ask();
            // An empty or closed prompt gives 0: the default quality.
            if (jpeg_quality != 0)
                quality = jpeg_quality;
        }
        bool saved;
        {
            // Scoped so the normal cursor is back before any error box appears.
            BusyCursor busy;
            saved = image_save(WORK_IMAGE, save_path, entry.format, quality) != 0;
        }
        if (!saved)
            save_failed(entry.failure_suffix);
        return;
    }
    save_failed(UNKNOWN_EXTENSION_SUFFIX);
}
