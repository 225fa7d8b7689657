#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmZayavka;
}
class TDM;

// The request card: a new or an existing request of the register's current
// row. It destroys itself when it closes.
class TfrmZayavka : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmZayavka(TDM &dm, QWidget *parent);
    ~TfrmZayavka() override;

    void SpeedButton1Click();
    void SpeedButton2Click();
    Ui::TfrmZayavka *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmZayavka> ui;
    TDM &DM;
};
