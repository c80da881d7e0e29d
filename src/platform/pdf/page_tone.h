#pragma once

// Internal to the PDF layer: pages drawn in another tone.

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/render_cache.h"

namespace pagora::pdf::detail {

// Fills `rows` rows of RGB pixels (`width` each, `stride` bytes apart) with the paper of `tone`.
void fillWithPaper(unsigned char* first, int width, int rows, int stride, PageTone tone);

// Recolours pixels in place: `n` is 3 (RGB) or 4 (RGB and premultiplied alpha). night: the
// lightness turned over, white to a dark grey and black to a light one, each pixel's hue and
// saturation kept (a red link stays red); sepia: white to warm paper, black to dark brown ink,
// the colours between in proportion.
void tonePixels(unsigned char* first, int width, int rows, int stride, int n, PageTone tone);

// A device that passes everything it is given on to `target` in `tone`: the colours of paths, text
// and masks, and the pixels of images and shadings, recoloured as tonePixels does (soft masks are
// left alone: their lightness is their meaning). Drawing onto paper of the tone, the page comes out
// recoloured at the cost of drawing it, where recolouring the finished image would read and write
// every pixel again. `area` bounds what is drawn, in device pixels. The caller closes and drops
// `target` after this device.
fz_device* newToneDevice(fz_context* ctx, fz_device* target, PageTone tone, fz_irect area);

}  // namespace pagora::pdf::detail
