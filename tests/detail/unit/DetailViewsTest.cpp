// The window detail views over models whose process facts are made up.
#include "app/detail/DetailActionBar.h"
#include "app/detail/DetailActions.h"
#include "app/detail/DetailHeaderCard.h"
#include "app/detail/DetailLifecycle.h"
#include "app/detail/DetailPropertiesList.h"
#include "app/detail/PropertyRow.h"
#include "app/detail/WindowDetailView.h"
#include "app/ui/ActivitySpinner.h"
#include "app/ui/BrowserChrome.h"
#include "app/ui/ElidedLabel.h"
#include "platform/process/UserAccount.h"
#include "tests/support/ScriptedProcess.h"

#include "tests/support/gui/ViewSupport.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace paneprobe {
namespace {

using namespace std::chrono_literals;
using test::AnsweringDialogs;
using test::clipboardText;
using test::detailModel;
using test::madeUpDetails;
using test::makeAppModel;
using test::makeWindow;
using test::menuAction;

// The sample window's frame: x 100, y 120, 640 by 480.
const Rect kBox(100, 120, 640, 480);

// The sample window has id 7 and belongs to pid 999999, owner "Sample"; these numbers give the
// subtitle "PID 999999 · Window 7" checked below. Callers pass no title, or a blank one, to see
// the fallback text.
WindowInfo sampleWindow(std::optional<std::string> title = "Quarterly Figures") {
    return makeWindow(7, 999'999, "Sample", kBox, std::move(title));
}

// ---------------------------------------------------------------- header card

TEST(DetailHeaderCardTest, WhileLoadingOnlyTheWindowIsKnown) {
    auto app = makeAppModel();
    // While loading, the identifier line shows the window title; a missing title and a title of
    // only whitespace ("  \n") both fall back to "No application ID".
    for (const auto& [title, second] :
         {std::pair<std::optional<std::string>, QString>{"Quarterly Figures", "Quarterly Figures"},
          {std::nullopt, "No application ID"},
          {"  \n", "No application ID"}}) {
        // The third argument false leaves the model loading, so the spinner shows and only the
        // window's own facts are known.
        auto model = detailModel(sampleWindow(title), madeUpDetails(), false);
        DetailHeaderCard card(model.get(), app.get());
        card.show();
        EXPECT_TRUE(card.spinner()->isVisible());
        EXPECT_EQ(card.identifierLabel()->fullText(), second);
        // No version is known yet, so the subtitle has only the pid and the window id.
        EXPECT_EQ(card.subtitle(), "PID 999999 · Window 7");
        EXPECT_FALSE(card.revealButton()->isEnabled());
        for (const char* entry : {"Activate Application", "Open Application",
                                  "Show Executable in File Manager", "Inspect Parent Process"})
            EXPECT_FALSE(menuAction(card.moreMenu(), entry)->isEnabled()) << entry;
        // Highlighting needs only the window, not the process facts, so it is the one menu entry
        // enabled while loading.
        EXPECT_TRUE(menuAction(card.moreMenu(), "Highlight Window on Screen")->isEnabled());
    }
}

TEST(DetailHeaderCardTest, LoadedFactsFillTheCardIn) {
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailHeaderCard card(model.get(), app.get());
    card.show();
    EXPECT_FALSE(card.spinner()->isVisible());
    EXPECT_EQ(card.nameLabel()->fullText(), "Sample");
    EXPECT_EQ(card.identifierLabel()->fullText(), "com.example.sample");
    // Loaded facts add the version between the pid and the window id.
    EXPECT_EQ(card.subtitle(), "PID 999999 · Version 2.1 · Window 7");
    EXPECT_EQ(card.subtitleLabel()->fullText(), card.subtitle());
    EXPECT_TRUE(card.revealButton()->isEnabled());
    EXPECT_EQ(card.revealButton()->toolTip(),
              "Show the application (or its executable) in the file manager.");
    EXPECT_EQ(card.moreButton()->toolTip(), "More actions");
    for (const char* entry : {"Activate Application", "Open Application", "Show Executable in File Manager",
                              "Highlight Window on Screen", "Inspect Parent Process"})
        EXPECT_TRUE(menuAction(card.moreMenu(), entry)->isEnabled()) << entry;

    // The parent process is revealed in the processes browser.
    app->setSection(SidebarSection::inspect);
    // The section is set to inspect first, so the check below proves that choosing the entry
    // switches to processes and focuses the made-up parent, pid 4321.
    test::choose(menuAction(card.moreMenu(), "Inspect Parent Process"));
    EXPECT_EQ(app->processFocusPID(), 4321);
    EXPECT_EQ(app->section(), SidebarSection::processes);
}

TEST(DetailHeaderCardTest, EntriesFollowWhatTheFactsHold) {
    // Each case edits the made-up details or the window, then lists the entries whose enabled
    // state it checks; an empty subtitle means the subtitle is not checked.
    struct Case {
        const char* name;
        std::function<void(ProcessDetails&, WindowInfo&)> change;
        QString subtitle;
        std::map<QString, bool> enabled;
    };
    const Case cases[] = {
        {"plain executable without version",
         [](ProcessDetails& d, WindowInfo&) {
             // With no desktop entry, bundle id, version or app record, the subtitle drops the
             // version, and only the two reveal actions stay enabled.
             d.bundlePath.reset();
             d.bundleIdentifier.reset();
             d.version.reset();
             d.hasAppRecord = false;
         },
         "PID 999999 · Window 7",
         {{"Show in File Manager", true},
          {"Open Application", false},
          {"Activate Application", false},
          {"Show Executable in File Manager", true}}},
        {"parent is pid 1",
         [](ProcessDetails& d, WindowInfo&) { d.ppid = 1; },
         {},
         {{"Inspect Parent Process", false}}},
        {"no parent pid",
         [](ProcessDetails& d, WindowInfo&) { d.ppid.reset(); },
         {},
         {{"Inspect Parent Process", false}}},
        {"parent pid 2",
         [](ProcessDetails& d, WindowInfo&) { d.ppid = 2; },
         {},
         {{"Inspect Parent Process", true}}},
        {"off screen",
         [](ProcessDetails&, WindowInfo& w) { w.isOnScreen = false; },
         {},
         {{"Highlight Window on Screen", false}}},
    };
    auto app = makeAppModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessDetails details = madeUpDetails();
        WindowInfo window = sampleWindow();
        c.change(details, window);
        auto model = detailModel(window, details);
        DetailHeaderCard card(model.get(), app.get());
        if (!c.subtitle.isEmpty()) {
            EXPECT_EQ(card.subtitle(), c.subtitle);
        }
        for (const auto& [entry, enabled] : c.enabled) {
            // "Show in File Manager" is not a menu entry; it stands for the card's reveal button.
            const bool actual = entry == "Show in File Manager"
                                    ? card.revealButton()->isEnabled()
                                    : menuAction(card.moreMenu(), entry)->isEnabled();
            EXPECT_EQ(actual, enabled) << entry.toStdString();
        }
    }
}

// At the narrowest pane the browsers give the detail (420 px), the card's
// lines end in "…"; the tooltip and the accessible name keep them whole.
TEST(DetailHeaderCardTest, LongLinesAreCutWithAnEllipsisAtTheNarrowestPane) {
    struct Case {
        const char* name;
        int width;
        bool cut;
    };
    const Case cases[] = {
        {"wide pane", 1200, false},
        {"narrowest pane", 420, true},
    };
    auto app = makeAppModel();
    // A long name, identifier and version, with pid 3645 and window id 31457287, make all three
    // lines too wide for 420 px but not for 1200 px.
    ProcessDetails details = madeUpDetails(3645);
    details.name = "Chromium Web Browser Developer Edition";
    details.bundleIdentifier = "org.chromium.Chromium.developer.edition";
    details.version = "124.0.6367.91 (Official Build)";
    WindowInfo window = sampleWindow();
    window.ownerPID = 3645;
    window.id = 31'457'287;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = detailModel(window, details);
        WindowDetailView pane(model.get(), app.get());
        pane.resize(c.width, 700);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        DetailHeaderCard* card = pane.header();
        for (ElidedLabel* label : {card->nameLabel(), card->identifierLabel(), card->subtitleLabel()}) {
            SCOPED_TRACE(label->fullText().toStdString());
            // An elided line ends in the ellipsis exactly when it is cut, never draws wider than
            // its label, always keeps the full text as its accessible name, and has a tooltip only
            // when cut.
            EXPECT_EQ(label->text().endsWith(QStringLiteral("…")), c.cut) << label->text().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            EXPECT_EQ(label->accessibleName(), label->fullText());
            EXPECT_EQ(test::shownToolTip(label->toolTip()), c.cut ? label->fullText() : QString());
        }
        EXPECT_EQ(card->nameLabel()->fullText().toStdString(), details.name);
        EXPECT_EQ(card->identifierLabel()->fullText().toStdString(), *details.bundleIdentifier);
        EXPECT_EQ(card->subtitleLabel()->fullText(), card->subtitle());
    }
}

