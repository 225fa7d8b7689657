#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmKlients;
}
class TDM;

// The list of clients. Hidden when it closes, until the program ends.
class TfrmKlients : public QDialog {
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
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmKlients> ui;
    TDM &DM;
};
