#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace pagora {

// The application-wide diagnostic log. Records are drawn as boxes 120 characters wide.
// Development builds write them to the console; release builds write nothing.
class Logger {
public:
    enum class Level { trace, debug, info, warning, error };
    using Sink = std::function<void(const QString& record)>;

    static constexpr int lineLength = 120;

    // `developmentBuild` decides the filter: a release build's logger drops every record.
    explicit Logger(bool developmentBuild, Sink sink = {});

    void t(const QString& message) { log(Level::trace, message); }
    void d(const QString& message) { log(Level::debug, message); }
    void i(const QString& message) { log(Level::info, message); }
    void w(const QString& message) { log(Level::warning, message); }
    void e(const QString& message) { log(Level::error, message); }
    void log(Level level, const QString& message);

    bool isEnabled() const { return _developmentBuild; }

    // The boxed multi-line record for one message.
    static QString format(Level level, const QString& message, const QDateTime& time);

private:
    bool _developmentBuild;
    Sink _sink;
};

// The one logger of the program, created on first use.
Logger& logger();

}  // namespace pagora
