#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmKlients;
}
class TDM;

// The list of clients. Hidden when it closes, until the program ends.
class TfrmKlients : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmKlients(TDM &dm, QWidget *parent);
    ~TfrmKlients() override;

    void btnAddClick();
    void btnEdClick();
    void btnDeClick();
    Ui::TfrmKlients *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmKlients> ui;
    TDM &DM;
};
