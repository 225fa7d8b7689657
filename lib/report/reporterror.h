#pragma once

#include "error.h"

namespace report {

// Every error the report engine raises: a template that cannot be read, an
// expression it does not understand, a missing dataset, field or object.
class ReportError : public data::Error {
public:
    explicit ReportError(QString message) : data::Error(QStringLiteral("EReportError"), std::move(message)) {}
};

} // namespace report
