#pragma once

// Internal to the databases: SQLite's C interface with Qt's strings. Nothing outside
// src/platform/database includes this file.

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

namespace pagora::sqlite {

inline QString columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

inline void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// A prepared statement that finalises itself; false when the SQL could not be prepared.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr); }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return _statement; }
    explicit operator bool() const { return _statement != nullptr; }

private:
    sqlite3_stmt* _statement = nullptr;
};

}  // namespace pagora::sqlite
