// Recognising the text of scanned pages with Tesseract and laying it over them, invisible, so that
// the pages can be searched, selected and copied.

#include "platform/pdf/pdf_tools.h"

#include "platform/pdf/mupdf_support.h"
#include "platform/pdf/pdf_tools_support.h"

#include <QDir>
#include <QFileInfo>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pagora::pdf::tools {

using pagora::pdf::detail::guarded;
using pagora::pdf::detail::MuPdfError;
using pagora::pdf::detail::pdfNumber;
using namespace detail;

namespace {

constexpr int ocrDpi = 300;

// Where Tesseract's language data is: TESSDATA_PREFIX, or Debian's folders.
QString tessdataFolder() {
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty()) candidates << prefix << QDir(prefix).filePath(QStringLiteral("tessdata"));
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata");
    for (const QString& folder : candidates)
        if (!QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files).isEmpty()) return folder;
    return {};
}

// A recognised word: its text and its box in the rendered page's pixels.
struct Word {
    QString text;
    int x0, y0, x1, y1;
};

// A page waiting for recognition: rendered grey at 300 dpi.
struct PageImage {
    int index = 0;
    QByteArray pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// The recogniser reads Chinese punctuation as its narrow forms ("包含(" for "包含（"): after a Chinese
// letter (or before one, for an opening bracket) they are put back into their full-width forms.
QString widePunctuation(const QString& text, QChar before) {
    static const QString narrow = QStringLiteral(",:;?!)(");
    static const QString wide = QStringLiteral("，：；？！）（");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype at = narrow.indexOf(out[i]);
        if (at < 0) continue;
        const QChar previous = i > 0 ? out[i - 1] : before;
        const bool opening = out[i] == QLatin1Char('(');
        const bool chinese = opening ? (i + 1 < out.size() && isCjk(out[i + 1]) && !narrow.contains(out[i + 1]))
                                     : (!previous.isNull() && isCjk(previous) && !wide.contains(previous));
        if (chinese) out[i] = wide[at];
    }
    return out;
}

// Letters a full em wide in the text layer's font: Chinese, Japanese and Korean, and full-width
// forms; the rest are half an em.
constexpr std::pair<ushort, ushort> fullWidthRanges[] = {
    {0x2E80, 0x9FFF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFEF}};

bool isFullWidth(QChar c) {
    for (const auto& [first, last] : fullWidthRanges)
        if (c.unicode() >= first && c.unicode() <= last) return true;
    return false;
}

// Recognises pages on every core, one Tesseract per worker (it is not shared between threads).
class Recogniser {
public:
    Recogniser(const QString& folder, const QString& languages, const std::atomic<bool>* cancel)
        : _folder(folder.toLocal8Bit()), _languages(languages.toLatin1()), _cancel(cancel) {}
    ~Recogniser() { stop(); }

    // False when Tesseract cannot start with these languages.
    bool start(int workers) {
        for (int i = 0; i < workers; ++i) {
            auto api = std::make_unique<tesseract::TessBaseAPI>();
            if (api->Init(_folder.constData(), _languages.constData(), tesseract::OEM_LSTM_ONLY) != 0) return false;
            api->SetPageSegMode(tesseract::PSM_AUTO);
            // Chinese text has no spaces between words to keep.
            api->SetVariable("preserve_interword_spaces", "1");
            _apis.push_back(std::move(api));
        }
        for (auto& api : _apis) _threads.emplace_back([this, raw = api.get()] { work(raw); });
        return true;
    }

    void add(PageImage page) {
        std::unique_lock lock(_mutex);
        _roomy.wait(lock, [this] { return _queue.size() < _apis.size() * 2 || _stopping; });
        _queue.push_back(std::move(page));
        _ready.notify_one();
    }

