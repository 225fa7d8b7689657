#include "messagebox.h"

#include <QAbstractButton>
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

namespace {
QString &title()
{
    static QString t;
    return t;
}
} // namespace

void setApplicationTitle(const QString &t)
{
    title() = t;
}

QString applicationTitle()
{
    return title().isEmpty() ? QApplication::applicationName() : title();
}

QMessageBox::StandardButton showMessage(const MessageRequest &request)
{
    if (handler())
        return handler()(request);
    return static_cast<QMessageBox::StandardButton>(makeMessageBox(request)->exec());
}

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request)
{
    auto box = std::make_unique<QMessageBox>(request.icon, request.title, request.text, request.buttons,
                                             QApplication::activeWindow());
    if (request.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(request.defaultButton);
    for (auto it = request.buttonTexts.begin(); it != request.buttonTexts.end(); ++it)
        if (QAbstractButton *b = box->button(it.key()))
            b->setText(it.value());
    return box;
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
