#pragma once

#include <QLabel>
#include <QString>

namespace paneprobe {

// A one-line label that shortens its text with an ellipsis to fit: it lays
// out only the start of the text's first line (shownText). Its accessible
// name is the full text.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    ElidedLabel(QString text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    const QString& fullText() const { return full_; }
    void setFullText(QString text);
    // Whether the full text shows as the tooltip while the label cuts it.
    void setToolTipWhenCut(bool on);
    bool isCut() const { return text() != full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void elide();

    QString full_;
    // What of the full text is laid out.
    QString shown_;
    Qt::TextElideMode mode_;
    bool toolTipWhenCut_ = false;
};

} // namespace paneprobe
