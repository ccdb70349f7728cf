/*
 * Lays out one window of a process as a single row: a category symbol, the elided title, an orange
 * badge when identical windows repeat, and a monospaced caption with id and size. The static text
 * builders produce the same title and caption for the copied line.
 */
#include "app/browsers/WindowLine.h"

#include "app/ui/Badge.h"
#include "app/ui/Brand.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace paneprobe {

WindowLine::WindowLine(WindowRow row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 4, 2);
    layout->setSpacing(8);

    const QColor secondary = TextStyles::secondary(palette());
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    const QString name = qtText(categorySymbol(row_.category));
    // The symbol is drawn 14 points tall in the secondary colour at the widget's pixel ratio, and
    // its name is kept as a property so it can be looked up later.
    symbol->setPixmap(Symbols::pixmap(name, 14, secondary, devicePixelRatioF()));
    symbol->setProperty("symbolName", name);
    layout->addWidget(symbol);

    auto* title = new ElidedLabel(titleText(row_), Qt::ElideRight, this);
    title->setObjectName(QStringLiteral("title"));
    // Only the title expands and elides on the right, so the badge and caption keep their full
    // width.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(title, 1);

    // The badge appears only from two identical windows up, reading for example "×3 identical".
    if (row_.duplicateCount >= 2) {
        auto* badge = new Badge(QStringLiteral("×%1 identical").arg(row_.duplicateCount), std::nullopt,
                                Brand::highlight(HighlightColor::orange), this);
        badge->setObjectName(QStringLiteral("duplicates"));
        layout->addWidget(badge);
    }
    auto* caption = new QLabel(captionText(row_), this);
    caption->setObjectName(QStringLiteral("caption"));
    // Plain text, so a caption is never read as rich text.
    caption->setTextFormat(Qt::PlainText);
    TextStyles::apply(caption, TextStyles::monospaced(TextStyle::caption), secondary);
    layout->addWidget(caption);
}

QString WindowLine::titleText(const WindowRow& row) {
    // Falls back to "Window <id>" when the window has no display title.
    if (auto title = row.window.displayTitle())
        return qtText(*title);
    return QStringLiteral("Window %1").arg(row.id());
}

QString WindowLine::captionText(const WindowRow& row) {
    QString text =
        QStringLiteral("#%1 · %2").arg(QString::number(row.id()), qtText(row.window.bounds.sizeText()));
    if (!row.window.isOnScreen)
        text += QStringLiteral(" · off screen");
    return text;
}

QString WindowLine::text(const WindowRow& row) {
    return titleText(row) + QStringLiteral(" · ") + captionText(row);
}

} // namespace paneprobe
