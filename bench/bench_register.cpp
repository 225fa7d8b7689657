// The register with 100,000 requests in its date range: opening it against
// the mariadb command-line client fetching the same rows, one keystroke in
// the "Клиент" filter against a plain scan of the same strings, sorting all
// rows, and the memory the client holds against the raw size of the rows.
// Then keystrokes in forms: a client's name with 2,000 clients and 30 hidden
// short forms against the same keystroke with none, and a request's task in
// an open card against the same keystroke in an unbound editor.
#include "addwoks.h"
#include "application.h"
#include "datacon.h"
#include "datagrid.h"
#include "edkl.h"
#include "main.h"
#include "testserver.h"
#include "worker.h"

#include "ui_addwoks.h"
#include "ui_edkl.h"
#include "ui_worker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 7;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void fill(data::Connection &root)
{
    root.exec(QStringLiteral(
        "INSERT INTO tarvesk.worktarvesk (stats, datazak, klient, klient_id, zaktext, worker, datawork, rezult, dengi, "
        "avtor, z_info) "
        "SELECT ELT(1 + seq % 3, 'Высокая', 'Средняя', 'Низкая'), "
        " '2024-02-01' + INTERVAL (seq * 24) SECOND, "
        " CONCAT('Клиент ', seq % 997, ' ООО Ромашка'), seq % 997, "
        " CONCAT('Заявка ', seq, ': не печатает принтер в кабинете ', seq % 50, ', замятие бумаги'), "
        " CONCAT('Исполнитель ', seq % 20), '2024-02-20 10:00:00' + INTERVAL seq SECOND, "
        " CONCAT('Выполнено: заменён ролик ', seq % 7), (seq % 1000) + 0.5, 'Администратор', "
        " ELT(1 + seq % 4, 'Новая', 'Принята', 'В работе', 'Выполнена') "
        "FROM seq_1_to_%1").arg(kRows));
}

// The bytes the rows occupy as data: texts in cp1251, int 4, datetime 8, decimal 5.
double rawMiB(data::Connection &root)
{
    QSqlQuery q = root.exec(QStringLiteral(
        "SELECT SUM(4 + 4 + 8 + 8 + 5 + COALESCE(LENGTH(stats),0) + COALESCE(LENGTH(klient),0) + "
        "COALESCE(LENGTH(zaktext),0) + COALESCE(LENGTH(worker),0) + COALESCE(LENGTH(rezult),0) + "
        "COALESCE(LENGTH(avtor),0) + COALESCE(LENGTH(z_info),0)) FROM tarvesk.worktarvesk"));
    q.next();
    return q.value(0).toDouble() / (1024.0 * 1024.0);
}

double clientFetchMs(const testsupport::ServerAddress &a, const QString &sql)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), QStringLiteral("t7w58qe3061"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h"), a.host,
                                        QStringLiteral("-P"), QString::number(a.port), QStringLiteral("-u"),
                                        QStringLiteral("tarvesk"), QStringLiteral("tarvesk"), QStringLiteral("-e"), sql});
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

