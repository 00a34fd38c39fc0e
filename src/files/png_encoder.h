// The PNG encoder (format code "PNG"), driven through libpng.
#pragma once

// Adds the PNG encoder to the encoder list; later calls do nothing.
void png_encoder_register();
