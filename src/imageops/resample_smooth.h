// Smooth resampling of 8-bit RGB memory by a separable cubic filter.
#pragma once

#include <cstdint>
#include <memory>

// The Mitchell-Netravali cubic with B = C = 1/3 at a distance x >= 0.
double mitchell_kernel(double x);

// The weights of one pass that maps lines of source_size pixels onto
// target_size pixels, in flat arrays: output index i draws on taps[i]
// source pixels from first[i] on, with the weights
// weights[i * stride] .. weights[i * stride + taps[i] - 1].
struct ContributionList {
    int count = 0;
    int stride = 0;
    std::unique_ptr<int[]> first;
    std::unique_ptr<int[]> taps;
    std::unique_ptr<double[]> weights;
};

// False when memory runs out. Both sizes must be 1 or more.
bool contribution_list_build(ContributionList& list, int source_size, int target_size);

// Resamples old_w x old_h pixels (rows of old_w * 3 bytes, no gaps) into
// target, new_w x new_h pixels. Horizontally first when new_w * old_h <=
// new_h * old_w, else vertically first; the intermediate image is rounded to
// 8 bits, so the order matters. False when memory runs out, target then
// holds nothing useful. Sizes must be 1..32767.
bool resample_smooth(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
                     int new_w, int new_h);

class SmoothResize;

// resample_smooth made a group of output rows at a time, so that the work
// can be spread over the program's idle time: the same bytes in the end.
// The source must stay as it is, and source and target in place, until the
// last step.
class SmoothResampleSteps {
public:
    SmoothResampleSteps();
    ~SmoothResampleSteps();
    SmoothResampleSteps(const SmoothResampleSteps&) = delete;
    SmoothResampleSteps& operator=(const SmoothResampleSteps&) = delete;

    // Prepares the resample, as resample_smooth takes it; false when memory
    // runs out.
    bool begin(const std::uint8_t* source, int old_w, int old_h, std::uint8_t* target,
               int new_w, int new_h);
    // Makes the next one to four output rows; false once every row is made
    // (also when begin failed or was not called).
    bool step();
    // Drops the work begun, and the memory it holds.
    void stop();

private:
    std::unique_ptr<SmoothResize> work_;
};

// resample_smooth done plainly, one channel at a time, the vertical pass
// column by column, with every tap of the lists, each sum of weight times
// sample plus 0.5 truncated and clamped to 0..255; resample_smooth must
// match it byte for byte.
bool resample_smooth_reference(const std::uint8_t* source, int old_w, int old_h,
                               std::uint8_t* target, int new_w, int new_h);
