/*
 * Builds a settings page that sits between an intro and a closing note. The page has one section
 * per PermissionService kind, with a granted or not-granted state, a Request button and optional
 * help text taken from the wording. rows_ keeps each kind's status widgets, and granted_ keeps the
 * last answers polled. refresh() asks isGranted for every kind and calls showStatus() only when an
 * answer changed. A 2-second timer repeats this while the page is shown, and a request click
 * refreshes at once.
 */
#include "app/shell/PermissionsView.h"

#include "app/services/Wording.h"
#include "app/shell/SettingsForm.h"
#include "app/ui/QtText.h"
#include "app/ui/Symbols.h"
#include "app/ui/TextLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

namespace paneprobe {

namespace {

using Kind = PermissionService::Kind;

// Holds references into the PlatformWording it was made from, so it must not outlive that wording.
struct PermissionTexts {
    const char* symbol;
    const std::string& description;
    const std::optional<std::string>& withoutIt;
};

PermissionTexts texts(Kind kind, const PlatformWording& wording) {
    // Any kind other than screenRecording gets the accessibility texts.
    if (kind == Kind::screenRecording)
        return {"rectangle.dashed.badge.record", wording.screenRecordingDescription,
                wording.screenRecordingWithout};
    return {"accessibility", wording.accessibilityDescription, wording.accessibilityWithout};
}

// A symbol beside a text, as one label row.
QWidget* symbolLabel(const QString& symbol, const QString& text, TextStyle style, TextTone tone,
                     QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* label = new TextLabel(text, style, tone, row);
    auto* icon = new QLabel(row);
    // The icon is one line of the label's font tall and tinted in the tone's colour for the row's
    // palette, so it matches the text beside it.
    const int side = QFontMetrics(label->font()).height();
    icon->setPixmap(Symbols::icon(symbol, TextLabel::color(tone, row->palette())).pixmap(side, side));
    layout->addWidget(icon);
    layout->addWidget(label);
    return row;
}

} // namespace

PermissionsView::PermissionsView(QWidget* parent, const PlatformWording& wording)
    : QWidget(parent), wording_(wording) {
    SettingsForm* form = SettingsForm::filling(this);

    FormSection* intro = form->addSection();
    auto* introText =
        new TextLabel(Wording::text(wording_.permissionsIntro), TextStyle::callout, TextTone::primary, intro);
    introText->setWordWrap(true);
    intro->addRow(introText);

    for (Kind kind : PermissionService::allCases) {
        const PermissionTexts text = texts(kind, wording_);
        const QString kindName = name(kind, wording_);
        FormSection* section = form->addSection();
        // operator[] creates the kind's entry. Every kind in allCases gets one, which the
        // accessors below rely on.
        Rows& rows = rows_[kind];

        auto* heading = new QWidget(section);
        auto* headingLayout = new QHBoxLayout(heading);
        headingLayout->setContentsMargins(0, 0, 0, 0);
        headingLayout->addWidget(symbolLabel(QString::fromLatin1(text.symbol), kindName, TextStyle::headline,
                                             TextTone::primary, heading));
        headingLayout->addStretch(1);
        const PlatformWording& wording = wording_;
        // Where the wording has a permissionStatus text, it replaces "Granted", and showStatus
        // then shows this row for every kind.
        rows.granted = symbolLabel(QStringLiteral("checkmark.circle.fill"),
                                   wording.permissionStatus ? Wording::text(*wording.permissionStatus)
                                                            : QStringLiteral("Granted"),
                                   TextStyle::body, TextTone::positive, heading);
        headingLayout->addWidget(rows.granted);
        rows.notGranted =
            new TextLabel(QStringLiteral("Not granted"), TextStyle::body, TextTone::secondary, heading);
        headingLayout->addWidget(rows.notGranted);
        section->addRow(heading);

        auto* description =
            new TextLabel(Wording::text(text.description), TextStyle::callout, TextTone::primary, section);
        description->setWordWrap(true);
        section->addRow(description);
        if (text.withoutIt) {
            auto* withoutIt = new TextLabel(QStringLiteral("Without it: ") + Wording::text(*text.withoutIt),
                                            TextStyle::callout, TextTone::secondary, section);
            withoutIt->setWordWrap(true);
            section->addRow(withoutIt);
        }

        auto* buttons = new QWidget(section);
        auto* buttonsLayout = new QHBoxLayout(buttons);
        buttonsLayout->setContentsMargins(0, 0, 0, 0);
        rows.request =
            new QPushButton(QStringLiteral("Request ") + kindName + QStringLiteral("\u2026"), buttons);
        // Refreshing right after the request shows a grant that took effect at once, without
        // waiting for the timer.
        connect(rows.request, &QPushButton::clicked, this, [this, kind] {
            request(kind);
            refresh();
        });
        buttonsLayout->addWidget(rows.request);
        if (wording.openPermissionSettings) {
            auto* openSettings = new QPushButton(Wording::text(*wording.openPermissionSettings), buttons);
            connect(openSettings, &QPushButton::clicked, this, [kind] {
                // The kind's settings URL comes from the service as a string and is converted for
                // QDesktopServices.
                QDesktopServices::openUrl(QUrl(qtText(PermissionService::settingsURL(kind))));
            });
            buttonsLayout->addWidget(openSettings);
        }
        buttonsLayout->addStretch(1);
        section->addRow(buttons);

        if (wording.revokePermission) {
            // The kind's name fills the wording text's argument.
            auto* revoke = new TextLabel(Wording::text(*wording.revokePermission, {kindName}),
                                         TextStyle::caption, TextTone::secondary, section);
            revoke->setWordWrap(true);
            section->addRow(revoke);
        }
    }

    FormSection* closing = form->addSection();
    auto* inputMonitoring = new TextLabel(Wording::text(wording_.inputMonitoringNote), TextStyle::callout,
                                          TextTone::secondary, closing);
    inputMonitoring->setWordWrap(true);
    closing->addRow(inputMonitoring);
    form->finish();

    // The polling interval. The timer runs only between showEvent and hideEvent.
    timer_.setInterval(2000);
    connect(&timer_, &QTimer::timeout, this, &PermissionsView::refresh);
    // Shows the state from granted_ as it stands; a kind with no answer there counts as not
    // granted.
    showStatus();
}

QString PermissionsView::name(Kind kind, const PlatformWording& wording) {
    return Wording::text(kind == Kind::screenRecording ? wording.screenRecordingName
                                                       : wording.accessibilityName);
}

QPushButton* PermissionsView::requestButton(Kind kind) const {
    // at() throws std::out_of_range for a kind without rows; the constructor builds rows for every
    // kind in allCases.
    return rows_.at(kind).request;
}

QWidget* PermissionsView::grantedStatus(Kind kind) const {
    return rows_.at(kind).granted;
}

TextLabel* PermissionsView::notGrantedStatus(Kind kind) const {
    return rows_.at(kind).notGranted;
}

void PermissionsView::refresh() {
    std::map<Kind, bool> now;
    for (Kind kind : PermissionService::allCases)
        now[kind] = isGranted(kind);
    // When no answer changed, the widgets are left untouched, so each poll costs only the
    // isGranted calls.
    if (now == granted_)
        return;
    granted_ = std::move(now);
    showStatus();
}

void PermissionsView::showStatus() {
    for (auto& [kind, rows] : rows_) {
        const auto it = granted_.find(kind);
        // Where the platform has no such permission, there is nothing to request.
        const bool granted = wording_.permissionStatus || (it != granted_.end() && it->second);
        // Example without permissionStatus: with accessibility granted and screen recording not,
        // the first shows its granted row and the second its not-granted label and Request button.
        rows.granted->setVisible(granted);
        rows.notGranted->setVisible(!granted);
        rows.request->setVisible(!granted);
    }
}

void PermissionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshes at once on showing, so the page never opens with answers from before it was
    // hidden, then keeps polling.
    refresh();
    timer_.start();
}

void PermissionsView::hideEvent(QHideEvent* event) {
    // Stopped on hiding, so no polling runs for a page that is not on screen.
    timer_.stop();
    QWidget::hideEvent(event);
}

} // namespace paneprobe
