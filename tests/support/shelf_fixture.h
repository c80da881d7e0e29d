#pragma once

#include "domain/models/book/book.h"
#include "platform/preferences/preferences.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace pagora::test {

// A preferences store in a temporary folder, optionally starting from a given file text.
struct PreferencesFixture {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;

    explicit PreferencesFixture(const QByteArray& fileText = {}) {
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        if (!fileText.isNull()) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(fileText);
        }
        prefs = std::make_unique<Preferences>(path);
        await(prefs->ready());
    }

    // The file as a new store reads it, as the next start of the program would.
    std::unique_ptr<Preferences> reopen() const {
        prefs->flush();
        auto again = std::make_unique<Preferences>(prefs->filePath());
        await(again->ready());
        return again;
    }
};

inline BookPtr makeBook(const QString& name, const QString& path = {}) {
    return std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), name,
                                  path.isEmpty() ? QStringLiteral("/books/") + name + QStringLiteral(".pdf") : path,
                                  QString());
}

}  // namespace pagora::test
