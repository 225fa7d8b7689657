#pragma once

#include <QMetaType>
#include <QString>

namespace data {

// A date the server keeps that no calendar has: the zero date, or one with
// a zero day or month (older data; the server's default mode accepts them).
// Shown as empty, but a write names its row by this text, as the server
// holds it, so that the row is found.
struct ZeroDate {
    QString text; // "0000-00-00 00:00:00", "2024-00-15", ... as the server sent it
    bool operator==(const ZeroDate &) const = default;
};

} // namespace data

Q_DECLARE_METATYPE(data::ZeroDate)
