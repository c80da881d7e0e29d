/*
 * A settings form is filled from the preferences and the secret store, checked as a whole, and
 * written back only when every check passes. Opening it is asynchronous: both stores are read
 * first, because the constructor copies their values into the widgets. The widgets are made
 * without texts, and one callback at the end of the constructor fills in everything that depends
 * on language or theme. Saving writes plain values at once and then waits for each changed secret,
 * so the dialog may be gone by the time that ends; it closes as accepted only if all of them were
 * kept.
 */
#include "ui/viewer/widgets/rsb/service_settings_dialog.h"

#include "chat/chat_client.h"
#include "platform/preferences/preferences.h"
#include "platform/secrets/secret_store.h"
#include "theme/app_theme.h"
#include "translation/controllers/translator_controller.h"
#include "translation/global.h"
#include "translation/utils/languages.h"
#include "translation/utils/service_map.h"
#include "ui/common/look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QScrollBar>
#include <QCoreApplication>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace pagora {

namespace {

// "id=address" lines; an address must be a web address with a host.
std::optional<QList<std::pair<QString, QString>>> parseEndpoints(const QString& text, QString* problem) {
    QList<std::pair<QString, QString>> endpoints;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString id = line.left(equals).trimmed();
        const QString address = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        const QUrl url(address, QUrl::StrictMode);
        if (equals <= 0 || id.isEmpty() || !url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            *problem = QCoreApplication::translate("pagora::ServiceSettingsDialog", "服务地址第 %1 行无效：应为“服务=http(s)://地址”")
                           .arg(i + 1);
            return std::nullopt;
        }
        endpoints.append({id, address});
    }
    // Empty text gives an empty list, not nullopt: save() reads the first as "remove the
    // preference" and the second as an error.
    return endpoints;
}

// The arguments are taken by value because they must live in the coroutine's frame across the
// waits, long after the caller has returned.
QCoro::Task<> openWhenRead(QPointer<QWidget> parent, std::function<void()> saved, ServiceSettingsDialog::Tab tab) {
    Preferences* preferences = nullptr;
    try {
        // The exception only leaves the pointer null. The fallback has to wait for its store, and
        // co_await is not allowed inside a catch block.
        preferences = &translation::prefs();  // the translation panel's store, once it has started
    } catch (const translation::NotInitialized&) {
    }
    if (!preferences) preferences = co_await Preferences::instance();
    co_await preferences->ready();
    SecretStore& secrets = SecretStore::instance();
    // The secrets have to be loaded before the dialog is constructed, since addField() reads them
    // only once, while it builds the form.
    co_await secrets.load(*preferences);
    // The parent may have been closed during the waits above; then no dialog is opened.
    if (!parent) co_return;
    auto* dialog = new ServiceSettingsDialog(*preferences, secrets, tab, parent->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // open() returns at once, so connecting after it still comes before the user can accept. The
    // callback is copied into the connection, and cancelling does not run it.
    QObject::connect(dialog, &QDialog::accepted, dialog, [saved] {
        if (saved) saved();
    });
}

}  // namespace

