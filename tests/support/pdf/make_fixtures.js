// Regenerates the PDF fixtures used by the tests.
// Run from this folder: mutool run make_fixtures.js

"use strict";

// Content stream text is kept pure ASCII; non-Latin text goes in as hex.
function textOp(font, size, x, y, str) {
	return "BT /" + font + " " + size + " Tf 1 0 0 1 " + x + " " + y + " Tm " + str + " Tj ET\n";
}

function lit(s) {
	return "(" + s + ")";
}

// UTF-16BE hex, which is what the UniGB-UTF16-H CMap of addCJKFont expects.
function utf16hex(s) {
	var out = "<";
	for (var i = 0; i < s.length; ++i)
		out += ("0000" + s.charCodeAt(i).toString(16).toUpperCase()).slice(-4);
	return out + ">";
}

function addPage(doc, box, rotate, fonts, ops) {
	var page = doc.addPage(box, rotate, { Font: fonts }, ops.join(""));
	doc.insertPage(-1, page);
	return page;
}

function linkAnnot(doc, rect, extra) {
	var annot = { Type: "Annot", Subtype: "Link", Rect: rect, Border: [0, 0, 0] };
	for (var k in extra)
		annot[k] = extra[k];
	return doc.addObject(annot);
}

// Builds one level of outline items under parent; returns the number of
// visible descendants so the caller can fill in /Count.
function addOutline(doc, parent, items) {
	var refs = items.map(function () { return doc.addObject(doc.newDictionary()); });
	var visible = 0;
	items.forEach(function (item, i) {
		var o = refs[i];
		o.put("Title", doc.newString(item.title));
		o.put("Parent", parent);
		if (i > 0)
			o.put("Prev", refs[i - 1]);
		if (i < refs.length - 1)
			o.put("Next", refs[i + 1]);
		if (item.dest)
			o.put("Dest", item.dest);
		visible += 1;
		if (item.kids) {
			// Open, so children count as visible.
			var n = addOutline(doc, o, item.kids);
			o.put("Count", n);
			visible += n;
		}
	});
	parent.put("First", refs[0]);
	parent.put("Last", refs[refs.length - 1]);
	return visible;
}

function helvetica(doc) {
	return doc.addSimpleFont(new Font("Helvetica"), "Latin");
}

function makeSample() {
	var doc = new PDFDocument();
	var f1 = helvetica(doc);
	// Not embedded: keeps the file small, MuPDF substitutes its own CJK font.
	var f2 = doc.addCJKFont(new Font("zh-Hans"), "zh-Hans", "H", "serif");

	var p1 = addPage(doc, [0, 0, 612, 792], 0, { F1: f1 }, [
		textOp("F1", 12, 72, 720, lit("Hello World")),
		textOp("F1", 12, 72, 700, lit("The quick brown fox jumps over the lazy dog.")),
		textOp("F1", 12, 72, 680, lit("abc abcabc ABC")),
		textOp("F1", 12, 72, 605, lit("Visit the docs")),
		textOp("F1", 12, 72, 575, lit("Go to page 3")),
	]);
	var p2 = addPage(doc, [0, 0, 595, 842], 0, { F1: f1, F2: f2 }, [
		textOp("F2", 14, 72, 760, utf16hex("中文搜索测试")),
		textOp("F2", 14, 72, 730, utf16hex("第二行中文")),
		textOp("F1", 12, 72, 700, lit("Second page abc")),
	]);
	var p3 = addPage(doc, [0, 0, 842, 595], 0, { F1: f1 }, [
		textOp("F1", 12, 72, 500, lit("Landscape page abc")),
	]);
	var p4 = addPage(doc, [0, 0, 612, 792], 90, { F1: f1 }, [
		textOp("F1", 12, 72, 720, lit("Rotated page")),
	]);
	var p5 = addPage(doc, [0, 0, 300, 400], 0, { F1: f1 }, [
		textOp("F1", 12, 20, 360, lit("Small page")),
	]);

	p1.put("Annots", [
		linkAnnot(doc, [72, 600, 200, 620],
			{ A: { S: "URI", URI: "(https://example.com/docs)" } }),
		linkAnnot(doc, [72, 570, 200, 590],
			{ Dest: [p3, "XYZ", 0, 500, null] }),
	]);

	var root = doc.getTrailer().get("Root");
	var outlines = doc.addObject({ Type: "Outlines" });
	var count = addOutline(doc, outlines, [
		{ title: "Chapter 1", dest: [p1, "XYZ", 0, 792, null], kids: [
			{ title: "Section 1.1", dest: [p2, "XYZ", 72, 760, null] },
			{ title: "Section 1.2", dest: [p3, "Fit"] },
		] },
		{ title: "Chapter 2", dest: [p4, "Fit"] },
		{ title: "No destination" },
		{ title: "第三章", dest: [p5, "Fit"] },
	]);
	outlines.put("Count", count);
	root.put("Outlines", outlines);

	doc.save("sample.pdf", "garbage");
}

function makeOnePage(text, file, options) {
	var doc = new PDFDocument();
	addPage(doc, [0, 0, 612, 792], 0, { F1: helvetica(doc) }, [
		textOp("F1", 12, 72, 720, lit(text)),
	]);
	doc.save(file, options);
}

function indexOf(buf, str) {
	outer: for (var i = 0; i + str.length <= buf.length; ++i) {
		for (var k = 0; k < str.length; ++k)
			if (buf[i + k] !== str.charCodeAt(k))
				continue outer;
		return i;
	}
	return -1;
}

// Breaks the xref keyword and points startxref past the end of the file,
// so opening only works through MuPDF's repair path.
function makeDamaged() {
	makeOnePage("Repair me", "damaged.pdf", "garbage");
	var buf = readFile("damaged.pdf");
	var xref = indexOf(buf, "\nxref") + 1;
	buf[xref] = 0x58; // "Xref"
	var pos = indexOf(buf, "startxref") + "startxref".length;
	while (buf[pos] === 0x0a || buf[pos] === 0x0d || buf[pos] === 0x20)
		++pos;
	for (; buf[pos] >= 0x30 && buf[pos] <= 0x39; ++pos)
		buf[pos] = 0x39;
	buf.save("damaged.pdf");
}

// A PDF header followed by noise: no objects, nothing to repair.
function makeBroken() {
	var buf = new Buffer();
	buf.write("%PDF-1.7\n");
	var seed = 1;
	for (var i = 0; i < 400; ++i) {
		seed = (seed * 75 + 74) % 65537; // tiny LCG, same bytes every run
		buf.writeByte(seed & 0xff);
	}
	buf.save("broken.pdf");
}

function makeNotAPdf() {
	var buf = new Buffer();
	buf.write("This is not a PDF.\n");
	buf.save("not_a_pdf.pdf");
}

makeSample();
makeOnePage("Secret text", "protected.pdf",
	"encrypt=aes-256,user-password=secret,owner-password=owner");
makeDamaged();
makeBroken();
makeNotAPdf();
