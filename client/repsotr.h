#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmRepSotru;
}
class TfrmMain;

// "Отчет по сотруднику": the requests the chosen employee executed in the
// chosen days, by execution date.
class TfrmRepSotru : public ui::FixedDialog {
    Q_OBJECT
public:
    explicit TfrmRepSotru(TfrmMain &frmMain);
    ~TfrmRepSotru() override;

    void FormShow();
    void SpeedButton1Click();
    Ui::TfrmRepSotru *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmRepSotru> ui;
    TfrmMain &frmMain_;
};
