#pragma once

#include "platform/pdf/pdf_tools.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pagora {

// Runs one engine call on a worker thread at once; reports on the UI thread. The job deletes
// itself after `finished`.
class ToolJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<pdf::tools::ToolResult(const std::atomic<bool>* cancel, const pdf::tools::Progress& progress)>;
    explicit ToolJob(Work work, QObject* parent = nullptr);
    ~ToolJob() override;
    void cancel();
    bool isRunning() const { return _running; }

signals:
    void progressed(int done, int total);
    void finished(const pagora::pdf::tools::ToolResult& result);

private:
    // Shared with the worker, which may outlive the job by the time it notices a cancel.
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<int> done{0};
        std::atomic<int> total{0};
        std::atomic<bool> progressQueued{false};
    };
    std::shared_ptr<State> _state;
    bool _running = true;
};

// Under a form: a progress bar (done / total) with 取消 while a job runs; then the outcome: the
// output file with 打开 and 在文件夹中显示, or the error in words.
class ToolJobPanel : public QWidget {
    Q_OBJECT
public:
    explicit ToolJobPanel(QWidget* parent = nullptr);
    void track(ToolJob* job);
    bool isBusy() const { return _job != nullptr; }
    // The line shown now (progress, the written file, or the error).
    QString statusText() const;

    // Set by the program (the app layer): how a file is opened in a reader tab.
    static inline std::function<void(const QString& path)> openInReader;

signals:
    void jobFinished(const pagora::pdf::tools::ToolResult& result);

private:
    enum class State { idle, running, done, failed };
    void show(State state);
    void showText();

    QPointer<ToolJob> _job;
    State _state = State::idle;
    int _done = 0;
    int _total = 0;
    pdf::tools::ToolResult _result;
    QProgressBar* _bar;
    QLabel* _status;
    QPushButton* _cancel;
    QPushButton* _open;
    QPushButton* _reveal;
};

// Asks for a file's password (a dialog; empty optional when cancelled).
std::optional<QByteArray> askPassword(QWidget* parent, const QString& fileName, bool wrongBefore);

}  // namespace pagora