// ----------------------------------------------------------------- properties

TEST(PropertyRowTest, ValueNoteBadgeAndCopyButton) {
    using Source = DetailProperty::Source;
    // Each case gives a value, its source, the note that should show, whether the inferred badge
    // shows, and whether copy works while hovering.
    struct Case {
        const char* name;
        std::optional<std::string> value;
        Source source;
        QString note;
        bool badge;
        bool copyWhileHovering;
    };
    const Case cases[] = {
        {"reported with a note", "42", Source::reported, {}, false, true},
        {"inferred", "x86_64", Source::inferred, "Inferred: From the file", true, true},
        {"unavailable", std::nullopt, Source::unavailable, "From the file", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailProperty property("k", "Label", c.value, c.source, DetailProperty::Section::process,
                                std::string("From the file"), DetailProperty::Sensitivity::none, false);
        PropertyRow row(property);
        row.show();
        EXPECT_EQ(row.valueLabel()->text(),
                  c.value ? QString::fromStdString(*c.value) : QString("Unavailable"));
        const auto* note = row.findChild<QLabel*>(QStringLiteral("note"));
        EXPECT_EQ(note ? note->text() : QString(), c.note);
        const auto* badge = row.findChild<QWidget*>(QStringLiteral("inferredBadge"));
        EXPECT_EQ(badge && badge->isVisibleTo(&row), c.badge);
        EXPECT_EQ(row.copyButton()->toolTip(), "Copy Label");
        // The copy button stays disabled until the pointer is over the row.
        EXPECT_FALSE(row.copyButton()->isEnabled());
        // The enter event is sent straight to the row, with local, scene and global points, so no
        // real pointer is needed.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        EXPECT_TRUE(row.hover());
        EXPECT_EQ(row.copyButton()->isEnabled(), c.copyWhileHovering);
        if (c.copyWhileHovering) {
            row.copyButton()->click();
            // Copying puts the bare value on the clipboard, without its label.
            EXPECT_EQ(clipboardText().toStdString(), *c.value);
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        EXPECT_FALSE(row.copyButton()->isEnabled());
    }
}

TEST(PropertyRowTest, AValueCutAtThreeLinesEndsWithAnEllipsis) {
    // The path is 173 characters: "/opt/", four 40-character folders joined by slashes, then
    // "/tool"; at 420 px it needs more than three lines.
    const std::string path = "/opt/" + std::string(40, 'a') + "/" + std::string(40, 'b') + "/" +
                             std::string(40, 'c') + "/" + std::string(40, 'd') + "/tool";
    struct Case {
        const char* name;
        std::string value;
        bool cut;
    };
    const Case cases[] = {{"short", "42", false}, {"long path", path, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyRow row(DetailProperty("k", "Label", c.value, DetailProperty::Source::reported,
                                       DetailProperty::Section::process, std::nullopt,
                                       DetailProperty::Sensitivity::none, false));
        // The height comes from heightForWidth(420), as a list of that width would size the row.
        row.resize(420, row.heightForWidth(420));
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        const QString shown = row.valueLabel()->text();
        EXPECT_EQ(shown.endsWith(QStringLiteral("…")), c.cut) << shown.toStdString();
        // However long the value, at most three lines are shown.
        EXPECT_LE(shown.count('\n') + 1, 3);
        if (!c.cut) {
            EXPECT_EQ(shown.toStdString(), c.value);
        }
        // Every shown line fits the label.
        for (const QString& line : shown.split('\n'))
            EXPECT_LE(row.valueLabel()->fontMetrics().horizontalAdvance(line), row.valueLabel()->width());
        // The label is at most three line spacings tall, plus 2 px of slack.
        EXPECT_LE(row.valueLabel()->height(), row.valueLabel()->fontMetrics().lineSpacing() * 3 + 2);
    }
}

// Turns each list item into text by its widget: "row:" with the property key, "section:" with a
// title, "link:" with a button's text, and otherwise the widget's object name and accessible name,
// which is how the message and the gone note appear. The first kind that matches wins.
QStringList listTexts(const DetailPropertiesList& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        QWidget* widget = list.itemWidget(list.item(i));
        if (auto* row = qobject_cast<PropertyRow*>(widget))
            texts << QString::fromStdString("row:" + row->property().key);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts << "section:" + label->text();
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            texts << "link:" + button->text();
        else
            texts << widget->objectName() + ":" + widget->accessibleName();
    }
    // One entry per list item, in list order, so positions can be compared.
    return texts;
}

TEST(DetailPropertiesListTest, MessageGoneNoteObservationsAndSections) {
    auto app = makeAppModel();
    // A twin in the snapshot makes an observation.
    WindowInfo twin = sampleWindow();
    // The twin has window id 8 but the same owner pid.
    twin.id = 8;
    WindowDetailModel::Options noFacts;
    // Gathering finds no facts, so the model loads with the window alone.
    noFacts.gatherDetails = [](std::int32_t, const std::optional<std::string>&) {
        return std::optional<ProcessDetails>();
    };
    auto model =
        std::make_unique<WindowDetailModel>(sampleWindow(), std::vector<WindowInfo>{sampleWindow(), twin},
                                            std::vector<Candidate>{}, std::vector<DisplayInfo>{}, noFacts);
    model->load();
    ASSERT_TRUE(test::runUntil([&] { return !model->loading(); }, 5s));
    DetailPropertiesList list(model.get(), app.get());
    QStringList texts = listTexts(list);
    // Advanced properties are off by default, so a section with only advanced rows is left out.
    EXPECT_FALSE(texts.contains("section:Code signing")) << "all its rows are advanced";
    EXPECT_TRUE(texts.contains("section:Window"));
    EXPECT_EQ(texts.last(), "link:Show Advanced Properties");
    ASSERT_FALSE(model->insights().empty());
    // The observations section comes right after the gone note, at index 1.
    EXPECT_EQ(texts.indexOf("section:Observations"), 1) << texts.join(", ").toStdString();
    // Window 7 is not a window on the X server, so the model treats it as gone and the note heads
    // the list.
    EXPECT_EQ(texts.first().section(':', 0, 0), "goneNote") << "not listed without an X server";
    EXPECT_EQ(texts.first().section(':', 1),
              "This window no longer exists. The details below are from the moment "
              "it was inspected.");

    // A message comes first, above the gone note.
    model->quit(true);
    // Without process facts, quit(true) does nothing and sets no message.
    EXPECT_FALSE(model->message()) << "no facts, no quit";
    auto loaded = detailModel(sampleWindow(), madeUpDetails());
    // The list is built before the quit, so the message row below shows that the list follows the
    // model's message as it changes.
    DetailPropertiesList other(loaded.get(), app.get());
    AnsweringDialogs dialogs;
    dialogs.answer = true;
    // The answering dialogs confirm, so the quit runs at once and leaves a message on the model.
    DetailActions{loaded.get(), app.get()}.confirmQuit(false);
    ASSERT_TRUE(loaded->message());
    texts = listTexts(other);
    EXPECT_EQ(texts[0], "message:" + QString::fromStdString(*loaded->message()));
    EXPECT_TRUE(texts[1].startsWith("goneNote:"));

    // Sections follow the fixed order, rows the model's order.
    QStringList sections = texts.filter("section:");
    // Only the sections with visible rows appear: Window, Application, Process and Display, in
    // this order.
    EXPECT_EQ(sections,
              (QStringList{"section:Window", "section:Application", "section:Process", "section:Display"}))
        << texts.join(", ").toStdString();
}

TEST(DetailPropertiesListTest, CopiesFollowTheModelsOrder) {
    // Redaction is off, so the clipboard can be compared with the plain rendering of the same
    // properties.
    auto app = makeAppModel(AppSettings{.redactSensitiveData = false});
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailPropertiesList list(model.get(), app.get());
    list.show();
    const std::vector<DetailProperty> visible = model->visibleProperties(false);

    // Nothing selected: every visible property, one line each.
    QTest::keySequence(&list, QKeySequence::Copy);
    // ReportRenderer::lines puts one property on each line, which the count of newlines below
    // relies on.
    EXPECT_EQ(clipboardText().toStdString(), ReportRenderer::lines(visible));
    EXPECT_EQ(clipboardText().count('\n') + 1, static_cast<int>(visible.size()));

    // Two rows picked back to front are copied front to back.
    list.propertyItem("proc.exe")->setSelected(true);
    // proc.exe is selected before win.id; the copy below still gives Window ID first and
    // Executable second, the model's order.
    list.propertyItem("win.id")->setSelected(true);
    EXPECT_EQ(list.selection(), (std::set<std::string>{"proc.exe", "win.id"}));
    QTest::keySequence(&list, QKeySequence::Copy);
    const QStringList lines = clipboardText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Window ID: 7")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Executable: /opt/Sample.app")) << lines[1].toStdString();

    // The context menu on a selected row copies the selection; on another row
    // that row; "Copy All Details" the whole report whatever is selected.
    const QRect selectedRect = list.visualItemRect(list.propertyItem("win.id"));
    // The menu asks for win.id, which is part of the selection, so Copy takes both selected rows.
    std::unique_ptr<QMenu> menu(list.contextMenu(selectedRect.center()));
    ASSERT_TRUE(menu);
    test::choose(menuAction(menu.get(), "Copy"));
    EXPECT_EQ(clipboardText().split('\n').size(), 2);
    // win.pid is not selected, so Copy here takes that row alone.
    menu.reset(list.contextMenu(list.visualItemRect(list.propertyItem("win.pid")).center()));
    test::choose(menuAction(menu.get(), "Copy"));
    EXPECT_TRUE(clipboardText().startsWith("Process ID: 999999")) << clipboardText().toStdString();
    test::choose(menuAction(menu.get(), "Copy All Details"));
    EXPECT_TRUE(clipboardText().contains("Quarterly Figures"));
    // Copy All Details ignores the selection and redaction is off, so the title and the advanced
    // Team identifier rows both appear.
    EXPECT_TRUE(clipboardText().contains("Team identifier")) << "advanced rows are part of the report";
    // On empty space and on a section title there are no rows: Copy takes
    // every visible property.
    list.resize(600, 4000);
    // At 4000 px the list ends above the bottom, so the first point is empty space; the second is
    // the first item, which is not selectable.
    list.clearSelection();
    for (const QPoint& at :
         {QPoint(5, list.viewport()->height() - 5), list.visualItemRect(list.item(0)).center()}) {
        ASSERT_FALSE(list.item(0)->flags() & Qt::ItemIsSelectable);
        menu.reset(list.contextMenu(at));
        ASSERT_TRUE(menu);
        test::choose(menuAction(menu.get(), "Copy"));
        EXPECT_EQ(clipboardText().toStdString(), ReportRenderer::lines(visible));
    }
}

