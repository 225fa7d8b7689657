#pragma once

#include "datacon.h"
#include "main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <memory>

class QDateTimeEdit;
class TfrmLogin;

namespace testsupport {

// What a test does inside the modal sign-in dialog, once it shows.
using LoginScript = std::function<void(TfrmLogin *)>;

// Runs the script when the sign-in dialog is up. Scripts still waiting are
// dropped by the next ClientFixture, so none leaks into another test.
void whenLoginShows(LoginScript script);
void chooseAndPress(TfrmLogin *login, const QString &name, const QString &password);
LoginScript signInAs(const QString &name, const QString &password);

// Types text as key presses, Cyrillic and other non-Latin text included
// (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text);

// The dialogs of a kind that are open now, and the one when exactly one is.
template <class Dialog>
QList<Dialog *> openDialogs()
{
    QList<Dialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
            out << d;
    return out;
}

template <class Dialog>
Dialog *theOpenDialog()
{
    const auto all = openDialogs<Dialog>();
    return all.size() == 1 ? all.first() : nullptr;
}

// Types at the end of what the control shows, as after a click behind the text.
void typeInto(QWidget *w, const QString &text);
// Types a date over the whole text of a date picker (Ctrl+A, then the keys).
void typeDate(QDateTimeEdit *picker, const QString &keys);
// A click on a tool button, as a user makes it.
void press(QToolButton *button);

inline const QString kAdmin = QStringLiteral("Администратор");
// Types text as key presses, Cyrillic and other non-Latin text included
// (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text);

inline const QString kAdminPassword = QStringLiteral("735");

// A fresh database, a shown main window with its data module, and a program
// folder of its own (no connect.ini until writeSettings()).
struct ClientFixture {
    explicit ClientFixture(const QDate &today = QDate(2024, 2, 15));
    ~ClientFixture();

    void writeSettings(const QString &password = QStringLiteral("t7w58qe3061"), const QString &port = {});
    // "Подключится" with the script run in the sign-in dialog.
    void connect(LoginScript script);
    // Writes settings and signs in; the employee is added first unless it is the administrator.
    void signIn(const QString &name, const QString &role);

    QTemporaryDir folder;
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TDM> dm;
};

} // namespace testsupport
