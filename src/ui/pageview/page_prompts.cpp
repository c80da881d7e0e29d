#include "ui/pageview/page_prompts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace pagora {

void askDocumentPassword(QWidget* view, const QString& path, bool wrong, std::function<void(const QByteArray&)> given,
                         std::function<void()> refused) {
    auto* dialog = new QInputDialog(view);
    dialog->setObjectName(QStringLiteral("passwordPrompt"));
    dialog->setWindowTitle(QCoreApplication::translate("pagora::PagePrompts", "需要密码"));
    // Several books may be opening at once: the question says which one it is about.
    const QString name = QFileInfo(path).fileName();
    dialog->setLabelText(wrong ? QCoreApplication::translate("pagora::PagePrompts", "密码错误，请重新输入“%1”的密码：").arg(name)
                               : QCoreApplication::translate("pagora::PagePrompts", "“%1”受密码保护，请输入密码：").arg(name));
    dialog->setTextEchoMode(QLineEdit::Password);
    // Wide enough for a long file name and a long password (the dialog's layout sizes it to its
    // contents, so the width goes on the field).
    if (auto* field = dialog->findChild<QLineEdit*>()) field->setMinimumWidth(400);
    if (auto* label = dialog->findChild<QLabel*>()) label->setWordWrap(true);
    dialog->setOkButtonText(QCoreApplication::translate("pagora::PagePrompts", "打开"));
    dialog->setCancelButtonText(QCoreApplication::translate("pagora::PagePrompts", "取消"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QInputDialog::textValueSelected, view,
                     [given = std::move(given)](const QString& text) { given(text.toUtf8()); });
    QObject::connect(dialog, &QInputDialog::rejected, view, std::move(refused));
    dialog->open();
}

void confirmWebLink(QWidget* view, const QString& url, std::function<void()> agreed) {
    auto* box = new QMessageBox(view);
    box->setObjectName(QStringLiteral("urlConfirmation"));
    box->setWindowTitle(QCoreApplication::translate("pagora::PagePrompts", "打开网页链接？"));
    box->setTextFormat(Qt::RichText);
    box->setText(QCoreApplication::translate("pagora::PagePrompts", "是否在浏览器中打开以下网址？") + QStringLiteral("<br><span style=\"color:#007AFF\">%1</span>").arg(url.toHtmlEscaped()));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Enter or a stray key press does not leave for the web.
    box->setDefaultButton(box->addButton(QCoreApplication::translate("pagora::PagePrompts", "取消"), QMessageBox::RejectRole));
    QPushButton* go = box->addButton(QCoreApplication::translate("pagora::PagePrompts", "跳转"), QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QMessageBox::buttonClicked, view, [go, agreed = std::move(agreed)](QAbstractButton* clicked) {
        if (clicked == go) agreed();
    });
    box->open();
}

}  // namespace pagora
