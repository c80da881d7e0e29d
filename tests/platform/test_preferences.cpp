#include "platform/preferences/preferences.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void valuesSurviveARestart();
    void typedReadsAreStrict();
    void unreadableFileIsKeptAsideBeforeTheFirstWrite_data();
    void unreadableFileIsKeptAsideBeforeTheFirstWrite();
    void keptAsideTextIsWrittenBeforeTheStore();
    void fileIsReadableByItsOwnerOnly();
};

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList keptAside(const QDir& dir) {
    return dir.entryList({QStringLiteral("*.bad-*")}, QDir::Files, QDir::Name);
}

}  // namespace

void TestPreferences::valuesSurviveARestart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/preferences.json"));
    {
        Preferences prefs(path);
        test::await(prefs.ready());
        QVERIFY(test::await(prefs.setString(QStringLiteral("s"), QStringLiteral("中文 text"))));
        QVERIFY(test::await(prefs.setBool(QStringLiteral("b"), true)));
        QVERIFY(test::await(prefs.setInt(QStringLiteral("i"), 1LL << 40)));
        QVERIFY(test::await(prefs.setDouble(QStringLiteral("d"), 2.0)));
        QVERIFY(test::await(prefs.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QStringLiteral("b")})));
        QVERIFY(test::await(prefs.setString(QStringLiteral("gone"), QStringLiteral("x"))));
        QVERIFY(test::await(prefs.remove(QStringLiteral("gone"))));
    }
    Preferences again(path);
    test::await(again.ready());
    QCOMPARE(again.getString(QStringLiteral("s")), QStringLiteral("中文 text"));
    QCOMPARE(again.getBool(QStringLiteral("b")), true);
    QCOMPARE(again.getInt(QStringLiteral("i")), 1LL << 40);
    QCOMPARE(again.getDouble(QStringLiteral("d")), 2.0);
    QCOMPARE(again.getStringList(QStringLiteral("l")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(!again.containsKey(QStringLiteral("gone")));
    QVERIFY(!again.wasUnreadable());
}

void TestPreferences::typedReadsAreStrict() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"int": 2, "real": 2.0, "text": "2", "null": null, "list": ["a", 1]})");
    file.close();

    Preferences prefs(path);
    test::await(prefs.ready());
    QCOMPARE(prefs.getInt(QStringLiteral("int")), 2);
    QVERIFY(!prefs.getDouble(QStringLiteral("int")));
    QCOMPARE(prefs.getDouble(QStringLiteral("real")), 2.0);
    QVERIFY(!prefs.getInt(QStringLiteral("real")));
    QVERIFY(!prefs.getInt(QStringLiteral("text")));
    QVERIFY(!prefs.getBool(QStringLiteral("text")));
    QVERIFY(!prefs.containsKey(QStringLiteral("null")));
    QVERIFY(!prefs.getStringList(QStringLiteral("list")));
    QVERIFY(!prefs.getString(QStringLiteral("missing")));
}

void TestPreferences::unreadableFileIsKeptAsideBeforeTheFirstWrite_data() {
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("cut short") << QByteArray(R"({"bookshelf": "[{\"md5\": ...)");
    QTest::newRow("not an object") << QByteArray("[1, 2]");
    // Valid JSON, but nested too deep to be written back without exhausting the stack.
    QTest::newRow("nested 100000 deep") << "{\"bookshelf\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
}

void TestPreferences::unreadableFileIsKeptAsideBeforeTheFirstWrite() {
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    Preferences prefs(path);
    test::await(prefs.ready());
    QVERIFY(prefs.wasUnreadable());
    QVERIFY(!prefs.containsKey(QStringLiteral("bookshelf")));
    QVERIFY(keptAside(dir.path()).isEmpty());  // nothing moves until something is written

    QVERIFY(test::await(prefs.setString(QStringLiteral("bookshelf"), QStringLiteral("[]"))));
    QVERIFY(test::await(prefs.setString(QStringLiteral("other"), QStringLiteral("x"))));
    const QStringList aside = keptAside(dir.path());
    QCOMPARE(aside.size(), 1);  // once, not at every write
    QVERIFY(aside.first().startsWith(QStringLiteral("preferences.json.bad-")));
    QCOMPARE(readAll(dir.filePath(aside.first())), damaged);
    QVERIFY(readAll(path).contains("\"bookshelf\": \"[]\""));
}

void TestPreferences::keptAsideTextIsWrittenBeforeTheStore() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    test::await(prefs.ready());
    prefs.keepAsideBeforeNextWrite(QStringLiteral("bookshelf.json"), "[{\"name\": 1}]");
    QVERIFY(keptAside(dir.path()).isEmpty());
    prefs.setString(QStringLiteral("bookshelf"), QStringLiteral("[]"));  // not awaited: flush must cover it
    prefs.flush();
    const QStringList aside = keptAside(dir.path());
    QCOMPARE(aside.size(), 1);
    QVERIFY(aside.first().startsWith(QStringLiteral("bookshelf.json.bad-")));
    QCOMPARE(readAll(dir.filePath(aside.first())), QByteArray("[{\"name\": 1}]"));
    QVERIFY(readAll(prefs.filePath()).contains("bookshelf"));
}

void TestPreferences::fileIsReadableByItsOwnerOnly() {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("preferences.json")));
    QVERIFY(test::await(prefs.setString(QStringLiteral("apiKey"), QStringLiteral("secret"))));
    const QFileDevice::Permissions permissions = QFile::permissions(prefs.filePath());
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(permissions & others, QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