ServiceSettingsDialog::ServiceSettingsDialog(Preferences& preferences, SecretStore& secrets, Tab tab, QWidget* parent)
    : QDialog(parent), _preferences(preferences), _secrets(secrets), _tabs(new QTabWidget(this)),
      _useProxy(new QCheckBox(this)), _embeddings(new QCheckBox(this)), _autoCopy(new QCheckBox(this)), _autoCopyService(new QComboBox(this)),
      _endpoints(new QPlainTextEdit(this)), _error(new QLabel(this)) {
    setObjectName(QStringLiteral("serviceSettingsDialog"));
    // Scrolling the form must not turn the service picker as the pointer passes over it.
    _autoCopyService->setFocusPolicy(Qt::StrongFocus);
    // StrongFocus takes focus by click and Tab but not by wheel, so hasFocus() in eventFilter()
    // tells a picker chosen on purpose from one the pointer merely crosses.
    _autoCopyService->installEventFilter(this);
    setModal(true);
    resize(480, 560);

    // The chat service.
    auto* chat = new QWidget(_tabs);
    auto* chatForm = new QFormLayout(chat);
    addField(chatForm, QT_TR_NOOP("服务地址"), QStringLiteral("chatBaseAddress"), false, QStringLiteral("https://openrouter.ai/api/v1"));
    addField(chatForm, QT_TR_NOOP("API 密钥"), QStringLiteral("chatApiKey"), true);
    addField(chatForm, QT_TR_NOOP("模型"), QStringLiteral("chatModel"), false, chat::ChatSettings().model);
    // What one question about a book may send: passages, conversation and question.
    _contextTokens = new QSpinBox(chat);
    _contextTokens->setObjectName(QStringLiteral("chatContextTokens"));
    _contextTokens->setRange(1000, 200000);
    _contextTokens->setSingleStep(1000);
    // The stored number is clamped as 64 bits before it is narrowed to int: 5000000000 becomes
    // 200000 instead of wrapping round to something unrelated.
    _contextTokens->setValue(static_cast<int>(std::clamp<qint64>(
        preferences.getInt(QStringLiteral("chatContextTokens")).value_or(chat::ChatSettings().contextTokens), 1000, 200000)));
    auto* budgetLabel = new QLabel(chat);
    _fieldLabels.append({budgetLabel, QT_TR_NOOP("上下文预算（tokens）")});
    chatForm->addRow(budgetLabel, _contextTokens);
    // Ranking by meaning as well as by words, when the service has embeddings.
    _embeddings->setObjectName(QStringLiteral("chatEmbeddings"));
    _embeddings->setChecked(preferences.getBool(QStringLiteral("chatEmbeddings")).value_or(false));
    chatForm->addRow(_embeddings);
    addField(chatForm, QT_TR_NOOP("嵌入模型"), QStringLiteral("chatEmbeddingModel"), false, chat::ChatSettings().embeddingModel);
    _tabs->addTab(chat, QString());

    // The translation services.
    auto* scroll = new QScrollArea(_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* translation = new QWidget();
    auto* column = new QVBoxLayout(translation);

    // Without a stored list only this default is ticked. save() uses the same default when it
    // works out the previous order, so the two must stay equal.
    const QStringList enabled = preferences.getStringList(QStringLiteral("enabledTranslationServices"))
                                    .value_or(QStringList{QStringLiteral("bing")});
    auto* servicesBox = new QGroupBox(translation);
    auto* servicesGrid = new QGridLayout(servicesBox);
    const translation::ServiceList registry = translation::translationServiceMap();
    // Entry 0 carries empty data and means the first result card. The services follow in registry
    // order, so service i sits at entry i + 1, which the relabelling below relies on.
    _autoCopyService->addItem(QString(), QString());
    int cell = 0;
    for (const auto& [id, name] : registry) {
        auto* box = new QCheckBox(servicesBox);
        box->setObjectName(QStringLiteral("service_") + id);
        box->setChecked(enabled.contains(id));
        if (!translation::clientFor(id)) box->setEnabled(box->isChecked());  // no client: it can only be switched off
        // Two boxes to a row: the fifth service has cell 4 and lands in row 2, column 0.
        servicesGrid->addWidget(box, cell / 2, cell % 2);
        ++cell;
        _services.insert(id, box);
        // The hash of boxes has no order of its own. This list keeps the registry's order for
        // saving and for matching picker entries to services.
        _serviceOrder << id;
        _autoCopyService->addItem(QString(), id);
    }
    column->addWidget(servicesBox);

    auto* languagesBox = new QGroupBox(translation);
    auto* languagesGrid = new QGridLayout(languagesBox);
    const QStringList chosen = preferences.getStringList(QStringLiteral("enabledLanguages"))
                                   .value_or(translation::defaultEnabledLanguages());
    _languageOrder = translation::defaultEnabledLanguages();
    // Chosen languages outside the default list are appended, so they get a ticked box too.
    // Without one, the next save would drop them, because it collects languages from the boxes.
    for (const QString& name : chosen)
        if (!_languageOrder.contains(name)) _languageOrder << name;
    cell = 0;
    for (const QString& name : std::as_const(_languageOrder)) {
        auto* box = new QCheckBox(languagesBox);
        box->setChecked(chosen.contains(name));
        languagesGrid->addWidget(box, cell / 3, cell % 3);
        ++cell;
        _languages.insert(name, box);
    }
    column->addWidget(languagesBox);

    auto* copyBox = new QGroupBox(translation);
    auto* copyForm = new QFormLayout(copyBox);
    _autoCopy->setChecked(preferences.getBool(QStringLiteral("autoCopyTranslationsResult")).value_or(false));
    copyForm->addRow(_autoCopy);
    const QString copied = preferences.getString(QStringLiteral("autoCopyTranslationsService")).value_or(QString());
    // findData() gives -1 for a service that is not in the registry, and the maximum turns that
    // into entry 0, the first result card.
    _autoCopyService->setCurrentIndex(std::max(0, _autoCopyService->findData(copied)));
    auto* copiedLabel = new QLabel(copyBox);
    copyForm->addRow(copiedLabel, _autoCopyService);
    column->addWidget(copyBox);

    auto* keysBox = new QGroupBox(translation);
    auto* keys = new QFormLayout(keysBox);
    addField(keys, QT_TR_NOOP("百度 AppID"), QStringLiteral("baiduAppID"), false);
    addField(keys, QT_TR_NOOP("百度 密钥"), QStringLiteral("baiduAppKey"), true);
    addField(keys, QT_TR_NOOP("彩云 Token"), QStringLiteral("caiyunToken"), true);
    addField(keys, QT_TR_NOOP("小牛 API Key"), QStringLiteral("niutransApiKey"), true);
    addField(keys, QT_TR_NOOP("火山 AccessKeyID"), QStringLiteral("volcengineAccessKeyID"), false);
    addField(keys, QT_TR_NOOP("火山 SecretAccessKey"), QStringLiteral("volcengineSecretAccessKey"), true);
    addField(keys, QT_TR_NOOP("有道 应用 ID"), QStringLiteral("youdaoAppID"), false);
    addField(keys, QT_TR_NOOP("有道 应用密钥"), QStringLiteral("youdaoAppKey"), true);
    column->addWidget(keysBox);

    auto* networkBox = new QGroupBox(translation);
    auto* network = new QFormLayout(networkBox);
    _useProxy->setChecked(preferences.getBool(QStringLiteral("useProxy")).value_or(false));
    network->addRow(_useProxy);
    addField(network, QT_TR_NOOP("代理地址"), QStringLiteral("proxyAddress"), false, QStringLiteral("127.0.0.1:7890"));
    _endpoints->setObjectName(QStringLiteral("translationServiceEndpoints"));
    _endpoints->setFixedHeight(80);
    QStringList endpointLines;
    for (const auto& [id, address] :
         preferences.getStringMap(QStringLiteral("translationServiceEndpoints")).value_or(QList<std::pair<QString, QString>>()))
        endpointLines << id + QLatin1Char('=') + address;
    // The lines have the form that parseEndpoints() reads, so untouched text passes through a save
    // with the same entries.
    _endpoints->setPlainText(endpointLines.join(QLatin1Char('\n')));
    auto* endpointsLabel = new QLabel(networkBox);
    network->addRow(endpointsLabel, _endpoints);
    column->addWidget(networkBox);
    column->addStretch(1);
    scroll->setWidget(translation);
    _tabs->addTab(scroll, QString());
    // The enumerators of Tab are used as page indexes here, in the tab texts and in eventFilter(),
    // so chat has to be added before translation.
    _tabs->setCurrentIndex(tab);

    _error->setObjectName(QStringLiteral("settingsError"));
    _error->setWordWrap(true);
    _error->hide();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    QPushButton* cancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The inner lambda gets the dialog as a parameter, not as a capture: parameters are copied
    // into the coroutine's frame, while captures die with the temporary lambda at its first wait.
    // The pointer is tested again afterwards because the dialog can be destroyed while secrets are
    // being stored.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        [](QPointer<ServiceSettingsDialog> self) -> QCoro::Task<> {
            const bool ok = co_await self->save();
            if (ok && self) self->accept();
        }(this);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_tabs, 1);
    layout->addWidget(_error);
    layout->addWidget(buttons);

    // This comes last because it touches nearly every widget made above. The local pointers are
    // captured by value, since the callback outlives the constructor; the widgets behind them
    // belong to the dialog.
    followLook(this, [=, this] {
        setWindowTitle(tr("服务设置"));
        _tabs->setTabText(chatTab, tr("AI 对话"));
        _tabs->setTabText(translationTab, tr("翻译"));
        // The list holds the source texts marked with QT_TR_NOOP, so each run translates from the
        // original and not from the label's present text.
        for (const auto& [label, text] : std::as_const(_fieldLabels)) label->setText(tr(text));
        // Only the masked fields get this hint. The others keep the example value that addField()
        // gave them.
        for (QLineEdit* field : std::as_const(_fields))
            if (field->echoMode() == QLineEdit::Password) field->setPlaceholderText(tr("未设置"));
        servicesBox->setTitle(tr("启用的翻译服务"));
        _autoCopyService->setItemText(0, tr("第一个结果卡片"));
        for (qsizetype i = 0; i < _serviceOrder.size(); ++i) {
            const QString& id = _serviceOrder[i];
            QCheckBox* box = _services.value(id);
            box->setText(translation::serviceDisplayName(id));
            if (!translation::clientFor(id)) box->setToolTip(tr("暂不支持此服务"));
            _autoCopyService->setItemText(static_cast<int>(i) + 1, translation::serviceDisplayName(id));
        }
        languagesBox->setTitle(tr("可选语言"));
        for (auto it = _languages.cbegin(); it != _languages.cend(); ++it)
            it.value()->setText(translation::languageDisplayName(it.key()));
        copyBox->setTitle(tr("自动复制"));
        _autoCopy->setText(tr("翻译完成后自动复制结果"));
        copiedLabel->setText(tr("复制的服务"));
        keysBox->setTitle(tr("服务凭据"));
        networkBox->setTitle(tr("网络"));
        _useProxy->setText(tr("使用代理"));
        _embeddings->setText(tr("用嵌入向量改进检索（全书文字会发给服务一次）"));
        _embeddings->setToolTip(tr("对话服务需提供 /embeddings 接口"));
        _endpoints->setPlaceholderText(tr("每行一个，例如：\nbing=https://example.org"));
        endpointsLabel->setText(tr("服务地址"));
        saveButton->setText(tr("保存"));
        cancelButton->setText(tr("取消"));
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(themeColor("error").name()));
        // A refusal still on record is worded again by calling its function, which is why a
        // function is stored and not a string.
        if (_problem) _error->setText(_problem());
    });
}

