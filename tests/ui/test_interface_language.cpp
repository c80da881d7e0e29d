// Every screen walked in English and in Chinese, and looked at in the dark theme.

#include "app/my_app.h"
#include "interface_texts.h"
#include "platform/preferences/app_settings.h"
#include "ui/pdftools/pdf_extract_screen.h"
#include "ui/pdftools/pdf_merge_screen.h"
#include "ui/pdftools/pdf_tools_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/pageview/pdfviewer.h"
#include "ui/viewer/vm/reader_vm.h"
#include "ui/viewer/vm/side_vm.h"
#include "ui/viewer/widgets/reader_screen.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace pagora;

namespace {

QString fixture(const char* name) { return QStringLiteral(PAGORA_TEST_PDF_DIR "/") + QLatin1String(name); }

// Words that stay as they are in the Chinese interface: names of programs, services, file formats and keys.
bool mayStayInEnglish(const QString& word) {
    static const QStringList names{
        "Pagora", "PDF", "Markdown", "AI", "OpenAI", "API", "Key", "URL", "Google", "DeepL", "Bing", "Yandex", "Baidu",
        "Youdao", "Caiyun", "NiuTrans", "Volcengine", "Word", "Excel", "PPT", "PowerPoint", "OCR", "PNG", "JPEG", "JPG",
        "TIFF", "TXT", "HTML", "JSON", "Ctrl", "Shift", "Alt", "Enter", "Esc", "Tab", "Space", "Home", "End", "PgUp",
        "PgDn", "Backspace", "Delete", "English", "http", "https", "www", "md", "pdf", "Ins", "Del", "KB", "MB", "GB"};
    return names.contains(word, Qt::CaseInsensitive) || QRegularExpression(QStringLiteral("^F\\d+$")).match(word).hasMatch();
}

// Icons are drawn from a font by the names of their pictures ("zoom_in"): those names are not read.
bool isIcon(const QWidget* widget) { return widget->font().family().contains(QLatin1String("Material")); }

// What `root` shows in words, icons apart.
QStringList wordsShown(QWidget* root) {
    QStringList texts = test::shownTexts(root);
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(widgets)) {
        // Hints in text boxes, and what read-only ones say (no conversation or document is open here).
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            texts << edit->placeholderText();
            if (edit->isReadOnly()) texts << edit->toPlainText();
        }
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) texts << edit->placeholderText();
    }
    texts.removeAll(QString());
    for (QWidget* widget : std::as_const(widgets)) {
        if (!isIcon(widget)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) texts.removeOne(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts.removeOne(button->text());
    }
    return texts;
}

// Texts shown in Chinese that still hold an English word of the interface.
QStringList englishLeftIn(QWidget* root, const QStringList& userData) {
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
    QStringList found;
    for (const QString& text : wordsShown(root)) {
        if (std::any_of(userData.begin(), userData.end(), [&text](const QString& data) { return text.contains(data); })) continue;
        QString plain = text;
        plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));  // rich text's tags
        plain.remove(QRegularExpression(QStringLiteral("\\w+://\\S+")));
        plain.remove(QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}\\b")));  // a colour's code
        plain.remove(QRegularExpression(QStringLiteral("\\S+\\.(pdf|md)\\b")));  // a file's name
        for (auto match = words.globalMatch(plain); match.hasNext();) {
            const QString word = match.next().captured();
            if (!mayStayInEnglish(word)) {
                found << text;
                break;
            }
        }
    }
    return found;
}

QStringList chineseLeftIn(QWidget* root) {
    QStringList found;
    QList<QWidget*> exempt;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // A tab bar's scroll arrows are named by Qt once, in the language of the moment, for screen
        // readers only: nothing shows those names.
        const bool qtsOwn = widget->objectName() == QLatin1String("ScrollLeftButton") || widget->objectName() == QLatin1String("ScrollRightButton");
        if (widget->property("untranslated").toBool() || qtsOwn) exempt << widget;
    }
    const QStringList exemptTexts = [&] {
        QStringList texts;
        for (QWidget* widget : exempt) texts << test::shownTexts(widget);
        return texts;
    }();
    for (const QString& text : wordsShown(root))
        if (test::hasChinese(text) && !exemptTexts.contains(text)) found << text;
    return found;
}

// The share of a picture that is near white: a dark screen has little of it.
double brightShare(const QImage& image, const QRegion& skip = {}) {
    qint64 bright = 0, all = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            if (skip.contains(QPoint(x, y))) continue;
            ++all;
            if (QColor(image.pixel(x, y)).lightness() > 215) ++bright;
        }
    return all ? double(bright) / all : 0;
}

}  // namespace

