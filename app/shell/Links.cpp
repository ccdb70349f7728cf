/*
 * Builds each fixed web address by joining a path onto one site base. Pairs each other product
 * with its display name. Any address can be handed to the desktop through Workspace.
 */
#include "app/shell/Links.h"

#include "platform/applications/Workspace.h"

namespace paneprobe::Links {

namespace {

QUrl site(const char* path) {
    // Each path brings its own leading slash; nothing is inserted between base and path.
    return QUrl(QStringLiteral("https://kelpforge.example") + QLatin1String(path));
}

} // namespace

QUrl product() {
    return site("/paneprobe/");
}
QUrl releaseNotes() {
    return site("/paneprobe/#release-notes");
}
QUrl privacy() {
    return site("/paneprobe/#privacy");
}
QUrl updates() {
    return site("/paneprobe/#download");
}
QUrl kelpforge() {
    return site("/");
}
QUrl apps() {
    return site("/apps/");
}

Product tidemark() {
    return {QStringLiteral("Tidemark"), site("/tidemark/")};
}
Product shoalcount() {
    return {QStringLiteral("Shoalcount"), site("/shoalcount/")};
}
Product driftlog() {
    return {QStringLiteral("Driftlog"), site("/driftlog/")};
}

bool open(const QUrl& url) {
    // The URL goes over as a std::string, and the result is whatever Workspace::openURL reports.
    return Workspace::openURL(url.toString().toStdString());
}

} // namespace paneprobe::Links
