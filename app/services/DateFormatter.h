// Dates in the medium style of a locale, which Qt does not offer.
#pragma once

#include <QLocale>
#include <QString>

#include <chrono>
#include <string>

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

} // namespace paneprobe
