#include "edw.h"
#include "ui_edw.h"

#include "datacon.h"
#include "dbforms.h"
#include "handler.h"

TfrmEdWork::TfrmEdWork(TDM &dm, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmEdWork>()), DM(dm)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);

    data::DataSource *source = &DM.SotrudSource;
    ui->DBEdit1->setDataSource(source);
    ui->DBEdit1->setDataField(QStringLiteral("name_sot"));
    // Masked: whoever looks over the administrator's shoulder must not read it.
    ui->DBEdit2->setEchoMode(QLineEdit::Password);
    ui->DBEdit2->setDataSource(source);
    ui->DBEdit2->setDataField(QStringLiteral("pass_sot"));
    ui->DBComboBox1->setItems({QStringLiteral("Администратор"), QStringLiteral("Сотрудник"), QStringLiteral("Пользователь")});
    ui->DBComboBox1->setEditable(true);
    ui->DBComboBox1->setDataSource(source);
    ui->DBComboBox1->setDataField(QStringLiteral("rull_sot"));

    ui::connectHandler(ui->btnOk, &QToolButton::clicked, this, &TfrmEdWork::btnOkClick);
    ui::connectHandler(ui->btnNo, &QToolButton::clicked, this, &TfrmEdWork::btnNoClick);
}

TfrmEdWork::~TfrmEdWork() = default;

// The post carries only the columns typed into; the digest is the server's
// (its triggers compute it from the password), never sent from here.
void TfrmEdWork::btnOkClick()
{
    if (postFromDialog(this, DM.TableSotrud) != ui::PostOutcome::KeepEditing)
        close();
}

void TfrmEdWork::btnNoClick()
{
    DM.TableSotrud.cancel();
    close();
}
