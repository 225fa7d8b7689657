/*
 * Fixture helpers for report tests. run starts an external program and returns its standard
 * output; if the program does not finish within 60 s, exits abnormally or returns a non-zero code,
 * it returns "<program failed: stderr>" instead. readAll returns a file's bytes. RequestReport
 * builds one Report with four request datasets that share ten fields and 60 rows each, plus the
 * one-row OrgInfo dataset. The report receives only raw pointers, and the datasets vector owns
 * them.
 */
#include "reportfixture.h"

#include "decimal.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

namespace reporttest {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

RequestReport::RequestReport() : report(std::make_unique<report::Report>())
{
    const QStringList fields{"id_zak", "stats", "datazak", "klient", "zaktext", "worker",
                             "datawork", "rezult", "z_info", "dengi"};
    for (const char *name : {"DiapDataset", "KlientDBDataset", "SotruDBDataset", "Mainotchet"}) {
        datasets.push_back(std::make_unique<report::RowsDataset>(QString::fromLatin1(name), fields));
        // Row i is dated February (i % 28 + 1), so i = 28 gives the 1st and i = 60 the 5th; every
        // date stays valid in February.
        for (int i = 1; i <= 60; ++i)
            datasets.back()->addRow({i, QStringLiteral("Высокая"), QDateTime(QDate(2024, 2, i % 28 + 1), QTime(10, 30)),
                                     QStringLiteral("ООО «Ромашка» №%1").arg(i),
                                     QStringLiteral("Не печатает принтер, ёлки-палки"), QStringLiteral("Щукин Ё."),
                                     QDateTime(QDate(2024, 3, 1), QTime(9, 0)), QStringLiteral("Заменён картридж"),
                                     QStringLiteral("Выполнена"), QVariant::fromValue(data::Decimal(150050, 2))});
        // Only a raw pointer goes to the report; ownership stays with datasets, which must outlive
        // any use of report.
        report->addDataset(datasets.back().get());
    }
    datasets.push_back(std::make_unique<report::RowsDataset>(
        QStringLiteral("OrgInfo"), QStringList{"nameorg", "kontaktorg", "telefon"},
        std::vector<QVariantList>{{QStringLiteral("Сервисный центр «Тарвеск»"), QStringLiteral("Петрова Анна"),
                                   QStringLiteral("+7 900 000-00-00")}}));
    report->addDataset(datasets.back().get());
}

} // namespace reporttest
