/*
 * Checks the logger's box output and the MD5 hashing of files through Qt Test, which runs each
 * private slot as a test. Logger tests pass a lambda as the sink, so records are captured in
 * memory. Hash tests write real files into a temporary directory and compare the blocking and
 * awaited calls with a digest computed directly from the bytes. The last test relies on state kept
 * between those two calls, so its order of writes and hashes matters.
 */
#include "support/await.h"
#include "utils/file_utils.h"
#include "utils/logger.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

class TestUtils : public QObject {
    Q_OBJECT
private slots:
    void loggerDrawsBoxesOfTheLineWidth();
    void releaseLoggerWritesNothing();
    void fileHash_data();
    void fileHash();
    void fileHashOfMissingFileFails();
    void fileIsHashedOncePerVersion();
};

void TestUtils::loggerDrawsBoxesOfTheLineWidth() {
    QStringList records;
    Logger log(true, [&](const QString& record) { records << record; });
    const QString longLine = QString(300, QLatin1Char('x')) + QStringLiteral("中文😀");
    log.i(QStringLiteral("Updated book: [a], lastReadPage: [3]\n") + longLine);
    QCOMPARE(records.size(), 1);

    // Trimming drops outer whitespace such as a final newline, which would otherwise make the last
    // element an empty string instead of the bottom border.
    const QStringList lines = records.first().trimmed().split(QLatin1Char('\n'));
    QVERIFY(lines.first().startsWith(QStringLiteral("┌")));
    QVERIFY(lines.last().startsWith(QStringLiteral("└")));
    QCOMPARE(lines.first().size(), Logger::lineLength);
    QVERIFY(lines[1].contains(QStringLiteral("INFO")));
    QVERIFY(records.first().contains(QStringLiteral("Updated book: [a], lastReadPage: [3]")));
    for (const QString& line : lines) QVERIFY2(line.size() <= Logger::lineLength, qPrintable(line));
    // The wrapped line loses nothing, and no character is cut in half.
    QString body;
    // Skips the top border, the three lines after it and the bottom border; mid(2) then strips a
    // two-unit prefix from each line. The rejoined text must equal all 304 UTF-16 units: 300 x's,
    // two Chinese characters and a surrogate pair.
    for (const QString& line : lines.mid(4, lines.size() - 5)) body += line.mid(2);
    QCOMPARE(body, longLine);
}

void TestUtils::releaseLoggerWritesNothing() {
    int written = 0;
    Logger log(false, [&](const QString&) { ++written; });
    log.t(QStringLiteral("t"));
    log.d(QStringLiteral("d"));
    log.i(QStringLiteral("i"));
    log.w(QStringLiteral("w"));
    log.e(QStringLiteral("e"));
    QCOMPARE(written, 0);
    QVERIFY(!log.isEnabled());
}

void TestUtils::fileHash_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("short text") << QByteArray("%PDF-1.7\n");
    // Larger than any read block, so the streamed digest crosses block boundaries.
    QByteArray large(3 * 1024 * 1024 + 17, '\0');
    // 131 and 251 share no factor, so the pattern repeats every 251 bytes and does not line up
    // with power-of-two blocks. A lost or swapped block would therefore change the digest.
    for (qsizetype i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131) % 251);
    QTest::newRow("3 MiB") << large;
}

void TestUtils::fileHash() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes buffered bytes, so the hash calls below see the complete file.
    file.close();

    const QString expected = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    QCOMPARE(test::await(FileUtils::calculateFileHash(path)), expected);
    QCOMPARE(FileUtils::fileHashBlocking(path), expected);
    if (content.isEmpty()) QCOMPARE(expected, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestUtils::fileHashOfMissingFileFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.pdf"));
    // The directory exists but the file was never created; the error must reach the caller through
    // await as a FileError.
    QVERIFY_THROWS_EXCEPTION(FileError, test::await(FileUtils::calculateFileHash(path)));
}

void TestUtils::fileIsHashedOncePerVersion() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.pdf"));
    auto write = [&](const QByteArray& bytes, const QDateTime& modified) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush();  // written before the time is set, or closing would change it again
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime then = QDateTime::currentDateTime().addSecs(-3600);
    // Both texts are 13 bytes long, so size alone cannot tell the versions apart. Explicit times
    // keep the test independent of the clock's resolution.
    write("first version", then);
    const QString first = FileUtils::fileHashBlocking(path);
    // Same path, size and time: the file is not read again, so the known digest comes back.
    write("other version", then);
    // The blocking call stored the digest and the asynchronous one must return it, so both have to
    // share what is remembered.
    QCOMPARE(test::await(FileUtils::calculateFileHash(path)), first);
    // A new modification time is a new version.
    write("other version", then.addSecs(60));
    QCOMPARE(FileUtils::fileHashBlocking(path),
             QString::fromLatin1(QCryptographicHash::hash("other version", QCryptographicHash::Md5).toHex()));
}

QTEST_GUILESS_MAIN(TestUtils)
#include "test_utils.moc"
