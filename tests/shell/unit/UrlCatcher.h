#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

namespace paneprobe::test {

// Takes what QDesktopServices would hand to the desktop for one scheme,
// for as long as it exists.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    explicit UrlCatcher(QString scheme) : scheme_(std::move(scheme)) {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }

    std::vector<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls.push_back(url); }

  private:
    QString scheme_;
};

} // namespace paneprobe::test