class TestInterfaceLanguage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void screens_data();
    void screens();

private:
    QTemporaryDir _dir;
    QString _book;
    QString _notes;
};

using Build = std::function<QWidget*()>;
Q_DECLARE_METATYPE(Build)

void TestInterfaceLanguage::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // As the program starts: Chinese, Qt's own texts included.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    _book = _dir.filePath(QStringLiteral("Sample.pdf"));
    QVERIFY(QFile::copy(fixture("sample.pdf"), _book));
    _notes = _dir.filePath(QStringLiteral("notes.md"));
    QFile notes(_notes);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("# Notes\n\nSome text.\n");
}

void TestInterfaceLanguage::screens_data() {
    QTest::addColumn<Build>("build");
    QTest::newRow("home") << Build([] { return new MyApp(); });
    QTest::newRow("settings") << Build([] { return new SettingsScreen(); });
    QTest::newRow("tools") << Build([] { return new PDFToolsScreen(); });
    QTest::newRow("merge") << Build([] { return new PDFMergeScreen(); });
    QTest::newRow("split") << Build([] { return new PDFExtractScreen(); });
    const auto reader = [this](std::function<void(ReaderScreen&)> arrange) {
        return Build([this, arrange]() -> QWidget* {
            auto book = std::make_shared<Book>(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("Sample"), _book, QString());
            auto* screen = new ReaderScreen(book);
            screen->resize(1400, 900);
            screen->show();
            (void)QTest::qWaitFor([screen] { return screen->inner() && screen->inner()->viewer()->isReady(); }, 20000);
            arrange(*screen);
            return screen;
        });
    };
    QTest::newRow("reader, outline and translation") << reader([](ReaderScreen& screen) {
        screen.side().toggleOutline(LeftPanel::outline);
        screen.side().toggleROutline(RightPanel::translation);
    });
    QTest::newRow("reader, thumbnails and chat") << reader([](ReaderScreen& screen) {
        screen.side().toggleOutline(LeftPanel::thumbnails);
        screen.side().toggleROutline(RightPanel::aiChat);
    });
    QTest::newRow("reader, search and split") << reader([this](ReaderScreen& screen) {
        screen.side().toggleOutline(LeftPanel::search);
        screen.reader().toggleSplitViewMode();
        screen.reader().setSecondDocument(_notes);
    });
}

void TestInterfaceLanguage::screens() {
    QFETCH(Build, build);
    test::RestoreLook restore;
    // The book's and the notes' names and words are the user's, whatever the language.
    const QStringList userData{QStringLiteral("Sample"), QStringLiteral("notes.md"), QStringLiteral("Some text."), _book, _notes};
    std::unique_ptr<QWidget> screen(build());
    screen->resize(std::max(screen->width(), 1200), std::max(screen->height(), 800));
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QTest::qWait(0);

    const QStringList english = englishLeftIn(screen.get(), userData);
    QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("English left in the Chinese interface: ") + english.join(QStringLiteral(" | "))));

    applyInterfaceLanguage(InterfaceLanguage::english);
    QCoreApplication::processEvents();
    const QStringList chinese = chineseLeftIn(screen.get());
    QVERIFY2(chinese.isEmpty(), qPrintable(QStringLiteral("Chinese left in the English interface: ") + chinese.join(QStringLiteral(" | "))));

    // Back in Chinese, the same texts as before the switch.
    applyInterfaceLanguage(InterfaceLanguage::chinese);
    QCOMPARE(englishLeftIn(screen.get(), userData), QStringList());

    // Dark: little of the screen stays light, pages apart.
    applyTheme(AppTheme::darkTheme());
    QCoreApplication::processEvents();
    // Pages stay white, in the view and as thumbnails.
    QRegion pages;
    for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
        const QByteArray kind = area->metaObject()->className();
        if (!kind.contains("PdfViewer") && !kind.contains("Thumbnail")) continue;
        if (area->isVisible()) pages += QRect(area->viewport()->mapTo(screen.get(), QPoint()), area->viewport()->size());
    }
    const QImage shot = screen->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("PAGORA_SHOTS")) shot.save(qEnvironmentVariable("PAGORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    const double share = brightShare(shot, pages);
    QVERIFY2(share < 0.05, qPrintable(QStringLiteral("%1% of the dark screen is light").arg(share * 100, 0, 'f', 1)));
}

QTEST_MAIN(TestInterfaceLanguage)
#include "test_interface_language.moc"
