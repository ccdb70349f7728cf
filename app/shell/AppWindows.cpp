#include "app/shell/AppWindows.h"

#include "app/model/AppModel.h"
#include "app/services/Wording.h"
#include "app/shell/RootView.h"
#include "app/shell/SectionViews.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace paneprobe {

namespace {

// Centres the window on the primary screen; a window larger than the screen
// keeps its top-left corner (and title bar) on it.
void centreOnPrimaryScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame(QPoint(), window->size());
    frame.moveCenter(available.center());
    window->move(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
}

} // namespace

MainWindow::MainWindow(AppModel& model, std::shared_ptr<UserDefaults> frameDefaults, QWidget* parent)
    : QMainWindow(parent), frameDefaults_(std::move(frameDefaults)) {
    root_ = new RootView(model, this);
    setCentralWidget(root_);
    resize(contentSize);
    fitToScreen();
    updateTitle();
    connect(root_, &RootView::navigationTitleChanged, this, &MainWindow::updateTitle);

    // A move or resize is saved once it has settled.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(400);
    connect(&saveTimer_, &QTimer::timeout, this, &MainWindow::saveFrame);
}

void MainWindow::updateTitle() {
    // The shown section names the window.
    setWindowTitle(root_->navigationTitle());
}

bool MainWindow::restoreFrame() {
    if (!frameDefaults_)
        return false;
    const auto data = frameDefaults_->data(frameAutosaveName);
    if (!data || data->empty())
        return false;
    if (!restoreGeometry(
            QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size()))))
        return false;
    // Saved on a larger screen, or with another layout of screens.
    fitToScreen();
    return true;
}

void MainWindow::saveFrame() {
    saveTimer_.stop();
    if (!frameDefaults_)
        return;
    const QByteArray geometry = saveGeometry();
    frameDefaults_->setData(frameAutosaveName, UserDefaults::Data(geometry.begin(), geometry.end()));
}

void MainWindow::centre() {
    centreOnPrimaryScreen(this);
}

void MainWindow::fitToScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Empty until the window manager has put its frame around the window.
    const QSize frame = frameGeometry().size() - size();
    fitAgainWithFrame_ = frame.isNull();
    room_ = (available.size() - frame).expandedTo(QSize(1, 1));
    applyMinimumSize();
    // The window manager sizes a maximised or full-screen window itself.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    resize(size().boundedTo(room_));
    const QSize outer = size() + frame;
    const QPoint at = frameGeometry().topLeft();
    // The top-left corner (and title bar) wins over the far edges.
    const QPoint inside(
        std::max(available.left(), std::min(at.x(), available.left() + available.width() - outer.width())),
        std::max(available.top(), std::min(at.y(), available.top() + available.height() - outer.height())));
    if (inside != at)
        move(inside);
}

void MainWindow::applyMinimumSize() {
    // At least what the shown section needs.
    QSize least = minimumContentSize.boundedTo(room_);
    if (layout())
        least = least.expandedTo(layout()->totalMinimumSize());
    if (least != minimumSize())
        setMinimumSize(least);
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // With a minimum of its own the window no longer takes the content's:
    // that one changes with the section and its panes.
    if (event->type() == QEvent::LayoutRequest)
        applyMinimumSize();
    return handled;
}

void MainWindow::fitOnceFramed() {
    // Framing moves the window; from then on its frame is known.
    if (fitAgainWithFrame_ && isVisible() && frameGeometry().size() != size()) {
        fitAgainWithFrame_ = false;
        QTimer::singleShot(0, this, &MainWindow::fitToScreen);
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitOnceFramed();
    // Before the window is first shown, its frame is still being set up.
    if (isVisible())
        saveTimer_.start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitOnceFramed();
    if (isVisible())
        saveTimer_.start();
}

void MainWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        saveFrame();
    QMainWindow::hideEvent(event);
}

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(Wording::text(Wording::table().settingsWindowTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(contentSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeSettingsTabs(model, this));
}

void SettingsWindow::centre() {
    centreOnPrimaryScreen(this);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    emit willClose();
    QWidget::closeEvent(event);
}

} // namespace paneprobe
