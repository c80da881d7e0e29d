#pragma once

// Writes small PDF files object by object, for fixtures that must be made at test time: files too
// large to keep in the repository, and files no producer would write (lying counts, absurd depth).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace pagora::test {

class PdfBuilder {
public:
    // A number for an object whose body is set later.
    int reserve() {
        _bodies.append(QByteArray());
        return static_cast<int>(_bodies.size());
    }
    int add(QByteArray body) {
        _bodies.append(std::move(body));
        return static_cast<int>(_bodies.size());
    }
    void set(int number, QByteArray body) { _bodies[number - 1] = std::move(body); }

    static QByteArray ref(int number) { return QByteArray::number(number) + " 0 R"; }
    static QByteArray stream(const QByteArray& content) {
        return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }

    static constexpr const char* header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

    // The file, with a cross-reference table that matches it and `catalog` as its root, after
    // `start` (the header, or whatever a broken file has in its place).
    QByteArray build(int catalog, const QByteArray& start = header) const {
        QByteArray out = start;
        QList<qsizetype> offsets;
        offsets.reserve(_bodies.size());
        for (qsizetype i = 0; i < _bodies.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + _bodies[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(_bodies.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(_bodies.size() + 1) + " /Root " + ref(catalog) +
               " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> _bodies;
};

// `bytes` with the cross-reference entry of the object whose body starts with `body` replaced by
// `entry` (20 bytes, as "0000000000 00000 n \n"); unchanged when there is no such object.
inline QByteArray withXrefEntry(QByteArray bytes, const QByteArray& body, const QByteArray& entry) {
    const qsizetype at = bytes.indexOf(" 0 obj\n" + body);
    const qsizetype table = bytes.lastIndexOf("xref\n0 ");
    if (at < 0 || table < 0 || entry.size() != 20) return bytes;
    qsizetype digits = at;
    while (digits > 0 && bytes[digits - 1] >= '0' && bytes[digits - 1] <= '9') --digits;
    const int number = bytes.mid(digits, at - digits).toInt();
    const qsizetype first = bytes.indexOf('\n', bytes.indexOf('\n', table) + 1) + 1;  // after "xref" and "0 N"
    bytes.replace(first + 20 * number, 20, entry);
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A page of `width` x `height` points with one line of text (in the standard Helvetica).
inline QByteArray textPage(PdfBuilder& pdf, int parent, int resources, const QByteArray& text, int width = 612,
                           int height = 792, const QByteArray& extra = {}) {
    const int content = pdf.add(PdfBuilder::stream("BT /F1 12 Tf 72 " + QByteArray::number(height - 72) + " Td (" + text +
                                                   ") Tj ET"));
    return "<< /Type /Page /Parent " + PdfBuilder::ref(parent) + " /MediaBox [0 0 " + QByteArray::number(width) + " " +
           QByteArray::number(height) + "] /Resources " + PdfBuilder::ref(resources) + " /Contents " +
           PdfBuilder::ref(content) + extra + " >>";
}

inline int helveticaResources(PdfBuilder& pdf) {
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    return pdf.add("<< /Font << /F1 " + PdfBuilder::ref(font) + " >> >>");
}

// A page per text, each with the text as its one line. `damagedPage` (from 1; 0 for none) is a
// branch of the page tree that holds itself, which MuPDF cannot load. `start` replaces the header.
inline QByteArray textPages(const QList<QByteArray>& texts, int damagedPage = 0,
                            const QByteArray& start = PdfBuilder::header) {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int tree = pdf.reserve();
    const int resources = helveticaResources(pdf);
    QByteArray kids;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        int page = 0;
        if (i + 1 == damagedPage) {
            page = pdf.reserve();
            pdf.set(page, "<< /Type /Pages /Parent " + PdfBuilder::ref(tree) + " /Count 1 /Kids [" + PdfBuilder::ref(page) + "] >>");
        } else {
            page = pdf.add(textPage(pdf, tree, resources, texts[i]));
        }
        kids += PdfBuilder::ref(page) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Count " + QByteArray::number(texts.size()) + " /Kids [" + kids + "] >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>");
    return pdf.build(catalog, start);
}

// `pages` pages of one line of text each ("Page N: ..."), in a page tree of `fanout` kids per node.
inline QByteArray manyPages(int pages, int fanout = 64) {
    PdfBuilder pdf;
    const int catalog = pdf.reserve();
    const int resources = helveticaResources(pdf);
    struct Item {
        int object;
        int count;
    };
    std::vector<Item> level;
    std::vector<int> leafParent(static_cast<size_t>(pages));
    for (int i = 0; i < pages; ++i) level.push_back({pdf.reserve(), 1});
    const std::vector<Item> leaves = level;
    // Each level of nodes above the last, until one node holds everything.
    bool bottom = true;
    do {
        std::vector<Item> above;
        for (size_t start = 0; start < level.size(); start += static_cast<size_t>(fanout)) {
            const int node = pdf.reserve();
            QByteArray kids;
            int count = 0;
            for (size_t i = start; i < std::min(level.size(), start + static_cast<size_t>(fanout)); ++i) {
                kids += PdfBuilder::ref(level[i].object) + " ";
                count += level[i].count;
                if (bottom) leafParent[i] = node;
            }
            pdf.set(node, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
            above.push_back({node, count});
        }
        level = std::move(above);
        bottom = false;
    } while (level.size() > 1);
    for (int i = 0; i < pages; ++i)
        pdf.set(leaves[static_cast<size_t>(i)].object,
                textPage(pdf, leafParent[static_cast<size_t>(i)], resources,
                         "Page " + QByteArray::number(i + 1) + ": the quick brown fox jumps over the lazy dog"));
    pdf.set(catalog, "<< /Type /Catalog /Pages " + PdfBuilder::ref(level.front().object) + " >>");
    return pdf.build(catalog);
}

}  // namespace pagora::test
