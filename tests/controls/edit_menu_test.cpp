// The entry box's context menu beside QLineEdit's: the same items in the
// same order, each enabled when it applies, with its shortcut shown, and
// each doing what its key does.
#include "TEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Item {
    QString name;  // a separator's is empty
    bool enabled;
};

// Builds a fresh menu, so the flags reflect the box as it is now. The caller of
// createStandardContextMenu owns the menu; names and flags are copied out before it is deleted.
std::vector<Item> Items(TEdit& edit) {
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    std::vector<Item> items;
    for (const QAction* action : menu->actions())
        items.push_back({action->isSeparator() ? QString() : action->objectName(), action->isEnabled()});
    return items;
}

// Looks an action up by its object name, not its visible label. The callers use the result at
// once, so the name must be one the menu has.
QAction* Find(QMenu& menu, const char* name) { return menu.findChild<QAction*>(QLatin1String(name)); }

TEST(EntryMenu, ItemsInQLineEditsOrderEnabledWhenTheyApply) {
    TEdit edit;
    const QStringList order = {"edit-undo", "edit-redo", "", "edit-cut", "edit-copy", "edit-paste",
                               "edit-delete", "", "select-all"};
    // The cases share one box, so each prepare sets the text itself. With "123" partly selected,
    // cut, copy, delete and select-all apply; with all of it selected, select-all drops out.
    // Setting text leaves nothing to undo, but an insert does, and undoing that insert enables
    // redo instead.
    struct Case {
        const char* name;
        QString clipboard;
        std::function<void(TEdit&)> prepare;
        QList<bool> enabled;  // in the order above; separators left out of the check
    } const cases[] = {
        {"empty", "", [](TEdit& e) { e.clear(); }, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"text, clipboard", "5", [](TEdit& e) { e.setText("123"); }, {0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"part selected", "", [](TEdit& e) { e.setText("123"); e.setSelection(0, 2); }, {0, 0, 0, 1, 1, 0, 1, 0, 1}},
        {"all selected", "", [](TEdit& e) { e.setText("123"); e.selectAll(); }, {0, 0, 0, 1, 1, 0, 1, 0, 0}},
        {"edited", "", [](TEdit& e) { e.setText("123"); e.end(false); e.insert("4"); }, {1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"undone", "", [](TEdit& e) { e.setText("123"); e.insert("4"); e.undo(); }, {0, 1, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard outlives each case, so it is set or emptied every time; otherwise a text
        // left by an earlier case would enable paste.
        if (c.clipboard.isEmpty()) QGuiApplication::clipboard()->clear();
        else QGuiApplication::clipboard()->setText(c.clipboard);
        c.prepare(edit);
        const std::vector<Item> items = Items(edit);
        // Fatal, because the loop below indexes items by the positions in order.
        ASSERT_EQ(static_cast<qsizetype>(items.size()), order.size());
        for (qsizetype i = 0; i < order.size(); ++i) {
            const Item& item = items[static_cast<std::size_t>(i)];
            EXPECT_EQ(item.name, order[i]);
            if (!order[i].isEmpty()) {
                EXPECT_EQ(item.enabled, c.enabled[i]) << order[i].toStdString();
            }
        }
    }
}

TEST(EntryMenu, ShortcutsShownUnlessTheApplicationTurnsThemOff) {
    TEdit edit;
    const std::pair<const char*, QKeySequence::StandardKey> keys[] = {
        {"edit-undo", QKeySequence::Undo}, {"edit-redo", QKeySequence::Redo}, {"edit-cut", QKeySequence::Cut},
        {"edit-copy", QKeySequence::Copy}, {"edit-paste", QKeySequence::Paste}, {"select-all", QKeySequence::SelectAll},
    };
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "turned off" : "shown");
        // Set before the menu is made, so that the labels are built under this setting.
        QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, hidden);
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        for (const auto& [name, key] : keys) {
            const QString label = Find(*menu, name)->text();
            // Qt menus show what follows a tab in the label as the shortcut, so a label without a
            // tab shows none.
            const QString shortcut = QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
            EXPECT_EQ(label.endsWith(shortcut), !hidden) << label.toStdString();
            EXPECT_EQ(label.contains(QLatin1Char('\t')), !hidden) << label.toStdString();
        }
        EXPECT_FALSE(Find(*menu, "edit-delete")->text().contains(QLatin1Char('\t'))) << "Delete has no shortcut";
    }
    // The attribute belongs to the whole application, so it is put back for the tests that follow.
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false);
}

TEST(EntryMenu, EachItemDoesWhatItsKeyDoes) {
    TEdit edit;
    // A disabled action ignores trigger, so each step needs a menu made from the box's current
    // state.
    const auto trigger = [&](const char* name) {
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        Find(*menu, name)->trigger();
    };
    edit.setText("12345");
    edit.setSelection(1, 2);
    trigger("edit-copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "23");
    // The steps build on each other: copy leaves "23" selected for cut to remove, which leaves the
    // caret at 1, where paste puts it back. Undo and redo then step over that paste alone.
    trigger("edit-cut");
    EXPECT_EQ(edit.text(), "145");
    trigger("edit-paste");
    EXPECT_EQ(edit.text(), "12345");
    trigger("edit-undo");
    EXPECT_EQ(edit.text(), "145");
    trigger("edit-redo");
    EXPECT_EQ(edit.text(), "12345");
    trigger("select-all");
    EXPECT_EQ(edit.selectedText(), "12345");
    trigger("edit-delete");
    EXPECT_EQ(edit.text(), "");
    trigger("edit-undo");
    EXPECT_EQ(edit.text(), "12345");
}

} // namespace
