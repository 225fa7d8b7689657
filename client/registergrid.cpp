/*
 * Describes the register grid: registerColumns returns ten column settings in a fixed order, and
 * registerCellColours colours one cell from its column title and the row's priority and status
 * text. Colouring is chosen by the column title, not the field, so a title changed in
 * registerColumns stops its colours.
 */
#include "registergrid.h"

#include <QColor>

QList<ui::GridColumn> registerColumns()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto centre = Qt::AlignCenter;
    // The arguments are, in order, the field, the title, the cell and title alignment, the width,
    // whether the column sorts, and the filterList flag.
    auto column = [](const char *field, const char *title, Qt::Alignment cells, Qt::Alignment titleAlign,
                     int width, bool sortable, bool list) {
        ui::GridColumn c;
        c.field = QLatin1String(field);
        c.title = QString::fromUtf8(title);
        c.alignment = cells;
        c.titleAlignment = titleAlign;
        c.width = width;
        c.sortable = sortable;
        c.filterList = list;
        return c;
    };
    QList<ui::GridColumn> columns{
        column("id_zak", "Номер", left, left, 50, true, true),
        column("stats", "Важность", centre, centre, 74, true, true),
        column("datazak", "Дата заявки", centre, centre, 84, true, true),
        column("klient", "Клиент", left, left, -1, true, true),
        column("zaktext", "Заявка", left, left, -1, true, false),
        column("worker", "Исполнитель", left, left, -1, true, true),
        column("datawork", "Дата выполения", centre, centre, -1, true, true),
        column("rezult", "Результат", left, left, -1, false, false),
        column("z_info", "Статус", centre, left, -1, false, false),
        // Money stands right-aligned, as numbers do.
        column("dengi", "Стоимость", Qt::AlignRight | Qt::AlignVCenter, left, -1, false, false),
    };
    // The indices below are positions in the list above: 0 id_zak, 1 stats, 2 datazak, 4 zaktext,
    // 7 rezult, 9 dengi. Reordering the list means renumbering these.
    columns[0].maxWidth = 50;
    columns[0].footer = ui::FooterKind::Text;
    columns[0].footerText = QStringLiteral("Заявок:");
    columns[0].footerBold = true;
    columns[1].bold = true;
    // The row count under Важность stands beside the "Заявок:" text under Номер.
    columns[1].footer = ui::FooterKind::RowCount;
    columns[1].footerBold = true;
    // Qt date format: day.month.year, then 24-hour hours and minutes.
    columns[2].displayFormat = QStringLiteral("dd.MM.yyyy HH:mm");
    columns[4].tooltip = true;
    columns[7].tooltip = true;
    columns[9].visible = false; // shown by role at each connect
    return columns;
}

namespace {

// Each colour has its meaning in words beside it, for assistive technology.
struct Shade {
    QString value;
    QColor colour;
    QString description;
};

} // namespace

void registerCellColours(const QString &title, const QString &stats, const QString &status, ui::CellParams &params)
{
    // Matching is exact text. A value that is in no table leaves params as given. For Важность,
    // only the text colour changes, on white.
    if (title == QStringLiteral("Важность")) {
        static const QList<Shade> priorities{
            {QStringLiteral("Высокая"), QColor(255, 0, 0), QStringLiteral("Важность: Высокая")},
            {QStringLiteral("Средняя"), QColor(255, 128, 0), QStringLiteral("Важность: Средняя")},
            {QStringLiteral("Низкая"), QColor(0, 255, 0), QStringLiteral("Важность: Низкая")},
        };
        // The table's values differ, so at most one entry matches, even though the loop has no
        // break.
        for (const Shade &p : priorities)
            if (stats == p.value) {
                params.background = Qt::white;
                params.foreground = p.colour;
                params.description = p.description;
            }
    } else if (title == QStringLiteral("Статус")) {
        static const QList<Shade> statuses{
            {QStringLiteral("Новая"), QColor(239, 78, 16), QStringLiteral("Статус: Новая")},
            {QStringLiteral("Принята"), QColor(234, 163, 45), QStringLiteral("Статус: Принята")},
            {QStringLiteral("В работе"), QColor(242, 242, 87), QStringLiteral("Статус: В работе")},
            {QStringLiteral("Выполнена"), QColor(159, 241, 69), QStringLiteral("Статус: Выполнена")},
        };
        for (const Shade &s : statuses)
            if (status == s.value) {
                // For Статус, only the background changes; the foreground stays as given.
                params.background = s.colour;
                params.description = s.description;
            }
    }
}