// Returning true keeps the wheel event from the picker, and the translation page's scroll bar
// receives it instead. Once the picker has focus, the wheel changes its entry as usual.
bool ServiceSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _autoCopyService && event->type() == QEvent::Wheel && !_autoCopyService->hasFocus()) {
        // The form scrolls instead.
        if (auto* area = qobject_cast<QScrollArea*>(_tabs->widget(translationTab)))
            QCoreApplication::sendEvent(area->verticalScrollBar(), event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The key serves three purposes: the widget's object name, the name in the store and the index in
// _fields. save() walks _fields, so a field added here is written back without further code,
// provided that a secret key is also one the secret store knows.
QLineEdit* ServiceSettingsDialog::addField(QFormLayout* form, const char* label, const QString& key, bool secret,
                                           const QString& placeholder) {
    auto* field = new QLineEdit(this);
    field->setObjectName(key);
    if (secret) {
        field->setEchoMode(QLineEdit::Password);
        // A store that is not loaded yet cannot answer, so the preference of the same name is
        // shown instead.
        field->setText(_secrets.isLoaded() ? _secrets.value(key) : _preferences.getString(key).value_or(QString()));
    } else {
        field->setText(_preferences.getString(key).value_or(QString()));
        field->setPlaceholderText(placeholder);
    }
    auto* name = new QLabel(this);
    // Only the pointer to the label text is kept, so callers must pass string literals or
    // something else that outlives the dialog.
    _fieldLabels.append({name, label});
    form->addRow(name, field);
    _fields.insert(key, field);
    return field;
}

// Nothing is written until all checks are through. Each failing check replaces the reason before
// it, so the last one is shown: with a bad endpoint line and no language ticked, the user reads
// about the language first.
QCoro::Task<bool> ServiceSettingsDialog::save() {
    const QPointer<ServiceSettingsDialog> self(this);
    // Each reason is said again in the language chosen later, should it change while it shows.
    std::function<QString()> problem;
    QString endpointProblem;
    const auto endpoints = parseEndpoints(_endpoints->toPlainText(), &endpointProblem);
    // The text is captured as it was at the time of saving, and parsing it again produces the
    // message in the current language. Later edits in the field do not alter the reason on show.
    if (!endpoints) problem = [text = _endpoints->toPlainText()] {
        QString reason;
        parseEndpoints(text, &reason);
        return reason;
    };
    const QString chatAddress = _fields.value(QStringLiteral("chatBaseAddress"))->text().trimmed();
    // An empty chat address is accepted; it removes the preference further down.
    if (!chatAddress.isEmpty()) {
        const QUrl url(chatAddress, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            problem = [] { return tr("AI 对话的服务地址应以 http:// 或 https:// 开头"); };
    }
    QStringList services;
    for (const QString& id : std::as_const(_serviceOrder))
        if (_services.value(id)->isChecked()) services << id;
    // The cards keep their order; newly enabled services come last.
    QStringList ordered;
    // The old order is walked first, then the ticked services in registry order. With "youdao,
    // bing" before and "baidu, bing, youdao" ticked, the result is "youdao, bing, baidu".
    const QStringList before = _preferences.getStringList(QStringLiteral("enabledTranslationServices"))
                                   .value_or(QStringList{QStringLiteral("bing")});
    for (const QString& id : before)
        if (services.contains(id)) ordered << id;
    for (const QString& id : std::as_const(services))
        if (!ordered.contains(id)) ordered << id;
    if (ordered.isEmpty()) problem = [] { return tr("至少启用一个翻译服务"); };
    QStringList languages;
    for (const QString& name : std::as_const(_languageOrder))
        if (_languages.value(name)->isChecked()) languages << name;
    if (languages.isEmpty()) problem = [] { return tr("至少选择一种语言"); };
    _problem = problem;
    if (_problem) {
        _error->setText(_problem());
        _error->show();
        co_return false;
    }
    // From here on the input is valid, and endpoints holds a value that may be dereferenced.
    _error->hide();

    // Plain values: an empty field removes its preference.
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        const QString key = it.key();
        const QString value = it.value()->text().trimmed();
        // Secret fields share _fields with the plain ones and must be passed over here, or their
        // text would end up in the preferences.
        if (SecretStore::isSecret(key)) continue;
        if (value.isEmpty()) {
            if (_preferences.containsKey(key)) _preferences.remove(key);
        } else if (_preferences.getString(key) != value) {
            _preferences.setString(key, value);
        }
    }
    _preferences.setBool(QStringLiteral("useProxy"), _useProxy->isChecked());
    _preferences.setBool(QStringLiteral("chatEmbeddings"), _embeddings->isChecked());
    // An untouched default is not stored. A stored number outside the range is corrected: 500
    // shows as 1000 in the spin box, differs from the preference and is written as 1000.
    if (_contextTokens->value() != _preferences.getInt(QStringLiteral("chatContextTokens")).value_or(chat::ChatSettings().contextTokens))
        _preferences.setInt(QStringLiteral("chatContextTokens"), _contextTokens->value());
    _preferences.setBool(QStringLiteral("autoCopyTranslationsResult"), _autoCopy->isChecked());
    const QString copied = _autoCopyService->currentData().toString();
    // Empty data is entry 0, the first result card, which is stored as the absence of the
    // preference.
    if (copied.isEmpty()) _preferences.remove(QStringLiteral("autoCopyTranslationsService"));
    else _preferences.setString(QStringLiteral("autoCopyTranslationsService"), copied);
    _preferences.setStringList(QStringLiteral("enabledLanguages"), languages);
    if (endpoints->isEmpty()) _preferences.remove(QStringLiteral("translationServiceEndpoints"));
    else _preferences.setStringMap(QStringLiteral("translationServiceEndpoints"), *endpoints);
    translation::TranslatorController::_instance().setEnabledServices(ordered);
    _preferences.setStringList(QStringLiteral("enabledTranslationServices"), ordered);

    // Secrets, only when changed.
    QList<std::pair<QString, QString>> changed;
    // The changes are collected before the first wait, while the fields are sure to exist. Secret
    // keys without a field in this form are skipped, and an emptied field counts as a change.
    for (const QString& key : SecretStore::secretKeys()) {
        const QLineEdit* field = _fields.value(key);
        if (field && field->text().trimmed() != _secrets.value(key)) changed.append({key, field->text()});
    }
    // The loop below may resume after the dialog has been destroyed, so it works on local
    // references and copies and touches no member. Both stores have to outlive it.
    Preferences& store = _preferences;
    SecretStore& secrets = _secrets;
    bool kept = true;
    for (const auto& [key, value] : changed) {
        // The result is taken before it is combined with kept, so one failure does not stop the
        // remaining secrets from being stored.
        const bool ok = co_await secrets.store(store, key, value);
        kept = kept && ok;
    }
    // With the dialog gone there is no label to write to; the members must not be touched past
    // this point unless self is set.
    if (!self) co_return kept;
    // The plain preferences are already written by now. Only the closing is held back, so the user
    // can try the secrets again.
    if (!kept) {
        _problem = [] { return tr("部分凭据未能保存"); };
        _error->setText(_problem());
        _error->show();
        co_return false;
    }
    co_return true;
}

// The task is started and not awaited, so this returns before the dialog exists. QCoro tasks run
// at once and carry on when their handle is dropped.
void ServiceSettingsDialog::openFor(QWidget* parent, std::function<void()> saved, Tab tab) {
    openWhenRead(parent, std::move(saved), tab);
}

}  // namespace pagora

#include "moc_service_settings_dialog.cpp"
