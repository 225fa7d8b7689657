#include "repklits.h"
#include "ui_repklits.h"

#include "datacon.h"
#include "handler.h"
#include "main.h"
#include "reportrun.h"

#include <QShowEvent>

TfrmRepKlient::TfrmRepKlient(TfrmMain &frmMain)
    : ui::FixedDialog(&frmMain), ui(std::make_unique<Ui::TfrmRepKlient>()), frmMain_(frmMain)
{
    ui->setupUi(this);
    setFixedSize(size());
    // Keyed by the client's number, so that each of two clients of one name
    // can be chosen.
    chooseRowsOf(ui->DBLookupComboBox1, frmMain_.dataModule()->KlientsSource, QStringLiteral("id_kli"), QStringLiteral("name_kli"));
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmRepKlient::SpeedButton1Click);
}

TfrmRepKlient::~TfrmRepKlient() = default;

void TfrmRepKlient::showEvent(QShowEvent *event)
{
    ui::FixedDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmRepKlient::FormShow()
{
    ui->DateT1->setDate(QDate::currentDate());
    ui->DateT2->setDate(QDate::currentDate());
    ui->DBLookupComboBox1->setCurrentIndex(0);
}

void TfrmRepKlient::SpeedButton1Click()
{
    TDM &dm = *frmMain_.dataModule();
    dm.KlientQuery.close();
    dm.KlientQuery.setParam(QStringLiteral("id"), dm.TableKlients.fieldText(QStringLiteral("id_kli")));
    dm.KlientQuery.setParam(QStringLiteral("d1"), ui->DateT1->date());
    dm.KlientQuery.setParam(QStringLiteral("d2"), ui->DateT2->date());
    // Left closed: the report opens it when the template reads it.
    loadReportTemplate(dm, frmMain_, QStringLiteral("objekt.fr3"));
    dm.Report.setText(QStringLiteral("Memo1"), periodTitle(ui->DateT1->date(), ui->DateT2->date()));
    dm.Report.setText(QStringLiteral("Memo2"), QStringLiteral("Клиент: ") + dm.TableKlients.fieldText(QStringLiteral("name_kli")));
    dm.Report.setText(QStringLiteral("Memo7"), QStringLiteral("Адрес: ") + dm.TableKlients.fieldText(QStringLiteral("adress_kli")));
    showReport(dm, this);
    close();
}
