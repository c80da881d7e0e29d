#include "ui/home/widgets/book_import.h"

#include "platform/pdf/pdf_document.h"
#include "ui/home/vm/dashboard_vm.h"
#include "utils/console.h"
#include "utils/file_utils.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace pagora {

namespace {

void showAlert(QWidget* parent, const QString& title, const QString& message) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, message, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("shelfAlert"));
    box->setDefaultButton(box->addButton(QCoreApplication::translate("pagora::BookImport", "确定"), QMessageBox::AcceptRole));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The record for a file joining the shelf: its digest and size, read off the UI thread.
QCoro::Task<BookPtr> bookFor(QString path, QString name, QString fileFormat) {
    const QString md5 = co_await FileUtils::calculateFileHash(path);
    QFuture<qint64> sizing = QtConcurrent::run([path] { return QFileInfo(path).size(); });
    const qint64 size = co_await sizing;
    auto book = std::make_shared<Book>(md5, name, path, QString());
    book->fileSize = QString::number(size);
    book->fileFormat = fileFormat;
    co_return book;
}

}  // namespace

QCoro::Task<BookPtr> shelveFile(QString path, QString* error) {
    QFuture<pdf::OpenError> checking = QtConcurrent::run([path] { return pdf::PdfDocument::checkFile(path); });
    const pdf::OpenError problem = co_await checking;
    if (problem != pdf::OpenError::none) {
        *error = pdf::openErrorMessage(problem);
        co_return BookPtr();
    }
    DashboardViewModel& shelf = DashboardViewModel::instance();
    co_await shelf.waitUntilLoaded();
    if (BookPtr known = shelf.bookAt(path)) co_return known;
    BookPtr book;
    try {
        book = co_await bookFor(path, bookName(path), QStringLiteral("PDF"));
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        co_return BookPtr();
    }
    co_await shelf.addBook(book);
    co_return shelf.bookAt(path);  // this one, or one added meanwhile by another launch
}

QString bookName(const QString& path) {
    const QString file = QFileInfo(path).fileName();
    const bool pdf = file.size() > 4 && file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    return pdf ? file.chopped(4) : file;
}

void showDuplicateDialog(QWidget* parent, const QString& name) {
    showAlert(parent, QCoreApplication::translate("pagora::BookImport", "添加失败"),
              QCoreApplication::translate("pagora::BookImport", "《%1》已经存在于书架中。").arg(name));
}

void showUnsupportedFormatDialog(QWidget* parent) {
    showAlert(parent, QCoreApplication::translate("pagora::BookImport", "不支持的文件格式"),
              QCoreApplication::translate("pagora::BookImport", "只支持 PDF 文件格式。"));
}

QString refusalReason(Refusal refusal) {
    switch (refusal) {
    case Refusal::unsupportedFormat: return QCoreApplication::translate("pagora::BookImport", "不支持的文件格式");
    case Refusal::alreadyOnShelf: return QCoreApplication::translate("pagora::BookImport", "文件已在书架上");
    case Refusal::unreadable: return QCoreApplication::translate("pagora::BookImport", "无法读取");
    case Refusal::notLocal: return QCoreApplication::translate("pagora::BookImport", "不是本机上的文件");
    }
    return {};
}

QCoro::Task<> importFiles(QWidget* parent, QStringList paths, bool dropped, QList<RefusedFile> refused) {
    QPointer<QWidget> window(parent);
    DashboardViewModel& shelf = DashboardViewModel::instance();
    const qsizetype offered = paths.size() + refused.size();
    qsizetype added = 0;
    co_await shelf.waitUntilLoaded();
    // One after the other: a file named twice is then found on the shelf the second time.
    for (const QString& path : std::as_const(paths)) {
        if (dropped && !path.toLower().endsWith(QLatin1String(".pdf"))) {
            refused.append({path, Refusal::unsupportedFormat});
            continue;
        }
        if (shelf.isBookExists(path)) {
            refused.append({path, Refusal::alreadyOnShelf});
            continue;
        }
        BookPtr book;
        try {
            book = co_await bookFor(path, bookName(path), dropped ? QStringLiteral("PDF") : QString());
        } catch (const std::exception& error) {
            consolePrint(QStringLiteral("Error reading file: ") + QString::fromUtf8(error.what()));
            refused.append({path, Refusal::unreadable});
            continue;
        }
        if (co_await shelf.addBook(book)) ++added;
        else refused.append({path, Refusal::alreadyOnShelf});  // added meanwhile by another way in
    }
    if (refused.isEmpty()) co_return;
    if (offered == 1) {
        const RefusedFile& only = refused.first();
        if (only.refusal == Refusal::unsupportedFormat) showUnsupportedFormatDialog(window);
        else if (only.refusal == Refusal::alreadyOnShelf) showDuplicateDialog(window, bookName(only.path));
        else showAlert(window, QCoreApplication::translate("pagora::BookImport", "添加失败"),
                       QCoreApplication::translate("pagora::BookImport", "《%1》%2。")
                           .arg(QFileInfo(only.path).fileName(), refusalReason(only.refusal)));
        co_return;
    }
    const int count = static_cast<int>(refused.size());
    QStringList lines;
    lines << QCoreApplication::translate("pagora::BookImport", "以下 %n 个文件未添加到书架：", nullptr, count) << QString();
    for (const RefusedFile& file : std::as_const(refused)) {
        const QString name = file.refusal == Refusal::notLocal ? file.path : QFileInfo(file.path).fileName();
        lines << QCoreApplication::translate("pagora::BookImport", "%1：%2").arg(name, refusalReason(file.refusal));
    }
    showAlert(window,
              added > 0 ? QCoreApplication::translate("pagora::BookImport", "部分文件未添加")
                        : QCoreApplication::translate("pagora::BookImport", "添加失败"),
              lines.join(QLatin1Char('\n')));
}

// Plain functions handing on the task: GCC 12 refuses a braced list inside a co_await here.
QCoro::Task<> importChosenFile(QWidget* parent, QString path) {
    consolePrint(path);
    return importFiles(parent, QStringList(path), false, {});
}

QCoro::Task<> importDroppedFile(QWidget* parent, QString path) { return importFiles(parent, QStringList(path), true, {}); }

}  // namespace pagora
