/*
 * Recolours page content for the night and sepia tones. Lookup tables map single pixels, and the
 * same mapping serves rows of finished pixels and a MuPDF device placed in front of a target
 * device. That device converts flat colours before passing a call on, turns shadings and images
 * into recoloured pixmaps, and forwards the rest. It keeps its own stack of clip bounds, which has
 * to follow the target's pushes and pops. Inside a soft mask's definition colours pass unchanged,
 * because there they can decide how much shows.
 */
#include "platform/pdf/page_tone.h"

#include "platform/pdf/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pagora::pdf {

namespace {

// Night paper and ink: the lightness range white and black are turned into.
constexpr int nightDark = 30;
constexpr int nightLight = 222;
// Sepia paper (white) and ink (black).
constexpr int sepiaPaper[3] = {244, 236, 216};
constexpr int sepiaInk[3] = {48, 38, 28};

// Built once: lookups cost less than the arithmetic over an image's pixels.
struct ToneTables {
    // Night: the shift of every channel for a pixel of luma Y, and the clamp of channel + shift.
    int nightShift[256];
    // The shift runs from 222 (Y = 0) down to -225 (Y = 255), so channel + shift + 256 stays
    // between 31 and 733, inside the table.
    std::uint8_t clamp[768];  // index: value + 256
    std::uint8_t sepia[3][256];

    ToneTables() {
        // The target lightness minus Y. Black gets 222 - 0 = 222, white gets 30 - 255 = -225, and
        // a grey of 128 gets 30 + 95 - 128 = -3, which makes it 125.
        for (int y = 0; y < 256; ++y) nightShift[y] = nightDark + (nightLight - nightDark) * (255 - y) / 255 - y;
        for (int i = 0; i < 768; ++i) clamp[i] = static_cast<std::uint8_t>(std::clamp(i - 256, 0, 255));
        // A straight line from ink to paper on each channel: red 0 gives 48, red 255 gives 244 and
        // red 128 gives 48 + 196 * 128 / 255 = 146.
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                sepia[c][v] = static_cast<std::uint8_t>(sepiaInk[c] + (sepiaPaper[c] - sepiaInk[c]) * v / 255);
    }
};

// Built at the first call; the language lets one thread do it while others wait, and the tables
// are only read afterwards.
const ToneTables& tables() {
    static const ToneTables built;
    return built;
}

// Works in place on three bytes in the order R, G, B. Whatever is not sepia gets the night
// mapping, so `normal` must be sorted out before this is reached.
void tonePixel(const ToneTables& t, std::uint8_t* p, PageTone tone) {
    if (tone == PageTone::sepia) {
        p[0] = t.sepia[0][p[0]];
        p[1] = t.sepia[1][p[1]];
        p[2] = t.sepia[2][p[2]];
        return;
    }
    // The luma (BT.601 weights) turned over; the same shift on every channel keeps the differences
    // between them, which are the hue and the saturation.
    const int r = p[0], g = p[1], b = p[2];
    // The weights add up to 256, so the luma stays within 0 to 255; the 256 added is the clamp
    // table's offset. Pure red (255, 0, 0) has luma 77 and shift 30 + 134 - 77 = 87, which gives
    // (255, 87, 87) once clamped.
    const int shift = t.nightShift[(77 * r + 150 * g + 29 * b + 128) >> 8] + 256;
    p[0] = t.clamp[r + shift];
    p[1] = t.clamp[g + shift];
    p[2] = t.clamp[b + shift];
}

}  // namespace

// Gives the colour that tonePixel turns white into, so that bare paper and recoloured white
// content match: 30 on each channel at night, (244, 236, 216) in sepia.
QColor pagePaper(PageTone tone) {
    switch (tone) {
    case PageTone::night: return QColor(nightDark, nightDark, nightDark);
    case PageTone::sepia: return QColor(sepiaPaper[0], sepiaPaper[1], sepiaPaper[2]);
    case PageTone::normal: break;
    }
    return QColor(255, 255, 255);
}

}  // namespace pagora::pdf

