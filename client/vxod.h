#pragma once

#include "dataset.h"

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmLogin;
}
class QComboBox;
class TDM;

// The sign-in dialog: an employee's name from the list and the password,
// checked against the digest the server keeps.
class TfrmLogin : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmLogin(TDM &dm, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    void fillbox(QComboBox *box);
    void SpeedButton1Click();
    void SpeedButton2Click();

    Ui::TfrmLogin *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmLogin> ui;
    data::Query UserQuery;
    data::Query LogQuery;
};
