/*
 * Derives a medium date-and-time pattern from a locale's long Qt patterns and formats time points
 * with it. Each long pattern is split into tokens, either runs of one letter or literal text, and
 * edited as tokens so quoted text is never altered. The date loses its weekday and the separator
 * beside it, and its full month name is abbreviated. The time loses its zone and the blank and
 * brackets around it. The constructor computes the pattern once; string() only formats.
 */
#include "app/services/DateFormatter.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace paneprobe {

namespace {

// Qt date-format fields are runs of one ASCII letter; everything else is
// literal text, quoted or not.
struct FormatToken {
    QChar letter; // null for literal text
    // Length of the letter run; 0 for literal text.
    qsizetype count = 0;
    QString text; // literal text as written, quotes included
    bool quoted = false;
};

std::vector<FormatToken> tokenize(const QString& format) {
    std::vector<FormatToken> tokens;
    // Adjacent unquoted literals merge into one token, so a run such as ", " can be tested as a
    // whole; quoted parts stay separate and are never taken for separators.
    auto appendLiteral = [&tokens](const QString& text, bool quoted) {
        if (!quoted && !tokens.empty() && tokens.back().letter.isNull() && !tokens.back().quoted) {
            tokens.back().text += text;
        } else {
            tokens.push_back({QChar(), 0, text, quoted});
        }
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            while (end < format.size()) {
                if (format[end] == u'\'' && end + 1 < format.size() && format[end + 1] == u'\'') {
                    end += 2; // an escaped quote inside a quoted part
                } else if (format[end] == u'\'') {
                    break;
                } else {
                    ++end;
                }
            }
            // Includes the closing quote; an unterminated quote takes the rest of the pattern as
            // one literal.
            end = std::min(end + 1, format.size());
            appendLiteral(format.mid(i, end - i), true);
            i = end;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c) {
                ++end;
            }
            tokens.push_back({c, end - i, {}, false});
            i = end;
        } else {
            appendLiteral(QString(c), false);
            ++i;
        }
    }
    return tokens;
}

// Blanks and commas, including the full-width and ideographic commas.
bool isSeparator(QChar c) {
    return c.isSpace() || c == u',' || c == u'\uFF0C' || c == u'\u3001';
}

bool isPlainLiteral(const FormatToken& token) {
    return token.letter.isNull() && !token.quoted;
}

QString join(const std::vector<FormatToken>& tokens) {
    QString out;
    for (const FormatToken& token : tokens) {
        out += token.letter.isNull() ? token.text : QString(token.count, token.letter);
    }
    // Trims blanks left at either end once tokens have been removed.
    return out.trimmed();
}

QString mediumDate(const QString& longFormat) {
    std::vector<FormatToken> tokens = tokenize(longFormat);
    // Trace for "dddd, MMMM d, yyyy": the weekday goes, then the ", " after it, and MMMM becomes
    // MMM, which gives "MMM d, yyyy".
    for (std::size_t i = 0; i < tokens.size();) {
        FormatToken& token = tokens[i];
        if (token.letter == u'M' && token.count == 4) {
            token.count = 3;
        }
        // Only ddd and dddd are weekday names; d and dd are the day number and stay.
        if (token.letter != u'd' || token.count < 3) {
            ++i;
            continue;
        }
        // The weekday goes with the separator that joined it to the date.
        auto separatorOnly = [](const FormatToken& t) {
            return isPlainLiteral(t) && std::all_of(t.text.begin(), t.text.end(), isSeparator);
        };
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        // The separator after the weekday is removed first; the one before it goes only when none
        // follows, as in "d MMMM yyyy, dddd", which becomes "d MMM yyyy".
        if (i < tokens.size() && separatorOnly(tokens[i])) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (i > 0 && separatorOnly(tokens[i - 1])) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i - 1));
            // Keeps i on the token that followed the weekday, which has moved down by one.
            --i;
        }
    }
    return join(tokens);
}

QString mediumTime(const QString& longFormat) {
    std::vector<FormatToken> tokens = tokenize(longFormat);
    for (std::size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter != u't') {
            ++i;
            continue;
        }
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        // Drops the blank and brackets around the zone, as in "h:mm:ss (t)".
        if (i > 0 && isPlainLiteral(tokens[i - 1])) {
            QString& before = tokens[i - 1].text;
            while (!before.isEmpty() && (before.back().isSpace() || before.back() == u'(')) {
                before.chop(1);
            }
        }
        // At most one ")" is dropped, and only when it opens the literal right after the zone:
        // "h:mm:ss (t)" gives "h:mm:ss".
        if (i < tokens.size() && isPlainLiteral(tokens[i]) && tokens[i].text.startsWith(u')')) {
            tokens[i].text.remove(0, 1);
        }
    }
    return join(tokens);
}

} // namespace

DateFormatter::DateFormatter(const QLocale& locale) : locale_(locale), format_(mediumFormat(locale)) {}

// Converts to whole milliseconds since the epoch; fromMSecsSinceEpoch gives local time, and any
// sub-millisecond part is dropped.
std::string DateFormatter::string(std::chrono::system_clock::time_point date) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return locale_.toString(QDateTime::fromMSecsSinceEpoch(ms), format_).toStdString();
}

QString DateFormatter::mediumFormat(const QLocale& locale) {
    // The date and time parts are always joined by ", ", whatever the locale.
    return mediumDate(locale.dateFormat(QLocale::LongFormat)) + QStringLiteral(", ") +
           mediumTimeFormat(locale);
}

QString DateFormatter::mediumTimeFormat(const QLocale& locale) {
    return mediumTime(locale.timeFormat(QLocale::LongFormat));
}

} // namespace paneprobe
