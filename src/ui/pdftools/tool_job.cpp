/*
 * Runs one PDF engine call off the UI thread and shows its progress and outcome. A ToolJob starts
 * its work in the constructor; worker and job share a State with the counts and the cancel flag,
 * and reports are posted to the UI thread, where the job emits its signals. ToolJobPanel::track()
 * turns those signals into a status line, a bar and buttons. Because reports are queued, a job
 * made on the UI thread can be tracked right after its construction without losing any.
 */
#include "ui/pdftools/tool_job.h"

#include "theme/app_theme.h"
#include "ui/common/file_manager.h"
#include "ui/common/form_widgets.h"
#include "ui/common/look.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>

namespace pagora {

using pdf::tools::ToolError;
using pdf::tools::ToolResult;

namespace {

const int resultTypeId = qRegisterMetaType<pagora::pdf::tools::ToolResult>("pagora::pdf::tools::ToolResult");

}  // namespace

ToolJob::ToolJob(Work work, QObject* parent) : QObject(parent), _state(std::make_shared<State>()) {
    (void)resultTypeId;
    // The worker carries this guarded pointer, but only the lambdas posted to the UI thread look
    // into it. The job is deleted on that thread too, so it cannot vanish between test and use.
    QPointer<ToolJob> self(this);
    std::shared_ptr<State> state = _state;
    QThreadPool::globalInstance()->start([self, state, work = std::move(work)] {
        const pdf::tools::Progress progress = [self, state](int done, int total) {
            // The counts are stored even while a report is queued, and that report reads them when
            // it runs: if pages 2 to 7 of 10 finish in the meantime, one report of 7 goes out.
            state->done = done;
            state->total = total;
            // One queued report at a time: a fast job does not flood the UI thread.
            if (state->progressQueued.exchange(true)) return;
            // Posts to the application object, because the job itself may be deleted while the
            // worker runs.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, state] {
                    // Cleared before the counts are read, so a count stored after the read can
                    // queue a new report. The other way round, the last count could be lost.
                    state->progressQueued = false;
                    if (self && self->_running) emit self->progressed(state->done, state->total);
                },
                Qt::QueuedConnection);
        };
        ToolResult result = work(&state->cancel, progress);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result = std::move(result)] {
                if (!self) return;
                // Set before the signal, so slots see isRunning() as false. deleteLater() waits
                // for the event loop, so they can still use the job.
                self->_running = false;
                emit self->finished(result);
                self->deleteLater();
            },
            Qt::QueuedConnection);
    });
}

// Asks the work to stop without waiting for it. The worker's copy keeps the State alive, and the
// result is dropped because the job is gone.
ToolJob::~ToolJob() { _state->cancel = true; }

// Only raises a flag; `finished` still comes, with whatever result the work returns.
void ToolJob::cancel() { _state->cancel = true; }

ToolJobPanel::ToolJobPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toolJobPanel"));
    // The status on a line of its own, so that a long path has the panel's whole width; the
    // progress and the buttons below it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("jobStatus"));
    // Paths and messages may hold characters such as < and &, which have to appear as they are.
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(true);
    _status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _bar = new QProgressBar(this);
    _bar->setObjectName(QStringLiteral("jobProgress"));
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _cancel = outlinedButton(QString(), this);
    _cancel->setObjectName(QStringLiteral("jobCancel"));
    _open = filledButton(QString(), this);
    _open->setObjectName(QStringLiteral("jobOpen"));
    _reveal = outlinedButton(QString(), this);
    _reveal->setObjectName(QStringLiteral("jobReveal"));
    column->addWidget(_status);
    column->addLayout(row);
    row->addWidget(_bar, 3);
    row->addStretch(1);
    row->addWidget(_cancel);
    row->addWidget(_reveal);
    row->addWidget(_open);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_job) _job->cancel();
        _cancel->setEnabled(false);
    });
    connect(_open, &QPushButton::clicked, this, [this] {
        if (_result.written.isEmpty()) return;
        const QString path = _result.written.first();
        // A PDF opens in a reader tab; a converted document or picture in the program the desktop
        // gives its kind.
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        else if (openInReader)
            openInReader(path);
    });
    connect(_reveal, &QPushButton::clicked, this, [this] {
        if (!_result.written.isEmpty()) showInFileManager(_result.written.first());
    });
    followLook(this, [this] {
        _cancel->setText(tr("取消"));
        _open->setText(tr("打开"));
        _reveal->setText(tr("在文件夹中显示"));
        _bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                           "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                .arg(themeColor("surfaceContainerHighest").name(), themeColor("primary").name()));
        showText();
    });
    show(State::idle);
}

