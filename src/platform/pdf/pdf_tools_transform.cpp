// Compressing, encrypting, decrypting and watermarking: each rewrites one whole document.

#include "platform/pdf/pdf_tools.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools_support.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace pagora::pdf::tools {

using pagora::pdf::detail::guarded;
using pagora::pdf::detail::MuPdfError;
using namespace detail;

namespace {

// ---------------------------------------------------------------------------------------------
// Compress

// The resolution each image is drawn at: the least over every use on every page, in pixels per
// inch of the page, keyed by the image's object number.
struct ImageUse {
    fz_image* image;
    double dpi;
};

struct MeasureDevice {
    fz_device super;
    std::vector<ImageUse>* uses;
};

void measureImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params) {
    // The image's unit square is drawn as the parallelogram spanned by (a, b) and (c, d), in points.
    const double across = std::hypot(ctm.a, ctm.b);
    const double down = std::hypot(ctm.c, ctm.d);
    if (across <= 0 || down <= 0) return;
    const double dpi = std::min(image->w * 72.0 / across, image->h * 72.0 / down);
    auto* self = reinterpret_cast<MeasureDevice*>(dev);
    self->uses->push_back({fz_keep_image(ctx, image), dpi});
}

// The image XObjects a resource dictionary reaches, forms included (each object once).
void collectImages(fz_context* ctx, pdf_obj* resources, std::set<int>& seen, std::vector<pdf_obj*>& images, int depth) {
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < count; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        const int number = pdf_to_num(ctx, xobject);
        if (!pdf_is_stream(ctx, xobject) || number <= 0 || !seen.insert(number).second) continue;
        pdf_obj* subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image)))
            images.push_back(xobject);
        else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) && depth < 16)
            collectImages(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), seen, images, depth + 1);
    }
}

// Lowers `least[number]` to the resolution each of the page's images is drawn at. Images MuPDF
// draws but that cannot be traced back to an object (inline images, those in annotations) are
// left alone.
void measurePage(fz_context* ctx, pdf_document* doc, int index, fz_cookie* cookie, std::map<int, double>& least) {
    std::vector<ImageUse> uses;
    std::vector<pdf_obj*> objects;
    std::vector<fz_image*> loaded;
    fz_page* page = nullptr;
    fz_device* dev = nullptr;
    // `uses`, `objects` and `loaded` live outside the guarded block: MuPDF unwinds with longjmp.
    try {
        guarded(ctx, [&] {
            page = fz_load_page(ctx, &doc->super, index);
            auto* measure = fz_new_derived_device(ctx, MeasureDevice);
            measure->uses = &uses;
            measure->super.fill_image = measureImage;
            dev = &measure->super;
            fz_run_page(ctx, page, dev, fz_identity, cookie);
            fz_close_device(ctx, dev);
        });
        guarded(ctx, [&] {
            std::set<int> seen;
            pdf_obj* pageObj = pdf_lookup_page_obj(ctx, doc, index);
            collectImages(ctx, pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources)), seen, objects, 0);
        });
    } catch (...) {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, page);
        for (ImageUse& use : uses) fz_drop_image(ctx, use.image);
        throw;
    }
    for (pdf_obj* object : objects) {
        fz_image* image = nullptr;
        try {
            guarded(ctx, [&] { image = pdf_load_image(ctx, doc, object); });
        } catch (const MuPdfError&) {
            continue;  // an image MuPDF cannot read is kept as it is
        }
        loaded.push_back(image);
        const int number = pdf_to_num(ctx, object);
        for (const ImageUse& use : uses) {
            if (use.image != image) continue;
            auto it = least.find(number);
            if (it == least.end())
                least.emplace(number, use.dpi);
            else
                it->second = std::min(it->second, use.dpi);
        }
    }
    for (fz_image* image : loaded) fz_drop_image(ctx, image);
    for (ImageUse& use : uses) fz_drop_image(ctx, use.image);
    fz_drop_device(ctx, dev);
    fz_drop_page(ctx, page);
}

