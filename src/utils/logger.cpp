#include "utils/logger.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace pagora {

namespace {

const char* levelLabel(Logger::Level level) {
    switch (level) {
    case Logger::Level::trace: return "TRACE";
    case Logger::Level::debug: return "DEBUG";
    case Logger::Level::info: return "INFO";
    case Logger::Level::warning: return "WARNING";
    case Logger::Level::error: return "ERROR";
    }
    return "";
}

void writeToStderr(const QString& record) {
    // Records may come from worker threads; keep each box in one piece.
    static std::mutex mutex;
    const QByteArray utf8 = record.toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

Logger::Logger(bool developmentBuild, Sink sink)
    : _developmentBuild(developmentBuild), _sink(sink ? std::move(sink) : Sink(writeToStderr)) {}

void Logger::log(Level level, const QString& message) {
    if (!_developmentBuild) return;
    _sink(format(level, message, QDateTime::currentDateTime()));
}

QString Logger::format(Level level, const QString& message, const QDateTime& time) {
    const QString top = QStringLiteral("┌") + QString(lineLength - 1, QChar(u'─'));
    const QString divider = QStringLiteral("├") + QString(lineLength - 1, QChar(u'┄'));
    const QString bottom = QStringLiteral("└") + QString(lineLength - 1, QChar(u'─'));
    const QString left = QStringLiteral("│ ");
    const int width = lineLength - left.size();

    QStringList lines{top};
    lines << left + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral(" ")
                 + QString::fromLatin1(levelLabel(level));
    lines << divider;
    // Wrap long lines so that no line of the box is wider than the box.
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            lines << left.trimmed();
            continue;
        }
        qsizetype from = 0;
        while (from < line.size()) {
            qsizetype count = std::min<qsizetype>(width, line.size() - from);
            if (from + count < line.size() && line.at(from + count - 1).isHighSurrogate()) --count;
            lines << left + line.mid(from, count);
            from += count;
        }
    }
    lines << bottom;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Logger& logger() {
#ifdef NDEBUG
    static Logger instance(false);
#else
    static Logger instance(true);
#endif
    return instance;
}

}  // namespace pagora