// An earlier job is replaced but not cancelled; its later signals fail the `_job != job` test.
void ToolJobPanel::track(ToolJob* job) {
    _job = job;
    _done = 0;
    _total = 0;
    _result = {};
    // A range of 0 to 0 makes Qt draw a busy bar until the first count arrives.
    _bar->setRange(0, 0);
    _cancel->setEnabled(true);
    show(State::running);
    connect(job, &ToolJob::progressed, this, [this, job](int done, int total) {
        if (_job != job) return;
        _done = done;
        _total = total;
        // A total of 0 would bring the busy bar back, so the range is at least 0 to 1.
        _bar->setRange(0, std::max(1, total));
        _bar->setValue(done);
        showText();
    });
    connect(job, &ToolJob::finished, this, [this, job](const ToolResult& result) {
        if (_job != job) return;
        // Cleared before jobFinished, so its receivers find isBusy() false. _result has to be set
        // before show(), which picks the buttons by it.
        _job = nullptr;
        _result = result;
        show(result.ok() ? State::done : State::failed);
        emit jobFinished(result);
    });
}

QString ToolJobPanel::statusText() const { return _status->text(); }

void ToolJobPanel::show(State state) {
    _state = state;
    setVisible(state != State::idle);
    _bar->setVisible(state == State::running);
    _cancel->setVisible(state == State::running);
    const bool written = state == State::done && !_result.written.isEmpty();
    const bool pdf = written && QFileInfo(_result.written.first()).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    // With no reader hook set, "a.pdf" offers only the reveal button, while "a.docx" can still be
    // opened through the desktop.
    _open->setVisible(written && (!pdf || openInReader != nullptr));
    _reveal->setVisible(written);
    showText();
}

void ToolJobPanel::showText() {
    QString text;
    QString role = QStringLiteral("onSurfaceVariant");
    switch (_state) {
    case State::idle:
        break;
    case State::running:
        text = _total > 0 ? tr("正在处理：%1 / %2 页").arg(_done).arg(_total) : tr("正在处理…");
        break;
    case State::done:
        if (_result.written.size() == 1)
            text = tr("已保存：%1").arg(QDir::toNativeSeparators(_result.written.first()));
        else if (_result.written.size() > 1)
            text = tr("已保存 %1 个文件：%2").arg(_result.written.size()).arg(QDir::toNativeSeparators(_result.written.first()));
        if (!_result.message.isEmpty()) text = text.isEmpty() ? _result.message : text + QLatin1Char('\n') + _result.message;
        role = QStringLiteral("onSurface");
        break;
    case State::failed:
        // A cancel replaces the engine's message and keeps the neutral colour.
        text = _result.error == ToolError::cancelled ? tr("已取消") : _result.message;
        if (text.isEmpty()) text = tr("操作失败");
        if (_result.error != ToolError::cancelled) role = QStringLiteral("error");
        break;
    }
    _status->setText(text);
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor(role.toLatin1().constData()).name()));
    setAccessibleName(text);
}

// Confirming an empty field gives an empty byte array, not an empty optional, so callers have to
// test the optional itself to notice a cancel.
std::optional<QByteArray> askPassword(QWidget* parent, const QString& fileName, bool wrongBefore) {
    const QString name = QFileInfo(fileName).fileName();
    const QString prompt = wrongBefore
                               ? QCoreApplication::translate("pagora::ToolJobPanel", "密码错误，请重新输入“%1”的密码：").arg(name)
                               : QCoreApplication::translate("pagora::ToolJobPanel", "“%1”受密码保护，请输入密码：").arg(name);
    bool ok = false;
    const QString password = QInputDialog::getText(parent, QCoreApplication::translate("pagora::ToolJobPanel", "输入密码"), prompt,
                                                   QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return password.toUtf8();
}

}  // namespace pagora

#include "moc_tool_job.cpp"