// An image on its way to a smaller JPEG: read (on the job's thread, as MuPDF wants), then
// decoded where MuPDF is not needed, scaled and encoded on a worker, then stored (on the job's
// thread again).
struct Resampling {
    int number = 0;
    QByteArray jpegIn;            // a plain JPEG, which a worker decodes itself; or
    fz_pixmap* pixmap = nullptr;  // samples MuPDF decoded, grey or RGB, without alpha (kept)
    bool gray = false;
    int width = 0;  // the size aimed at
    int height = 0;
    qint64 oldLength = 0;
    std::future<QByteArray> jpeg;
};

// Whether an image is a plain JPEG of grey or RGB samples, which Qt decodes as MuPDF would.
bool isPlainJpeg(fz_context* ctx, pdf_obj* object, bool* gray) {
    pdf_obj* filter = pdf_dict_get(ctx, object, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) == 1) filter = pdf_array_get(ctx, filter, 0);
    if (!pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode))) return false;
    if (pdf_dict_get(ctx, object, PDF_NAME(DecodeParms)) || pdf_dict_get(ctx, object, PDF_NAME(Decode)) ||
        pdf_dict_get_int(ctx, object, PDF_NAME(BitsPerComponent)) != 8)
        return false;
    pdf_obj* space = pdf_dict_get(ctx, object, PDF_NAME(ColorSpace));
    if (pdf_is_array(ctx, space) && pdf_name_eq(ctx, pdf_array_get(ctx, space, 0), PDF_NAME(ICCBased))) {
        const int n = pdf_dict_get_int(ctx, pdf_array_get(ctx, space, 1), PDF_NAME(N));
        *gray = n == 1;
        return n == 1 || n == 3;
    }
    *gray = pdf_name_eq(ctx, space, PDF_NAME(DeviceGray)) || pdf_name_eq(ctx, space, PDF_NAME(CalGray));
    return *gray || pdf_name_eq(ctx, space, PDF_NAME(DeviceRGB)) || pdf_name_eq(ctx, space, PDF_NAME(CalRGB));
}

// Reads image object `number` for resampling to `scale` of its size, or returns false when it is
// to be kept: masks, images with a colour-key mask or alpha in their own data, and those with one
// bit per component (line art, where JPEG smears). A plain JPEG is only read; anything else is
// decoded here, at the smallest power-of-two reduction still at least the size aimed at.
bool readForResampling(fz_context* ctx, pdf_document* doc, int number, double scale, Resampling& out) {
    pdf_obj* object = nullptr;
    fz_image* image = nullptr;
    fz_buffer* raw = nullptr;
    bool keep = false;
    try {
        guarded(ctx, [&] {
            object = pdf_new_indirect(ctx, doc, number, 0);
            if (pdf_dict_get_bool(ctx, object, PDF_NAME(ImageMask)) || pdf_dict_get(ctx, object, PDF_NAME(Mask)) ||
                pdf_dict_get(ctx, object, PDF_NAME(SMaskInData))) {
                keep = true;
                return;
            }
            out.oldLength = pdf_dict_get_int(ctx, object, PDF_NAME(Length));
            if (isPlainJpeg(ctx, object, &out.gray)) {
                out.width = std::max(1, static_cast<int>(std::lround(pdf_dict_get_int(ctx, object, PDF_NAME(Width)) * scale)));
                out.height =
                    std::max(1, static_cast<int>(std::lround(pdf_dict_get_int(ctx, object, PDF_NAME(Height)) * scale)));
                raw = pdf_load_raw_stream(ctx, object);
                unsigned char* data = nullptr;
                const size_t length = fz_buffer_storage(ctx, raw, &data);
                out.jpegIn = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
                return;
            }
            image = pdf_load_image(ctx, doc, object);
            if (image->imagemask || image->bpc == 1 || image->n > 4) {
                keep = true;
                return;
            }
            out.width = std::max(1, static_cast<int>(std::lround(image->w * scale)));
            out.height = std::max(1, static_cast<int>(std::lround(image->h * scale)));
            // MuPDF halves only while the result stays above the size asked for: asking for a hair
            // less lets an image of exactly twice the aim be decoded at the aim.
            fz_matrix ctm = fz_scale(static_cast<float>(out.width) - 0.5f, static_cast<float>(out.height) - 0.5f);
            fz_pixmap* decoded = fz_get_pixmap_from_image(ctx, image, nullptr, &ctm, nullptr, nullptr);
            if (decoded->alpha) {
                fz_drop_pixmap(ctx, decoded);
                keep = true;
                return;
            }
            // A one-channel image that is not grey (a spot colour's tint) becomes RGB like the rest.
            if (fz_colorspace_is_gray(ctx, decoded->colorspace) || decoded->colorspace == fz_device_rgb(ctx)) {
                out.pixmap = decoded;
            } else {
                fz_try(ctx) out.pixmap = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr,
                                                           fz_default_color_params, 0);
                fz_always(ctx) fz_drop_pixmap(ctx, decoded);
                fz_catch(ctx) fz_rethrow(ctx);
            }
            out.gray = out.pixmap->n == 1;
        });
    } catch (...) {
        fz_drop_pixmap(ctx, out.pixmap);
        out.pixmap = nullptr;
        fz_drop_buffer(ctx, raw);
        fz_drop_image(ctx, image);
        pdf_drop_obj(ctx, object);
        throw;
    }
    fz_drop_buffer(ctx, raw);
    fz_drop_image(ctx, image);
    pdf_drop_obj(ctx, object);
    out.number = number;
    return !keep && (out.pixmap || !out.jpegIn.isEmpty());
}

