#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmZayavka;
}
class TDM;

// The request card: a new or an existing request of the register's current
// row. It destroys itself when it closes.
class TfrmZayavka : public QDialog {
    Q_OBJECT
public:
    TfrmZayavka(TDM &dm, QWidget *parent);
    ~TfrmZayavka() override;

    void SpeedButton1Click();
    void SpeedButton2Click();
    Ui::TfrmZayavka *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmZayavka> ui;
    TDM &DM;
};
