#pragma once

#include "app/services/AppVersion.h"
#include "app/services/DateFormatter.h"
#include "app/services/ProcessDetails.h"
#include "core/CandidateRanker.h"
#include "core/DetailProperty.h"
#include "core/DiagnosticReport.h"
#include "core/Geometry.h"
#include "core/Insight.h"
#include "core/Value.h"
#include "core/WindowInfo.h"

#include <QLocale>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paneprobe {

// The labelled facts of one window, its application, process, signature and
// display, in the fixed order of the detail pane, and the report built from
// them. Main thread only.
namespace DetailBuilder {

std::vector<DetailProperty> properties(const WindowInfo& window, const std::optional<ProcessDetails>& process,
                                       const std::vector<DisplayInfo>& displays, bool titlesAvailable);

// The report record of one window, generated now; not redacted.
DiagnosticReport report(const WindowInfo& window, const std::optional<ProcessDetails>& process,
                        const std::vector<DetailProperty>& properties, const std::vector<Insight>& insights,
                        const std::vector<Candidate>& candidates);

// An integral number without decimals, any other with one.
std::string fmt(double value);

// A byte count in the memory style: binary units, no decimals for KB, one
// for MB, two above; trailing zeros dropped; "Zero KB" for nothing.
std::string byteCount(std::int64_t bytes, const QLocale& locale = QLocale::system());

// Shared, made on first use with the user's locale.
const DateFormatter& dateFormatter();

} // namespace DetailBuilder

} // namespace paneprobe