// The image at the size aimed at, as a JPEG with optimised tables (smaller for the same picture);
// empty when decoding or encoding failed. Touches no MuPDF state: runs on any thread.
QByteArray resampledJpeg(const QByteArray& jpegIn, const fz_pixmap* pixmap, int width, int height, int quality) {
    QImage scaled;
    if (pixmap) {
        const QImage source(pixmap->samples, pixmap->w, pixmap->h, static_cast<qsizetype>(pixmap->stride),
                            pixmap->n == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        scaled = source.width() == width && source.height() == height
                     ? source
                     : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        // Qt's JPEG reader reduces by powers of two while decoding, then scales the rest.
        QBuffer in;
        in.setData(jpegIn);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in, "jpeg");
        reader.setScaledSize(QSize(width, height));
        if (!reader.read(&scaled) || scaled.size() != QSize(width, height)) return {};
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(scaled)) jpeg.clear();
    return jpeg;
}

// Replaces the image's samples by the JPEG, unless that is not smaller.
void storeJpeg(fz_context* ctx, pdf_document* doc, const Resampling& image, const QByteArray& jpeg) {
    if (jpeg.isEmpty() || (image.oldLength > 0 && jpeg.size() >= image.oldLength)) return;
    const bool gray = image.gray;
    pdf_obj* object = nullptr;
    fz_buffer* data = nullptr;
    try {
        guarded(ctx, [&] {
            object = pdf_new_indirect(ctx, doc, image.number, 0);
            data = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                                  static_cast<size_t>(jpeg.size()));
            // Everything that described the old samples goes; a soft mask keeps its own size.
            pdf_dict_del(ctx, object, PDF_NAME(DecodeParms));
            pdf_dict_del(ctx, object, PDF_NAME(Decode));
            pdf_dict_dels(ctx, object, "Alternates");
            pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(DCTDecode));
            pdf_dict_put_int(ctx, object, PDF_NAME(Width), image.width);
            pdf_dict_put_int(ctx, object, PDF_NAME(Height), image.height);
            pdf_dict_put_int(ctx, object, PDF_NAME(BitsPerComponent), 8);
            pdf_dict_put(ctx, object, PDF_NAME(ColorSpace), gray ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
            pdf_update_stream(ctx, doc, object, data, 1);
        });
    } catch (...) {
        fz_drop_buffer(ctx, data);
        pdf_drop_obj(ctx, object);
        throw;
    }
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, object);
}

