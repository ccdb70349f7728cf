#include "app/shell/Links.h"

#include "platform/Workspace.h"

namespace paneprobe::Links {

namespace {

QUrl site(const char* path)
{
    return QUrl(QStringLiteral("https://kelpforge.example") + QLatin1String(path));
}

} // namespace

QUrl product()
{
    static const QUrl url = site("/paneprobe/");
    return url;
}

QUrl releaseNotes()
{
    static const QUrl url = site("/paneprobe/#release-notes");
    return url;
}

QUrl privacy()
{
    static const QUrl url = site("/paneprobe/#privacy");
    return url;
}

QUrl updates()
{
    static const QUrl url = site("/paneprobe/#download");
    return url;
}

QUrl kelpforge()
{
    static const QUrl url = site("/");
    return url;
}

QUrl apps()
{
    static const QUrl url = site("/apps/");
    return url;
}

bool open(const QUrl& url) { return Workspace::openURL(url.toString().toStdString()); }

} // namespace paneprobe::Links
