#pragma once

#include "translation/controllers/translator_controller.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace pagora {

class Shimmer;

// A flat text button that opens its menu directly below itself, aligned with its left edge. It
// and its menu show values through `shown` (a stored language name in the interface's language),
// anew when the interface language changes. It takes the width it is given, whatever the name.
class SelectedTextButton : public QToolButton {
    Q_OBJECT
public:
    using Items = QList<std::pair<QString, std::function<void()>>>;
    using Shown = std::function<QString(const QString&)>;
    SelectedTextButton(const QString& value, Items items, Shown shown, QWidget* parent = nullptr);
    void setValue(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openMenu();
    // The value's name, cut short to the button's width (whole in its tooltip).
    void showValue();
    Items _items;
    Shown _shown;
    QString _value;
};

// What a service's card shows.
struct ServiceOutput {
    enum Kind { nothing, loading, result, failed };
    Kind kind = nothing;
    QString text;  // the translation, or why there is none
};

class ResultCard;

// The translation page: the input, the two languages, and one card per enabled service.
class TranslationPage : public QWidget {
    Q_OBJECT
public:
    explicit TranslationPage(QWidget* parent = nullptr);
    ~TranslationPage() override;

    const QString& fromLanguage() const { return _fromLanguage; }
    const QString& toLanguage() const { return _toLanguage; }
    const QStringList& enabledServices() const { return _enabledTranslationServices; }
    ServiceOutput output(const QString& id) const { return _outputs.value(id); }
    QPlainTextEdit* input() const { return _input; }
    ResultCard* card(const QString& id) const;

    // Starts a translation of the input, as the "翻译" button does.
    QCoro::Task<> translate();
    void _copyResultFunc(const QString& id);
    void _swapLanguageFunc();
    void _autoCopyTranslationsResultFunc();
    // A dragged card left index `oldIndex` and was dropped at the gap `dropIndex`.
    void reorder(int oldIndex, int dropIndex);

    // Moving a card by its footer (the footer hands over its pointer events).
    void beginCardDrag(ResultCard* card);
    void moveCardDrag(const QPoint& globalPos);
    void endCardDrag(const QPoint& globalPos);

private:
    void setFromLanguage(const QString& name);
    void setToLanguage(const QString& name);
    void onStatus(translation::TranslationStatus status);
    void onResults(const translation::TranslationResults& results);
    void onFailures(const translation::TranslationFailures& failures);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void buildLanguageRow();
    void showLanguages();
    void rebuildCards();
    void showOutput(const QString& id);
    QList<ResultCard*> cards() const;  // in card order
    int dropIndexAt(const QPoint& globalPos) const;

    translation::TranslatorController& _controller;
    QString _fromLanguage;
    QString _toLanguage;
    QStringList _enabledTranslationServices;
    QMap<QString, ServiceOutput> _outputs;
    translation::TranslationResults _results;

    QScrollArea* _scroll;
    Shimmer* _column;
    QPlainTextEdit* _input;
    QWidget* _languageRow;
    SelectedTextButton* _sourcePicker = nullptr;
    SelectedTextButton* _targetPicker = nullptr;
    QWidget* _cardsBox;
    QVBoxLayout* _cards;
    QWidget* _dropLine;
    QPointer<ResultCard> _dragged;
};

// One service's card: its output above, a footer with logo, name and copy button below. The
// footer is the card's drag handle.
class ResultCard : public QWidget {
    Q_OBJECT
public:
    ResultCard(TranslationPage* page, const QString& id, QWidget* parent);
    const QString& serviceId() const { return _id; }
    QWidget* footer() const { return _footer; }
    QToolButton* copyButton() const { return _copy; }
    void display(const ServiceOutput& output);
    // The failure text shown: "翻译失败" and why.
    static QString failureText(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TranslationPage* _page;
    QString _id;
    QVBoxLayout* _outputArea;
    QWidget* _shown = nullptr;
    ServiceOutput _output;
    QWidget* _footer;
    QToolButton* _copy;
    QPoint _pressAt;
    bool _dragging = false;
};

}  // namespace pagora