// Resamples each image (object number -> scale) and stores it as JPEG where that is smaller.
// Decoding and storing are MuPDF's and take turns on this thread; scaling and encoding, most of
// the work, run on every core. False, with the result set, when cancelled.
bool resampleImages(Job& job, pdf_document* doc, const std::vector<std::pair<int, double>>& images, int quality,
                    ToolResult& result) {
    fz_context* ctx = job.ctx();
    const size_t inFlight = std::max(2u, std::thread::hardware_concurrency());
    std::deque<Resampling> pending;
    // Whatever happens, no worker outlives the samples it reads.
    auto settle = [&] {
        for (Resampling& image : pending) {
            if (image.jpeg.valid()) image.jpeg.wait();
            fz_drop_pixmap(ctx, image.pixmap);
        }
        pending.clear();
    };
    auto storeOldest = [&] {
        Resampling& image = pending.front();
        const QByteArray jpeg = image.jpeg.get();
        storeJpeg(ctx, doc, image, jpeg);
        fz_drop_pixmap(ctx, image.pixmap);
        pending.pop_front();
    };
    try {
        for (const auto& [number, scale] : images) {
            if (job.stopIfCancelled(result)) {
                settle();
                return false;
            }
            Resampling image;
            if (!readForResampling(ctx, doc, number, scale, image)) continue;
            image.jpeg = std::async(std::launch::async, [jpegIn = image.jpegIn, pixmap = image.pixmap,
                                                         width = image.width, height = image.height, quality] {
                return resampledJpeg(jpegIn, pixmap, width, height, quality);
            });
            pending.push_back(std::move(image));
            if (pending.size() >= inFlight) storeOldest();
        }
        while (!pending.empty()) storeOldest();
    } catch (...) {
        settle();
        throw;
    }
    return true;
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// ---------------------------------------------------------------------------------------------
// Watermark

// Chinese needs a font of its own, embedded so that every reader shows the mark. Only the glyphs
// the mark uses are embedded (with their original numbers), not the tens of megabytes of the font.
struct FontFace {
    QString path;
    unsigned index = 0;
};

FontFace findMarkFont() {
    // The Simplified Chinese face of Noto Sans CJK, which the setup installs; another CJK font if not.
    const QString noto = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    if (QFileInfo::exists(noto)) {
        hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(noto).constData());
        const unsigned count = hb_face_count(blob);
        FontFace found{noto, 0};
        for (unsigned i = 0; i < count; ++i) {
            hb_face_t* face = hb_face_create(blob, i);
            char name[128] = {};
            unsigned size = sizeof name;
            hb_ot_name_get_utf8(face, HB_OT_NAME_ID_FONT_FAMILY, hb_language_from_string("en", -1), &size, name);
            hb_face_destroy(face);
            if (QByteArray(name).endsWith(" SC")) {
                found.index = i;
                break;
            }
        }
        hb_blob_destroy(blob);
        return found;
    }
    for (const char* other : {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        if (QFileInfo::exists(QString::fromLatin1(other))) return {QString::fromLatin1(other), 0};
    return {};
}

// The font reduced to the characters of `text`, glyph numbers kept. Empty when it cannot be made.
QByteArray subsetFont(const FontFace& font, const QString& text) {
    QByteArray out;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(font.path).constData());
    if (!blob) return out;
    hb_face_t* face = hb_face_create(blob, font.index);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input) {
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        for (const uint codepoint : text.toUcs4()) hb_set_add(unicodes, codepoint);
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* data = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* bytes = hb_blob_get_data(data, &length);
            out = QByteArray(bytes, static_cast<qsizetype>(length));
            hb_blob_destroy(data);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return out;
}

QByteArray num4(double value) { return QByteArray::number(value, 'f', 4); }

QByteArray matrixText(const fz_matrix& m) {
    return num4(m.a) + ' ' + num4(m.b) + ' ' + num4(m.c) + ' ' + num4(m.d) + ' ' + num4(m.e) + ' ' + num4(m.f);
}

// What is drawn for the mark in a box of `width` x `height` with its lower-left corner at the
// origin (PDF space, y up), in the resource names chosen for each page.
struct MarkShape {
    double width = 0;
    double height = 0;
    QByteArray glyphs;  // text: the glyph numbers as a hex string
    double fontSize = 0;
    bool text = false;
};

QByteArray drawShape(const MarkShape& shape, const QByteArray& font, const QByteArray& image) {
    if (shape.text)
        return "BT /" + font + ' ' + num4(shape.fontSize) + " Tf 0 " + num4(0.12 * shape.fontSize) + " Td <" + shape.glyphs +
               "> Tj ET";
    return num4(shape.width) + " 0 0 " + num4(shape.height) + " 0 0 cm /" + image + " Do";
}

// Where the mark's copies go on a page seen upright (`width` x `height`, y up): the matrices that
// take the shape's box there, turned by `angle` about its centre.
std::vector<fz_matrix> placements(const MarkShape& shape, const Watermark& mark, double width, double height) {
    const double radians = mark.angle * M_PI / 180.0;
    const double cosA = std::abs(std::cos(radians));
    const double sinA = std::abs(std::sin(radians));
    const double halfX = (cosA * shape.width + sinA * shape.height) / 2;
    const double halfY = (sinA * shape.width + cosA * shape.height) / 2;
    const double margin = 36;
    std::vector<std::pair<double, double>> centres;
    using Position = Watermark::Position;
    switch (mark.position) {
    case Position::center: centres.emplace_back(width / 2, height / 2); break;
    case Position::topLeft: centres.emplace_back(margin + halfX, height - margin - halfY); break;
    case Position::topRight: centres.emplace_back(width - margin - halfX, height - margin - halfY); break;
    case Position::bottomLeft: centres.emplace_back(margin + halfX, margin + halfY); break;
    case Position::bottomRight: centres.emplace_back(width - margin - halfX, margin + halfY); break;
    case Position::tile: {
        const double gap = std::max(36.0, shape.height);
        const double stepX = std::max(2 * halfX + gap, 24.0);
        const double stepY = std::max(2 * halfY + gap, 24.0);
        int row = 0;
        for (double y = halfY; y - halfY < height && centres.size() < 400; y += stepY, ++row)
            for (double x = halfX + (row % 2 ? stepX / 2 : 0) - stepX; x - halfX < width && centres.size() < 400; x += stepX)
                if (x + halfX > 0) centres.emplace_back(x, y);
        break;
    }
    }
    std::vector<fz_matrix> out;
    for (const auto& [x, y] : centres) {
        fz_matrix m = fz_translate(static_cast<float>(-shape.width / 2), static_cast<float>(-shape.height / 2));
        m = fz_concat(m, fz_rotate(static_cast<float>(mark.angle)));
        m = fz_concat(m, fz_translate(static_cast<float>(x), static_cast<float>(y)));
        out.push_back(m);
    }
    return out;
}

struct MarkObjects {
    pdf_obj* font = nullptr;
    pdf_obj* image = nullptr;
    pdf_obj* state = nullptr;
};

// Adds the mark to one page as content of its own after the page's (see appendContent).
void markPage(fz_context* ctx, pdf_document* doc, int index, const MarkShape& shape, const Watermark& mark,
              const MarkObjects& objects) {
    pdf_page* page = nullptr;
    fz_rect bounds{};
    fz_matrix pageCtm = fz_identity;
    guarded(ctx, [&] {
        page = pdf_load_page(ctx, doc, index);
        fz_try(ctx) {
            pdf_page_transform(ctx, page, nullptr, &pageCtm);
            bounds = fz_bound_page(ctx, &page->super);
        }
        fz_catch(ctx) {
            fz_drop_page(ctx, &page->super);
            fz_rethrow(ctx);
        }
    });
    const double width = bounds.x1 - bounds.x0;
    const double height = bounds.y1 - bounds.y0;
    // Upright page (y up) → MuPDF's page space (y down) → the page's own coordinates.
    const fz_matrix toUser = fz_concat(fz_make_matrix(1, 0, 0, -1, bounds.x0, bounds.y1), fz_invert_matrix(pageCtm));
    const std::vector<fz_matrix> where = placements(shape, mark, width, height);

    QByteArray fontName, imageName, stateName;
    pdf_obj* pageObj = page->obj;
    try {
        guarded(ctx, [&] {
            pdf_obj* resources = ownResources(ctx, doc, pageObj);
            pdf_obj* states = subDict(ctx, resources, PDF_NAME(ExtGState));
            stateName = freeName(ctx, states, "PgWmGs", objects.state);
            pdf_dict_puts(ctx, states, stateName.constData(), objects.state);
            if (objects.font) {
                pdf_obj* fonts = subDict(ctx, resources, PDF_NAME(Font));
                fontName = freeName(ctx, fonts, "PgWmF", objects.font);
                pdf_dict_puts(ctx, fonts, fontName.constData(), objects.font);
            }
            if (objects.image) {
                pdf_obj* xobjects = subDict(ctx, resources, PDF_NAME(XObject));
                imageName = freeName(ctx, xobjects, "PgWmIm", objects.image);
                pdf_dict_puts(ctx, xobjects, imageName.constData(), objects.image);
            }
        });
    } catch (...) {
        fz_drop_page(ctx, &page->super);
        throw;
    }

    QByteArray content = "q /" + stateName + " gs";
    if (shape.text) {
        const quint32 c = mark.color;
        content += ' ' + num4(((c >> 16) & 0xFF) / 255.0) + ' ' + num4(((c >> 8) & 0xFF) / 255.0) + ' ' +
                   num4((c & 0xFF) / 255.0) + " rg";
    }
    content += '\n';
    const QByteArray draw = drawShape(shape, fontName, imageName);
    for (const fz_matrix& m : where) content += "q " + matrixText(fz_concat(m, toUser)) + " cm " + draw + " Q\n";
    content += "Q\n";

    try {
        guarded(ctx, [&] { appendContent(ctx, doc, pageObj, content); });
    } catch (...) {
        fz_drop_page(ctx, &page->super);
        throw;
    }
    fz_drop_page(ctx, &page->super);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ToolResult compress(const Input& input, const QString& target, CompressLevel level, const std::atomic<bool>* cancel,
                    const Progress& progress) {
    ToolResult result;
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    fz_context* ctx = job.ctx();
    result.bytesBefore = fileSize(input.path);

    try {
        int pages = 0;
        guarded(ctx, [&] { pages = pdf_count_pages(ctx, doc); });
        job.setTotal(pages + 1);
        if (level != CompressLevel::light) {
            const double dpi = level == CompressLevel::standard ? 150 : 100;
            const int quality = level == CompressLevel::standard ? 75 : 60;
            std::map<int, double> least;
            {
                CancelCookie cookie(cancel);
                for (int i = 0; i < pages; ++i) {
                    if (job.stopIfCancelled(result)) return result;
                    try {
                        measurePage(ctx, doc, i, cookie.get(), least);
                    } catch (const MuPdfError&) {
                        if (job.stopIfCancelled(result)) return result;
                        throw;
                    }
                    job.step();
                }
            }
            // A little above the aim is left as it is: resampling costs quality for little.
            std::vector<std::pair<int, double>> images;
            for (const auto& [number, drawn] : least)
                if (drawn > dpi * 1.1) images.emplace_back(number, dpi / drawn);
            if (!resampleImages(job, doc, images, quality, result)) return result;
        } else {
            job.step(pages);
        }
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    if (job.stopIfCancelled(result)) return result;

    // Written under a name of its own beside the target first: the target is only replaced when
    // the result is smaller.
    const QFileInfo targetInfo(target);
    const QString staging = targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".") +
                            QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part");
    pdf_write_options options = defaultWriteOptions();
    options.do_garbage = 3;
    options.do_compress = 1;
    options.do_compress_images = 1;
    options.do_compress_fonts = 1;
    ToolResult saved;
    if (!saveAtomically(ctx, doc, staging, options, cancel, saved)) {
        QFile::remove(staging);
        saved.written.clear();
        saved.bytesBefore = result.bytesBefore;
        return saved;
    }
    const qint64 after = fileSize(staging);
    if (after >= result.bytesBefore) {
        QFile::remove(staging);
        result.message = tr("压缩后没有变小（%1 字节），未写入文件").arg(after);
        job.finish();
        return result;
    }
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        QFile::remove(staging);
        fail(result, ToolError::failed, tr("无法写入文件（%1），文件未保存").arg(QString::fromLocal8Bit(std::strerror(error))));
        return result;
    }
    result.written.append(target);
    result.bytesAfter = after;
    job.finish();
    return result;
}

ToolResult encrypt(const Input& input, const QString& target, const QByteArray& openPassword, const QByteArray& ownerPassword,
                   const Permissions& permissions, const std::atomic<bool>* cancel, const Progress& progress) {
    ToolResult result;
    if (!ownerPassword.isEmpty() && openPassword == ownerPassword) {
        fail(result, ToolError::invalidOptions, tr("打开密码与权限密码不能相同"));
        return result;
    }
    pdf_write_options options = defaultWriteOptions();
    if (openPassword.size() >= static_cast<qsizetype>(sizeof options.upwd_utf8) ||
        ownerPassword.size() >= static_cast<qsizetype>(sizeof options.opwd_utf8) || openPassword.contains('\0') ||
        ownerPassword.contains('\0')) {
        fail(result, ToolError::invalidOptions, tr("密码太长（最多 %1 字节）").arg(sizeof options.upwd_utf8 - 1));
        return result;
    }
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    fz_context* ctx = job.ctx();
    job.setTotal(1);

    QByteArray owner = ownerPassword;
    if (owner.isEmpty()) {
        // Nobody knows it, so the restrictions hold; never shown or logged.
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        do {
            owner.clear();
            for (int i = 0; i < 32; ++i)
                owner += alphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof alphabet - 1))];
        } while (owner == openPassword);
    }
    int allowed = PDF_PERM_ACCESSIBILITY;
    if (permissions.print) allowed |= PDF_PERM_PRINT | PDF_PERM_PRINT_HQ;
    if (permissions.copy) allowed |= PDF_PERM_COPY;
    if (permissions.modify) allowed |= PDF_PERM_MODIFY | PDF_PERM_ASSEMBLE;
    if (permissions.annotate) allowed |= PDF_PERM_ANNOTATE | PDF_PERM_FORM;
    // The bits above the twelfth are set, the two lowest clear, as the format wants.
    const int reserved = static_cast<int>(~0xFFFu) | 0xC0;
    options.do_encrypt = PDF_ENCRYPT_AES_256;
    options.permissions = reserved | allowed;
    std::memcpy(options.upwd_utf8, openPassword.constData(), static_cast<size_t>(openPassword.size()));
    options.upwd_utf8[openPassword.size()] = 0;
    std::memcpy(options.opwd_utf8, owner.constData(), static_cast<size_t>(owner.size()));
    options.opwd_utf8[owner.size()] = 0;
    owner.fill('\0');
    const bool saved = saveAtomically(ctx, doc, target, options, cancel, result);
    std::memset(options.opwd_utf8, 0, sizeof options.opwd_utf8);
    std::memset(options.upwd_utf8, 0, sizeof options.upwd_utf8);
    if (saved) job.finish();
    return result;
}

