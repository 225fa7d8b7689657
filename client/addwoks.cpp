#include "addwoks.h"
#include "ui_addwoks.h"

#include "datacon.h"
#include "dbforms.h"
#include "engine.h"
#include "handler.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QShowEvent>

TfrmAddWork::TfrmAddWork(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmAddWork>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
    data::DataSource *source = &DM.TarveskSource;
    ui->DBEdit1->setDataSource(source);
    ui->DBEdit1->setDataField(QStringLiteral("z_info"));
    ui->DBEdit2->setDataSource(source);
    ui->DBEdit2->setDataField(QStringLiteral("datazak"));
    ui->DBLookupComboBox1->setListSource(&DM.KlientsSource);
    ui->DBLookupComboBox1->setKeyField(QStringLiteral("id_kli"));
    ui->DBLookupComboBox1->setListField(QStringLiteral("name_kli"));
    ui->DBLookupComboBox1->setDropDownRows(15);
    ui->DBLookupComboBox1->setDataSource(source);
    ui->DBLookupComboBox1->setDataField(QStringLiteral("klient_id"));
    ui->DBMemo1->setDataSource(source);
    ui->DBMemo1->setDataField(QStringLiteral("zaktext"));
    ui::connectHandler(ui->btnok, &QToolButton::clicked, this, &TfrmAddWork::btnokClick);
    ui::connectHandler(ui->btnno, &QToolButton::clicked, this, &TfrmAddWork::btnnoClick);
    FormCreate();
}

TfrmAddWork::~TfrmAddWork() = default;

void TfrmAddWork::FormCreate()
{
    data::Query &q = DM.tarveskQuery;
    q.setFieldDefault(QStringLiteral("stats"), QStringLiteral("Средняя"));
    q.setFieldDefault(QStringLiteral("z_info"), QStringLiteral("Новая"));
    q.setFieldDefault(QStringLiteral("datazak"), QDateTime::currentDateTime());
}

void TfrmAddWork::closeEvent(QCloseEvent *event)
{
    if (!leaveCardByCloseBox(this, DM.tarveskQuery))
        event->ignore();
}

void TfrmAddWork::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TfrmAddWork::FormShow()
{
    if (DM.tarveskQuery.state() == data::DatasetState::Insert)
        DM.tarveskQuery.setFieldDefault(QStringLiteral("datazak"), QDateTime::currentDateTime());
}

void TfrmAddWork::btnokClick()
{
    data::Query &q = DM.tarveskQuery;
    if (!q.isEditing())
        return;
    writeControlsIntoRow(this);
    q.setFieldValue(QStringLiteral("klient"), ui->DBLookupComboBox1->selectedText());
    q.setFieldValue(QStringLiteral("avtor"), myUser.tname);
    if (ui::postResolvingConflicts(q) != ui::PostOutcome::KeepEditing)
        close();
}

void TfrmAddWork::btnnoClick()
{
    DM.tarveskQuery.cancel();
    close();
}