    // The words of page `index` once recognised (waits), or nothing when stopped.
    std::optional<std::vector<Word>> take(int index) {
        std::unique_lock lock(_mutex);
        _done.wait(lock, [&] { return _results.count(index) || _stopping; });
        const auto it = _results.find(index);
        if (it == _results.end()) return std::nullopt;
        std::vector<Word> words = std::move(it->second);
        _results.erase(it);
        return words;
    }

    void stop() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _ready.notify_all();
        _roomy.notify_all();
        _done.notify_all();
        for (std::thread& thread : _threads) thread.join();
        _threads.clear();
        for (auto& api : _apis) api->End();
        _apis.clear();
    }

private:
    void work(tesseract::TessBaseAPI* api) {
        // Pages run one per core; Tesseract's own OpenMP threads within a page only contend with
        // them and spin (two to three times slower, even with one worker). The setting is this
        // thread's.
        omp_set_max_active_levels(0);
        for (;;) {
            PageImage page;
            {
                std::unique_lock lock(_mutex);
                _ready.wait(lock, [this] { return !_queue.empty() || _stopping; });
                if (_stopping) return;
                page = std::move(_queue.front());
                _queue.pop_front();
                _roomy.notify_one();
            }
            std::vector<Word> words = recognise(api, page);
            std::lock_guard lock(_mutex);
            _results.emplace(page.index, std::move(words));
            _done.notify_all();
        }
    }

    std::vector<Word> recognise(tesseract::TessBaseAPI* api, const PageImage& page) {
        api->SetImage(reinterpret_cast<const unsigned char*>(page.pixels.constData()), page.width, page.height, 1, page.stride);
        api->SetSourceResolution(ocrDpi);
        // Stops within a word or so once the job is cancelled.
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void* flag, int) { return static_cast<const std::atomic<bool>*>(flag)->load(); };
        monitor.cancel_this = const_cast<std::atomic<bool>*>(_cancel ? _cancel : &_never);
        std::vector<Word> words;
        std::unique_ptr<tesseract::ResultIterator> it(api->Recognize(&monitor) == 0 ? api->GetIterator() : nullptr);
        bool lineStart = true;
        if (it) do {
            lineStart = lineStart || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text) continue;
            Word word;
            word.text = QString::fromUtf8(text.get()).trimmed();
            if (word.text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &word.x0, &word.y0, &word.x1, &word.y1))
                continue;
            word.text = widePunctuation(word.text, lineStart || words.empty() ? QChar() : words.back().text.back());
            // Chinese and Japanese have no spaces between words: the recogniser's words on one line
            // are laid as one run, or search would find "绝对 路径" and not "绝对路径".
            if (!lineStart && !words.empty() && isCjk(words.back().text.back()) && isCjk(word.text.front())) {
                Word& run = words.back();
                run.text += word.text;
                run.x0 = std::min(run.x0, word.x0);
                run.y0 = std::min(run.y0, word.y0);
                run.x1 = std::max(run.x1, word.x1);
                run.y1 = std::max(run.y1, word.y1);
            } else {
                words.push_back(word);
            }
            lineStart = false;
        } while (it->Next(tesseract::RIL_WORD));
        it.reset();
        api->Clear();
        return words;
    }

    QByteArray _folder;
    QByteArray _languages;
    const std::atomic<bool>* _cancel;
    std::atomic<bool> _never{false};
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> _apis;
    std::vector<std::thread> _threads;
    std::mutex _mutex;
    std::condition_variable _ready;
    std::condition_variable _roomy;
    std::condition_variable _done;
    std::deque<PageImage> _queue;
    std::map<int, std::vector<Word>> _results;
    bool _stopping = false;
};

