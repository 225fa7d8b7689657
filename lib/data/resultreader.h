#pragma once

#include "dataset.h"

#include <QSqlQuery>
#include <vector>

namespace data {

// Reads a whole executed SELECT into fields and row-major cells.
// A plain (text protocol) result is read straight from the client library,
// which is several times faster than asking the query for each value; any
// other result goes the portable way. Date-times come back as wall-clock
// values in UTC form (cheap to build); Dataset::value() turns them local.
// `plainText` says the query ran as plain text (not prepared): only then is
// the client library's result the rows themselves.
void readResult(QSqlQuery &query, bool plainText, QList<Field> &fields, std::vector<QVariant> &cells);

} // namespace data
