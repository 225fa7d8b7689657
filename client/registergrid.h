#pragma once

#include "datagridcolumn.h"

#include <QList>

namespace ui {
class DataGrid;
}

// The register's columns, in their designed order.
QList<ui::GridColumn> registerColumns();

// The priority and status colours of one cell: rules on whole texts, by the
// column's title, so they follow a column wherever the user moved it.
void registerCellColours(const QString &columnTitle, const QString &stats, const QString &status,
                         ui::CellParams &params);