// A TrueType font of empty glyphs: glyph 1 half an em wide, glyph 2 a full em. Embedded so that
// no reader looks for a font it cannot have (the text is never drawn).
QByteArray emptyTrueType() {
    auto put16 = [](QByteArray& to, int v) { to.append(static_cast<char>((v >> 8) & 0xFF)).append(static_cast<char>(v & 0xFF)); };
    auto put32 = [&put16](QByteArray& to, quint32 v) {
        put16(to, static_cast<int>(v >> 16));
        put16(to, static_cast<int>(v & 0xFFFF));
    };
    QByteArray head;
    put32(head, 0x00010000);  // version
    put32(head, 0x00010000);  // revision
    put32(head, 0);           // checksum adjustment, set below
    put32(head, 0x5F0F3CF5);  // magic
    put16(head, 0);           // flags
    put16(head, 1000);        // units per em
    head.append(16, '\0');    // created, modified
    for (const int v : {0, -200, 500, 800}) put16(head, v);  // bounds
    for (const int v : {0, 8, 2, 0, 0}) put16(head, v);  // style, smallest size, direction, short loca, glyph format
    QByteArray hhea;
    put32(hhea, 0x00010000);
    for (const int v : {800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 3}) put16(hhea, v);
    QByteArray maxp;
    put32(maxp, 0x00010000);
    for (const int v : {3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) put16(maxp, v);
    QByteArray hmtx;
    for (const int v : {500, 0, 500, 0, 1000, 0}) put16(hmtx, v);
    QByteArray loca;
    for (const int v : {0, 0, 6, 12}) put16(loca, v);  // glyph 0 has no data, 1 and 2 twelve bytes each
    QByteArray glyf;
    for (int i = 0; i < 12; ++i) put16(glyf, 0);  // no contours, no bounds, no instructions
    QByteArray post;
    put32(post, 0x00030000);
    put32(post, 0);
    for (const int v : {-100, 50}) put16(post, v);
    for (int i = 0; i < 5; ++i) put32(post, i == 0 ? 1 : 0);  // fixed pitch
    const std::pair<const char*, QByteArray*> tables[] = {{"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
                                                          {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp},
                                                          {"post", &post}};
    const int count = static_cast<int>(std::size(tables));
    auto checksum = [](const QByteArray& data) {
        quint32 sum = 0;
        for (qsizetype i = 0; i < data.size(); i += 4) {
            quint32 word = 0;
            for (qsizetype j = 0; j < 4; ++j)
                word = (word << 8) | (i + j < data.size() ? static_cast<quint8>(data[i + j]) : 0u);
            sum += word;
        }
        return sum;
    };
    QByteArray font;
    put32(font, 0x00010000);
    put16(font, count);
    for (const int v : {64, 2, count * 16 - 64}) put16(font, v);  // search range, entry selector, range shift
    quint32 offset = 12 + 16 * static_cast<quint32>(count);
    QByteArray body;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        font.append(tag, 4);
        put32(font, checksum(*data));
        put32(font, offset);
        put32(font, static_cast<quint32>(data->size()));
        if (data == &head) headAt = offset;
        QByteArray padded = *data;
        while (padded.size() % 4) padded.append('\0');
        body += padded;
        offset += static_cast<quint32>(padded.size());
    }
    font += body;
    const quint32 adjustment = 0xB1B0AFBA - checksum(font);
    QByteArray value;
    put32(value, adjustment);
    font.replace(headAt + 8, 4, value);
    return font;
}

// A font with no visible glyphs, for text that is never drawn: every code is a UTF-16 unit of the
// text (Identity-H, and a ToUnicode map that gives each code back as itself), half an em wide or a
// full em for the wide scripts, so any language the recogniser reads can be laid and read back,
// each letter about where it is seen.
pdf_obj* glyphlessFont(fz_context* ctx, pdf_document* doc) {
    static const char toUnicode[] =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
        "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const QByteArray program = emptyTrueType();
    // Wide letters draw glyph 2, the rest glyph 1: readers take a letter's width from its glyph.
    QByteArray glyphs(2 * 65536, '\0');
    for (int code = 0; code < 65536; ++code) glyphs[2 * code + 1] = isFullWidth(QChar(static_cast<char16_t>(code))) ? 2 : 1;
    fz_buffer* buffer = nullptr;
    fz_buffer* programBuffer = nullptr;
    fz_buffer* glyphBuffer = nullptr;
    pdf_obj* file = nullptr;
    pdf_obj* glyphMap = nullptr;
    pdf_obj* map = nullptr;
    pdf_obj* descriptor = nullptr;
    pdf_obj* cidFont = nullptr;
    pdf_obj* font = nullptr;
    fz_var(buffer);
    fz_var(programBuffer);
    fz_var(glyphBuffer);
    fz_var(file);
    fz_var(glyphMap);
    fz_var(map);
    fz_var(descriptor);
    fz_var(cidFont);
    fz_var(font);
    fz_try(ctx) {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(toUnicode), sizeof(toUnicode) - 1);
        programBuffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(program.constData()),
                                                       static_cast<size_t>(program.size()));
        glyphBuffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(glyphs.constData()),
                                                     static_cast<size_t>(glyphs.size()));
        map = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        file = pdf_add_stream(ctx, doc, programBuffer, nullptr, 0);
        pdf_dict_put_int(ctx, file, PDF_NAME(Length1), program.size());
        glyphMap = pdf_add_stream(ctx, doc, glyphBuffer, nullptr, 0);
        descriptor = pdf_add_new_dict(ctx, doc, 8);
        pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
        pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), "GlyphLessFont");
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 5);  // fixed pitch, symbolic
        pdf_dict_put_rect(ctx, descriptor, PDF_NAME(FontBBox), fz_make_rect(0, -200, 500, 800));
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), 0);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), 800);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), -200);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), 700);
        pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), 80);
        pdf_dict_put(ctx, descriptor, PDF_NAME(FontFile2), file);
        cidFont = pdf_add_new_dict(ctx, doc, 8);
        pdf_dict_put(ctx, cidFont, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, cidFont, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
        pdf_dict_put_name(ctx, cidFont, PDF_NAME(BaseFont), "GlyphLessFont");
        pdf_obj* info = pdf_dict_put_dict(ctx, cidFont, PDF_NAME(CIDSystemInfo), 3);
        pdf_dict_put_string(ctx, info, PDF_NAME(Registry), "Adobe", 5);
        pdf_dict_put_string(ctx, info, PDF_NAME(Ordering), "Identity", 8);
        pdf_dict_put_int(ctx, info, PDF_NAME(Supplement), 0);
        pdf_dict_put(ctx, cidFont, PDF_NAME(FontDescriptor), descriptor);
        pdf_dict_put_int(ctx, cidFont, PDF_NAME(DW), 500);
        pdf_obj* widths = pdf_dict_put_array(ctx, cidFont, PDF_NAME(W), 3 * static_cast<int>(std::size(fullWidthRanges)));
        for (const auto& [first, last] : fullWidthRanges) {
            pdf_array_push_int(ctx, widths, first);
            pdf_array_push_int(ctx, widths, last);
            pdf_array_push_int(ctx, widths, 1000);
        }
        pdf_dict_put(ctx, cidFont, PDF_NAME(CIDToGIDMap), glyphMap);
        font = pdf_add_new_dict(ctx, doc, 6);
        pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type0));
        pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "GlyphLessFont");
        pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(Identity_H));
        pdf_array_push(ctx, pdf_dict_put_array(ctx, font, PDF_NAME(DescendantFonts), 1), cidFont);
        pdf_dict_put(ctx, font, PDF_NAME(ToUnicode), map);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, buffer);
        fz_drop_buffer(ctx, programBuffer);
        fz_drop_buffer(ctx, glyphBuffer);
        pdf_drop_obj(ctx, file);
        pdf_drop_obj(ctx, glyphMap);
        pdf_drop_obj(ctx, map);
        pdf_drop_obj(ctx, descriptor);
        pdf_drop_obj(ctx, cidFont);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, font);
        fz_rethrow(ctx);
    }
    return font;
}