namespace pagora::pdf::detail {

void fillWithPaper(unsigned char* first, int width, int rows, int stride, PageTone tone) {
    // A negative width would become a huge size_t in the fills below.
    if (rows <= 0 || width <= 0) return;
    const QColor paper = pagePaper(tone);
    // With equal channels a row is one repeated byte. Only width * 3 bytes are written, so
    // whatever the stride leaves after a row is untouched.
    if (paper.red() == paper.green() && paper.green() == paper.blue()) {
        for (int row = 0; row < rows; ++row) std::memset(first + qsizetype(row) * stride, paper.red(), size_t(width) * 3);
        return;
    }
    // Sepia's channels differ, which memset cannot write: the first row is set pixel by pixel and
    // then copied to the others.
    for (int x = 0; x < width; ++x) {
        first[3 * x] = static_cast<unsigned char>(paper.red());
        first[3 * x + 1] = static_cast<unsigned char>(paper.green());
        first[3 * x + 2] = static_cast<unsigned char>(paper.blue());
    }
    for (int row = 1; row < rows; ++row) std::memcpy(first + qsizetype(row) * stride, first, size_t(width) * 3);
}

// `n` is the number of bytes per pixel: 3 is RGB, and anything else is walked as RGB plus a
// premultiplied alpha byte. Each row's end comes from `n` and `width`, so padding within the
// stride is not recoloured.
void tonePixels(unsigned char* first, int width, int rows, int stride, int n, PageTone tone) {
    if (tone == PageTone::normal) return;
    const ToneTables& t = tables();
    for (int row = 0; row < rows; ++row) {
        std::uint8_t* p = first + qsizetype(row) * stride;
        std::uint8_t* const end = p + qsizetype(n) * width;
        if (n == 3) {
            for (; p < end; p += 3) tonePixel(t, p, tone);
            continue;
        }
        for (; p < end; p += 4) {
            const int alpha = p[3];
            // At full alpha the stored bytes are the colour itself. At alpha 0 there is no colour
            // to recover, and the division below would be by zero.
            if (alpha == 255) {
                tonePixel(t, p, tone);
            } else if (alpha > 0) {
                // Premultiplied: the colour itself is recoloured, then weighed by its alpha again.
                std::uint8_t plain[3];
                // At alpha 128 a stored grey of 64 is really 64 * 255 / 128 = 127; night makes
                // that 126, stored again as (126 * 128 + 127) / 255 = 63. The min covers a channel
                // larger than its alpha.
                for (int c = 0; c < 3; ++c) plain[c] = static_cast<std::uint8_t>(std::min(255, p[c] * 255 / alpha));
                tonePixel(t, plain, tone);
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((plain[c] * alpha + 127) / 255);
            }
        }
    }
}

namespace {

// `super` has to stay the first member, since callbacks receive an fz_device pointer and cast it
// to the whole struct. MuPDF allocates the memory without running a constructor, so the members
// must be plain data that newToneDevice fills in.
struct ToneDevice {
    static constexpr int maxClips = 64;

    fz_device super;
    fz_device* target;
    PageTone tone;
    fz_irect area;
    int masks;  // depth inside soft masks' definitions, whose colours are kept
    // Where the clips in force let anything show, in device pixels: a shading is painted there
    // only (an axial one is unbounded). Clips nested deeper than the array narrow nothing more.
    fz_irect clips[maxClips];
    // `depth` counts the stored clips and `deeper` the pushes that found the array full. With 64
    // stored, two more pushes make `deeper` 2, and the next two pops only lower it, so each pop
    // undoes its own push.
    int depth;
    int deeper;
    fz_irect maskAreas[maxClips];  // of the masks being defined, a clip once they are

    // The top entry is enough: pushClip has already narrowed it by the one below.
    fz_irect visible() const { return depth > 0 ? clips[depth - 1] : area; }
    void push(fz_irect clip) {
        if (deeper > 0 || depth == maxClips) ++deeper;
        else clips[depth++] = clip;
    }
    void pushClip(fz_rect bounds) { push(fz_intersect_irect(visible(), fz_irect_from_rect(bounds))); }
    void pop() {
        if (deeper > 0) --deeper;
        else if (depth > 0) --depth;
    }
};

ToneDevice* toneDevice(fz_device* device) { return reinterpret_cast<ToneDevice*>(device); }

// The colour to pass on: `colour` in `space` as it is inside a mask, else converted to RGB into
// `rgb` and recoloured. Returns the space of what is passed on.
fz_colorspace* tonedColour(fz_context* ctx, ToneDevice* d, fz_colorspace* space, const float* colour, float* rgb,
                           fz_color_params params, const float** passed) {
    *passed = colour;
    if (d->masks > 0 || !space || !colour) return space;
    // `rgb` is the caller's array because `*passed` ends up pointing to it, and the target reads
    // it after this function has returned.
    fz_convert_color(ctx, space, colour, fz_device_rgb(ctx), rgb, nullptr, params);
    std::uint8_t pixel[3];
    // Going through 8 bits gives a flat colour the same result as an equal pixel of an image: 0.5
    // becomes 128, which night turns into 125.
    for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255));
    tonePixel(tables(), pixel, d->tone);
    for (int c = 0; c < 3; ++c) rgb[c] = pixel[c] / 255.0f;
    *passed = rgb;
    return fz_device_rgb(ctx);
}

