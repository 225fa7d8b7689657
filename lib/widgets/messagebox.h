#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

namespace ui {

// Every message box of both programs goes through here, so tests can answer
// them without a person.
struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Captions for buttons that say what they do; the answer is still the standard button.
    QMap<QMessageBox::StandardButton, QString> buttonTexts = {};
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

QMessageBox::StandardButton showMessage(const MessageRequest &request);
// The real box showMessage runs (also rendered by the snapshots tool).
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request);

// Replaces the real boxes (tests); an empty handler restores them.
// Returns the handler that was installed before.
MessageHandler setMessageHandler(MessageHandler handler);

// The caption every plain box carries. Not the platform's display name,
// which some platforms append to every window caption.
QString applicationTitle();
// Sets it for the run; without it, boxes carry the application's name.
void setApplicationTitle(const QString &title);

// A plain message with an OK button.
void inform(const QString &text);
// The default error box: the error's message, an OK button.
void showErrorBox(const QString &text);
// A confirmation with Yes and No, Yes being the default. True for Yes.
bool confirm(const QString &text);

} // namespace ui
