#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmUslov;
}
class TfrmMain;

// The register's date range: a first and a last day, whole days.
class TfrmUslov : public ui::FixedDialog {
    Q_OBJECT
public:
    explicit TfrmUslov(TfrmMain &frmMain);
    ~TfrmUslov() override;

    void SpeedButton1Click();
    Ui::TfrmUslov *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmUslov> ui;
    TfrmMain &frmMain_;
};