// The pattern for painting with a flat colour, shared by strokePath, fillText, strokeText and
// fillImageMask: only the space and the colour are replaced, and `rgb` lives on this stack frame
// until the target has drawn.
void fillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* space,
              const float* colour, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    float rgb[3];
    const float* passed = nullptr;
    fz_colorspace* out = tonedColour(ctx, d, space, colour, rgb, params, &passed);
    fz_fill_path(ctx, d->target, path, evenOdd, ctm, out, passed, alpha, params);
}

void strokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    float rgb[3];
    const float* passed = nullptr;
    fz_colorspace* out = tonedColour(ctx, d, space, colour, rgb, params, &passed);
    fz_stroke_path(ctx, d->target, path, stroke, ctm, out, passed, alpha, params);
}

void clipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
    ToneDevice* d = toneDevice(dev);
    fz_clip_path(ctx, d->target, path, evenOdd, ctm, scissor);
    // Only the path's bounding box is recorded, which is enough to limit how much of a shading is
    // painted; the exact clipping is the target's work. If the target's call throws, nothing is
    // pushed.
    d->pushClip(fz_bound_path(ctx, path, nullptr, ctm));
}

void clipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_rect scissor) {
    ToneDevice* d = toneDevice(dev);
    fz_clip_stroke_path(ctx, d->target, path, stroke, ctm, scissor);
    // The stroke state makes the bounds take in the line's width; without it a horizontal line
    // would give a box with no height.
    d->pushClip(fz_bound_path(ctx, path, stroke, ctm));
}

void fillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* space,
              const float* colour, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    float rgb[3];
    const float* passed = nullptr;
    fz_colorspace* out = tonedColour(ctx, d, space, colour, rgb, params, &passed);
    fz_fill_text(ctx, d->target, text, ctm, out, passed, alpha, params);
}

void strokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* space, const float* colour, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    float rgb[3];
    const float* passed = nullptr;
    fz_colorspace* out = tonedColour(ctx, d, space, colour, rgb, params, &passed);
    fz_stroke_text(ctx, d->target, text, stroke, ctm, out, passed, alpha, params);
}

void clipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    ToneDevice* d = toneDevice(dev);
    fz_clip_text(ctx, d->target, text, ctm, scissor);
    d->pushClip(fz_bound_text(ctx, text, nullptr, ctm));
}

void clipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                    fz_rect scissor) {
    ToneDevice* d = toneDevice(dev);
    fz_clip_stroke_text(ctx, d->target, text, stroke, ctm, scissor);
    d->pushClip(fz_bound_text(ctx, text, stroke, ctm));
}

void ignoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    fz_ignore_text(ctx, toneDevice(dev)->target, text, ctm);
}

