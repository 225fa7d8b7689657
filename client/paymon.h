#pragma once

#include "fixeddialog.h"
#include <memory>

namespace Ui {
class TfrmPay;
}
class QAbstractButton;

// Invites a small WebMoney donation: the chosen purse and the amount become
// a WebMoney Keeper link handed to the desktop. Pays and records nothing itself.
class TfrmPay : public ui::FixedDialog {
    Q_OBJECT
public:
    explicit TfrmPay(QWidget *parent);
    ~TfrmPay() override;

    static inline const QString wmrPurse = QStringLiteral("R000000000000");
    static inline const QString wmzPurse = QStringLiteral("Z000000000000");

    // The purse chosen last in any donation dialog of the run: 0 none, 1 WMR, 2 WMZ.
    static inline int purseKind = 0;

    // Both radio buttons: the third letter of the clicked one's name is the purse kind.
    void RB1Click(QAbstractButton *sender);
    void SpeedButton1Click();

    Ui::TfrmPay *form() { return ui.get(); }

private:
    std::unique_ptr<Ui::TfrmPay> ui;
};
