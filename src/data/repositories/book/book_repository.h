#pragma once

#include "domain/models/book/book.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>


namespace pagora {

class Preferences;

// Loads and saves the shelf: one JSON array of books, kept as a string under one preference key.
class BookRepository {
public:
    // `store` is the preferences store to use; by default the user's own.
    explicit BookRepository(QString storageKey, Preferences* store = nullptr);

    const QString& storageKey() const { return _storageKey; }
    BookList& books() { return _books; }
    const BookList& books() const { return _books; }

    // Replaces the list with the stored shelf. Any failure leaves the list as it was and is not
    // reported; the unreadable text is kept aside before the next save replaces it.
    QCoro::Task<> loadBooks();
    // Stores `books` as the shelf and writes the store: whether the file was written. After a
    // failed write the file keeps its earlier content until a later write succeeds.
    QCoro::Task<bool> saveBooks(BookList books);

    // The store in use, once a load or save has obtained it.
    Preferences* preferences() const { return _store; }

    // The shelf document for `books`: compact JSON text.
    static QByteArray encode(const BookList& books);
    // Throws on anything that is not an array of valid books.
    static BookList decode(const QByteArray& text);

private:
    QCoro::Task<Preferences*> store();

    QString _storageKey;
    Preferences* _store;  // outlives the repository
    BookList _books;
};

}  // namespace pagora