// Clicks on the rows' values, as a user makes them.
TEST(DetailPropertiesListTest, ShiftExtendsAndTitlesAndNotesLeaveTheSelection) {
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailPropertiesList list(model.get(), app.get());
    list.resize(600, 900);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Clicks the value label 2 px from its left edge, halfway down, where a user would click.
    const auto click = [&](const std::string& key, Qt::KeyboardModifiers modifiers = {}) {
        QLabel* value = list.row(key)->valueLabel();
        QTest::mouseClick(value, Qt::LeftButton, modifiers, QPoint(2, value->height() / 2));
    };

    click("win.id");
    EXPECT_EQ(list.selection(), (std::set<std::string>{"win.id"}));
    // Window ID, then Process ID two rows on: the range between them.
    click("win.pid", Qt::ShiftModifier);
    std::set<std::string> range;
    // The expected range is every item from Window ID to Process ID, read by the key each item
    // stores under Qt::UserRole + 1.
    const int first = list.QListWidget::row(list.propertyItem("win.id"));
    for (int i = first; i <= list.QListWidget::row(list.propertyItem("win.pid")); ++i)
        range.insert(list.item(i)->data(Qt::UserRole + 1).toString().toStdString());
    EXPECT_GE(range.size(), 2u);
    EXPECT_EQ(list.selection(), range);

    // Notes and section titles cannot be selected; clicking them changes
    // nothing.
    int clicked = 0;
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        // Selectable rows are skipped, and so is the advanced link, which would change the list.
        if (item->flags() & Qt::ItemIsSelectable || qobject_cast<QPushButton*>(list.itemWidget(item)))
            continue;
        SCOPED_TRACE(listTexts(list)[i].toStdString());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
        EXPECT_EQ(list.selection(), range);
        ++clicked;
    }
    // At least two unselectable items must have been clicked for this to test anything.
    EXPECT_GE(clicked, 2);
}

