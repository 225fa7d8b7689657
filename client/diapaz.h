#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmUslov;
}
class TfrmMain;

// The register's date range: a first and a last day, whole days.
class TfrmUslov : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUslov(TfrmMain &frmMain);
    ~TfrmUslov() override;

    void SpeedButton1Click();
    Ui::TfrmUslov *form() { return ui.get(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmUslov> ui;
    TfrmMain &frmMain_;
};
