#include "app/browsers/ProcessLine.h"

#include "app/ui/Badge.h"
#include "app/ui/Brand.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/QtText.h"
#include "app/ui/TextLabel.h"
#include "app/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace paneprobe {

ProcessLine::ProcessLine(ProcessRow row, bool focused, const QIcon& icon, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), focused_(focused) {
    setToolTip(plainToolTip(qtText(row_.executablePath.value_or(""))));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 3, 4, 3);
    layout->setSpacing(10);

    auto* image = new QLabel(this);
    image->setFixedSize(24, 24);
    image->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
    layout->addWidget(image, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* title = new QHBoxLayout();
    title->setSpacing(6);
    auto* name = new TextLabel(qtText(row_.name), TextStyle::body, TextTone::primary, this);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(TextStyles::font(TextStyle::body, QFont::Medium));
    name->setTextFormat(Qt::PlainText);
    title->addWidget(name);
    if (row_.version) {
        auto* version = new TextLabel(qtText(*row_.version), TextStyle::caption, TextTone::secondary, this);
        version->setObjectName(QStringLiteral("version"));
        version->setTextFormat(Qt::PlainText);
        title->addWidget(version);
    }
    if (focused_) {
        auto* badge = new Badge(QStringLiteral("Parent"), std::nullopt, Brand::accent(palette()), this);
        badge->setObjectName(QStringLiteral("parentBadge"));
        title->addWidget(badge);
    }
    title->addStretch(1);
    names->addLayout(title);
    auto* identifier = new ElidedLabel(identifierText(row_), Qt::ElideMiddle, this);
    identifier->setObjectName(QStringLiteral("identifier"));
    TextStyles::apply(identifier, TextStyles::font(TextStyle::caption), TextStyles::secondary(palette()));
    names->addWidget(identifier);
    layout->addLayout(names, 1);

    auto* facts = new QVBoxLayout();
    facts->setSpacing(2);
    auto* pid = new QLabel(row_.pid == WindowInfo::noOwnerPID ? QStringLiteral("No PID")
                                                              : QStringLiteral("PID %1").arg(row_.pid),
                           this);
    pid->setObjectName(QStringLiteral("pid"));
    pid->setFont(TextStyles::monospaced(TextStyle::caption));
    facts->addWidget(pid, 0, Qt::AlignRight);
    auto* summary = new TextLabel(summaryText(row_), TextStyle::caption2, TextTone::secondary, this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setTextFormat(Qt::PlainText);
    facts->addWidget(summary, 0, Qt::AlignRight);
    layout->addLayout(facts);
}

QString ProcessLine::summaryText(const ProcessRow& row) {
    const std::size_t count = row.windows.size();
    return QStringLiteral("%1 window%2 · %3 · %4")
        .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s"), qtText(row.kind),
             qtText(row.state));
}

QString ProcessLine::identifierText(const ProcessRow& row) {
    if (row.bundleIdentifier)
        return qtText(*row.bundleIdentifier);
    return qtText(row.executablePath.value_or(""));
}

} // namespace paneprobe
