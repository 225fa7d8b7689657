#include "worker.h"
#include "ui_worker.h"

#include "datacon.h"
#include "dbforms.h"
#include "engine.h"
#include "handler.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QShowEvent>

TfrmZayavka::TfrmZayavka(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmZayavka>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    data::DataSource *source = &DM.TarveskSource;
    ui->DBText1->setDataSource(source);
    ui->DBText1->setDataField(QStringLiteral("id_zak"));
    ui->DBComboBox1->setItems({QStringLiteral("Высокая"), QStringLiteral("Средняя"), QStringLiteral("Низкая"), QString()});
    ui->DBComboBox1->setEditable(false);
    ui->DBComboBox1->setDataSource(source);
    ui->DBComboBox1->setDataField(QStringLiteral("stats"));
    for (ui::DBDateTimeEdit *edit : {ui->DBDateTimeEditEh1, ui->DBDateTimeEditEh2})
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    ui->DBDateTimeEditEh1->setDataSource(source);
    ui->DBDateTimeEditEh1->setDataField(QStringLiteral("datazak"));
    ui->DBLookupComboboxEh1->setListSource(&DM.KlientsSource);
    ui->DBLookupComboboxEh1->setKeyField(QStringLiteral("id_kli"));
    ui->DBLookupComboboxEh1->setListField(QStringLiteral("name_kli"));
    ui->DBLookupComboboxEh1->setDataSource(source);
    ui->DBLookupComboboxEh1->setDataField(QStringLiteral("klient_id"));
    ui->DBMemo1->setDataSource(source);
    ui->DBMemo1->setDataField(QStringLiteral("zaktext"));

    ui->DBMemo2->setDataSource(source);
    ui->DBMemo2->setDataField(QStringLiteral("rezult"));
    ui->DBLookupComboboxEh2->setListSource(&DM.SotrudSource);
    ui->DBLookupComboboxEh2->setKeyField(QStringLiteral("name_sot"));
    ui->DBLookupComboboxEh2->setListField(QStringLiteral("name_sot"));
    ui->DBLookupComboboxEh2->setDataSource(source);
    ui->DBLookupComboboxEh2->setDataField(QStringLiteral("worker"));
    ui->DBDateTimeEditEh2->setDataSource(source);
    ui->DBDateTimeEditEh2->setDataField(QStringLiteral("datawork"));
    ui->DBComboBox2->setItems({QStringLiteral("Новая"), QStringLiteral("Принята"), QStringLiteral("В работе"),
                               QStringLiteral("Выполнена")});
    ui->DBComboBox2->setEditable(true);
    ui->DBComboBox2->setDataSource(source);
    ui->DBComboBox2->setDataField(QStringLiteral("z_info"));
    ui->DBEdit1->setDataSource(source);
    ui->DBEdit1->setDataField(QStringLiteral("dengi"));

    ui->PageControl1->setCurrentIndex(0);
    ui::connectHandler(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmZayavka::SpeedButton1Click);
    ui::connectHandler(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmZayavka::SpeedButton2Click);
}

TfrmZayavka::~TfrmZayavka() = default;

void TfrmZayavka::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

void TfrmZayavka::closeEvent(QCloseEvent *event)
{
    if (!leaveCardByCloseBox(this, DM.tarveskQuery))
        event->ignore();
}

void TfrmZayavka::FormShow()
{
    if (DM.tarveskQuery.state() == data::DatasetState::Insert)
        DM.tarveskQuery.setFieldDefault(QStringLiteral("datazak"), QDateTime::currentDateTime());
}

void TfrmZayavka::SpeedButton1Click()
{
    data::Query &q = DM.tarveskQuery;
    if (q.isEditing())
        writeControlsIntoRow(this);
    if (q.state() == data::DatasetState::Insert) {
        q.setFieldValue(QStringLiteral("klient"), ui->DBLookupComboboxEh1->selectedText());
        q.setFieldValue(QStringLiteral("avtor"), myUser.tname);
        q.setFieldValue(QStringLiteral("stats"), QStringLiteral("Средняя"));
        q.setFieldValue(QStringLiteral("z_info"), QStringLiteral("Новая"));
        if (ui::postResolvingConflicts(q) == ui::PostOutcome::KeepEditing)
            return;
    }
    if (q.state() == data::DatasetState::Edit) {
        // Another client chosen: the name follows, so the register and the
        // reports agree about whose request it is.
        const QVariant client = q.fieldValue(QStringLiteral("klient_id"));
        const QVariant stored = q.storedValue(QStringLiteral("klient_id"));
        if (client.isNull() != stored.isNull() || (!client.isNull() && client.toInt() != stored.toInt()))
            q.setFieldValue(QStringLiteral("klient"), ui->DBLookupComboboxEh1->selectedText());
        if (ui::postResolvingConflicts(q) == ui::PostOutcome::KeepEditing)
            return;
    }
    close();
}

void TfrmZayavka::SpeedButton2Click()
{
    DM.tarveskQuery.cancel();
    close();
}
