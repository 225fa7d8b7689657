#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmUsers;
}
class TDM;

// The list of employees. Hidden when it closes, until the program ends.
class TfrmUsers : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmUsers(TDM &dm, QWidget *parent);
    ~TfrmUsers() override;

    void btn1Click();
    void ToolButton1Click();
    void btn2Click();
    Ui::TfrmUsers *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmUsers> ui;
    TDM &DM;
};