TEST(DetailPropertiesListTest, AdvancedLinkTurnsTheSettingOnForEveryList) {
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    // Two lists share one model and one app model; the setting lives in the app model, so the link
    // in the first list changes both.
    DetailPropertiesList first(model.get(), app.get());
    DetailPropertiesList second(model.get(), app.get());
    // Team identifier is advanced, so it has no row before the link is used.
    ASSERT_EQ(first.row("sign.team"), nullptr);
    QPushButton* link = first.findChild<QPushButton*>(QStringLiteral("advancedLink"));
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_TRUE(app->settings().showAdvancedProperties);
    for (DetailPropertiesList* list : {&first, &second}) {
        EXPECT_NE(list->row("sign.team"), nullptr);
        EXPECT_TRUE(listTexts(*list).contains("section:Code signing"));
        EXPECT_FALSE(listTexts(*list).contains("link:Show Advanced Properties"));
    }
    DetailActions actions{model.get(), app.get()};
    // With nothing selected, selected() gives every property; now that advanced rows are shown,
    // that is all of the model's properties.
    EXPECT_EQ(actions.selected({}), model->properties());
}

// The rows between two list positions, as a selection of keys.
std::set<std::string> keysBetween(const DetailPropertiesList& list, int first, int last) {
    std::set<std::string> keys;
    for (int i = std::min(first, last); i <= std::max(first, last); ++i) {
        if (auto* row = qobject_cast<PropertyRow*>(list.itemWidget(list.item(i))))
            keys.insert(row->property().key);
    }
    return keys;
}

// Clicks on a row's value or its label, keys on the list: a range always
// runs from the row clicked (or reached) last without Shift.
TEST(DetailPropertiesListTest, RangesRunFromTheRowPickedLastWithoutShift) {
    // Where a step lands: on a row's value, on the rest of the row, or as a key press on the list.
    enum class Where { value, label, key };
    struct Step {
        Where where;
        int row; // the n-th property row; for keys, the key
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Indices into the first six property rows; the selection must run between these two.
        std::pair<int, int> expected; // property rows
    };
    const Qt::KeyboardModifiers none;
    const Case cases[] = {
        {"value, Shift+label, Shift+value",
         {{Where::value, 0, none},
          {Where::label, 2, Qt::ShiftModifier},
          {Where::value, 4, Qt::ShiftModifier}},
         {0, 4}},
        {"label, Shift+value, Shift+label",
         {{Where::label, 0, none},
          {Where::value, 2, Qt::ShiftModifier},
          {Where::label, 4, Qt::ShiftModifier}},
         {0, 4}},
        {"value, label, Shift+value upwards",
         {{Where::value, 1, none}, {Where::label, 3, none}, {Where::value, 0, Qt::ShiftModifier}},
         {0, 3}},
        {"label after a value elsewhere, then Shift+label",
         {{Where::label, 3, none}, {Where::value, 1, none}, {Where::label, 4, Qt::ShiftModifier}},
         {1, 4}},
        {"Down twice, then Shift+click",
         {{Where::value, 1, none},
          {Where::key, Qt::Key_Down, none},
          {Where::key, Qt::Key_Down, none},
          {Where::value, 5, Qt::ShiftModifier}},
         {3, 5}},
        {"click, then Shift+Down twice",
         {{Where::value, 1, none},
          {Where::key, Qt::Key_Down, Qt::ShiftModifier},
          {Where::key, Qt::Key_Down, Qt::ShiftModifier}},
         {1, 3}},
    };
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailPropertiesList list(model.get(), app.get());
        list.resize(600, 1400);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Positions in the list of the first property rows of one section.
        std::vector<int> rows;
        // Positions of the first six property rows among all list items, titles and notes
        // included.
        for (int i = 0; i < list.count() && rows.size() < 6; ++i) {
            if (qobject_cast<PropertyRow*>(list.itemWidget(list.item(i))))
                rows.push_back(i);
        }
        ASSERT_EQ(rows.size(), 6u);
        for (const Step& step : c.steps) {
            if (step.where == Where::key) {
                // For key steps, the row field holds the key code.
                QTest::keyClick(&list, static_cast<Qt::Key>(step.row), step.modifiers);
                continue;
            }
            auto* row = qobject_cast<PropertyRow*>(list.itemWidget(list.item(rows[step.row])));
            QWidget* target = row;
            QPoint at(4, row->height() / 2);
            if (step.where == Where::value) {
                target = row->valueLabel();
                at = QPoint(2, target->height() / 2);
            } else if (QWidget* child = row->childAt(at)) {
                at = child->mapFrom(row, at);
                target = child;
            }
            QTest::mouseClick(target, Qt::LeftButton, step.modifiers, at);
        }
        // Compared by key, so titles that lie in between make no difference.
        EXPECT_EQ(list.selection(), keysBetween(list, rows[c.expected.first], rows[c.expected.second]));
    }
}

