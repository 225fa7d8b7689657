/*
 * Date range dialog. Its button hands the main window a range from the first chosen day at
 * midnight to the last millisecond of the last chosen day, then closes.
 */
#include "diapaz.h"
#include "ui_diapaz.h"

#include "datacon.h"
#include "handler.h"
#include "main.h"


TfrmUslov::TfrmUslov(TfrmMain &frmMain)
    : ui::FixedDialog(&frmMain, Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TfrmUslov>()), frmMain_(frmMain)
{
    ui->setupUi(this);
    setFixedSize(size());
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmUslov::SpeedButton1Click);
}

TfrmUslov::~TfrmUslov() = default;

void TfrmUslov::SpeedButton1Click()
{
    // A cancelled read keeps the previous range and rows, and this dialog.
    frmMain_.openRange(QDateTime(ui->startDT->date(), QTime(0, 0)),
                       QDateTime(ui->EndDT->date(), QTime(23, 59, 59, 999)));
    // This is reached only when openRange returns without throwing.
    accept();
}
