#include "repsotr.h"
#include "ui_repsotr.h"

#include "datacon.h"
#include "handler.h"
#include "main.h"
#include "reportrun.h"

#include <QShowEvent>

TfrmRepSotru::TfrmRepSotru(TfrmMain &frmMain)
    : ui::FixedDialog(&frmMain), ui(std::make_unique<Ui::TfrmRepSotru>()), frmMain_(frmMain)
{
    ui->setupUi(this);
    setFixedSize(size());
    chooseRowsOf(ui->sotrBox, frmMain_.dataModule()->SotrudSource, QStringLiteral("id_sot"), QStringLiteral("name_sot"));
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmRepSotru::SpeedButton1Click);
}

TfrmRepSotru::~TfrmRepSotru() = default;

void TfrmRepSotru::showEvent(QShowEvent *event)
{
    ui::FixedDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmRepSotru::FormShow()
{
    ui->DateT1->setDate(QDate::currentDate());
    ui->DateT2->setDate(QDate::currentDate());
    ui->sotrBox->setCurrentIndex(0);
}

void TfrmRepSotru::SpeedButton1Click()
{
    TDM &dm = *frmMain_.dataModule();
    dm.SotruQuery.close();
    // No choice is the empty name, not NULL: it selects the requests without an executor.
    const QString shown = ui->sotrBox->selectedText();
    const QString worker = shown.isNull() ? QStringLiteral("") : shown;
    dm.SotruQuery.setParam(QStringLiteral("wor"), worker);
    dm.SotruQuery.setParam(QStringLiteral("d1"), ui->DateT1->date());
    dm.SotruQuery.setParam(QStringLiteral("d2"), ui->DateT2->date());
    dm.SotruQuery.open();
    loadReportTemplate(dm, frmMain_, QStringLiteral("worker.fr3"));
    dm.Report.setText(QStringLiteral("Memo1"), periodTitle(ui->DateT1->date(), ui->DateT2->date()));
    dm.Report.setText(QStringLiteral("Memo2"), QStringLiteral("Сотрудник: ") + worker);
    showReport(dm, this);
    close();
}
