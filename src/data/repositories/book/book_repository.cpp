#include "data/repositories/book/book_repository.h"

#include "platform/json/json_depth.h"
#include "platform/preferences/preferences.h"

namespace pagora {

using nlohmann::ordered_json;

BookRepository::BookRepository(QString storageKey, Preferences* store)
    : _storageKey(std::move(storageKey)), _store(store) {}

QCoro::Task<Preferences*> BookRepository::store() {
    if (!_store) _store = co_await Preferences::instance();
    co_await _store->ready();
    co_return _store;
}

QByteArray BookRepository::encode(const BookList& books) {
    ordered_json array = ordered_json::array();
    for (const BookPtr& book : books) array.push_back(book->toJson());
    return QByteArray::fromStdString(array.dump());
}

BookList BookRepository::decode(const QByteArray& text) {
    if (!jsonNestsWithin(text.constBegin(), text.constEnd())) throw BookFormatError("the shelf is nested too deeply");
    const ordered_json json = ordered_json::parse(text.constBegin(), text.constEnd());
    if (!json.is_array()) throw BookFormatError("the shelf must be a JSON array");
    BookList books;
    books.reserve(static_cast<qsizetype>(json.size()));
    for (const ordered_json& element : json) books << Book::fromJson(element);
    return books;
}

QCoro::Task<> BookRepository::loadBooks() {
    Preferences* prefs = co_await store();
    const std::optional<QString> text = prefs->getString(_storageKey);
    if (!text) {
        // A value of another type is no shelf either, and must survive the next save just the same.
        if (const std::optional<QByteArray> other = prefs->jsonText(_storageKey))
            prefs->keepAsideBeforeNextWrite(_storageKey + QStringLiteral(".json"), *other);
        co_return;
    }
    const QByteArray utf8 = text->toUtf8();
    try {
        _books = decode(utf8);
    } catch (const std::exception&) {
        // One bad entry hides the whole shelf; its text must survive the next save.
        prefs->keepAsideBeforeNextWrite(_storageKey + QStringLiteral(".json"), utf8);
    }
}

QCoro::Task<bool> BookRepository::saveBooks(BookList books) {
    Preferences* prefs = co_await store();
    co_return co_await prefs->setString(_storageKey, QString::fromUtf8(encode(books)));
}

}  // namespace pagora
