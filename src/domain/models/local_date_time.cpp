#include "domain/models/local_date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>

namespace pagora {

LocalDateTime LocalDateTime::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromMicrosecondsSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

LocalDateTime LocalDateTime::fromMicrosecondsSinceEpoch(qint64 micros) {
    qint64 millis = micros / 1000;
    int rest = static_cast<int>(micros % 1000);
    if (rest < 0) {
        rest += 1000;
        millis -= 1;
    }
    return {QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime), rest};
}

qint64 LocalDateTime::microsecondsSinceEpoch() const { return time.toMSecsSinceEpoch() * 1000 + microseconds; }

QString LocalDateTime::toIsoString(QChar separator) const {
    QString text = time.toString(QStringLiteral("yyyy-MM-dd")) + separator
                   + time.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (microseconds != 0) text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<LocalDateTime> LocalDateTime::parse(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?[+-]\d\d(?::?\d\d)?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 fractionMicros = fraction.toLongLong();

    const QString zone = m.captured(8).trimmed();
    QDateTime start;
    if (zone.isEmpty()) {
        start = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
            const QString digits = QString(zone).remove(QLatin1Char(':'));
            const int hours = digits.mid(1, 2).toInt();
            const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
            offsetSeconds = (hours * 3600 + minutes * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
        }
        start = QDateTime(date, time, QTimeZone(offsetSeconds));
    }
    if (!start.isValid()) return std::nullopt;
    return fromMicrosecondsSinceEpoch(start.toMSecsSinceEpoch() * 1000 + fractionMicros);
}

}  // namespace pagora
