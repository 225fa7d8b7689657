#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmEdklient;
}
class TDM;

// The card of the clients list's current row, new or existing. Hidden when
// it closes, until the program ends.
class TfrmEdklient : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmEdklient(TDM &dm, QWidget *parent);
    ~TfrmEdklient() override;

    void btn1Click();
    void btn2Click();
    Ui::TfrmEdklient *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmEdklient> ui;
    TDM &DM;
};
