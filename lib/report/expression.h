#pragma once

#include "reporttemplate.h"

#include <QString>
#include <vector>

namespace report {

enum class Variable { Date, Time, Page, TotalPages, Line };
enum class AggregateFunction { Sum, Count, Min, Max, Avg };

// One part of a memo's text: literal text or one bracketed expression.
struct Segment {
    enum class Kind { Literal, Field, Variable, Aggregate } kind = Kind::Literal;
    QString text;        // the literal, or the expression as written (for messages)
    QString dataset;     // Field, Aggregate (empty for COUNT)
    QString field;
    Variable variable = Variable::Date;
    AggregateFunction function = AggregateFunction::Sum;
    QString band;        // Aggregate: the data band whose rows it runs over
    DisplayFormat format;
};

// Splits a memo's text into literal parts and [expressions]. Raises
// ReportError with `where` (template and object) and the expression when
// a part cannot be read.
std::vector<Segment> parseMemoText(const QString &text, const QString &where);

} // namespace report
