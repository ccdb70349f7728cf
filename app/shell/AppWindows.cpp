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
    return restoreGeometry(
        QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())));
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

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Before the window is first shown, its frame is still being set up.
    if (isVisible())
        saveTimer_.start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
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
