#pragma once

#include "app/services/DiagnosticExportService.h"

namespace paneprobe {

// The report export's save panel and error alert as QFileDialog and
// QMessageBox; lives as long as the program.
DiagnosticExportService::Dialogs& standardExportDialogs();

} // namespace paneprobe
