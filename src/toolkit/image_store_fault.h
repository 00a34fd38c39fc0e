// A fault the tests inject into the image store. The program never sets
// it; only the tests include this header.
#pragma once

// While true, every new pixel block is refused, as when memory runs out:
// image_create, image_copy, a borrowing slot's first write and
// pixel_buffer_allocate all fail.
void pixel_blocks_refuse(bool refuse);