// One key press and release with text, handled and painted; milliseconds.
double keystroke(QWidget *target, int key, const QString &text)
{
    QElapsedTimer t;
    t.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// Types a letter and takes it back again, n times; every keystroke timed.
std::vector<double> typeAndErase(QWidget *target, int n)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        ms.push_back(keystroke(target, Qt::Key_unknown, QStringLiteral("ж")));
        ms.push_back(keystroke(target, Qt::Key_Backspace, QString()));
    }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    ui::Application app(argc, argv);
    const auto address = testsupport::server();
    testsupport::freshInstallation();
    auto root = testsupport::rootConnection(QStringLiteral("tarvesk"));
    fill(*root);

    TfrmMain frmMain(QDate(2024, 2, 15));
    TDM dm(frmMain);
    frmMain.setDataModule(&dm);
    frmMain.resize(1200, 800);
    frmMain.show();
    dm.UniMySql.setServer(address.host);
    dm.UniMySql.setPort(address.port);
    dm.UniMySql.setUserName(QStringLiteral("tarvesk"));
    dm.UniMySql.setPassword(QStringLiteral("t7w58qe3061"));
    dm.UniMySql.setDatabase(QStringLiteral("tarvesk"));
    dm.UniMySql.open();
    dm.tarveskQuery.setParam(QStringLiteral("ds"), frmMain.rangeStart());
    dm.tarveskQuery.setParam(QStringLiteral("de"), frmMain.rangeEnd());
    ui::DataGrid *grid = frmMain.DBGridEh1;

    // Opening: query, rows in the dataset, grid ready to paint.
    const QString sql = QStringLiteral("select * from worktarvesk where datazak between '%1' AND '%2'")
                            .arg(frmMain.rangeStart().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 frmMain.rangeEnd().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    std::vector<double> openMs, cliMs;
    // Freed memory stays with the process: the first open shows what the rows hold.
    const double before = residentMiB();
    double after = 0;
    for (int i = 0; i < kRuns; ++i) {
        dm.tarveskQuery.close();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        dm.tarveskQuery.open();
        grid->viewport()->repaint();
        openMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (i == 0)
            after = residentMiB();
        cliMs.push_back(clientFetchMs(address, sql));
    }
    const int rows = dm.tarveskQuery.rowCount();

    // One keystroke in the client filter, against a plain scan of the same strings.
    const int klient = dm.tarveskQuery.fieldIndex(QStringLiteral("klient"));
    std::vector<QString> names;
    names.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r)
        names.push_back(dm.tarveskQuery.value(r, klient).toString());
    const QString typed = QStringLiteral("клиент 99");
    std::vector<double> keyMs, scanMs;
    int shown = 0;
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= typed.size(); ++n) {
            QElapsedTimer t;
            t.start();
            grid->setFilterText(QStringLiteral("klient"), typed.left(n));
            grid->viewport()->repaint();
            keyMs.push_back(double(t.nsecsElapsed()) / 1e6);
            shown = grid->shownRowCount();

            t.restart();
            int matches = 0;
            for (const QString &s : names)
                matches += s.contains(typed.left(n), Qt::CaseInsensitive) ? 1 : 0;
            scanMs.push_back(double(t.nsecsElapsed()) / 1e6);
            if (n == typed.size() && matches != shown)
                std::fprintf(stderr, "filter disagrees with the scan: %d vs %d\n", shown, matches);
        }
        grid->setFilterText(QStringLiteral("klient"), QString());
    }

    // A click on a title: sort all rows, then reverse.
    std::vector<double> sortMs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        grid->sortByField(QStringLiteral("klient"), i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        grid->viewport()->repaint();
        sortMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    grid->clearSort();

    // A keystroke in a client's name: 2,000 clients, none or 30 hidden short forms.
    root->exec(QStringLiteral("INSERT INTO tarvesk.klients (name_kli) SELECT CONCAT('Клиент ', seq) FROM seq_1_to_2000"));
    dm.TableKlients.open();
    dm.TableKlients.edit();
    TfrmEdklient clientCard(dm, &frmMain);
    clientCard.show();
    QCoreApplication::processEvents();
    QWidget *name = clientCard.form()->dbedtname_kli;
    name->setFocus();
    typeAndErase(name, 5); // warm up
    std::vector<double> noFormsMs, hiddenFormsMs;
    for (int round = 0; round < 3; ++round) {
        auto some = typeAndErase(name, 10);
        noFormsMs.insert(noFormsMs.end(), some.begin(), some.end());
    }
    for (int i = 0; i < 30; ++i) {
        frmMain.AddWork();
        const auto forms = frmMain.findChildren<TfrmAddWork *>();
        forms.last()->btnnoClick();
    }
    QCoreApplication::processEvents();
    for (int round = 0; round < 3; ++round) {
        auto some = typeAndErase(name, 10);
        hiddenFormsMs.insert(hiddenFormsMs.end(), some.begin(), some.end());
    }
    dm.TableKlients.cancel();
    clientCard.hide();

    // A keystroke in the task of an open card over the register, against an unbound editor.
    frmMain.EditZayavka();
    auto *card = frmMain.findChild<TfrmZayavka *>();
    QCoreApplication::processEvents();
    QWidget *task = card->form()->DBMemo1;
    task->setFocus();
    typeAndErase(task, 5);
    std::vector<double> cardMs, plainMs;
    for (int round = 0; round < 3; ++round) {
        auto some = typeAndErase(task, 10);
        cardMs.insert(cardMs.end(), some.begin(), some.end());
    }
    card->SpeedButton2Click();
    QPlainTextEdit plain;
    plain.resize(card->form()->DBMemo1->size());
    plain.show();
    QCoreApplication::processEvents();
    plain.setFocus();
    typeAndErase(&plain, 5);
    for (int round = 0; round < 3; ++round) {
        auto some = typeAndErase(&plain, 10);
        plainMs.insert(plainMs.end(), some.begin(), some.end());
    }

    const double raw = rawMiB(*root);
    const double held = after - before;
    std::printf("register rows: %d\n", rows);
    std::printf("open register: median %.1f ms; mariadb client fetching the same rows: median %.1f ms; ratio %.2f\n",
                median(openMs), median(cliMs), median(openMs) / median(cliMs));
    std::printf("filter keystroke (\"Клиент\", %d rows shown at the end): median %.2f ms; plain linear scan of the "
                "same strings: median %.2f ms; ratio %.2f\n",
                shown, median(keyMs), median(scanMs), median(keyMs) / median(scanMs));
    std::printf("sort all rows by \"Клиент\": median %.1f ms\n", median(sortMs));
    std::printf("memory held by the loaded register: %.1f MiB per %d rows; raw size of the rows %.1f MiB; ratio %.2f\n",
                held * kRows / rows, kRows, raw * kRows / rows, held / raw);
    std::printf("keystroke in a client's name, 2,000 clients: 30 hidden short forms: median %.3f ms; none: median "
                "%.3f ms; ratio %.2f\n",
                median(hiddenFormsMs), median(noFormsMs), median(hiddenFormsMs) / median(noFormsMs));
    std::printf("keystroke in an open card's task, %d requests loaded: median %.3f ms; the same keystroke in an "
                "unbound editor: median %.3f ms; ratio %.2f\n",
                rows, median(cardMs), median(plainMs), median(cardMs) / median(plainMs));
    return 0;
}
