#include "messagebox.h"

#include <QApplication>

namespace ui {

namespace {
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}
} // namespace

MessageHandler setMessageHandler(MessageHandler h)
{
    MessageHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

QString applicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

QMessageBox::StandardButton showMessage(const MessageRequest &request)
{
    if (handler())
        return handler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons,
                    QApplication::activeWindow());
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void inform(const QString &text)
{
    showMessage({QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok});
}

void showErrorBox(const QString &text)
{
    showMessage({QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok});
}

bool confirm(const QString &text)
{
    return showMessage({QMessageBox::Question, applicationTitle(), text,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes})
        == QMessageBox::Yes;
}

} // namespace ui