// After a click on a value, Copy reaches the list and copies the selected
// rows, not the value's (empty) text selection.
TEST(DetailPropertiesListTest, CopyAfterAClickOnAValueCopiesTheSelectedRows) {
    // Redaction is off, so the clipboard must equal the plain rendering of the selected row.
    auto app = makeAppModel(AppSettings{.redactSensitiveData = false});
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailPropertiesList list(model.get(), app.get());
    list.resize(600, 900);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    for (const char* key : {"win.id", "proc.exe"}) {
        SCOPED_TRACE(key);
        // A known text goes on the clipboard first, so a copy that does nothing fails the check.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QLabel* value = list.row(key)->valueLabel();
        QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(2, value->height() / 2));
        ASSERT_EQ(list.selection(), std::set<std::string>{key});
        // Copy goes to whatever widget has the focus after the click, as the shortcut would.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keySequence(focus, QKeySequence::Copy);
        EXPECT_EQ(clipboardText().toStdString(),
                  ReportRenderer::lines(DetailActions{model.get(), app.get()}.selected({key})));
    }
}

// A record change of the shown window hands the pane a new model: the pane
// keeps its widgets, the selection, the scroll position and an open menu,
// also while the new model still loads and lists fewer rows.
TEST(WindowDetailViewTest, ANewRecordOfTheSameWindowKeepsThePaneAsItIs) {
    // The replacement model is tried both already loaded and still loading.
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "replacement loaded" : "replacement loading");
        auto app = makeAppModel();
        auto model = detailModel(sampleWindow(), madeUpDetails());
        WindowDetailView pane(model.get(), app.get());
        // At 520 by 420 the list must scroll, which the check below ensures, so the kept scroll
        // position means something.
        pane.resize(520, 420);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        DetailPropertiesList* list = pane.properties();
        list->propertyItem("win.title")->setSelected(true);
        list->propertyItem("proc.exe")->setSelected(true);
        QScrollBar* scroll = list->verticalScrollBar();
        ASSERT_GT(scroll->maximum(), 0) << "the list needs to scroll";
        scroll->setValue(scroll->maximum());
        const int scrolled = scroll->value();
        const std::set<std::string> selected{"proc.exe", "win.title"};
        ASSERT_EQ(list->selection(), selected);
        // Guarded pointers turn null if a widget is deleted, so the checks below catch a pane that
        // rebuilt itself.
        const QPointer<DetailHeaderCard> header = pane.header();
        const QPointer<DetailPropertiesList> properties = list;
        const QPointer<DetailActionBar> bar = pane.actionBar();
        const QPointer<PropertyRow> executable = list->row("proc.exe");
        // The context menu is opened on the executable row and shown before the new model arrives.
        const QPointer<QMenu> menu =
            list->contextMenu(list->visualItemRect(list->propertyItem("proc.exe")).center());
        menu->popup(pane.mapToGlobal(QPoint(20, 20)));

        // The new record is the same window (id 7) with an edited title and stack index 4.
        WindowInfo moved = sampleWindow("Quarterly Figures (edited)");
        moved.stackIndex = 4;
        auto replacement = detailModel(moved, madeUpDetails(), loaded);
        pane.setModel(replacement.get());
        // After the load, 20 ms more let queued updates reach the widgets.
        ASSERT_TRUE(test::runUntil([&] { return !replacement->loading(); }, 5s));
        test::runFor(20ms);

        EXPECT_EQ(pane.header(), header);
        EXPECT_EQ(pane.properties(), properties);
        EXPECT_EQ(pane.actionBar(), bar);
        ASSERT_TRUE(header && properties && bar);
        EXPECT_TRUE(menu && menu->isVisible());
        EXPECT_EQ(list->selection(), selected);
        EXPECT_TRUE(list->propertyItem("proc.exe")->isSelected());
        EXPECT_EQ(scroll->value(), scrolled);
        // The title row shows the new record's title although the widgets stayed.
        EXPECT_EQ(list->row("win.title")->valueLabel()->text(), "Quarterly Figures (edited)");
        if (loaded) {
            EXPECT_EQ(list->row("proc.exe"), executable) << "the same rows are updated in place";
        }
        // The test owns the menu and deletes it.
        delete menu;
    }
}

// What a screen reader finds in a pane: every property row with its label,
// value, note and selected state, reached with Tab and walked with the arrows.
TEST(DetailPropertiesListTest, ScreenReadersReachEveryRow) {
    auto app = makeAppModel();
    ProcessDetails details = madeUpDetails();
    auto model = detailModel(sampleWindow(), details);
    WindowDetailView pane(model.get(), app.get());
    pane.resize(600, 900);
    pane.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    DetailPropertiesList* list = pane.properties();
    list->propertyItem("win.id")->setSelected(true);

    // What each accessible element says, kept under its accessible name; a later element with the
    // same name replaces an earlier one.
    struct Element {
        QString description;
        bool selected;
        bool selectable;
    };
    std::map<QString, Element> elements;
    // Walks the accessible tree from the pane down, failing below depth 40.
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element,
                                                                     int depth) {
        ASSERT_LT(depth, 40);
        const QAccessible::State state = element->state();
        elements[element->text(QAccessible::Name)] = {element->text(QAccessible::Description),
                                                      state.selected != 0, state.selectable != 0};
        for (int i = 0; i < element->childCount(); ++i) {
            if (QAccessibleInterface* child = element->child(i))
                walk(child, depth + 1);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&pane), 0);

    const auto visible = model->visibleProperties(false);
    ASSERT_FALSE(visible.empty());
    bool noted = false;
    for (const DetailProperty& property : visible) {
        // A row's accessible name is its label, ": " and its shown value.
        const QString name = QString::fromStdString(property.label + ": " + property.displayValue());
        SCOPED_TRACE(name.toStdString());
        const auto found = elements.find(name);
        ASSERT_NE(found, elements.end());
        EXPECT_EQ(found->second.description, PropertyRow::accessibleDescription(property));
        EXPECT_TRUE(found->second.selectable);
        EXPECT_EQ(found->second.selected, property.key == "win.id");
        // At least one visible row must have a note, or the description check would never cover
        // notes.
        noted = noted || !PropertyRow::noteText(property).isEmpty();
    }
    EXPECT_TRUE(noted) << "some row carries a note";
    // Section titles are accessible elements of their own, and they are not selectable.
    for (const char* title : {"Window", "Process"}) {
        ASSERT_TRUE(elements.count(title)) << title;
        EXPECT_FALSE(elements[title].selectable);
    }

    // Tab reaches the list; the arrows walk every row and the focused element
    // is the row reached. Passing over a title keeps the selection.
    QAccessibleInterface* listElement = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(listElement);
    // Focus starts on the reveal button; at most ten Tabs must reach the list.
    pane.header()->revealButton()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && QApplication::focusWidget() != list; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QStringList heard;
    for (int i = 0; i < list->count(); ++i) {
        // The first item is read as it is when the list already has a current item; every later
        // step is one Down.
        if (i > 0 || !list->currentItem())
            QTest::keyClick(list, Qt::Key_Down);
        QAccessibleInterface* focused = listElement->focusChild();
        ASSERT_TRUE(focused) << i;
        heard << focused->text(QAccessible::Name);
        // On a title or note, the selection must not have been cleared.
        if (!(list->currentItem()->flags() & Qt::ItemIsSelectable)) {
            EXPECT_FALSE(list->selection().empty()) << heard.last().toStdString();
        }
    }
    for (const DetailProperty& property : visible)
        EXPECT_TRUE(heard.contains(QString::fromStdString(property.label + ": " + property.displayValue())))
            << property.label;
}

