#pragma once

#include "platform/pdf/pdf_types.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace pagora::pdf {

// A page's text as the reader has it (the text PdfDocument::pageText gives, so that a range in it
// finds the same letters on the page), or why the page could not be read.
struct PageTextRead {
    int pageNumber = 0;  // from 1
    int pageCount = 0;   // the document's
    QString text;
    QString error;  // not empty: the page is damaged and has no text here
};

// Reads the text of pages `first` (from 1) to the last of the PDF at `path`, in order, handing
// each to `each`, which returns false to stop. A damaged page is handed with its error and the
// reading goes on.
// Thread: blocks, with a MuPDF context of its own; call it off the UI thread.
// Cancellation: `cancel` (may be null) is polled between pages.
// Returns the document's page count, or -1 with `error` set when the file cannot be opened (or
// needs a password it was not given).
int readPageTexts(const QString& path, const QByteArray& password, int first, const std::atomic<bool>* cancel,
                  const std::function<bool(const PageTextRead&)>& each, OpenError* error = nullptr);

}  // namespace pagora::pdf
