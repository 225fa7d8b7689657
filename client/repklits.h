#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmRepKlient;
}
class TfrmMain;

// "Отчет по клиенту": the requests of the clients table's current client in
// the chosen days.
class TfrmRepKlient : public ui::FixedDialog {
    Q_OBJECT
public:
    explicit TfrmRepKlient(TfrmMain &frmMain);
    ~TfrmRepKlient() override;

    void FormShow();
    void SpeedButton1Click();
    Ui::TfrmRepKlient *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmRepKlient> ui;
    TfrmMain &frmMain_;
};