// The text as the font's codes: big-endian UTF-16.
QByteArray hexCodes(const QString& text) {
    QByteArray out;
    for (const QChar c : text) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return out;
}

// Whether the page already holds text worth keeping (more than a stray mark or page number).
bool hasText(fz_context* ctx, pdf_document* doc, int index) {
    int letters = 0;
    fz_stext_page* text = nullptr;
    guarded(ctx, [&] {
        fz_stext_options options{};
        text = fz_new_stext_page_from_page_number(ctx, &doc->super, index, &options);
    });
    for (fz_stext_block* block = text->first_block; block && letters < 20; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                if (ch->c > ' ') ++letters;
    }
    fz_drop_stext_page(ctx, text);
    return letters >= 20;
}

// Lays the words over page `index` as invisible text (render mode 3), each word stretched to its
// box so that selecting it covers what is seen.
void layText(fz_context* ctx, pdf_document* doc, int index, const std::vector<Word>& words, pdf_obj* font) {
    if (words.empty()) return;
    pdf_page* page = nullptr;
    guarded(ctx, [&] { page = pdf_load_page(ctx, doc, index); });
    try {
        guarded(ctx, [&] {
            fz_matrix pageCtm = fz_identity;
            pdf_page_transform(ctx, page, nullptr, &pageCtm);
            const fz_rect bounds = fz_bound_page(ctx, &page->super);
            // Rendered pixels → the page as shown (points, y down) → the page's own coordinates.
            const fz_matrix toUser =
                fz_concat(fz_concat(fz_scale(72.0f / ocrDpi, 72.0f / ocrDpi), fz_translate(bounds.x0, bounds.y0)),
                          fz_invert_matrix(pageCtm));
            pdf_obj* resources = ownResources(ctx, doc, page->obj);
            pdf_obj* fonts = subDict(ctx, resources, PDF_NAME(Font));
            const QByteArray name = freeName(ctx, fonts, "PgOcr", font);
            pdf_dict_puts(ctx, fonts, name.constData(), font);
            QByteArray content = "BT 3 Tr\n";
            for (const Word& word : words) {
                // The baseline runs along the box's bottom edge; the box's height is the size.
                const fz_point start = fz_transform_point_xy(static_cast<float>(word.x0), static_cast<float>(word.y1), toUser);
                const fz_point end = fz_transform_point_xy(static_cast<float>(word.x1), static_cast<float>(word.y1), toUser);
                const fz_point top = fz_transform_point_xy(static_cast<float>(word.x0), static_cast<float>(word.y0), toUser);
                const double length = std::hypot(end.x - start.x, end.y - start.y);
                const double size = std::hypot(top.x - start.x, top.y - start.y);
                if (length <= 0 || size <= 0) continue;
                double ems = 0;
                for (const QChar c : word.text) ems += isFullWidth(c) ? 1.0 : 0.5;
                const double dx = (end.x - start.x) / length;
                const double dy = (end.y - start.y) / length;
                content += '/' + name + ' ' + pdfNumber(size) + " Tf " + pdfNumber(100.0 * length / (size * std::max(ems, 0.5))) +
                           " Tz " + pdfNumber(dx) + ' ' + pdfNumber(dy) + ' ' + pdfNumber(-dy) + ' ' + pdfNumber(dx) + ' ' + pdfNumber(start.x) + ' ' +
                           pdfNumber(start.y) + " Tm <" + hexCodes(word.text) + "> Tj\n";
            }
            content += "ET\n";
            appendContent(ctx, doc, page->obj, content);
        });
    } catch (...) {
        fz_drop_page(ctx, &page->super);
        throw;
    }
    fz_drop_page(ctx, &page->super);
}

}  // namespace

