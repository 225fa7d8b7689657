#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmInfo;
}
class TDM;

// The organization's one row of details: typing starts the change (or the
// row itself on a new database), "ОК" saves it. Hidden when it closes.
class TfrmInfo : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmInfo(TDM &dm, QWidget *parent);
    ~TfrmInfo() override;

    void btn1Click();
    Ui::TfrmInfo *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmInfo> ui;
    TDM &DM;
};
