#include "datacon.h"

#include "datagrid.h"
#include "engine.h"
#include "main.h"
#include "messagebox.h"
#include "postprompt.h"
#include "vxod.h"

RegisterQuery::RegisterQuery(data::Connection &connection, const QString &name)
    : data::Query(connection, name, QStringLiteral("select * from worktarvesk where datazak between :ds AND :de"))
{
    setUpdatable(QStringLiteral("worktarvesk"), QStringLiteral("id_zak"));
}

void ApplySettings(data::Connection &connection, const ConnectSettings &settings)
{
    connection.setServer(settings.server);
    connection.setPort(data::strToInt(settings.port));
    connection.setUserName(settings.user);
    connection.setPassword(settings.pass);
    connection.setDatabase(settings.base);
}

TDM::TDM(TfrmMain &frmMain, QObject *parent)
    : QObject(parent),
      TableKlients(UniMySql, QStringLiteral("TableKlients"), QStringLiteral("klients"), QStringLiteral("name_kli")),
      TableSotrud(UniMySql, QStringLiteral("TableSotrud"), QStringLiteral("sotrudniki"), QStringLiteral("name_sot")),
      TableInfo(UniMySql, QStringLiteral("TableInfo"), QStringLiteral("info_org")),
      tarveskQuery(UniMySql),
      KlientsSource(&TableKlients, QStringLiteral("KlientsSource")),
      SotrudSource(&TableSotrud, QStringLiteral("SotrudSource")),
      InfoSource(&TableInfo, QStringLiteral("InfoSource")),
      TarveskSource(&tarveskQuery, QStringLiteral("TarveskSource")),
      KliInfoTable(UniMySql, QStringLiteral("KliInfoTable"), QStringLiteral("select * from klients where id_kli = :id")),
      DiapQuery(UniMySql, QStringLiteral("DiapQuery"),
                QStringLiteral("select * from worktarvesk where date(datazak) between :d1 and :d2")),
      KlientQuery(UniMySql, QStringLiteral("KlientQuery"),
                  QStringLiteral("select * from worktarvesk where klient_id = :id and (date(datazak) between :d1 and :d2)")),
      SotruQuery(UniMySql, QStringLiteral("SotruQuery"),
                 QStringLiteral("select * from worktarvesk where worker = :wor and (date(datawork) between :d1 and :d2)")),
      frxDBDataset1(DiapQuery, QStringLiteral("DiapDataset")),
      frxDBDataset2(KlientQuery, QStringLiteral("KlientDBDataset")),
      frxDBDataset3(SotruQuery, QStringLiteral("SotruDBDataset")),
      MainDataset(tarveskQuery, QStringLiteral("Mainotchet"),
                  {[this] { return frmMain_.DBGridEh1->shownDatasetRows(); },
                   [this](const QString &field) {
                       const int column = frmMain_.DBGridEh1->columnIndexOfField(field);
                       return column < 0 || frmMain_.DBGridEh1->column(column).visible;
                   }}),
      infoDataset(KliInfoTable, QStringLiteral("infoklient")),
      OrginfoDataset(TableInfo, QStringLiteral("OrgInfo")),
      frmMain_(frmMain)
{
    // Design-time values; every connect replaces them from connect.ini.
    UniMySql.setServer(QStringLiteral("127.0.0.1"));
    UniMySql.setPort(3306);
    UniMySql.setUserName(QStringLiteral("tarvesk"));
    UniMySql.setDatabase(QStringLiteral("tarvesk"));

    for (report::ReportDataset *d : std::initializer_list<report::ReportDataset *>{
             &frxDBDataset1, &frxDBDataset2, &frxDBDataset3, &MainDataset, &infoDataset, &OrginfoDataset})
        Report.addDataset(d);
    KliInfoTable.setParam(QStringLiteral("id"), QVariant());
    for (auto signal : {&data::DataSource::currentRowChanged, &data::DataSource::rowChanged})
        connect(&TarveskSource, signal, this, [this] { followRegister(); });
    connect(&TarveskSource, &data::DataSource::reloaded, this, [this] { followRegister(); });
    // A server that stopped answering is said in the status bar until it answers again.
    connect(&UniMySql, &data::Connection::serverAnsweringChanged, this, [this](bool answering) {
        if (UniMySql.isConnected())
            frmMain_.setConnectionStatus(answering ? QStringLiteral("Подключен") : QStringLiteral("Сервер не отвечает"));
    });
    labelFields();
}