// ----------------------------------------------------------------- action bar

TEST(DetailActionBarTest, ProcessActionsWaitForFactsThatAllowThem) {
    // Cases that expect Quit enabled are skipped when the test itself runs as root.
    const bool root = getuid() == 0;
    struct Case {
        const char* name;
        bool load;
        std::function<void(ProcessDetails&)> change;
        std::string quitHelp;
        std::string restartHelp;
        bool quitEnabled;
        bool restartEnabled;
    };
    const std::string noInfo = "Process information is not available.";
    const Case cases[] = {
        {"before loading", false, [](ProcessDetails&) {}, noInfo, noInfo, false, false},
        {"a root process", true, [](ProcessDetails& d) { d.uid = 0; },
         "Sample runs as root. Paneprobe never asks for administrator privileges.",
         "Sample runs as root. Paneprobe never asks for administrator privileges.", false, false},
        {"a plain executable", true, [](ProcessDetails& d) { d.bundlePath.reset(); },
         "Ask Sample to quit. This closes all of its windows.",
         "Restart needs a desktop entry for the program.", true, false},
        {"an application bundle", true, [](ProcessDetails&) {},
         "Ask Sample to quit. This closes all of its windows.",
         "Quit Sample, wait until it has exited, then open it again.", true, true},
    };
    auto app = makeAppModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (root && c.quitEnabled)
            continue;
        ProcessDetails details = madeUpDetails();
        c.change(details);
        auto model = detailModel(sampleWindow(), details, c.load);
        DetailActionBar bar(model.get(), app.get());
        EXPECT_EQ(bar.quitButton()->toolTip().toStdString(), c.quitHelp);
        EXPECT_EQ(bar.restartButton()->toolTip().toStdString(), c.restartHelp);
        EXPECT_EQ(bar.quitButton()->isEnabled(), c.quitEnabled);
        EXPECT_EQ(bar.restartButton()->isEnabled(), c.restartEnabled);
        EXPECT_EQ(menuAction(bar.moreMenu(), "Force Quit Sample…")->isEnabled(), c.quitEnabled);
        // Copying the application id and the executable path needs loaded facts; the pid and the
        // window id come from the window and are copied even before loading.
        EXPECT_EQ(menuAction(bar.copyMenu(), "Copy Application ID")->isEnabled(), c.load);
        EXPECT_EQ(menuAction(bar.copyMenu(), "Copy Executable Path")->isEnabled(), c.load);

        test::choose(menuAction(bar.copyMenu(), "Copy Process ID"));
        EXPECT_EQ(clipboardText(), "999999");
        test::choose(menuAction(bar.copyMenu(), "Copy Window ID"));
        EXPECT_EQ(clipboardText(), "7");
    }
}

// An application names itself: what looks like a place marker or a mnemonic
// in its name is shown as written in the bar, its menu and the alerts.
TEST(DetailActionBarTest, ApplicationNamesAreShownAsWritten) {
    auto app = makeAppModel();
    // Names with Qt argument markers (%1, %L1) and ampersands must show literally, not be filled
    // in or turned into mnemonics.
    for (const std::string name : {"%1", "%2 %1", "50% %L1", "Q&A", "&&", "R&D %1 & %2"}) {
        SCOPED_TRACE(name);
        const QString written = QString::fromStdString(name);
        ProcessDetails details = madeUpDetails();
        details.name = name;
        auto model = detailModel(sampleWindow(), details);
        DetailActionBar bar(model.get(), app.get());

        // Force Quit is the fourth entry of the More menu.
        QAction* forceQuit = bar.moreMenu()->actions().at(3);
        // "&&" is drawn as "&" and marks nothing.
        EXPECT_TRUE(QKeySequence::mnemonic(forceQuit->text()).isEmpty()) << forceQuit->text().toStdString();
        // Menu text escapes each "&" as "&&", so undoing that gives the name as written.
        EXPECT_EQ(forceQuit->text().replace("&&", "&"), "Force Quit " + written + "…");
        // As root, the quit tooltip gives the root reason instead.
        if (getuid() != 0) {
            EXPECT_EQ(bar.quitButton()->toolTip(),
                      "Ask " + written + " to quit. This closes all of its windows.");
        }

        const DetailConfirmation force = DetailActions::quitConfirmation(*model, true);
        EXPECT_EQ(force.messageText, "Force quit " + written + "?");
        EXPECT_EQ(force.informativeText, written + " (PID 999999) will end immediately. All of its windows "
                                                   "close and unsaved work is lost.");
        EXPECT_EQ(DetailActions::restartConfirmation(*model).messageText, "Restart " + written + "?");
        // The waiting phase shows its seconds (12 here) and the finished phase the new pid (4242
        // here).
        EXPECT_EQ(RestartSheet::statusText(RestartCoordinator::Phase::waiting(12), written),
                  "Waiting for " + written + " to exit (12 s)…");
        EXPECT_EQ(RestartSheet::statusText(RestartCoordinator::Phase::finished(4242), written),
                  written + " restarted (new PID 4242).");
    }
}

