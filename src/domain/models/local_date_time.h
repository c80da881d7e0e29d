#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

namespace pagora {

// A local date-time with microsecond precision, as the stored files write it:
// "2024-03-05T14:07:09.120", or "2024-03-05T14:07:09.120455" when the microseconds are not zero.
struct LocalDateTime {
    QDateTime time;        // local time, millisecond precision
    int microseconds = 0;  // 0 to 999, beyond the milliseconds

    static LocalDateTime now();
    static LocalDateTime fromMicrosecondsSinceEpoch(qint64 micros);
    // ISO-8601: a date, optionally a time ("T" or space), fraction and zone; a zoned time is
    // converted to local time.
    static std::optional<LocalDateTime> parse(const QString& text);

    qint64 microsecondsSinceEpoch() const;
    QString toIsoString(QChar separator = QLatin1Char('T')) const;
    bool isValid() const { return time.isValid(); }

    friend bool operator==(const LocalDateTime& a, const LocalDateTime& b) {
        return a.microsecondsSinceEpoch() == b.microsecondsSinceEpoch();
    }
};

}  // namespace pagora
