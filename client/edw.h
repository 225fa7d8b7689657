#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmEdWork;
}
class TDM;

// The card of the employees list's current row, new or existing. Hidden
// when it closes, until the program ends.
class TfrmEdWork : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmEdWork(TDM &dm, QWidget *parent);
    ~TfrmEdWork() override;

    void btnOkClick();
    void btnNoClick();
    Ui::TfrmEdWork *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmEdWork> ui;
    TDM &DM;
};