ToolResult decrypt(const Input& input, const QString& target, const std::atomic<bool>* cancel, const Progress& progress) {
    ToolResult result;
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    // Restrictions are the owner's: lifting them takes the owner password (the open password only
    // opens), unless the file restricts nothing.
    constexpr int everything = PDF_PERM_PRINT | PDF_PERM_MODIFY | PDF_PERM_COPY | PDF_PERM_ANNOTATE | PDF_PERM_FORM |
                               PDF_PERM_ASSEMBLE | PDF_PERM_PRINT_HQ;
    bool restricted = false;
    bool owner = false;
    try {
        guarded(job.ctx(), [&] {
            if (!doc->crypt) return;
            restricted = (pdf_document_permissions(job.ctx(), doc) & everything) != everything;
            if (restricted) owner = (pdf_authenticate_password(job.ctx(), doc, input.password.constData()) & 4) != 0;
        });
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    if (restricted && !owner) {
        const QString name = QFileInfo(input.path).fileName();
        if (input.password.isEmpty())
            fail(result, ToolError::passwordRequired, tr("“%1”设有权限限制，去除限制需要所有者密码").arg(name));
        else
            fail(result, ToolError::wrongPassword, tr("这不是“%1”的所有者密码，无法去除权限限制").arg(name));
        return result;
    }
    job.setTotal(1);
    pdf_write_options options = defaultWriteOptions();
    options.do_encrypt = PDF_ENCRYPT_NONE;
    if (saveAtomically(job.ctx(), doc, target, options, cancel, result)) job.finish();
    return result;
}

ToolResult watermark(const Input& input, const QString& target, const Watermark& mark, const std::atomic<bool>* cancel,
                     const Progress& progress) {
    ToolResult result;
    const bool isText = !mark.text.trimmed().isEmpty();
    if (!isText && mark.imagePath.isEmpty()) {
        fail(result, ToolError::invalidOptions, tr("请填写水印文字或选择水印图片"));
        return result;
    }
    if (!(mark.size > 0) || mark.size > 5000 || !(mark.opacity >= 0 && mark.opacity <= 1) || !std::isfinite(mark.angle)) {
        fail(result, ToolError::invalidOptions, tr("水印的大小、透明度或角度无效"));
        return result;
    }
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    fz_context* ctx = job.ctx();

    QList<int> pages;
    if (!job.pagesIn(doc, mark.pages, pages, result)) return result;
    // Each page once, in page order, however the ranges named it.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

    MarkShape shape;
    shape.text = isText;
    QByteArray fontData;
    if (isText) {
        const FontFace face = findMarkFont();
        if (!face.path.isEmpty()) fontData = subsetFont(face, mark.text + u' ');
        if (fontData.isEmpty()) {
            fail(result, ToolError::failed, tr("找不到可用于水印文字的字体"));
            return result;
        }
    }

    MarkObjects objects;
    fz_font* font = nullptr;
    fz_image* image = nullptr;
    fz_buffer* buffer = nullptr;
    // One line: line breaks and other control characters have no glyph and are drawn as spaces.
    std::vector<uint> codepoints;
    for (const uint c : mark.text.toUcs4()) codepoints.push_back(c < 0x20 || (c >= 0x7F && c < 0xA0) ? 0x20 : c);
    std::vector<int> glyphs(codepoints.size());
    double advance = 0;
    int imageWidth = 0, imageHeight = 0;
    const QByteArray imagePath = QFile::encodeName(mark.imagePath);
    auto dropAll = [&] {
        fz_drop_font(ctx, font);
        fz_drop_image(ctx, image);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, objects.font);
        pdf_drop_obj(ctx, objects.image);
        pdf_drop_obj(ctx, objects.state);
    };
    try {
        guarded(ctx, [&] {
            if (isText) {
                buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(fontData.constData()),
                                                        static_cast<size_t>(fontData.size()));
                font = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
                for (size_t i = 0; i < codepoints.size(); ++i) {
                    glyphs[i] = fz_encode_character(ctx, font, static_cast<int>(codepoints[i]));
                    advance += fz_advance_glyph(ctx, font, glyphs[i], 0);
                }
                objects.font = pdf_add_cid_font(ctx, doc, font);
            } else {
                image = fz_new_image_from_file(ctx, imagePath.constData());
                imageWidth = image->w;
                imageHeight = image->h;
                objects.image = pdf_add_image(ctx, doc, image);
            }
            objects.state = pdf_new_dict(ctx, doc, 3);
            pdf_dict_put(ctx, objects.state, PDF_NAME(Type), PDF_NAME(ExtGState));
            pdf_dict_put_real(ctx, objects.state, PDF_NAME(ca), mark.opacity);
            pdf_dict_put_real(ctx, objects.state, PDF_NAME(CA), mark.opacity);
            pdf_obj* indirect = pdf_add_object(ctx, doc, objects.state);
            pdf_drop_obj(ctx, objects.state);
            objects.state = indirect;
        });
    } catch (const MuPdfError& error) {
        dropAll();
        if (!isText) fail(result, ToolError::invalidOptions, tr("无法读取水印图片（%1）").arg(QString::fromUtf8(error.what())));
        else fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    if (isText) {
        shape.fontSize = mark.size;
        shape.width = advance * mark.size;
        shape.height = mark.size;
        for (const int glyph : glyphs) shape.glyphs += QByteArray::number(glyph, 16).rightJustified(4, '0');
    } else {
        shape.width = mark.size;
        shape.height = imageWidth > 0 ? mark.size * imageHeight / imageWidth : mark.size;
    }

    job.setTotal(static_cast<int>(pages.size()) + 1);
    try {
        for (const int number : pages) {
            if (job.stopIfCancelled(result)) {
                dropAll();
                return result;
            }
            markPage(ctx, doc, number - 1, shape, mark, objects);
            job.step();
        }
    } catch (const MuPdfError& error) {
        dropAll();
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    dropAll();
    if (saveAtomically(ctx, doc, target, defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

}  // namespace pagora::pdf::tools
