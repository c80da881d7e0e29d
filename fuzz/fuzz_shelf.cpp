// The shelf document: whatever is taken writes back to a text that reads again to the same books.

#include "data/repositories/book/book_repository.h"

#include <cstdio>
#include <cstdlib>

using namespace pagora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    BookList books;
    try {
        books = BookRepository::decode(text);
    } catch (const std::exception&) {
        return 0;  // refused: nothing more to hold it to
    }
    const QByteArray written = BookRepository::encode(books);
    BookList again;
    try {
        again = BookRepository::decode(written);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "property broken: a shelf that was written is refused: %s\n%s\n", error.what(),
                     written.constData());
        std::abort();
    }
    if (BookRepository::encode(again) != written) {
        std::fprintf(stderr, "property broken: the shelf reads back to other books\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
