/*
 * Runs the donation dialog: the constructor puts the two purse numbers on the radio buttons and
 * routes their clicks to RB1Click, which records the purse kind. SpeedButton1Click then joins that
 * kind and the typed amount into a wmk:payto link and hands it to the desktop. purseKind is static
 * and the constructor does not reset it, so a purse chosen in an earlier dialog of the run still
 * counts in a new one.
 */
#include "paymon.h"
#include "ui_paymon.h"

#include "desktop.h"
#include "handler.h"
#include "labelfit.h"

TfrmPay::TfrmPay(QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmPay>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
    ui->RB1->setText(wmrPurse);
    ui->RB2->setText(wmzPurse);
    ui::fitCaptionsToText(this);
    for (QRadioButton *rb : {ui->RB1, ui->RB2})
        connect(rb, &QRadioButton::clicked, this, [this, rb] { ui::runGuarded([this, rb] { RB1Click(rb); }); });
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmPay::SpeedButton1Click);
    ui->edtsum->setFocus();
}

TfrmPay::~TfrmPay() = default;

void TfrmPay::RB1Click(QAbstractButton *sender)
{
    // RB1 yields 1 and RB2 yields 2; a name whose third character is not a digit yields 0.
    purseKind = sender->objectName().mid(2, 1).toInt();
}

void TfrmPay::SpeedButton1Click()
{
    QString purse, kind;
    if (purseKind == 1) {
        purse = wmrPurse;
        kind = QStringLiteral("WMR");
    } else if (purseKind == 2) {
        purse = wmzPurse;
        kind = QStringLiteral("WMZ");
    } else {
        // With no purse chosen, nothing opens.
        return;
    }
    // The amount is typed text: encoded, it stays one value and cannot add
    // keys of its own (another purse, say).
    const QString amount = QString::fromLatin1(QUrl::toPercentEncoding(ui->edtsum->text()));
    ui::openUrl(QUrl(QStringLiteral("wmk:payto?Purse=") + purse + QStringLiteral("&Amount=") + amount
                     + QStringLiteral("&Desc=Пожертвовать ") + amount + QLatin1Char(' ') + kind
                     + QStringLiteral("&BringToFront=Y&ExecEvenKeeperIsOffline=Y")));
}
