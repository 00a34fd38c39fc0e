// The readers and writers the program knows, registered in one place.
#pragma once

// Registers every decoder and encoder, each once, in the program's order:
// the JPEG, JPEG 2000, PNG, TGA and TIFF decoders, tried in that order
// after the built-in BMP test, and the JPEG and PNG encoders. Later calls
// do nothing.
void image_formats_register();