// An RGB pixmap, recoloured, drawn through the target as an image mapped by `ctm`.
void fillTonedPixmap(fz_context* ctx, ToneDevice* d, fz_pixmap* pixmap, fz_matrix ctm, float alpha, fz_color_params params,
                     int interpolate) {
    // This changes the caller's pixmap, so it must be the caller's own and not one shared through
    // MuPDF's store.
    tonePixels(pixmap->samples, pixmap->w, pixmap->h, static_cast<int>(pixmap->stride), pixmap->n, d->tone);
    // The image holds a reference of its own to the pixmap; the caller still has to drop its
    // reference.
    fz_image* image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
    image->interpolate = interpolate;
    // The image is dropped whether or not the target throws, and the rethrow then lets the
    // caller's own cleanup run.
    fz_try(ctx) { fz_fill_image(ctx, d->target, image, ctm, alpha, params); }
    fz_always(ctx) { fz_drop_image(ctx, image); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

void fillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    if (d->masks > 0) {
        fz_fill_shade(ctx, d->target, shade, ctm, alpha, params);
        return;
    }
    // Painted in RGB over the part in sight, recoloured, and drawn as an image pixel for pixel.
    const fz_irect box = fz_intersect_irect(fz_irect_from_rect(fz_bound_shade(ctx, shade, ctm)), d->visible());
    // Nothing would show, so no pixmap is made.
    if (fz_is_empty_irect(box)) return;
    // The final 1 asks for an alpha channel: pixels the shading does not reach stay transparent
    // after the clear, and tonePixels skips them.
    fz_pixmap* pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
    fz_try(ctx) {
        fz_clear_pixmap(ctx, pixmap);
        fz_paint_shade(ctx, shade, nullptr, ctm, pixmap, params, box, nullptr, nullptr);
        // An image fills the unit square, so this matrix stretches it over the box: from (10, 20)
        // to (110, 70) it is (100, 0, 0, 50, 10, 20). One pixmap pixel falls on one device pixel,
        // hence no interpolation.
        fillTonedPixmap(ctx, d, pixmap, fz_make_matrix(pixmap->w, 0, 0, pixmap->h, box.x0, box.y0), alpha, params, 0);
    }
    fz_always(ctx) { fz_drop_pixmap(ctx, pixmap); }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

void fillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    // An image without a colour space has no colours to convert.
    if (d->masks > 0 || !image->colorspace) {
        fz_fill_image(ctx, d->target, image, ctm, alpha, params);
        return;
    }
    // The image at the size it is drawn (MuPDF halves large ones as it decodes), as RGB: the
    // decoded pixmap is shared through MuPDF's store, so the recolouring works on a copy.
    fz_matrix local = ctm;
    int width = 0;
    int height = 0;
    // `local` goes in to choose the decoded size and may come back adjusted, so the drawing below
    // uses it and not `ctm`.
    fz_pixmap* decoded = fz_get_pixmap_from_image(ctx, image, nullptr, &local, &width, &height);
    fz_pixmap* rgb = nullptr;
    // `rgb` is assigned inside fz_try and read in fz_always, possibly after a longjmp; fz_var
    // keeps its value from being lost in a register.
    fz_var(rgb);
    fz_try(ctx) {
        rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, params, 1);
        if (rgb == decoded) {  // already RGB: kept, not copied
            fz_drop_pixmap(ctx, rgb);
            // Cleared before cloning: if the clone throws, fz_always would otherwise drop a
            // reference that was already given back.
            rgb = nullptr;
            rgb = fz_clone_pixmap(ctx, decoded);
        }
        fillTonedPixmap(ctx, d, rgb, local, alpha, params, image->interpolate);
    }
    fz_always(ctx) {
        // Still null when the conversion failed, which MuPDF's drop functions accept.
        fz_drop_pixmap(ctx, rgb);
        fz_drop_pixmap(ctx, decoded);
    }
    fz_catch(ctx) { fz_rethrow(ctx); }
}

// The image gives only the shape here, so the flat colour is what gets recoloured.
void fillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* space,
                   const float* colour, float alpha, fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    float rgb[3];
    const float* passed = nullptr;
    fz_colorspace* out = tonedColour(ctx, d, space, colour, rgb, params, &passed);
    fz_fill_image_mask(ctx, d->target, image, ctm, out, passed, alpha, params);
}

void clipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    ToneDevice* d = toneDevice(dev);
    fz_clip_image_mask(ctx, d->target, image, ctm, scissor);
    // An image covers the unit square under its matrix, so the transformed square bounds whatever
    // the mask lets through.
    d->pushClip(fz_transform_rect(fz_unit_rect, ctm));
}

// Ends a clip or a finished mask alike, undoing the one push made by a clip callback or by
// endMask.
void popClip(fz_context* ctx, fz_device* dev) {
    ToneDevice* d = toneDevice(dev);
    fz_pop_clip(ctx, d->target);
    d->pop();
}

void beginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* space, const float* backdrop,
               fz_color_params params) {
    ToneDevice* d = toneDevice(dev);
    fz_begin_mask(ctx, d->target, area, luminosity, space, backdrop, params);
    // Stored under the current nesting level before the count goes up. The outermost mask writes
    // slot 0, and endMask lowers the count back to 0 before it reads that slot. Areas nested
    // beyond the array are not stored and narrow nothing.
    if (d->masks < ToneDevice::maxClips) d->maskAreas[d->masks] = fz_irect_from_rect(area);
    ++d->masks;
}

