/*
 * Declares the installer window, which owns its generated form, the connection and a script runner
 * bound to that connection, and counts the statements rejected in one run.
 */
#pragma once

#include "connection.h"
#include "scriptrunner.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmIB;
}

// The installer's one window: connection fields, the install button and the event log.
class TfrmIB : public QWidget {
    Q_OBJECT
public:
    explicit TfrmIB(QWidget *parent = nullptr);
    ~TfrmIB() override;

    void Button1Click();
    void MyConError(const data::Error &error, bool &raise);
    void MyScriptError(const data::Error &error, const QString &statement,
                       data::ScriptRunner::ErrorAction &action);

    data::Connection &connection() { return MyCon; }
    Ui::TfrmIB *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void log(const QString &line);

    std::unique_ptr<Ui::TfrmIB> ui;
    // Must stay above MyScript: members are built in declaration order, and the runner takes this
    // connection in its constructor.
    data::Connection MyCon;
    data::ScriptRunner MyScript;
    // Statements rejected during the latest Button1Click.
    int rejectedStatements = 0;
};
