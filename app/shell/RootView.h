#pragma once

#include "app/model/SidebarSection.h"

#include <QAbstractButton>
#include <QWidget>

class QListWidget;
class QSplitter;
class QVBoxLayout;

namespace paneprobe {

class AppModel;

// The maker's wordmark and tagline at the foot of the sidebar; a click opens
// the maker's web site.
class BrandFooter : public QAbstractButton {
    Q_OBJECT

  public:
    static const QString tagline;

    explicit BrandFooter(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The main window's content: the sidebar of sections above the brand footer,
// and the detail area with the view of the model's section. The section
// view is made afresh on every switch of section.
class RootView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int sidebarMaximumWidth = 280;

    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // The title of the shown section.
    QString navigationTitle() const;
    QWidget* sectionView() const { return sectionView_; }
    QListWidget* sidebarList() const { return list_; }
    QWidget* sidebar() const { return sidebar_; }
    QSplitter* splitter() const { return splitter_; }
    void toggleSidebar();

  signals:
    void navigationTitleChanged(const QString& title);

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showSection();
    // Opens the sheets of the restarts that started while no pane showed.
    void presentWaitingRestarts();
    void selectRow(SidebarSection section);
    void selectionChanged();
    void applyTint();

    AppModel& model_;
    QSplitter* splitter_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QListWidget* list_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QWidget* sectionView_ = nullptr;
    SidebarSection shown_ = SidebarSection::inspect;
};

} // namespace paneprobe
