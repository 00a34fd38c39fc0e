#include "files/image_formats.h"

#include "files/decoder_list.h"
#include "files/jpeg_encoder.h"
#include "files/png_encoder.h"

void image_formats_register()
{
    // Readers are tried in the order of registration; encoders are found by
    // their format code, so their place among the decoders plays no part.
    jpeg_decoder_register();
    jpeg_encoder_register();
    j2k_decoder_register();
    png_decoder_register();
    png_encoder_register();
    tga_decoder_register();
    tiff_decoder_register();
}
