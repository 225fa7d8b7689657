#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmRepDat;
}
class TfrmMain;

// "Отчет за период": the requests whose request date lies in the chosen days.
class TfrmRepDat : public ui::FixedDialog {
    Q_OBJECT
public:
    explicit TfrmRepDat(TfrmMain &frmMain);
    ~TfrmRepDat() override;

    void FormShow();
    void SpeedButton1Click();
    Ui::TfrmRepDat *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmRepDat> ui;
    TfrmMain &frmMain_;
};
