#include "prmtr.h"
#include "ui_prmtr.h"

#include "engine.h"
#include "handler.h"
#include "messagebox.h"

#include <QKeyEvent>
#include <QShowEvent>

TfrmParamtr::TfrmParamtr(const QString &programFolder, QWidget *parent)
    : ui::FixedDialog(parent),
      ui(std::make_unique<Ui::TfrmParamtr>()), folder_(programFolder)
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(false);
    ui->Edtport->installEventFilter(this);

    connect(ui->Edtserv, &QLineEdit::textChanged, this, &TfrmParamtr::EdtservChange);
    connect(ui->Edtport, &QLineEdit::textChanged, this, &TfrmParamtr::EdtportChange);
    connect(ui->Edtusr, &QLineEdit::textChanged, this, &TfrmParamtr::EdtusrChange);
    connect(ui->Edtpas, &QLineEdit::textChanged, this, &TfrmParamtr::EdtpasChange);
    connect(ui->Edtbas, &QLineEdit::textChanged, this, &TfrmParamtr::EdtbasChange);
    ui::connectHandler(ui->btnOk, &QToolButton::clicked, this, &TfrmParamtr::btnOkClick);
    ui::connectHandler(ui->btnNo, &QToolButton::clicked, this, &TfrmParamtr::btnNoClick);
    FormCreate();
}

TfrmParamtr::~TfrmParamtr() = default;

// A file that cannot be read is reported, and the dialog opens all the same
// with its design values, so the user can create the file.
void TfrmParamtr::FormCreate()
{
    ConnectSettings s;
    try {
        s = ReadSettings(folder_);
    } catch (const data::Error &e) {
        data::showDefaultError(e);
        return;
    }
    ui->Edtserv->setText(s.server);
    ui->Edtport->setText(s.port);
    ui->Edtusr->setText(s.user);
    ui->Edtpas->setText(s.pass);
    ui->Edtbas->setText(s.base);
}

void TfrmParamtr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Comes after the filling above, which counts as a change.
void TfrmParamtr::FormShow()
{
    paramsChanged = false;
}

// The port takes only digits as typed input; control keys (editing, paste) pass.
bool TfrmParamtr::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Edtport && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        for (const QChar c : text)
            if (c.isPrint() && (c < u'0' || c > u'9'))
                return true;
    }
    return ui::FixedDialog::eventFilter(watched, event);
}

void TfrmParamtr::EdtservChange() { paramsChanged = true; }
void TfrmParamtr::EdtportChange() { paramsChanged = true; }
void TfrmParamtr::EdtusrChange() { paramsChanged = true; }
void TfrmParamtr::EdtpasChange() { paramsChanged = true; }
void TfrmParamtr::EdtbasChange() { paramsChanged = true; }

void TfrmParamtr::btnOkClick()
{
    if (paramsChanged) {
        try {
            WriteSettings(folder_, {ui->Edtserv->text(), ui->Edtport->text(), ui->Edtusr->text(),
                                    ui->Edtpas->text(), ui->Edtbas->text()});
        } catch (const SettingsValueError &e) {
            // Named by the field the user sees; nothing was written and the
            // dialog stays as it is, so the value can be corrected.
            const std::tuple<const char *, QLabel *, QLineEdit *> fields[] = {
                {"server", ui->Label1, ui->Edtserv}, {"port", ui->Label2, ui->Edtport},
                {"user", ui->Label3, ui->Edtusr},     {"pass", ui->Label4, ui->Edtpas},
                {"base", ui->Label5, ui->Edtbas},
            };
            for (const auto &[key, label, edit] : fields) {
                if (e.key() == QLatin1String(key)) {
                    ui::showErrorBox(QString("Значение поля «%1» %2.").arg(label->text(), e.reason()));
                    edit->setFocus();
                    return;
                }
            }
            throw;
        }
        // A file that cannot be written leaves through the default error box;
        // the dialog stays open so "Ок" can be tried again.
    }
    close();
}

void TfrmParamtr::btnNoClick()
{
    close();
}
