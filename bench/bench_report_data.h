#pragma once
// The period report's 10,000 requests, shared by the report benchmarks.

#include "decimal.h"
#include "reportdataset.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace report {

inline constexpr int kRows = 10000;
inline constexpr int kRuns = 7;

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline RowsDataset requests()
{
    RowsDataset ds(QStringLiteral("DiapDataset"),
                   {"datazak", "klient", "zaktext", "datawork", "worker", "rezult", "dengi"});
    const QString tasks[] = {
        QStringLiteral("Не печатает принтер"),
        QStringLiteral("Замятие бумаги в принтере бухгалтерии, проверить ролики подачи"),
        QStringLiteral("Установить на все компьютеры отдела продаж новую версию программы учета, перенести "
                       "настройки пользователей и проверить печать накладных"),
    };
    const QString results[] = {
        QStringLiteral("Выполнено"),
        QStringLiteral("Заменён ролик подачи, принтер проверен"),
        QStringLiteral("Программа установлена на пять рабочих мест, настройки перенесены, печать накладных проверена "
                       "вместе с бухгалтером"),
    };
    for (int i = 0; i < kRows; ++i)
        ds.addRow({QDateTime(QDate(2024, 2, 1 + i % 28), QTime(8 + i % 10, i % 60)),
                   QStringLiteral("ООО «Клиент %1»").arg(i % 997), tasks[i % 3],
                   QDateTime(QDate(2024, 3, 1 + i % 28), QTime(10, 0)), QStringLiteral("Исполнитель %1").arg(i % 20),
                   results[(i / 3) % 3], QVariant::fromValue(data::Decimal((i % 1000) * 100 + 50, 2))});
    return ds;
}

} // namespace report