TEST(DetailActionBarTest, CloseUnavailableShowsItsReason) {
    auto app = makeAppModel();
    // The model is not loaded, so the close check has not finished yet.
    auto model = detailModel(sampleWindow(), madeUpDetails(), false);
    DetailActionBar bar(model.get(), app.get());
    QAction* close = menuAction(bar.moreMenu(), "Close Window…");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    // A disabled "Checking…" entry stands where the reason for the disabled Close Window will be.
    QAction* reason = menuAction(bar.moreMenu(), "Checking…");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_FALSE(reason->isEnabled());
    EXPECT_EQ(bar.moreButton()->toolTip(), "Close only this window, or force quit");
    EXPECT_EQ(bar.moreButton()->accessibleName(), "More process actions");
}

TEST(DetailActionBarTest, ConfirmationsSayWhatHappensAndCancelRunsNothing) {
    if (getuid() == 0)
        GTEST_SKIP() << "the protection policy refuses root's processes";
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailActionBar bar(model.get(), app.get());
    AnsweringDialogs dialogs;
    // Every confirmation is answered No, so the four requests below only record their alerts.
    dialogs.answer = false;

    bar.quitButton()->click();
    test::choose(menuAction(bar.moreMenu(), "Force Quit Sample…"));
    bar.restartButton()->click();
    DetailActions{model.get(), app.get()}.confirmClose();
    // Quit, Force Quit, Restart and Close each asked exactly once, and none ran: no message, no
    // restart coordinator.
    ASSERT_EQ(dialogs.confirmations.size(), 4u);
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->restart(), nullptr);

    using Style = DetailConfirmation::Style;
    // In DetailConfirmation's field order: message, informative text, style, action button title,
    // a flag that is true only for Force Quit, and an empty last field. Only Force Quit uses the
    // critical style.
    const DetailConfirmation expected[] = {
        {"Quit Sample?",
         "This asks Sample to quit, which closes all of its windows \u2013 not only the selected one. Save "
         "your work "
         "in Sample first; it may ask you about unsaved changes.",
         Style::warning,
         "Quit",
         false,
         {}},
        {"Force quit Sample?",
         "Sample (PID 999999) will end immediately. All of its windows close and unsaved work is lost.",
         Style::critical,
         "Force Quit",
         true,
         {}},
        {"Restart Sample?",
         "Paneprobe asks Sample to quit, waits until it has really exited, and then opens it again. All of "
         "its "
         "windows close; save your work in Sample first. If it does not quit, you can choose to force quit "
         "it.",
         Style::warning,
         "Restart",
         false,
         {}},
        {"Close this window?",
         "Paneprobe presses the window's own close button in Sample. The app decides what happens next and "
         "may ask "
         "to save changes.",
         Style::warning,
         "Close Window",
         false,
         {}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialogs.confirmations[i], expected[i])
            << dialogs.confirmations[i].messageText.toStdString();
    }

    // Confirmed, each action runs; the made-up process is long gone.
    dialogs.answer = true;
    // The confirmed quit targets pid 999999, which does not run, so the model reports that it has
    // already exited.
    bar.quitButton()->click();
    EXPECT_EQ(model->message(), "The process has already exited.");
    bar.restartButton()->click();
    // A confirmed restart creates a coordinator; clearing it ends the test without waiting on it.
    ASSERT_NE(model->restart(), nullptr);
    model->clearRestart();
}

TEST(DetailActionBarTest, ReportsAreRedactedWhenTheSettingSaysSo) {
    const std::string home = UserAccount::homeDirectory();
    const std::string user = UserAccount::userName();
    ASSERT_FALSE(home.empty());
    ProcessDetails details = madeUpDetails();
    // The executable path lies under the user's home folder and the user name is set, so redaction
    // has both to remove.
    details.executablePath = home + "/Apps/Sample.app/Contents/MacOS/Sample";
    details.userName = user;
    auto app = makeAppModel(AppSettings{.redactSensitiveData = true});
    auto model = detailModel(sampleWindow(), details);
    DetailActionBar bar(model.get(), app.get());
    AnsweringDialogs dialogs;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // Collects the four outputs: the Copy button, Markdown and JSON from the copy menu, and the
    // exported file, saved to the path that the answering dialogs give.
    auto copies = [&] {
        std::vector<QString> texts;
        bar.copyButton()->click();
        texts.push_back(clipboardText());
        for (const char* entry : {"Copy as Markdown", "Copy as JSON"}) {
            test::choose(menuAction(bar.copyMenu(), entry));
            texts.push_back(clipboardText());
        }
        const std::string path = folder.filePath("report.md").toStdString();
        dialogs.savePath = path;
        bar.exportButton()->click();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        texts.push_back(QString::fromUtf8(file.readAll()));
        return texts;
    };
    for (const QString& text : copies()) {
        EXPECT_FALSE(text.contains("Quarterly Figures"));
        EXPECT_FALSE(text.contains(QString::fromStdString(home + "/")));
        EXPECT_FALSE(text.contains(QString::fromStdString(user)));
        // Either spelling of the redacted title is accepted across the four formats.
        EXPECT_TRUE(text.contains("[redacted title]") || text.contains("redacted title"))
            << text.toStdString();
    }
    ASSERT_FALSE(dialogs.savePanels.empty());
    // The export uses Markdown, as the save panel's format shows.
    EXPECT_EQ(dialogs.savePanels.back().format, ReportFormat::markdown);
    EXPECT_EQ(bar.exportButton()->toolTip(),
              "Save a diagnostic report (Markdown). Redaction removes titles, user "
              "names and home folder paths when turned on.");

    // The menu's switch is the stored setting.
    QAction* redact = menuAction(bar.copyMenu(), "Redact Personal Information");
    // The menu's check mark follows the stored setting, which starts on here.
    EXPECT_TRUE(redact->isChecked());
    test::choose(redact);
    EXPECT_FALSE(app->settings().redactSensitiveData);
    for (const QString& text : copies())
        EXPECT_TRUE(text.contains("Quarterly Figures"));
}

TEST(DetailActionBarTest, NarrowBarsUseTheShortLabels) {
    auto app = makeAppModel();
    auto model = detailModel(sampleWindow(), madeUpDetails());
    DetailActionBar bar(model.get(), app.get());
    bar.resize(2000, 40);
    bar.show();
    EXPECT_FALSE(bar.isCompact());
    EXPECT_EQ(bar.quitButton()->text(), "Quit Application");
    EXPECT_EQ(bar.copyButton()->text(), "Copy Details");
    // At its minimum width the bar switches to compact mode and the one-word labels.
    bar.resize(bar.minimumSizeHint().width(), 40);
    EXPECT_TRUE(bar.isCompact());
    EXPECT_EQ((QStringList{bar.copyButton()->text(), bar.exportButton()->text(), bar.quitButton()->text(),
                           bar.restartButton()->text()}),
              (QStringList{"Copy", "Export", "Quit", "Restart"}));
}

