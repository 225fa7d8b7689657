#include "repdats.h"
#include "ui_repdats.h"

#include "datacon.h"
#include "handler.h"
#include "main.h"
#include "reportrun.h"

#include <QShowEvent>

TfrmRepDat::TfrmRepDat(TfrmMain &frmMain)
    : ui::FixedDialog(&frmMain), ui(std::make_unique<Ui::TfrmRepDat>()), frmMain_(frmMain)
{
    ui->setupUi(this);
    setFixedSize(size());
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmRepDat::SpeedButton1Click);
}

TfrmRepDat::~TfrmRepDat() = default;

void TfrmRepDat::showEvent(QShowEvent *event)
{
    ui::FixedDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmRepDat::FormShow()
{
    ui->DateTime1->setDate(QDate::currentDate());
    ui->DateTime2->setDate(QDate::currentDate());
}

void TfrmRepDat::SpeedButton1Click()
{
    TDM &dm = *frmMain_.dataModule();
    dm.DiapQuery.close();
    const QDateTime start(ui->DateTime1->date(), QTime(0, 0, 0));
    dm.DiapQuery.setParam(QStringLiteral("d1"), start);
    const QDateTime end(ui->DateTime2->date(), QTime(23, 59, 59));
    dm.DiapQuery.setParam(QStringLiteral("d2"), end);
    dm.DiapQuery.open();
    loadReportTemplate(dm, frmMain_, QStringLiteral("period.fr3"));
    dm.Report.setText(QStringLiteral("Memo1"), periodTitle(start.date(), end.date()));
    showReport(dm, this);
    close();
}
