#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmAddWork;
}
class TDM;

// The short new-request form of the role "Пользователь": client and task.
// Hidden when it closes, until the program ends.
class TfrmAddWork : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmAddWork(TDM &dm, QWidget *parent);
    ~TfrmAddWork() override;

    void btnokClick();
    void btnnoClick();
    Ui::TfrmAddWork *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();

    std::unique_ptr<Ui::TfrmAddWork> ui;
    TDM &DM;
};