void endMask(fz_context* ctx, fz_device* dev) {
    ToneDevice* d = toneDevice(dev);
    // Lowered before the push, both to find this mask's slot and so that later colours are
    // recoloured again once the outermost mask ends. The max keeps the index from going negative.
    d->masks = std::max(0, d->masks - 1);
    fz_end_mask(ctx, d->target);
    // The mask is now a clip, popped as one.
    d->push(d->masks < ToneDevice::maxClips ? fz_intersect_irect(d->visible(), d->maskAreas[d->masks]) : d->visible());
}

// The group's area is not pushed as a clip, so endGroup has nothing to pop.
void beginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* space, int isolated, int knockout,
                int blendMode, float alpha) {
    fz_begin_group(ctx, toneDevice(dev)->target, area, space, isolated, knockout, blendMode, alpha);
}

void endGroup(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, toneDevice(dev)->target); }

int beginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xStep, float yStep, fz_matrix ctm, int id) {
    ToneDevice* d = toneDevice(dev);
    // A nonzero result tells the caller that the target already holds this tile and its content
    // need not be drawn. The push below happens either way, to match the pop in endTile.
    const int cached = fz_begin_tile_id(ctx, d->target, area, view, xStep, yStep, ctm, id);
    // A tile's cell is drawn on its own, wherever it lies: only the cell bounds it.
    d->push(fz_irect_from_rect(fz_transform_rect(view, ctm)));
    return cached;
}

void endTile(fz_context* ctx, fz_device* dev) {
    ToneDevice* d = toneDevice(dev);
    fz_end_tile(ctx, d->target);
    d->pop();
}

void renderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
    fz_render_flags(ctx, toneDevice(dev)->target, set, clear);
}

void setDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces) {
    fz_set_default_colorspaces(ctx, toneDevice(dev)->target, spaces);
}

void beginLayer(fz_context* ctx, fz_device* dev, const char* name) { fz_begin_layer(ctx, toneDevice(dev)->target, name); }

void endLayer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, toneDevice(dev)->target); }

}  // namespace

// Wraps `target` without owning it: no close or drop callback is set, so the caller closes and
// drops the target itself and keeps it alive while this device is in use. `area`, in device
// pixels, is what counts as visible while no clip is in force.
fz_device* newToneDevice(fz_context* ctx, fz_device* target, PageTone tone, fz_irect area) {
    ToneDevice* d = fz_new_derived_device(ctx, ToneDevice);
    d->target = target;
    d->tone = tone;
    d->area = area;
    d->masks = 0;
    d->depth = 0;
    d->deeper = 0;
    // Copied once, so that code reading them from this device sees what the target had at this
    // moment.
    d->super.hints = target->hints;
    d->super.flags = target->flags;
    // MuPDF passes over an operation whose callback is null without an error, so a kind of call
    // left out of this list would silently vanish from the page.
    d->super.fill_path = fillPath;
    d->super.stroke_path = strokePath;
    d->super.clip_path = clipPath;
    d->super.clip_stroke_path = clipStrokePath;
    d->super.fill_text = fillText;
    d->super.stroke_text = strokeText;
    d->super.clip_text = clipText;
    d->super.clip_stroke_text = clipStrokeText;
    d->super.ignore_text = ignoreText;
    d->super.fill_shade = fillShade;
    d->super.fill_image = fillImage;
    d->super.fill_image_mask = fillImageMask;
    d->super.clip_image_mask = clipImageMask;
    d->super.pop_clip = popClip;
    d->super.begin_mask = beginMask;
    d->super.end_mask = endMask;
    d->super.begin_group = beginGroup;
    d->super.end_group = endGroup;
    d->super.begin_tile = beginTile;
    d->super.end_tile = endTile;
    d->super.render_flags = renderFlags;
    d->super.set_default_colorspaces = setDefaultColorspaces;
    d->super.begin_layer = beginLayer;
    d->super.end_layer = endLayer;
    // The same address as the ToneDevice itself, which is what lets toneDevice cast it back.
    return &d->super;
}

}  // namespace pagora::pdf::detail
