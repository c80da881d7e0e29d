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

QCoro::Task<> importChosenFile(QWidget* parent, QString path) {
    QPointer<QWidget> window(parent);
    DashboardViewModel& shelf = DashboardViewModel::instance();
    const QString name = bookName(path);
    consolePrint(path);
    co_await shelf.waitUntilLoaded();
    if (shelf.isBookExists(path)) {
        showDuplicateDialog(window, name);
        co_return;
    }
    logger().d(QStringLiteral("添加成功"));
    BookPtr book;
    try {
        book = co_await bookFor(path, name, QString());
    } catch (const std::exception&) {
        co_return;  // a file that cannot be read is not added, and nothing is said
    }
    shelf.addBook(book);  // not waited for
}

QCoro::Task<> importDroppedFile(QWidget* parent, QString path) {
    QPointer<QWidget> window(parent);
    DashboardViewModel& shelf = DashboardViewModel::instance();
    if (!path.toLower().endsWith(QLatin1String(".pdf"))) {
        showUnsupportedFormatDialog(window);
        co_return;
    }
    const QString name = bookName(path);
    co_await shelf.waitUntilLoaded();
    if (shelf.isBookExists(path)) {
        showDuplicateDialog(window, name);
        co_return;
    }
    BookPtr book;
    try {
        book = co_await bookFor(path, name, QStringLiteral("PDF"));
    } catch (const std::exception& error) {
        consolePrint(QStringLiteral("Error reading file: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    co_await shelf.addBook(book);
}

}  // namespace pagora