// The words the windows use for each column, so messages name fields as the user knows them.
void TDM::labelFields()
{
    struct Label {
        data::Dataset *dataset;
        const char *field;
        const char *label;
    };
    const Label labels[] = {
        {&tarveskQuery, "id_zak", "Номер"},         {&tarveskQuery, "stats", "Важность"},
        {&tarveskQuery, "datazak", "Дата заявки"},  {&tarveskQuery, "klient", "Клиент"},
        {&tarveskQuery, "klient_id", "Клиент"},     {&tarveskQuery, "zaktext", "Заявка"},
        {&tarveskQuery, "worker", "Исполнитель"},   {&tarveskQuery, "datawork", "Дата выполения"},
        {&tarveskQuery, "rezult", "Результат"},     {&tarveskQuery, "z_info", "Статус"},
        {&tarveskQuery, "dengi", "Стоимость"},      {&tarveskQuery, "avtor", "Автор"},
        {&TableKlients, "id_kli", "Код"},           {&TableKlients, "name_kli", "Наименование"},
        {&TableKlients, "adress_kli", "Адрес"},     {&TableKlients, "kontakt_kli", "Контакт"},
        {&TableKlients, "telefon", "Телефон"},      {&TableKlients, "kament_kli", "Коментарий"},
        {&TableSotrud, "id_sot", "№"},              {&TableSotrud, "name_sot", "ФИО"},
        {&TableSotrud, "pass_sot", "Пароль"},       {&TableSotrud, "rull_sot", "Права"},
        {&TableInfo, "nameorg", "Наименование"},    {&TableInfo, "kontaktorg", "Контакт"},
        {&TableInfo, "telefon", "Телефон"},
    };
    for (const Label &l : labels)
        l.dataset->setFieldLabel(QLatin1String(l.field), QString::fromUtf8(l.label));
}

// KliInfoTable follows the register's current request; once open it stays
// open and is read again for each new client.
void TDM::followRegister()
{
    const QVariant client = tarveskQuery.isOpen() && !tarveskQuery.isEmpty()
                                ? tarveskQuery.fieldValue(QStringLiteral("klient_id"))
                                : QVariant();
    const QVariant shown = KliInfoTable.param(QStringLiteral("id"));
    if (client.isNull() == shown.isNull() && client == shown)
        return;
    KliInfoTable.setParam(QStringLiteral("id"), client);
    if (KliInfoTable.isOpen() && UniMySql.isConnected()) {
        KliInfoTable.close();
        KliInfoTable.open();
    }
}

TDM::~TDM() = default;

void TDM::setDisconnected()
{
    UniMySql.close();
    frmMain_.setConnectionStatus(QStringLiteral("Не подключен"));
}

// Before the connection closes the datasets: a changed row is posted (a
// refusal ends the connect, so nothing typed is lost), an unchanged one dropped.
bool TDM::endPendingChanges()
{
    for (data::Dataset *ds : std::initializer_list<data::Dataset *>{&tarveskQuery, &TableKlients, &TableSotrud, &TableInfo}) {
        if (!ds->isEditing())
            continue;
        if (!ds->modified())
            ds->cancel();
        else if (ui::postResolvingConflicts(*ds) == ui::PostOutcome::KeepEditing)
            return false;
    }
    return true;
}

void TDM::ConnectToBase()
{
    if (!endPendingChanges())
        return;
    setDisconnected();
    ApplySettings(UniMySql, ReadSettings(frmMain_.programFolder()));
    try {
        signIn();
    } catch (const data::Error &e) {
        if (!dynamic_cast<const data::AbortError *>(&e))
            ui::inform(e.className() + QStringLiteral(" error raised, with message : ") + e.message());
        setDisconnected();
    }
}

void TDM::signIn()
{
    UniMySql.open();
    frmMain_.setConnectionStatus(QStringLiteral("Подключен"));
    TableSotrud.open();
    TableInfo.open();
    TableKlients.open();

    // Stays hidden after it closes, until the program ends.
    auto *login = new TfrmLogin(*this, &frmMain_);
    const int answer = login->exec();
    if (login->openingError())
        std::rethrow_exception(login->openingError());
    if (answer != QDialog::Accepted) {
        setDisconnected();
        return;
    }
    const QString organization = TableInfo.isEmpty() ? QString() : TableInfo.fieldText(QStringLiteral("nameorg"));
    // Always from the template, so the caption names the organization of this
    // sign-in and a "%" in a name is only ever text.
    frmMain_.setWindowTitle(FormatCaption(TfrmMain::captionTemplate, organization));
    tarveskQuery.setParam(QStringLiteral("ds"), frmMain_.rangeStart());
    tarveskQuery.setParam(QStringLiteral("de"), frmMain_.rangeEnd());
    try {
        tarveskQuery.open();
    } catch (const data::LoadCancelled &) {
        // The user stopped a long first read: still signed in, with the
        // register closed until "Обновить" or another range reads it.
    }
}

QString FormatCaption(const QString &templ, const QString &argument)
{
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const QChar d = i + 1 < templ.size() ? templ.at(i + 1) : QChar();
        if (d == QLatin1Char('%')) {
            out += QLatin1Char('%');
        } else if ((d == QLatin1Char('s') || d == QLatin1Char('S')) && !used) {
            out += argument;
            used = true;
        } else {
            throw data::ConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(templ));
        }
        ++i;
    }
    return out;
}
