#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmAbout;
}
namespace data {
class Connection;
}

// The product, its contacts and, once connected, the client library's and
// the server's versions. Hidden when it closes.
class TfrmAbout : public ui::FixedDialog {
    Q_OBJECT
public:
    TfrmAbout(data::Connection &UniMySql, QWidget *parent);
    ~TfrmAbout() override;

    void Label4Click();
    void Label8Click();
    void SpeedButton1Click();

    Ui::TfrmAbout *form() { return ui.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmAbout> ui;
    data::Connection &UniMySql;
};
