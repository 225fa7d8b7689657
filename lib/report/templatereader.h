#pragma once

#include "reporttemplate.h"

class QIODevice;

namespace report {

// Reads the XML layout of a template. Raises ReportError naming the file and
// the line when the file is not a template we can read.
ReportTemplate readTemplate(const QString &fileName);
ReportTemplate readTemplate(QIODevice &device, const QString &fileName);

} // namespace report
