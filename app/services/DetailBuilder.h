#pragma once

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

// Dates as the detail shows them: medium date and medium time of a locale,
// in local time.
class DateFormatter {
public:
    explicit DateFormatter(const QLocale& locale);

    std::string string(std::chrono::system_clock::time_point date) const;
    const QString& format() const { return format_; }

    // Qt has no medium style: it is the locale's long date and time pattern
    // without the weekday and the time zone, with the month abbreviated.
    static QString mediumFormat(const QLocale& locale);
    // The time part alone: hours, minutes and seconds, no time zone.
    static QString mediumTimeFormat(const QLocale& locale);

private:
    QLocale locale_;
    QString format_;
};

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

// This program's Info values: its bundle's when it runs from one, else the
// version and build built in.
const Dictionary& mainBundleInfo();

// "Paneprobe <version> (<build>)" of this program: from its bundle when it
// runs from one, else from the values built in.
std::string appVersionString();
// The same text from a bundle's Info values: "dev" and "0" stand in for a
// version and build that are missing or not text.
std::string appVersionString(const Dictionary& info);

// The running kernel's version as "<major>.<minor>.<patch>".
std::string macOSVersion();
// The leading numeric parts of a kernel release ("6.1.0-18-amd64" gives
// "6.1.0"); missing parts are 0.
std::string macOSVersion(std::string_view release);

// An integral number without decimals, any other with one.
std::string fmt(double value);

// A byte count in the memory style: binary units, no decimals for KB, one
// for MB, two above; trailing zeros dropped; "Zero KB" for nothing.
std::string byteCount(std::int64_t bytes, const QLocale& locale = QLocale::system());

// Shared, made on first use with the user's locale.
const DateFormatter& dateFormatter();

} // namespace DetailBuilder

} // namespace paneprobe