// ------------------------------------------------------------------ lifecycle

TEST(DetailLifecycleTest, EachShownModelLoadsOnce) {
    auto app = makeAppModel();
    // One counter shared by every model the factory below makes, raised on each gathering of
    // facts.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto counting = [calls](const WindowInfo& window) {
        WindowDetailModel::Options options;
        options.gatherDetails = [calls](std::int32_t, const std::optional<std::string>&) {
            ++*calls;
            return std::optional<ProcessDetails>(madeUpDetails());
        };
        return std::make_unique<WindowDetailModel>(
            window, std::vector<WindowInfo>{}, std::vector<Candidate>{}, std::vector<DisplayInfo>{}, options);
    };
    auto model = counting(sampleWindow());
    {
        WindowDetailView view(model.get(), app.get());
        // Building the view starts no loading; only showing it does.
        EXPECT_FALSE(model->hasLoadTask()) << "not before it is shown";
        view.show();
        view.hide();
        // Showing, hiding and showing again, then a second view on the same model, must still
        // gather once.
        view.show();
    }
    WindowDetailView again(model.get(), app.get());
    again.show();
    ASSERT_TRUE(test::runUntil([&] { return !model->loading(); }, 5s));
    EXPECT_EQ(calls->load(), 1);
    EXPECT_FALSE(again.header()->spinner()->isVisible());

    // A replacement handed to the shown pane is loaded too.
    auto replacement = counting(sampleWindow());
    // setModel on a shown pane starts the replacement's load, so the count reaches 2.
    again.setModel(replacement.get());
    ASSERT_TRUE(test::runUntil([&] { return !replacement->loading(); }, 5s));
    EXPECT_EQ(calls->load(), 2);
    EXPECT_FALSE(again.header()->spinner()->isVisible());
    // As root the quit button stays disabled whatever the facts.
    if (getuid() != 0) {
        EXPECT_TRUE(again.actionBar()->quitButton()->isEnabled());
    }
}

TEST(DetailLifecycleTest, EndingTheRestartSheetRechecksAndRefreshesOnce) {
    // The sheet is ended with Done after the flow has failed, and with Cancel while it runs.
    for (const QString& ending : {QStringLiteral("Done"), QStringLiteral("Cancel")}) {
        SCOPED_TRACE(ending.toStdString());
        auto app = makeAppModel();
        WindowDetailModel::Options options;
        options.gatherDetails = [](std::int32_t, const std::optional<std::string>&) {
            return std::optional<ProcessDetails>(madeUpDetails());
        };
        // A quit request that fails ends the flow at once.
        RestartCoordinator::Operations operations;
        operations.requestQuit = [](const ProcessDetails&) {
            return ProcessManagementService::ActionResult::failure(
                {"Sample did not accept the quit request."});
        };
        options.restartOperations = operations;
        WindowDetailModel model(sampleWindow(), {}, {}, {}, options);
        WindowDetailView view(&model, app.get());
        view.show();
        ASSERT_TRUE(test::runUntil([&] { return !model.loading(); }, 5s));
        QSignalSpy stillExists(&model, &WindowDetailModel::stillExistsChanged);

        // The failed quit request makes the restart fail at once, which is the only state in which
        // Done is waited for.
        model.beginRestart();
        RestartSheet* sheet = view.lifecycle()->sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        if (ending == "Done") {
            ASSERT_TRUE(test::runUntil(
                [&] { return model.restart()->phase().kind() == RestartCoordinator::Phase::Kind::failed; },
                5s));
        }
        QPushButton* button = test::shownButton(sheet, ending);
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(model.restart(), nullptr);
        // Ending the sheet clears the restart, checks once whether the window still exists and
        // asks for exactly one refresh; 50 ms later there is still only the one.
        EXPECT_EQ(stillExists.count(), 1);
        EXPECT_EQ(app->refreshToken(), 1);
        EXPECT_EQ(view.lifecycle()->sheet(), nullptr);
        test::runFor(50ms);
        EXPECT_EQ(app->refreshToken(), 1);
    }
}

// The restarted application's window leaves the list while it quits, so a
// refresh takes the pane and retires the model; the restart still runs to the
// new process and its sheet stays until the user ends it.
TEST(DetailLifecycleTest, ARestartOutlivesThePaneAndTheModelThatStartedIt) {
    auto app = makeAppModel();
    test::ScriptedProcess process;
    process.exitsOnWait = 2;
    WindowDetailModel::Options options;
    options.gatherDetails = [](std::int32_t, const std::optional<std::string>&) {
        return std::optional<ProcessDetails>(madeUpDetails());
    };
    options.restartOperations = process.operations();
    // Short timings let the scripted restart run to its end well within the 5 s wait.
    options.timing.restart = RestartCoordinator::Timing{5ms, 50ms, 1ms};
    // The browser's cache and main window.
    QObject cache;
    QWidget window;
    // The model belongs to the cache and the pane to the window, as in the browser, so retiring
    // them can delete both.
    auto* model = new WindowDetailModel(sampleWindow(), {}, {}, {}, options, &cache);
    auto* pane = new WindowDetailView(model, app.get(), &window);
    window.show();
    ASSERT_TRUE(test::runUntil([&] { return !model->loading(); }, 5s));

    model->beginRestart();
    const QPointer<RestartSheet> sheet = pane->lifecycle()->sheet();
    ASSERT_TRUE(sheet);
    const QPointer<WindowDetailModel> retired(model);
    // The pane and then the model are retired while the restart is still running.
    BrowserChrome::retirePane(pane);
    model->retire();

    const auto finished = [&] {
        return sheet && sheet->coordinator() &&
               sheet->coordinator()->phase() == RestartCoordinator::Phase::finished(test::kNewPID);
    };
    ASSERT_TRUE(test::runUntil(finished, 5s));
    EXPECT_EQ(process.relaunchCalls, 1);
    // The model is gone, yet the sheet keeps the coordinator, which has reached the new process
    // with one relaunch; no refresh is asked for until the user ends the sheet.
    EXPECT_FALSE(retired);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(app->refreshToken(), 0);

    QPushButton* done = test::shownButton(sheet, "Done");
    ASSERT_NE(done, nullptr);
    // Done asks for the one refresh, after which the sheet is deleted.
    done->click();
    EXPECT_EQ(app->refreshToken(), 1);
    EXPECT_TRUE(test::runUntil([&] { return !sheet; }, 5s));
}

} // namespace
} // namespace paneprobe
