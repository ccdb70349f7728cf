#pragma once

#include <QString>
#include <QUrl>

namespace paneprobe {

// The maker's fixed web addresses, opened in the user's browser.
namespace Links {

QUrl product();
QUrl releaseNotes();
QUrl privacy();
QUrl updates();
QUrl kelpforge();
QUrl apps();

// The maker's other products, named on the About page.
struct Product {
    QString name;
    QUrl url;
};
Product tidemark();
Product shoalcount();
Product driftlog();

// Hands the address to the desktop's default handler; false when none took it.
bool open(const QUrl& url);

} // namespace Links

} // namespace paneprobe
