#pragma once

#include "domain/models/local_date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace pagora {

class BookFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One imported PDF file. Screens share the very objects held by the shelf: the reader moves
// `lastReadPage` on the shelf's own record.
struct Book {
    Book(QString md5, QString name, QString path, QString image);

    QString md5;    // lowercase hexadecimal MD5 of the file; names the notes file
    QString name;   // display name and the title of the book's tab
    QString path;   // absolute path of the PDF; the identity used against duplicates
    QString image;  // cover image reference; always "" (covers are rendered from the PDF)
    int lastReadPage = 0;  // 1-based; 0 = never opened
    // How the book was left inside that page: the view's zoom (0: the first page as wide as the
    // view less 100), and the points from the page's top to the view's top (negative: above it).
    double lastReadZoom = 0;
    double lastReadOffset = 0;
    // The view turned clockwise by 0, 90, 180 or 270 degrees (the file is untouched).
    int rotation = 0;
    // How the book is read: "single" (a page at a time), "double" (pages in pairs) or "continuous"
    // (a scrolled column); empty: as the settings say for books without a mode of their own.
    QString readingMode;
    static inline const QString singlePage = QStringLiteral("single");
    static inline const QString doublePage = QStringLiteral("double");
    static inline const QString continuous = QStringLiteral("continuous");
    LocalDateTime lastReadTime;
    LocalDateTime addedTime;
    QString author;
    QString description;
    int totalPages = 0;
    double readProgress = 0.0;
    QStringList tags;
    QString fileSize;    // bytes as decimal text, or ""
    QString fileFormat;  // "PDF" for dropped files, "" for files from the dialog

    // Throws BookFormatError for a missing required key or a value of the wrong type.
    static std::shared_ptr<Book> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};

using BookPtr = std::shared_ptr<Book>;
using BookList = QList<BookPtr>;

}  // namespace pagora