QStringList ocrLanguages() {
    QStringList languages;
    const QString folder = tessdataFolder();
    if (folder.isEmpty()) return languages;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name))
        if (file != QLatin1String("osd.traineddata")) languages << QFileInfo(file).completeBaseName();
    return languages;
}

ToolResult ocr(const Input& input, const QString& target, const OcrOptions& options, const std::atomic<bool>* cancel,
               const Progress& progress) {
    ToolResult result;
    if (refuseSameAsInput({input.path}, {target}, result)) return result;
    // Every language asked for must be there, each named with the package that brings it.
    const QStringList wanted = options.languages.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (wanted.isEmpty()) {
        fail(result, ToolError::invalidOptions, tr("请选择至少一种识别语言"));
        return result;
    }
    const QString folder = tessdataFolder();
    const QStringList installed = ocrLanguages();
    for (const QString& language : wanted)
        if (!installed.contains(language)) {
            QString package = QStringLiteral("tesseract-ocr-") + language.toLower();
            package.replace(QLatin1Char('_'), QLatin1Char('-'));
            fail(result, ToolError::invalidOptions,
                 tr("缺少 OCR 语言数据“%1”，请安装软件包 %2").arg(language, package));
            return result;
        }

    Job job(cancel, progress);
    if (!job.start(result)) return result;
    pdf_document* doc = job.open(input, result);
    if (!doc) return result;
    fz_context* ctx = job.ctx();
    QList<int> pages;
    QList<int> recognised;
    if (!job.pagesIn(doc, options.pages, pages, result)) return result;
    try {
        for (const int page : pages) {
            if (job.stopIfCancelled(result)) return result;
            if (options.force || !hasText(ctx, doc, page - 1)) recognised.append(page);
        }
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
        return result;
    }
    // Nothing to recognise: a copy of the input would only look like a result.
    if (recognised.isEmpty()) {
        result.message = tr("所选页面都已有文字，没有写入文件；要重新识别，请选择“强制”（--force）");
        job.finish();
        return result;
    }
    job.setTotal(static_cast<int>(recognised.size()) + 1);

    Recogniser recogniser(folder, wanted.join(QLatin1Char('+')), cancel);
    const int workers =
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(1, static_cast<int>(recognised.size())));
    if (!recogniser.start(workers)) {
        fail(result, ToolError::failed, tr("无法启动文字识别（%1）").arg(options.languages));
        return result;
    }
    pdf_obj* font = nullptr;
    try {
        guarded(ctx, [&] { font = glyphlessFont(ctx, doc); });
        // Pages are drawn here, one ahead of the workers, and their words laid in page order.
        qsizetype given = 0;
        auto give = [&] {
            const int page = recognised[given++];
            fz_pixmap* pixmap = nullptr;
            guarded(ctx, [&] {
                const float scale = static_cast<float>(ocrDpi) / 72.0f;
                pixmap = fz_new_pixmap_from_page_number(ctx, &doc->super, page - 1, fz_scale(scale, scale),
                                                        fz_device_gray(ctx), 0);
            });
            PageImage image;
            image.index = page;
            image.width = pixmap->w;
            image.height = pixmap->h;
            image.stride = static_cast<int>(pixmap->stride);
            image.pixels = QByteArray(reinterpret_cast<const char*>(pixmap->samples),
                                      static_cast<qsizetype>(pixmap->stride) * pixmap->h);
            fz_drop_pixmap(ctx, pixmap);
            recogniser.add(std::move(image));
        };
        for (int i = 0; i < workers && given < recognised.size(); ++i) give();
        for (const int page : std::as_const(recognised)) {
            if (given < recognised.size()) give();
            const std::optional<std::vector<Word>> words = recogniser.take(page);
            if (job.stopIfCancelled(result) || !words) break;
            layText(ctx, doc, page - 1, *words, font);
            job.step();
        }
    } catch (const MuPdfError& error) {
        fail(result, ToolError::failed, failedMessage(error));
    }
    recogniser.stop();
    pdf_drop_obj(ctx, font);
    if (!result.ok()) return result;
    if (job.stopIfCancelled(result)) return result;
    if (saveAtomically(ctx, doc, target, defaultWriteOptions(), cancel, result)) job.finish();
    return result;
}

}  // namespace pagora::pdf::tools
